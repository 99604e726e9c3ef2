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
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    double first = 0.0;
    double second = 0.0;
};

class GainConfigTableData : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableData)
    template <class Io>
    void fields(Io& io) {
        io(value, response);
    }

    double value = 0.0;
    MatrixF64 response;
};

class GainConfigTableResponse : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableResponse)
    template <class Io>
    void fields(Io& io) {
        io(frequencyRange, data);
    }

    GainConfigTableFrequencyRange frequencyRange;
    GainConfigTableData data;
};

class GainConfigTableGainSettings : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableGainSettings)
    template <class Io>
    void fields(Io& io) {
        io(values);
    }

    MatrixF64 values;
};

class GainConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableBand)
    template <class Io>
    void fields(Io& io) {
        io(first, second, gainSettings, responses);
    }

    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::vector<GainConfigTableGainSettings> gainSettings;
    std::vector<GainConfigTableResponse> responses;
};

class GainConfigTableTable : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableTable)
    template <class Io>
    void fields(Io& io) {
        io(bands, firstValue, secondValue, timestamp, matrix);
    }

    std::vector<GainConfigTableBand> bands;
    double firstValue = 0.0;
    double secondValue = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 22, "Gain Config Data.dqclass".
class GainConfigTableGainConfigTable : public iCalData {
    CALDATAC_RECORD(GainConfigTableGainConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    GainConfigTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// Responses of an LO or RF band: the matrix is stored as f32, held as f64.
class GainConfigTablesResponses : public iCalData {
    CALDATAC_ELEMENT(GainConfigTablesResponses)
    template <class Io>
    void fields(Io& io) {
        io(values, storedAsF32(matrix));
    }

    std::vector<double> values;
    MatrixF64 matrix;
};

// LO and RF bands share one layout.
class LoGainConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(LoGainConfigTableBand)
    template <class Io>
    void fields(Io& io) {
        io(value, matrix, responses);
    }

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
    template <class Io>
    void fields(Io& io) {
        io(values, bands, value, timestamp, matrix);
    }

    std::vector<std::uint32_t> values;
    std::vector<RfGainConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

class LoGainConfigTableTable : public iCalData {
    CALDATAC_ELEMENT(LoGainConfigTableTable)
    template <class Io>
    void fields(Io& io) {
        io(leadingValue, values, bands, value, timestamp, matrix);
    }

    std::uint32_t leadingValue = 0;
    std::vector<std::uint32_t> values;
    std::vector<LoGainConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 46, "LO Gain Config Data.dqclass".
class LoGainConfigTable : public iCalData {
    CALDATAC_RECORD(LoGainConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    LoGainConfigTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// Type 48, "RF Gain Config Data.dqclass".
class RfGainConfigTable : public iCalData {
    CALDATAC_RECORD(RfGainConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    RfGainConfigTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ===========================================================================
// Gain measurement table

// One cell of a band's grid: two f64 and a u16 (18 bytes).
class GainMeasTableAdditionalSettings : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableAdditionalSettings)
    template <class Io>
    void fields(Io& io) {
        io(first, second, third);
    }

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
    template <class Io>
    void fields(Io& io) {
        io(listOf(entries));
    }

    std::vector<GainMeasTableSettingsEntry> entries;
};

class GainMeasTableResponses : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableResponses)
    template <class Io>
    void fields(Io& io) {
        io(values, matrix);
    }

    std::vector<double> values;
    MatrixF64 matrix;
};

class GainMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableBand)
    template <class Io>
    void fields(Io& io) {
        io(settings, listOf(grids), responses, first, second, third);
    }

    std::vector<GainMeasTableSettings> settings;
    std::vector<GainMeasTableAdditionalSettingsGrid> grids;
    std::vector<GainMeasTableResponses> responses;
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
};

class GainMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableTable)
    template <class Io>
    void fields(Io& io) {
        io(first, second, bands, value, timestamp, matrix);
    }

    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::vector<GainMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 37, "Gain Meas Table Data.dqclass".
class GainMeasTable : public iCalData {
    CALDATAC_RECORD(GainMeasTable)
    static constexpr std::uint8_t kMinimumRevision = 4;
    static constexpr std::uint8_t kCurrentRevision = 4;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    GainMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
