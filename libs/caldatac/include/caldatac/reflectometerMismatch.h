// Stored records of mismatch, S-parameter and reflectometer gain
// calibration. Like every calibration record they are read, kept and written
// back without interpretation; the layouts are what binds.
//
//   MismatchConfigTable            revision 1: entries nested four levels deep
//   Receiver/SourceMismatchMeasTable revision 1: three (receiver) or two
//                                  (source) CascadeUids, entries of sub-entries
//                                  of four or three f64 lists, closing block
//                                  (f64, u32, u32)
//   Receiver/SourceMismatchCollectConfigTable revision 1: collection entries
//                                  (the source form with a text), time stamp
//   SParamsConfigTableSParamsConfigTable revision 1: u32 list, bands (each with
//                                  a response holding a matrix of 8 x f64
//                                  elements), f64, time stamp, f64 matrix
//   ReflectometerGainCalCoefficients revision 1: groups of entries of sets
//   ReflectometerGainCalConfig     revision 1: CascadeUids, text, entries of
//                                  tables of points, f32, time stamp
//   ReflectometerGainMeasTable     revision 1: CascadeUids x 2, a leading block
//                                  (f64, u32, u32) before the entries
#ifndef CALDATAC_REFLECTOMETERMISMATCH_H
#define CALDATAC_REFLECTOMETERMISMATCH_H

#include <caldatac/fields.h>

#include <complex>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// MismatchConfigTable

struct MismatchConfigLevel4 {
    // The field list gives the order in which the values are read and written, and the same holds
    // for each struct and class below. Reordering the names in any field list changes the stored
    // layout.
    CALDATAC_FIELDS(values, complexValues)

    std::vector<double> values;
    std::vector<std::complex<double>> complexValues;
};

// Third level: a text, then the list of level-4 entries.
struct MismatchConfigLevel3 {
    CALDATAC_FIELDS(text, entries)

    qvapal::tBasicString text;
    std::vector<MismatchConfigLevel4> entries;
};

// Second level: the f64 and the f64 list stand ahead of the nested level-3 list, so an entry's own
// scalars come before its children in the stream.
struct MismatchConfigLevel2 {
    CALDATAC_FIELDS(value, values, entries)

    double value = 0.0;
    std::vector<double> values;
    std::vector<MismatchConfigLevel3> entries;
};

// Outermost level: a text and the level-2 list, then an f64 and a time stamp after the children.
// Each outer entry therefore carries its own time stamp, rather than the record holding one.
struct MismatchConfigLevel1 {
    CALDATAC_FIELDS(text, entries, value, timestamp)

    qvapal::tBasicString text;
    std::vector<MismatchConfigLevel2> entries;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
};

// The whole record is the list of level-1 entries. Revision 1 is the only revision read and the
// one written.
class MismatchConfigTable : public iCalData {
    CALDATAC_RECORD(MismatchConfigTable, 1, 1)
    CALDATAC_FIELDS(entries)

    std::vector<MismatchConfigLevel1> entries;
};

// ---------------------------------------------------------------------------
// Receiver and source mismatch records

// The block after the entries of both mismatch measurement tables.
struct MismatchMeasClosing {
    // Same shape as the reflectometer measurement closing block and as
    // ReflectometerGainMeasLeading, but a type of its own, so a change here leaves those layouts
    // untouched.
    CALDATAC_FIELDS(value, first, second)

    double value = 0.0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// Four f64 lists per receiver sub-entry against three in the source form. The type fixes how many
// lists there are; no list count is stored.
struct ReceiverMismatchSubEntry {
    CALDATAC_FIELDS(first, second, third, fourth)

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;
};

struct SourceMismatchSubEntry {
    CALDATAC_FIELDS(first, second, third)

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
};

// Receiver and source entries share the leading f64 and f64 list and differ only in the type of
// their sub-entries.
struct ReceiverMismatchMeasEntry {
    CALDATAC_FIELDS(value, values, subEntries)

