// Stored calibration records of leakage and power: leakage configuration and
// measurement tables (general, RF input, RF output), power detectors, the
// power sensor gain configuration, the LTC5587 detector chip, multimeter
// tables, and the filter, mixer and generic DSA elements.
//
// The system keeps, parses and rewrites these records without interpreting
// their values; the layouts are what binds. Every record is its revision
// header, its fields in the order declared below, and its trailing bytes,
// and is written back exactly as read (apart from the header update, and
// flag bytes other than 0 and 1, which come back as 1):
//
//   LeakageConfigTables     type 57, revision 2
//   LeakageMeasTable        type 39, revision 1
//   RfInLeakageMeasTable    type 58, revision 2
//   RfOutLeakageMeasTable   type 59, revision 3
//   PowerDetectorConfigTable type 92, PowerDetectorDynamic type 31,
//   PowerDetectorStatic type 30 (revision 1); PwrSensorGainConfig type 26,
//   Ltc5587 type 15 (revision 3)
//   DmmTable type 83, DmmCalTable type 86, DmmUidTable type 88 (revision 1)
//   FilterElement type 3 (revision 5), MixerElement type 7, Genericdsa
//   type 129 (revision 1)
//
// Element classes (the iCalData classes nested in a record) end their own
// reads with finishRead(); plain structures (no class identity) leave the
// end-of-data warning to the element or record that holds them. Every count
// read from flash is bounded by the bytes left before anything is sized,
// with the smallest encoded size of one element (kMinEncodedSize).
#ifndef CALDATAC_POWERTABLES_H
#define CALDATAC_POWERTABLES_H

#include <caldatac/calData.h>

#include <complex>
#include <cstdint>
#include <vector>

namespace CalDataC {

using ComplexMatrix = std::vector<std::vector<std::complex<double>>>;
using RealMatrix = std::vector<std::vector<double>>;

// ---------------------------------------------------------------------------
// LeakageConfigTables

class LeakageConfigTablesStates : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LeakageConfigTablesStates"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<double> first;
    std::vector<double> second;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

class LeakageConfigTablesBand : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LeakageConfigTablesBand"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    double firstValue = 0.0;
    double secondValue = 0.0;
    std::vector<std::uint32_t> firstList;
    std::vector<std::uint32_t> secondList;
    std::vector<LeakageConfigTablesStates> states;
    ComplexMatrix values;
    std::vector<double> lastList;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 8 + 4 + 4 + 4 + 8 + 4;
};

class LeakageConfigTablesTable : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LeakageConfigTablesTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<std::uint32_t> firstList;
    std::vector<std::uint32_t> secondList;
    std::vector<LeakageConfigTablesBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class LeakageConfigTables : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LeakageConfigTables"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    LeakageConfigTablesTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// LeakageMeasTable

class LeakageMeasTableSettings : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LeakageMeasTableSettings"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 4;
};

class LeakageMeasTableAdditionalSettings : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LeakageMeasTableAdditionalSettings"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    double first = 0.0;
    double second = 0.0;
    double third = 0.0;

    static constexpr std::uint64_t kEncodedSize = 3 * 8;
};

class LeakageMeasTableLeakage : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LeakageMeasTableLeakage"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<std::complex<double>> values;

    static constexpr std::uint64_t kMinEncodedSize = 4;
};

class LeakageMeasTableBand : public iCalData {
  public:
    LeakageMeasTableBand() = default;
    LeakageMeasTableBand(const LeakageMeasTableBand& other);
    LeakageMeasTableBand& operator=(const LeakageMeasTableBand& other) = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LeakageMeasTableBand"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<LeakageMeasTableSettings> settings;
    std::vector<std::vector<LeakageMeasTableAdditionalSettings>> additionalSettings;
    std::vector<double> firstList;
    std::vector<double> secondList;
    std::vector<std::vector<LeakageMeasTableLeakage>> leakage;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8 + 4 + 4 + 8;
};

class LeakageMeasTableTable : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LeakageMeasTableTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::uint16_t firstWord = 0;
    std::uint16_t secondWord = 0;
    std::uint16_t thirdWord = 0;
    std::int32_t signedValue = 0;
    std::uint32_t unsignedValue = 0;
    std::vector<LeakageMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class LeakageMeasTable : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LeakageMeasTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    LeakageMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Measured response shared by the RF input and RF output leakage tables: a
// list of f64 and a rows x columns grid of complex lists, whose lengths may
// differ from cell to cell.

