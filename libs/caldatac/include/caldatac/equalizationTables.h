// Stored records of the wideband equalizer measurement table, the two
// temperature correction records, the DDS/DLL temperature record and the
// wideband frequency response. The system keeps, parses and rewrites them
// field by field without interpreting them:
//
//   WidebandEqMeasTableWidebandEqMeasTable  revision 2   integer0 (u16), table
//   TemperatureCorrection                   reads 1..4   cascadeStates, entries
//                                           writes (4, 1, 4)
//   TemperatureCorrectionV2                 revision 1   entries, timeStamp
//   Qv6417DdsDllTemperature                 revision 1   entries, timeStamp
//   WidebandFrequencyResponse               revision 1   groups, real0,
//                                                        timeStamp, bytes
//
// TemperatureCorrection reads every stored revision from 1 to 4 with one
// layout; the revision bytes only decide whether the data is read at all.
// Element classes (those deriving from iCalData) turn a short read into
// kErrorCalDataTruncated at their end; plain structures leave that to the
// class that holds them. f32 values stay single precision, bit for bit.
#ifndef CALDATAC_EQUALIZATIONTABLES_H
#define CALDATAC_EQUALIZATIONTABLES_H

#include <caldatac/fields.h>
#include <qvapal/basicString.h>
#include <qvcmn/abstime.h>

#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// WidebandEqMeasTableWidebandEqMeasTable

class WidebandEqMeasTableQCorrections : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTableQCorrections)
    CALDATAC_FIELDS(real0, real1, real2)

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
};

class WidebandEqMeasTableFrequencyOffsetsArray : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTableFrequencyOffsetsArray)
    CALDATAC_FIELDS(integer0, corrections)

    std::uint16_t integer0 = 0;
    std::vector<WidebandEqMeasTableQCorrections> corrections;
};

// One cell of the response's second list of matrices.
struct WidebandEqMeasTableResponseCell {
    CALDATAC_FIELDS(real0, real1, list0, list1)

    double real0 = 0.0;
    double real1 = 0.0;
    std::vector<double> list0;
    std::vector<double> list1;
};

// Two lists of matrices.
class WidebandEqMeasTableResponse : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTableResponse)
    CALDATAC_FIELDS(real0, real1, real2, real3, listOf(offsetMatrices), listOf(cellMatrices))

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    std::vector<std::vector<std::vector<WidebandEqMeasTableFrequencyOffsetsArray>>> offsetMatrices;
    std::vector<std::vector<std::vector<WidebandEqMeasTableResponseCell>>> cellMatrices;
};

// f64, i32, f64.
struct WidebandEqMeasTableFilterTriple {
    CALDATAC_FIELDS(real0, integer0, real1)

    double real0 = 0.0;
    std::int32_t integer0 = 0;
    double real1 = 0.0;
};

class WidebandEqMeasTableFilterParameters : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTableFilterParameters)
    CALDATAC_FIELDS(real0, first, second)

    double real0 = 0.0;
    WidebandEqMeasTableFilterTriple first;
    WidebandEqMeasTableFilterTriple second;
};

class WidebandEqMeasTableMeasurmentParameter : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTableMeasurmentParameter)
    CALDATAC_FIELDS(integer0, real0, real1, real2, real3, list0, list1)

    std::uint32_t integer0 = 0;
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    std::vector<double> list0;
    std::vector<double> list1;
};

// The four lists of a settings element.
struct WidebandEqMeasTableSettingsLists {
    CALDATAC_FIELDS(list0, list1, list2, list3)

    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<double> list2;
    std::vector<double> list3;
};

class WidebandEqMeasTableSettings : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTableSettings)
    CALDATAC_FIELDS(integer0, lists)

    std::uint16_t integer0 = 0;
    WidebandEqMeasTableSettingsLists lists;
};

class WidebandEqMeasTableSettingsSubset : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTableSettingsSubset)
    CALDATAC_FIELDS(first, further)

    WidebandEqMeasTableSettings first;
    std::vector<WidebandEqMeasTableSettings> further;
};

class WidebandEqMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTableBand)
    CALDATAC_FIELDS(integer0, integer1, integer2, settingsSubsets, measurementParameter, filterParameters, response)

    std::uint32_t integer0 = 0;
    std::uint32_t integer1 = 0;
    std::uint32_t integer2 = 0;
    std::vector<WidebandEqMeasTableSettingsSubset> settingsSubsets;
    WidebandEqMeasTableMeasurmentParameter measurementParameter;
    WidebandEqMeasTableFilterParameters filterParameters;
    WidebandEqMeasTableResponse response;
};

class WidebandEqMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTableTable)
    CALDATAC_FIELDS(bands, real0, timeStamp)

    std::vector<WidebandEqMeasTableBand> bands;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class WidebandEqMeasTableWidebandEqMeasTable : public iCalData {
    CALDATAC_RECORD(WidebandEqMeasTableWidebandEqMeasTable, 2, 2)
    CALDATAC_FIELDS(integer0, table)

    std::uint16_t integer0 = 0;
    WidebandEqMeasTableTable table;
};

// ---------------------------------------------------------------------------
// TemperatureCorrection

struct TemperatureCorrectionComponentPair {
    CALDATAC_FIELDS(first, second)

    std::uint16_t first = 0;
    std::uint16_t second = 0;
};

class TemperatureCorrectionComponentInfo : public iCalData {
    CALDATAC_ELEMENT(TemperatureCorrectionComponentInfo)
    CALDATAC_FIELDS(pair, real0)

    TemperatureCorrectionComponentPair pair;
    double real0 = 0.0;
};

class TemperatureCorrectionCascadeStateInfo : public iCalData {
    CALDATAC_ELEMENT(TemperatureCorrectionCascadeStateInfo)
    CALDATAC_FIELDS(real0, components)

    double real0 = 0.0;
    std::vector<TemperatureCorrectionComponentInfo> components;
};

struct TemperatureCorrectionEntry {
    CALDATAC_FIELDS(list0, list1, matrix)

    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<std::vector<double>> matrix;
};

struct TemperatureCorrectionData {
    CALDATAC_FIELDS(cascadeStates, entries)

    std::vector<TemperatureCorrectionCascadeStateInfo> cascadeStates;
    std::vector<TemperatureCorrectionEntry> entries;
};

// Reads revisions 1 to 4 alike and writes its header as (4, 1, 4): data it
// writes stays readable by readers of revision 1.
class TemperatureCorrection : public iCalData {
    CALDATAC_RECORD(TemperatureCorrection, 1, 4)
    CALDATAC_FIELDS(data)

    TemperatureCorrectionData data;
};

// ---------------------------------------------------------------------------
// TemperatureCorrectionV2

struct TemperatureCorrectionV2ListEntry {
    CALDATAC_FIELDS(list0, integer0, text)

    std::vector<double> list0;
    std::int32_t integer0 = 0;
    qvapal::tBasicString text;
};

struct TemperatureCorrectionV2MatrixEntry {
    CALDATAC_FIELDS(list0, matrix)

    std::vector<double> list0;
    std::vector<std::vector<float>> matrix;
};

struct TemperatureCorrectionV2Entry {
    CALDATAC_FIELDS(real0, list0, listEntries, list1, matrixEntries, text)

    double real0 = 0.0;
    std::vector<std::uint32_t> list0;
    std::vector<TemperatureCorrectionV2ListEntry> listEntries;
    std::vector<double> list1;
    std::vector<TemperatureCorrectionV2MatrixEntry> matrixEntries;
    qvapal::tBasicString text;
};

class TemperatureCorrectionV2 : public iCalData {
    CALDATAC_RECORD(TemperatureCorrectionV2, 1, 1)
    CALDATAC_FIELDS(entries, timeStamp)

    std::vector<TemperatureCorrectionV2Entry> entries;
    qv::cmn::AbsTime timeStamp;
};

// ---------------------------------------------------------------------------
// Qv6417DdsDllTemperature

struct Qv6417DdsDllTemperatureEntry {
    CALDATAC_FIELDS(list0, list1, matrixOf(byteMatrix), real0)

    std::vector<float> list0;
    std::vector<double> list1;
    std::vector<std::vector<std::uint8_t>> byteMatrix;
    float real0 = 0.0f;
};

class Qv6417DdsDllTemperature : public iCalData {
    CALDATAC_RECORD(Qv6417DdsDllTemperature, 1, 1)
    CALDATAC_FIELDS(entries, timeStamp)

    std::vector<Qv6417DdsDllTemperatureEntry> entries;
    qv::cmn::AbsTime timeStamp;
};

// ---------------------------------------------------------------------------
// WidebandFrequencyResponse

// `values` holds planes of rows, the last index fastest.
struct WidebandFrequencyResponseElement {
    CALDATAC_FIELDS(real0, list0, array3Of(values))

    float real0 = 0.0f;
    std::vector<float> list0;
    std::vector<std::vector<std::vector<float>>> values;
};

// `groups` is a list of lists of elements.
struct WidebandFrequencyResponseData {
    CALDATAC_FIELDS(listOf(groups), real0, timeStamp, bytes)

    std::vector<std::vector<WidebandFrequencyResponseElement>> groups;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> bytes;
};

class WidebandFrequencyResponse : public iCalData {
    CALDATAC_RECORD(WidebandFrequencyResponse, 1, 1)
    CALDATAC_FIELDS(data)

    WidebandFrequencyResponseData data;
};

}  // namespace CalDataC

#endif