    double value = 0.0;
    std::vector<double> values;
    std::vector<ReceiverMismatchSubEntry> subEntries;
};

struct SourceMismatchMeasEntry {
    CALDATAC_FIELDS(value, values, subEntries)

    double value = 0.0;
    std::vector<double> values;
    std::vector<SourceMismatchSubEntry> subEntries;
};

// Three identifier sets where the source table has two. The closing block ends the record, with no
// time stamp after it, unlike the reflectometer measurement tables.
class ReceiverMismatchMeasTable : public iCalData {
    CALDATAC_RECORD(ReceiverMismatchMeasTable, 1, 1)
    CALDATAC_FIELDS(firstUids, secondUids, thirdUids, entries, closing)

    CascadeUids firstUids;
    CascadeUids secondUids;
    CascadeUids thirdUids;
    std::vector<ReceiverMismatchMeasEntry> entries;
    MismatchMeasClosing closing;
};

// Two identifier sets, then the entries and the closing block; nothing follows that block.
class SourceMismatchMeasTable : public iCalData {
    CALDATAC_RECORD(SourceMismatchMeasTable, 1, 1)
    CALDATAC_FIELDS(firstUids, secondUids, entries, closing)

    CascadeUids firstUids;
    CascadeUids secondUids;
    std::vector<SourceMismatchMeasEntry> entries;
    MismatchMeasClosing closing;
};

// A collection entry of the receiver table.
struct ReceiverMismatchCollectEntry {
    // The four f64 stand between the first list and the two later lists, and the f32 comes last.
    // Inserting a field anywhere shifts everything after it.
    CALDATAC_FIELDS(value, values, first, second, third, fourth, firstList, secondList, last)

    double value = 0.0;
    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    double fourth = 0.0;
    std::vector<double> firstList;
    std::vector<double> secondList;
    float last = 0.0f;
};

// The source form has a text after its first list.
struct SourceMismatchCollectEntry {
    CALDATAC_FIELDS(value, values, text, first, second, third, fourth, firstList, secondList, last)

    double value = 0.0;
    std::vector<double> values;
    qvapal::tBasicString text;
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    double fourth = 0.0;
    std::vector<double> firstList;
    std::vector<double> secondList;
    float last = 0.0f;
};

// The collection entries carry no time stamps of their own; the record's single time stamp follows
// all of them.
class ReceiverMismatchCollectConfigTable : public iCalData {
    CALDATAC_RECORD(ReceiverMismatchCollectConfigTable, 1, 1)
    CALDATAC_FIELDS(entries, timestamp)

    std::vector<ReceiverMismatchCollectEntry> entries;
    qv::cmn::AbsTime timestamp;
};

class SourceMismatchCollectConfigTable : public iCalData {
    CALDATAC_RECORD(SourceMismatchCollectConfigTable, 1, 1)
    CALDATAC_FIELDS(entries, timestamp)

    std::vector<SourceMismatchCollectEntry> entries;
    qv::cmn::AbsTime timestamp;
};

// ---------------------------------------------------------------------------
// SParamsConfigTableSParamsConfigTable

class SParamsConfigTableData : public iCalData {
    // Eight f64 with no count in the stream: the array size alone decides how many are read, so
    // resizing it shifts every later field of the response.
    CALDATAC_ELEMENT(SParamsConfigTableData)
    CALDATAC_FIELDS(values)

    double values[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

// An f64 list, then a matrix in which every cell is one eight-value SParamsConfigTableData.
class SParamsConfigTableResponse : public iCalData {
    CALDATAC_ELEMENT(SParamsConfigTableResponse)
    CALDATAC_FIELDS(values, data)

    std::vector<double> values;
    std::vector<std::vector<SParamsConfigTableData>> data;
};

// Here the list holds u32 values, not f64. The f64 matrix comes before the response, not after it.
class SParamsConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(SParamsConfigTableBand)
    CALDATAC_FIELDS(value, values, matrix, response)

    double value = 0.0;
    std::vector<std::uint32_t> values;
    std::vector<std::vector<double>> matrix;
    SParamsConfigTableResponse response;
};

// Holds every field of the record; the f64 matrix comes last, after the time stamp. The record
// wraps this body as its only field.
struct SParamsConfigTableBody {
    CALDATAC_FIELDS(values, bands, value, timestamp, matrix)