class LeakageMeasTableMeasurement : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LeakageMeasTableMeasurement"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<std::complex<double>> values;

    static constexpr std::uint64_t kMinEncodedSize = 4;
};

class LeakageMeasTableResponse : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LeakageMeasTableResponse"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<double> values;
    std::vector<std::vector<LeakageMeasTableMeasurement>> measurements;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8;
};

// ---------------------------------------------------------------------------
// RfInLeakageMeasTable

class RfInLeakageMeasTableGainStates : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RfInLeakageMeasTableGainStates"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<double> first;
    std::vector<double> second;
    bool flag = false;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 1;
};

class RfInLeakageMeasTableMeasurementParameters : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RfInLeakageMeasTableMeasurementParameters"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::uint32_t value = 0;
    std::vector<double> values;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

class RfInLeakageMeasTableBand : public iCalData {
  public:
    RfInLeakageMeasTableBand() = default;
    RfInLeakageMeasTableBand(const RfInLeakageMeasTableBand& other);
    RfInLeakageMeasTableBand& operator=(const RfInLeakageMeasTableBand& other) = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RfInLeakageMeasTableBand"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    double firstValue = 0.0;
    double secondValue = 0.0;
    double thirdValue = 0.0;
    std::vector<RfInLeakageMeasTableGainStates> gainStates;
    RfInLeakageMeasTableMeasurementParameters parameters;
    LeakageMeasTableResponse response;
    std::vector<std::uint32_t> firstList;
    std::vector<std::uint32_t> secondList;

    static constexpr std::uint64_t kMinEncodedSize = 3 * 8 + 4 + RfInLeakageMeasTableMeasurementParameters::kMinEncodedSize +
                                                     LeakageMeasTableResponse::kMinEncodedSize + 4 + 4;
};

class RfInLeakageMeasTableTable : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RfInLeakageMeasTableTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    CascadeUids firstCascade;
    CascadeUids secondCascade;
    std::vector<RfInLeakageMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class RfInLeakageMeasTable : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RfInLeakageMeasTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    RfInLeakageMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// RfOutLeakageMeasTable

struct RfOutLeakageMeasTableRange {
    double low = 0.0;
    double high = 0.0;
};

struct RfOutLeakageMeasTableCascadeEntry {
    bool flag = false;
    RfOutLeakageMeasTableRange range;
    CascadeUids cascade;
    std::uint16_t index = 0;

    static constexpr std::uint64_t kMinEncodedSize = 1 + 8 + 8 + CascadeUids::kMinEncodedSize + 2;
};

void readRfOutLeakageMeasTableRange(RfOutLeakageMeasTableRange& range, tDataReader& reader,
                                    qvapal::tStatus& status) noexcept;
void writeRfOutLeakageMeasTableRange(const RfOutLeakageMeasTableRange& range, tDataWriter& writer,
                                     qvapal::tStatus& status) noexcept;
void readRfOutLeakageMeasTableCascadeEntry(RfOutLeakageMeasTableCascadeEntry& entry, tDataReader& reader,
                                           qvapal::tStatus& status);
void writeRfOutLeakageMeasTableCascadeEntry(const RfOutLeakageMeasTableCascadeEntry& entry, tDataWriter& writer,
                                            qvapal::tStatus& status);

class RfOutLeakageMeasTableGainStates : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RfOutLeakageMeasTableGainStates"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;
    bool flag = false;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 4 + 1;
};

class RfOutLeakageMeasTableMeasurementParameters : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RfOutLeakageMeasTableMeasurementParameters"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::int32_t signedValue = 0;
    std::uint32_t unsignedValue = 0;
    std::vector<double> values;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 4;
};

class RfOutLeakageMeasTableBand : public iCalData {
  public:
    RfOutLeakageMeasTableBand() = default;
    RfOutLeakageMeasTableBand(const RfOutLeakageMeasTableBand& other);
    RfOutLeakageMeasTableBand& operator=(const RfOutLeakageMeasTableBand& other) = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RfOutLeakageMeasTableBand"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    double values[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    std::vector<RfOutLeakageMeasTableGainStates> gainStates;
    RfOutLeakageMeasTableMeasurementParameters parameters;
    LeakageMeasTableResponse response;
    std::vector<std::uint32_t> firstList;
    std::vector<std::uint32_t> secondList;

