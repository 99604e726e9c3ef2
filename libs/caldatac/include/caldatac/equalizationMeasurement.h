// Stored records of the RF input and RF output wideband equalizer
// measurements, the LF flatness measurement and the RF flatness
// configuration, and the measurement elements the first three share. The
// system keeps, parses and rewrites them field by field without
// interpreting them:
//
//   RfInWidebandEqMeasTable                     revision 5   table, trailing
//   RfOutWidebandEqMeasTable                    revision 5   table, trailing
//   LfFlatnessMeasTable                         revision 3   table, trailing
//   RfFlatnessConfigTableRfFlatnessConfigTable  revision 2   table, trailing
//
// The two RF records differ in the head of their table (four identifier
// sets, or three around a list of output entries), in one value of the band
// (RF input only) and in the band's response. Element classes (those
// deriving from iCalData) turn a short read into kErrorCalDataTruncated at
// their end; plain structures leave that to the class that holds them. Flag
// bytes other than 0 and 1 read as true and are written back as 1.
#ifndef CALDATAC_EQUALIZATIONMEASUREMENT_H
#define CALDATAC_EQUALIZATIONMEASUREMENT_H

#include <caldatac/calData.h>
#include <caldatac/equalizationDeclare.h>
#include <qvcmn/abstime.h>

#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// Measurement elements shared by the RF wideband equalizer and LF flatness
// records

class WidebandEqMeasTablesMeasurements : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTablesMeasurements)

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    double real4 = 0.0;
    double real5 = 0.0;

    static constexpr std::uint64_t kEncodedSize = 6 * 8;
};

class WidebandEqMeasTablesFrequencyOffsetsArray : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTablesFrequencyOffsetsArray)

    std::uint16_t integer0 = 0;
    std::vector<WidebandEqMeasTablesMeasurements> measurements;

    static constexpr std::uint64_t kMinEncodedSize = 2 + 4;
};

using WidebandEqMeasTablesFrequencyOffsetsMatrix = std::vector<std::vector<WidebandEqMeasTablesFrequencyOffsetsArray>>;

class WidebandEqMeasTablesGainStates : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTablesGainStates)

    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<double> list2;
    std::vector<double> list3;
    bool flag = false;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 4 + 1;
};

class WidebandEqMeasTablesSettings : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTablesSettings)

    std::uint16_t integer0 = 0;
    WidebandEqMeasTablesGainStates gainStates;

    static constexpr std::uint64_t kMinEncodedSize = 2 + WidebandEqMeasTablesGainStates::kMinEncodedSize;
};

class WidebandEqMeasTablesSettingsSubset : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTablesSettingsSubset)

    WidebandEqMeasTablesSettings first;
    std::vector<WidebandEqMeasTablesSettings> further;

    static constexpr std::uint64_t kMinEncodedSize = WidebandEqMeasTablesSettings::kMinEncodedSize + 4;
};

class WidebandEqMeasTablesMeasurementParameters : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTablesMeasurementParameters)

    std::uint32_t integer0 = 0;
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    std::vector<double> list0;
    std::vector<double> list1;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 * 8 + 2 * 4;
};

// Four values of a frequency-response parameter list.
struct WidebandEqMeasTablesFreqResponseEntry {
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 4 * 8;
};

class WidebandEqMeasTablesFreqResponseParameters : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTablesFreqResponseParameters)

    std::int32_t integer0 = 0;
    std::vector<WidebandEqMeasTablesFreqResponseEntry> entries;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

// Three values of an impairment parameter list.
struct WidebandEqMeasTablesImpairmentEntry {
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 3 * 8;
};

class WidebandEqMeasTablesImpairmentParameters : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTablesImpairmentParameters)

    std::int32_t integer0 = 0;
    std::vector<WidebandEqMeasTablesImpairmentEntry> entries;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

// A flag with two values.
struct WidebandEqMeasTablesFlaggedValues {
    bool flag = false;
    double real0 = 0.0;
    double real1 = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

struct WidebandEqMeasTablesValuePair {
    double real0 = 0.0;
    double real1 = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

class WidebandEqMeasTablesFilterParameters : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTablesFilterParameters)

