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

#include <caldatac/calData.h>
#include <caldatac/equalizationDeclare.h>
#include <qvapal/basicString.h>
#include <qvcmn/abstime.h>

#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// WidebandEqMeasTableWidebandEqMeasTable

class WidebandEqMeasTableQCorrections : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTableQCorrections)

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;

    static constexpr std::uint64_t kEncodedSize = 3 * 8;
};

class WidebandEqMeasTableFrequencyOffsetsArray : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTableFrequencyOffsetsArray)

    std::uint16_t integer0 = 0;
    std::vector<WidebandEqMeasTableQCorrections> corrections;

    static constexpr std::uint64_t kMinEncodedSize = 2 + 4;
};

// One cell of the response's second list of matrices.
struct WidebandEqMeasTableResponseCell {
    double real0 = 0.0;
    double real1 = 0.0;
    std::vector<double> list0;
    std::vector<double> list1;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 2 * 8 + 2 * 4;
};

class WidebandEqMeasTableResponse : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTableResponse)

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    std::vector<std::vector<std::vector<WidebandEqMeasTableFrequencyOffsetsArray>>> offsetMatrices;
    std::vector<std::vector<std::vector<WidebandEqMeasTableResponseCell>>> cellMatrices;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 8 + 2 * 4;
};

// f64, i32, f64.
struct WidebandEqMeasTableFilterTriple {
    double real0 = 0.0;
    std::int32_t integer0 = 0;
    double real1 = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

class WidebandEqMeasTableFilterParameters : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTableFilterParameters)

    double real0 = 0.0;
    WidebandEqMeasTableFilterTriple first;
    WidebandEqMeasTableFilterTriple second;

    static constexpr std::uint64_t kEncodedSize = 8 + 2 * (8 + 4 + 8);
};

class WidebandEqMeasTableMeasurmentParameter : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTableMeasurmentParameter)

    std::uint32_t integer0 = 0;
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    std::vector<double> list0;
    std::vector<double> list1;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 * 8 + 2 * 4;
};

// The four lists of a settings element.
struct WidebandEqMeasTableSettingsLists {
    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<double> list2;
    std::vector<double> list3;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class WidebandEqMeasTableSettings : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTableSettings)

    std::uint16_t integer0 = 0;
    WidebandEqMeasTableSettingsLists lists;

    static constexpr std::uint64_t kMinEncodedSize = 2 + 4 * 4;
};

class WidebandEqMeasTableSettingsSubset : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTableSettingsSubset)

    WidebandEqMeasTableSettings first;
    std::vector<WidebandEqMeasTableSettings> further;

    static constexpr std::uint64_t kMinEncodedSize = WidebandEqMeasTableSettings::kMinEncodedSize + 4;
};

class WidebandEqMeasTableBand : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTableBand)

    std::uint32_t integer0 = 0;
    std::uint32_t integer1 = 0;
    std::uint32_t integer2 = 0;
    std::vector<WidebandEqMeasTableSettingsSubset> settingsSubsets;
    WidebandEqMeasTableMeasurmentParameter measurementParameter;
    WidebandEqMeasTableFilterParameters filterParameters;
    WidebandEqMeasTableResponse response;

    static constexpr std::uint64_t kMinEncodedSize = 3 * 4 + 4 + WidebandEqMeasTableMeasurmentParameter::kMinEncodedSize +
                                                     WidebandEqMeasTableFilterParameters::kEncodedSize +
                                                     WidebandEqMeasTableResponse::kMinEncodedSize;
};

class WidebandEqMeasTableTable : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTableTable)

    std::vector<WidebandEqMeasTableBand> bands;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class WidebandEqMeasTableWidebandEqMeasTable : public iCalData {
    CALDATAC_EQ_RECORD(WidebandEqMeasTableWidebandEqMeasTable, 2, 2)

    RevisionInfo revisionInfo;
    std::uint16_t integer0 = 0;
    WidebandEqMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// TemperatureCorrection

struct TemperatureCorrectionComponentPair {
    std::uint16_t first = 0;
    std::uint16_t second = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

class TemperatureCorrectionComponentInfo : public iCalData {
    CALDATAC_EQ_ELEMENT(TemperatureCorrectionComponentInfo)

    TemperatureCorrectionComponentPair pair;
    double real0 = 0.0;

    static constexpr std::uint64_t kEncodedSize = 2 + 2 + 8;
};

class TemperatureCorrectionCascadeStateInfo : public iCalData {
    CALDATAC_EQ_ELEMENT(TemperatureCorrectionCascadeStateInfo)

    double real0 = 0.0;
    std::vector<TemperatureCorrectionComponentInfo> components;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4;
};

struct TemperatureCorrectionEntry {
    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<std::vector<double>> matrix;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 2 * 4 + 2 * 4;
};

struct TemperatureCorrectionData {
    std::vector<TemperatureCorrectionCascadeStateInfo> cascadeStates;
    std::vector<TemperatureCorrectionEntry> entries;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

// Reads revisions 1 to 4 alike and writes its header as (4, 1, 4): data it
// writes stays readable by readers of revision 1.
class TemperatureCorrection : public iCalData {
    CALDATAC_EQ_RECORD(TemperatureCorrection, 1, 4)

    RevisionInfo revisionInfo;
    TemperatureCorrectionData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// TemperatureCorrectionV2

struct TemperatureCorrectionV2ListEntry {
    std::vector<double> list0;
    std::int32_t integer0 = 0;
    qvapal::tBasicString text;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 4;
};

struct TemperatureCorrectionV2MatrixEntry {
    std::vector<double> list0;
    std::vector<std::vector<float>> matrix;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 2 * 4;
};

struct TemperatureCorrectionV2Entry {
    double real0 = 0.0;
    std::vector<std::uint32_t> list0;
    std::vector<TemperatureCorrectionV2ListEntry> listEntries;
    std::vector<double> list1;
    std::vector<TemperatureCorrectionV2MatrixEntry> matrixEntries;
    qvapal::tBasicString text;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 5 * 4;
};

class TemperatureCorrectionV2 : public iCalData {
    CALDATAC_EQ_RECORD(TemperatureCorrectionV2, 1, 1)

    RevisionInfo revisionInfo;
    std::vector<TemperatureCorrectionV2Entry> entries;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Qv6417DdsDllTemperature

struct Qv6417DdsDllTemperatureEntry {
    std::vector<float> list0;
    std::vector<double> list1;
    std::vector<std::vector<std::uint8_t>> byteMatrix;
    float real0 = 0.0f;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 2 * 4 + 4;
};

class Qv6417DdsDllTemperature : public iCalData {
    CALDATAC_EQ_RECORD(Qv6417DdsDllTemperature, 1, 1)

    RevisionInfo revisionInfo;
    std::vector<Qv6417DdsDllTemperatureEntry> entries;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// WidebandFrequencyResponse

struct WidebandFrequencyResponseElement {
    float real0 = 0.0f;
    std::vector<float> list0;
    std::vector<std::vector<std::vector<float>>> values;  // planes of rows, the last index fastest

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 3 * 4;
};

struct WidebandFrequencyResponseData {
    std::vector<std::vector<WidebandFrequencyResponseElement>> groups;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> bytes;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class WidebandFrequencyResponse : public iCalData {
    CALDATAC_EQ_RECORD(WidebandFrequencyResponse, 1, 1)

    RevisionInfo revisionInfo;
    WidebandFrequencyResponseData data;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