    static constexpr std::uint64_t kMinEncodedSize = 5 * 8 + 4 +
                                                     RfOutLeakageMeasTableMeasurementParameters::kMinEncodedSize +
                                                     LeakageMeasTableResponse::kMinEncodedSize + 4 + 4;
};

class RfOutLeakageMeasTableTable : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RfOutLeakageMeasTableTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    CascadeUids firstCascade;
    CascadeUids secondCascade;
    std::vector<RfOutLeakageMeasTableCascadeEntry> entries;
    CascadeUids thirdCascade;
    std::vector<RfOutLeakageMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class RfOutLeakageMeasTable : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 3;
    static constexpr std::uint8_t kCurrentRevision = 3;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RfOutLeakageMeasTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    RfOutLeakageMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Power detectors

class PowerDetectorConfigTable : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "PowerDetectorConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    double firstValue = 0.0;
    std::uint8_t setting = 0;  // written back as read
    double secondValue = 0.0;
    std::vector<double> values;
    RealMatrix matrix;
    double thirdValue = 0.0;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> trailingBytes;
};

struct PowerDetectorDynamicEntry {
    std::vector<double> first;
    std::vector<double> second;
    std::vector<std::int32_t> third;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 4;
};

struct PowerDetectorDynamicData {
    std::vector<PowerDetectorDynamicEntry> entries;
    double value = 0.0;
    Uid uid;
};

void readPowerDetectorDynamicEntry(PowerDetectorDynamicEntry& entry, tDataReader& reader, qvapal::tStatus& status);
void writePowerDetectorDynamicEntry(const PowerDetectorDynamicEntry& entry, tDataWriter& writer,
                                    qvapal::tStatus& status);
void readPowerDetectorDynamicData(PowerDetectorDynamicData& data, tDataReader& reader, qvapal::tStatus& status);
void writePowerDetectorDynamicData(const PowerDetectorDynamicData& data, tDataWriter& writer,
                                   qvapal::tStatus& status);

class PowerDetectorDynamic : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "PowerDetectorDynamic"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    PowerDetectorDynamicData data;
    std::vector<std::uint8_t> trailingBytes;
};

struct PowerDetectorStaticEntry {
    std::vector<double> first;
    std::vector<double> second;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

void readPowerDetectorStaticEntry(PowerDetectorStaticEntry& entry, tDataReader& reader, qvapal::tStatus& status);
void writePowerDetectorStaticEntry(const PowerDetectorStaticEntry& entry, tDataWriter& writer,
                                   qvapal::tStatus& status);

class PowerDetectorStatic : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "PowerDetectorStatic"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<PowerDetectorStaticEntry> entries;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Power sensor gain configuration

class PowerCorrection : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "PowerCorrection"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<double> values;
    RealMatrix firstMatrix;
    RealMatrix secondMatrix;
};

class TemperatureCoefficients : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "TemperatureCoefficients"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<double> values;
    RealMatrix matrix;
};

struct PwrSensorGainConfigData {
    PowerCorrection powerCorrection;
    TemperatureCoefficients temperatureCoefficients;
    double firstValue = 0.0;
    qv::cmn::AbsTime timeStamp;
    double secondValue = 0.0;
};

void readPwrSensorGainConfigData(PwrSensorGainConfigData& data, tDataReader& reader, qvapal::tStatus& status);
void writePwrSensorGainConfigData(const PwrSensorGainConfigData& data, tDataWriter& writer,
                                  qvapal::tStatus& status);

class PwrSensorGainConfig : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 3;
    static constexpr std::uint8_t kCurrentRevision = 3;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "PwrSensorGainConfig"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    PwrSensorGainConfigData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// LTC5587 detector chip

struct Ltc5587VectorPair {
    std::vector<double> first;
    std::vector<double> second;
};

struct Ltc5587Data {
    double firstValue = 0.0;
    double secondValue = 0.0;
    std::uint32_t value = 0;
    Ltc5587VectorPair lists;
};

void readLtc5587VectorPair(Ltc5587VectorPair& pair, tDataReader& reader, qvapal::tStatus& status);
void writeLtc5587VectorPair(const Ltc5587VectorPair& pair, tDataWriter& writer, qvapal::tStatus& status);
void readLtc5587Data(Ltc5587Data& data, tDataReader& reader, qvapal::tStatus& status);
void writeLtc5587Data(const Ltc5587Data& data, tDataWriter& writer, qvapal::tStatus& status);