    double real0 = 0.0;
    std::int32_t integer0 = 0;
    std::int32_t integer1 = 0;
    WidebandEqMeasTablesFreqResponseParameters freqResponseParameters;
    WidebandEqMeasTablesImpairmentParameters impairmentParameters;
    WidebandEqMeasTablesFlaggedValues flaggedValues;
    WidebandEqMeasTablesValuePair valuePair;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 4 + WidebandEqMeasTablesFreqResponseParameters::kMinEncodedSize +
                                                     WidebandEqMeasTablesImpairmentParameters::kMinEncodedSize +
                                                     (1 + 2 * 8) + 2 * 8;
};

class WidebandEqMeasTablesResponse : public iCalData {
    CALDATAC_EQ_ELEMENT(WidebandEqMeasTablesResponse)

    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<WidebandEqMeasTablesFrequencyOffsetsMatrix> matrices;

    static constexpr std::uint64_t kMinEncodedSize = 3 * 4;
};

// ---------------------------------------------------------------------------
// RfInWidebandEqMeasTable

// One entry of the RF input response: a list and a matrix of frequency-offset
// arrays.
struct RfInWidebandEqMeasTableResponseEntry {
    std::vector<WidebandEqMeasTablesFrequencyOffsetsArray> arrays;
    WidebandEqMeasTablesFrequencyOffsetsMatrix matrix;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 2 * 4;
};

class RfInWidebandEqMeasTableResponse : public iCalData {
    CALDATAC_EQ_ELEMENT(RfInWidebandEqMeasTableResponse)

    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<RfInWidebandEqMeasTableResponseEntry> entries;

    static constexpr std::uint64_t kMinEncodedSize = 3 * 4;
};

class RfInWidebandEqMeasTableBand : public iCalData {
    CALDATAC_EQ_ELEMENT(RfInWidebandEqMeasTableBand)

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    std::vector<WidebandEqMeasTablesSettingsSubset> settingsSubsets;
    RfInWidebandEqMeasTableResponse response;
    WidebandEqMeasTablesMeasurementParameters measurementParameters;
    std::vector<WidebandEqMeasTablesFilterParameters> filterParameters;
    double real4 = 0.0;
    std::vector<std::uint32_t> list0;
    std::vector<std::uint32_t> list1;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 8 + 4 + RfInWidebandEqMeasTableResponse::kMinEncodedSize +
                                                     WidebandEqMeasTablesMeasurementParameters::kMinEncodedSize + 4 + 8 +
                                                     2 * 4;
};

class RfInWidebandEqMeasTableTable : public iCalData {
    CALDATAC_EQ_ELEMENT(RfInWidebandEqMeasTableTable)

