// Gain configuration tables (general, LO and RF; types 22, 46 and 48) and
// the gain measurement table (type 37). See gainTables.h for what binds
// every gain table record.
#ifndef CALDATAC_GAINCONFIGTABLES_H
#define CALDATAC_GAINCONFIGTABLES_H

#include <caldatac/fields.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace CalDataC {

// ===========================================================================
// Gain configuration tables

class GainConfigTableFrequencyRange : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableFrequencyRange)
    CALDATAC_FIELDS(first, second)

    double first = 0.0;
    double second = 0.0;
};

class GainConfigTableData : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableData)
    CALDATAC_FIELDS(value, response)

    double value = 0.0;
    MatrixF64 response;
};

class GainConfigTableResponse : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableResponse)
    CALDATAC_FIELDS(frequencyRange, data)

    GainConfigTableFrequencyRange frequencyRange;
    GainConfigTableData data;
};

class GainConfigTableGainSettings : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableGainSettings)
    CALDATAC_FIELDS(values)

    MatrixF64 values;
};

class GainConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableBand)
    CALDATAC_FIELDS(first, second, gainSettings, responses)

    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::vector<GainConfigTableGainSettings> gainSettings;
    std::vector<GainConfigTableResponse> responses;
};

class GainConfigTableTable : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableTable)
    CALDATAC_FIELDS(bands, firstValue, secondValue, timestamp, matrix)

    std::vector<GainConfigTableBand> bands;
    double firstValue = 0.0;
    double secondValue = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 22, "Gain Config Data.dqclass".
class GainConfigTableGainConfigTable : public iCalData {
    CALDATAC_RECORD(GainConfigTableGainConfigTable, 2, 2)
    CALDATAC_FIELDS(table)

    GainConfigTableTable table;
};

// Responses of an LO or RF band: the matrix is stored as f32, held as f64.
class GainConfigTablesResponses : public iCalData {
    CALDATAC_ELEMENT(GainConfigTablesResponses)
    CALDATAC_FIELDS(values, storedAsF32(matrix))

    std::vector<double> values;
    MatrixF64 matrix;
};

// LO and RF bands share one layout.
class LoGainConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(LoGainConfigTableBand)
    CALDATAC_FIELDS(value, matrix, responses)

    double value = 0.0;
    MatrixF64 matrix;
    GainConfigTablesResponses responses;
};

class RfGainConfigTableBand : public LoGainConfigTableBand {
    CALDATAC_ELEMENT(RfGainConfigTableBand)
};

// The RF table is the LO table without its leading u32.
class RfGainConfigTableTable : public iCalData {
    CALDATAC_ELEMENT(RfGainConfigTableTable)
    CALDATAC_FIELDS(values, bands, value, timestamp, matrix)

    std::vector<std::uint32_t> values;
    std::vector<RfGainConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

class LoGainConfigTableTable : public iCalData {
    CALDATAC_ELEMENT(LoGainConfigTableTable)
    CALDATAC_FIELDS(leadingValue, values, bands, value, timestamp, matrix)

    std::uint32_t leadingValue = 0;
    std::vector<std::uint32_t> values;
    std::vector<LoGainConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 46, "LO Gain Config Data.dqclass".
class LoGainConfigTable : public iCalData {
    CALDATAC_RECORD(LoGainConfigTable, 2, 2)
    CALDATAC_FIELDS(table)

    LoGainConfigTableTable table;
};

// Type 48, "RF Gain Config Data.dqclass".
class RfGainConfigTable : public iCalData {
    CALDATAC_RECORD(RfGainConfigTable, 2, 2)
    CALDATAC_FIELDS(table)

    RfGainConfigTableTable table;
};

// ===========================================================================
// Gain measurement table

// One cell of a band's grid: two f64 and a u16 (18 bytes).
class GainMeasTableAdditionalSettings : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableAdditionalSettings)
    CALDATAC_FIELDS(first, second, third)

    double first = 0.0;
    double second = 0.0;
    std::uint16_t third = 0;
};

// A grid of cells (a matrix); every row as long as the first.
using GainMeasTableAdditionalSettingsGrid = std::vector<std::vector<GainMeasTableAdditionalSettings>>;

// One entry of a settings element: two lists of f64.
using GainMeasTableSettingsEntry = std::pair<std::vector<double>, std::vector<double>>;

class GainMeasTableSettings : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableSettings)
    CALDATAC_FIELDS(listOf(entries))

    std::vector<GainMeasTableSettingsEntry> entries;
};

class GainMeasTableResponses : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableResponses)
    CALDATAC_FIELDS(values, matrix)

    std::vector<double> values;
    MatrixF64 matrix;
};

class GainMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableBand)
    CALDATAC_FIELDS(settings, listOf(grids), responses, first, second, third)

    std::vector<GainMeasTableSettings> settings;
    std::vector<GainMeasTableAdditionalSettingsGrid> grids;
    std::vector<GainMeasTableResponses> responses;
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
};

class GainMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableTable)
    CALDATAC_FIELDS(first, second, bands, value, timestamp, matrix)

    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::vector<GainMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 37, "Gain Meas Table Data.dqclass".
class GainMeasTable : public iCalData {
    CALDATAC_RECORD(GainMeasTable, 4, 4)
    CALDATAC_FIELDS(table)

    GainMeasTableTable table;
};

}  // namespace CalDataC

#endif