class Ltc5587 : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 3;
    static constexpr std::uint8_t kCurrentRevision = 3;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "Ltc5587"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    Ltc5587Data data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Multimeter tables

struct DmmTablePair {
    double first = 0.0;
    double second = 0.0;

    static constexpr std::uint64_t kEncodedSize = 8 + 8;
};

void readDmmTablePair(DmmTablePair& pair, tDataReader& reader, qvapal::tStatus& status) noexcept;
void writeDmmTablePair(const DmmTablePair& pair, tDataWriter& writer, qvapal::tStatus& status) noexcept;

class DmmTable : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "DmmTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<std::uint32_t> values;
    std::vector<DmmTablePair> firstPairs;
    std::vector<DmmTablePair> secondPairs;
    std::vector<DmmTablePair> thirdPairs;
    std::vector<std::uint8_t> trailingBytes;
};

class DmmCalTable : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "DmmCalTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<double> values;
    ComplexMatrix firstMatrix;
    ComplexMatrix secondMatrix;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> trailingBytes;
};

struct DmmUidTableEntry {
    bool flag = false;
    Uid first;
    std::int32_t value = 0;
    Uid second;

    static constexpr std::uint64_t kEncodedSize = 1 + Uid::kEncodedSize + 4 + Uid::kEncodedSize;
};

void readDmmUidTableEntry(DmmUidTableEntry& entry, tDataReader& reader, qvapal::tStatus& status) noexcept;
void writeDmmUidTableEntry(const DmmUidTableEntry& entry, tDataWriter& writer, qvapal::tStatus& status) noexcept;

class DmmUidTable : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "DmmUidTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<qvapal::tBasicString> names;
    std::vector<DmmUidTableEntry> entries;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Filter, mixer and generic DSA elements

struct FilterElementQuad {
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    double fourth = 0.0;

    static constexpr std::uint64_t kEncodedSize = 4 * 8;
};

struct FilterElementVectorPair {
    std::vector<double> first;
    std::vector<double> second;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

struct FilterElementData {
    std::vector<FilterElementQuad> quads;
    std::vector<FilterElementVectorPair> pairs;
    std::vector<std::vector<std::int32_t>> matrix;  // rows of equal length
    std::vector<double> values;
};

void readFilterElementQuad(FilterElementQuad& quad, tDataReader& reader, qvapal::tStatus& status) noexcept;
void writeFilterElementQuad(const FilterElementQuad& quad, tDataWriter& writer, qvapal::tStatus& status) noexcept;
void readFilterElementVectorPair(FilterElementVectorPair& pair, tDataReader& reader, qvapal::tStatus& status);
void writeFilterElementVectorPair(const FilterElementVectorPair& pair, tDataWriter& writer, qvapal::tStatus& status);
void readFilterElementData(FilterElementData& data, tDataReader& reader, qvapal::tStatus& status);
void writeFilterElementData(const FilterElementData& data, tDataWriter& writer, qvapal::tStatus& status);

class FilterElement : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 5;
    static constexpr std::uint8_t kCurrentRevision = 5;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "FilterElement"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    FilterElementData data;
    std::vector<std::uint8_t> trailingBytes;
};

struct MixerElementPair {
    double first = 0.0;
    double second = 0.0;
};

struct MixerElementEntry {
    std::vector<double> first;
    std::vector<double> second;
    MixerElementPair pair;
    std::vector<double> third;
    std::vector<double> fourth;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 16 + 4 + 4;
};

struct MixerElementData {
    std::vector<double> values;
    std::vector<MixerElementEntry> entries;
};

void readMixerElementPair(MixerElementPair& pair, tDataReader& reader, qvapal::tStatus& status) noexcept;
void writeMixerElementPair(const MixerElementPair& pair, tDataWriter& writer, qvapal::tStatus& status) noexcept;
void readMixerElementEntry(MixerElementEntry& entry, tDataReader& reader, qvapal::tStatus& status);
void writeMixerElementEntry(const MixerElementEntry& entry, tDataWriter& writer, qvapal::tStatus& status);
void readMixerElementData(MixerElementData& data, tDataReader& reader, qvapal::tStatus& status);
void writeMixerElementData(const MixerElementData& data, tDataWriter& writer, qvapal::tStatus& status);

class MixerElement : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "MixerElement"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    MixerElementData data;
    std::vector<std::uint8_t> trailingBytes;
};

class Genericdsa : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "Genericdsa"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<double> first;
    std::vector<double> second;
    qvapal::tBasicString text;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