    CascadeUids uids0;
    CascadeUids uids1;
    CascadeUids uids2;
    CascadeUids uids3;
    std::vector<RfInWidebandEqMeasTableBand> bands;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class RfInWidebandEqMeasTable : public iCalData {
    CALDATAC_EQ_RECORD(RfInWidebandEqMeasTable, 5, 5)

    RevisionInfo revisionInfo;
    RfInWidebandEqMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// RfOutWidebandEqMeasTable

struct RfOutWidebandEqMeasTableEntry {
    bool flag = false;
    double real0 = 0.0;
    double real1 = 0.0;
    CascadeUids uids;
    std::uint16_t integer0 = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 1 + 2 * 8 + CascadeUids::kMinEncodedSize + 2;
};

class RfOutWidebandEqMeasTableBand : public iCalData {
    CALDATAC_EQ_ELEMENT(RfOutWidebandEqMeasTableBand)

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    std::vector<WidebandEqMeasTablesSettingsSubset> settingsSubsets;
    WidebandEqMeasTablesResponse response;
    WidebandEqMeasTablesMeasurementParameters measurementParameters;
    std::vector<WidebandEqMeasTablesFilterParameters> filterParameters;
    std::vector<std::uint32_t> list0;
    std::vector<std::uint32_t> list1;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 8 + 4 + WidebandEqMeasTablesResponse::kMinEncodedSize +
                                                     WidebandEqMeasTablesMeasurementParameters::kMinEncodedSize + 4 +
                                                     2 * 4;
};

class RfOutWidebandEqMeasTableTable : public iCalData {
    CALDATAC_EQ_ELEMENT(RfOutWidebandEqMeasTableTable)

    CascadeUids uids0;
    CascadeUids uids1;
    std::vector<RfOutWidebandEqMeasTableEntry> entries;
    CascadeUids uids2;
    std::vector<RfOutWidebandEqMeasTableBand> bands;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class RfOutWidebandEqMeasTable : public iCalData {
    CALDATAC_EQ_RECORD(RfOutWidebandEqMeasTable, 5, 5)

    RevisionInfo revisionInfo;
    RfOutWidebandEqMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// LfFlatnessMeasTable

class LfFlatnessMeasTableTable : public iCalData {
    CALDATAC_EQ_ELEMENT(LfFlatnessMeasTableTable)

    std::vector<std::uint32_t> list0;
    std::vector<std::uint32_t> list1;
    std::vector<std::vector<double>> matrix;
    std::vector<WidebandEqMeasTablesFilterParameters> filterParameters;
};

class LfFlatnessMeasTable : public iCalData {
    CALDATAC_EQ_RECORD(LfFlatnessMeasTable, 3, 3)

    RevisionInfo revisionInfo;
    LfFlatnessMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// RfFlatnessConfigTableRfFlatnessConfigTable

class RfFlatnessConfigTableFlatnessSettings : public iCalData {
    CALDATAC_EQ_ELEMENT(RfFlatnessConfigTableFlatnessSettings)

    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<double> list2;
    std::vector<double> list3;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 4;
};

class RfFlatnessConfigTableMeasurementParameters : public iCalData {
    CALDATAC_EQ_ELEMENT(RfFlatnessConfigTableMeasurementParameters)

    std::uint32_t integer0 = 0;
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    std::vector<double> list0;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 3 * 8 + 4;
};

class RfFlatnessConfigTableData : public iCalData {
    CALDATAC_EQ_ELEMENT(RfFlatnessConfigTableData)

    double real0 = 0.0;
    std::vector<std::vector<std::vector<double>>> values;  // outer index first, the last index fastest

    static constexpr std::uint64_t kMinEncodedSize = 8 + 3 * 4;
};

class RfFlatnessConfigTableResponse : public iCalData {
    CALDATAC_EQ_ELEMENT(RfFlatnessConfigTableResponse)

    WidebandEqMeasTablesValuePair valuePair;
    RfFlatnessConfigTableData data;

    static constexpr std::uint64_t kMinEncodedSize = 2 * 8 + RfFlatnessConfigTableData::kMinEncodedSize;
};

class RfFlatnessConfigTableBand : public iCalData {
    CALDATAC_EQ_ELEMENT(RfFlatnessConfigTableBand)

    std::uint32_t integer0 = 0;
    std::uint32_t integer1 = 0;
    std::uint32_t integer2 = 0;
    std::vector<RfFlatnessConfigTableFlatnessSettings> flatnessSettings;
    RfFlatnessConfigTableMeasurementParameters measurementParameters;
    RfFlatnessConfigTableResponse response;

    static constexpr std::uint64_t kMinEncodedSize = 3 * 4 + 4 + RfFlatnessConfigTableMeasurementParameters::kMinEncodedSize +
                                                     RfFlatnessConfigTableResponse::kMinEncodedSize;
};

class RfFlatnessConfigTableTable : public iCalData {
    CALDATAC_EQ_ELEMENT(RfFlatnessConfigTableTable)

    std::uint16_t integer0 = 0;
    std::vector<RfFlatnessConfigTableBand> bands;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::vector<double>> matrix;
};

class RfFlatnessConfigTableRfFlatnessConfigTable : public iCalData {
    CALDATAC_EQ_RECORD(RfFlatnessConfigTableRfFlatnessConfigTable, 2, 2)

    RevisionInfo revisionInfo;
    RfFlatnessConfigTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