    std::vector<std::uint32_t> values;
    std::vector<SParamsConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    std::vector<std::vector<double>> matrix;
};

class SParamsConfigTableSParamsConfigTable : public iCalData {
    CALDATAC_RECORD(SParamsConfigTableSParamsConfigTable, 1, 1)
    CALDATAC_FIELDS(body)

    SParamsConfigTableBody body;
};

// ---------------------------------------------------------------------------
// Reflectometer gain calibration

struct ReflectometerGainCalCoefficientSet {
    // Innermost set: a real list, then two complex lists.
    CALDATAC_FIELDS(values, firstComplex, secondComplex)

    std::vector<double> values;
    std::vector<std::complex<double>> firstComplex;
    std::vector<std::complex<double>> secondComplex;
};

struct ReflectometerGainCalCoefficientEntry {
    CALDATAC_FIELDS(value, values, sets)

    double value = 0.0;
    std::vector<double> values;
    std::vector<ReflectometerGainCalCoefficientSet> sets;
};

// Each group closes with its own f64 and time stamp after its entries.
struct ReflectometerGainCalCoefficientGroup {
    CALDATAC_FIELDS(entries, value, timestamp)

    std::vector<ReflectometerGainCalCoefficientEntry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
};

class ReflectometerGainCalCoefficients : public iCalData {
    CALDATAC_RECORD(ReflectometerGainCalCoefficients, 1, 1)
    CALDATAC_FIELDS(groups)

    std::vector<ReflectometerGainCalCoefficientGroup> groups;
};

struct ReflectometerGainCalConfigPoint {
    CALDATAC_FIELDS(values, first, second)

    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;
};

// The trailing list holds i32 values, unlike the f64 lists around it.
struct ReflectometerGainCalConfigTable {
    CALDATAC_FIELDS(points, values)

    std::vector<ReflectometerGainCalConfigPoint> points;
    std::vector<std::int32_t> values;
};

struct ReflectometerGainCalConfigEntry {
    CALDATAC_FIELDS(value, values, tables)

    double value = 0.0;
    std::vector<double> values;
    std::vector<ReflectometerGainCalConfigTable> tables;
};

// Same frame as the absolute and relative reflectometer configuration tables: identifier set,
// text, entries, an f32 rather than an f64, then the time stamp.
class ReflectometerGainCalConfig : public iCalData {
    CALDATAC_RECORD(ReflectometerGainCalConfig, 1, 1)
    CALDATAC_FIELDS(uids, text, entries, value, timestamp)

    CascadeUids uids;
    qvapal::tBasicString text;
    std::vector<ReflectometerGainCalConfigEntry> entries;
    float value = 0.0f;
    qv::cmn::AbsTime timestamp;
};

// The block between the identifier sets and the entries.
struct ReflectometerGainMeasLeading {
    // The reflectometer measurement tables place their (f64, u32, u32) block after the entries;
    // this one stands before them.
    CALDATAC_FIELDS(value, first, second)

    double value = 0.0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// A list and then two independent f64 matrices per entry.
struct ReflectometerGainMeasEntry {
    CALDATAC_FIELDS(value, values, firstMatrix, secondMatrix)

    double value = 0.0;
    std::vector<double> values;
    std::vector<std::vector<double>> firstMatrix;
    std::vector<std::vector<double>> secondMatrix;
};

// No closing block and no time stamp: the entries end the record.
class ReflectometerGainMeasTable : public iCalData {
    CALDATAC_RECORD(ReflectometerGainMeasTable, 1, 1)
    CALDATAC_FIELDS(firstUids, secondUids, leading, entries)

    CascadeUids firstUids;
    CascadeUids secondUids;
    ReflectometerGainMeasLeading leading;
    std::vector<ReflectometerGainMeasEntry> entries;
};

}  // namespace CalDataC

#endif
