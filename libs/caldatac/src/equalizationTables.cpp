#include <caldatac/equalizationTables.h>

namespace CalDataC {

// ---------------------------------------------------------------------------
// WidebandEqMeasTableWidebandEqMeasTable

CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTableQCorrections)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTableFrequencyOffsetsArray)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTableResponse)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTableFilterParameters)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTableMeasurmentParameter)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTableSettings)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTableSettingsSubset)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTableBand)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTableTable)
CALDATAC_DEFINE_RECORD(WidebandEqMeasTableWidebandEqMeasTable, singleRevision(kCurrentRevision, "CalDataC/WidebandEqMeasTableWidebandEqMeasTable", 57))
// ---------------------------------------------------------------------------
// TemperatureCorrection

CALDATAC_DEFINE_ELEMENT(TemperatureCorrectionComponentInfo)
CALDATAC_DEFINE_ELEMENT(TemperatureCorrectionCascadeStateInfo)
// Reads 1..4; writes byte 1 as 1, so that every revision's reader may read
// what this class writes.
CALDATAC_DEFINE_RECORD(TemperatureCorrection, RevisionPolicy{kMinimumRevision, kCurrentRevision, kCurrentRevision, 4, 1, 4,
                                                             "CalDataC/TemperatureCorrection", 36, 37, 54})
// ---------------------------------------------------------------------------
// TemperatureCorrectionV2

CALDATAC_DEFINE_RECORD(TemperatureCorrectionV2, singleRevision(kCurrentRevision, "CalDataC/TemperatureCorrectionV2", 55))
// ---------------------------------------------------------------------------
// Qv6417DdsDllTemperature

CALDATAC_DEFINE_RECORD(Qv6417DdsDllTemperature, singleRevision(kCurrentRevision, "CalDataC/Qv6417DdsDllTemperature", 55))
// ---------------------------------------------------------------------------
// WidebandFrequencyResponse

CALDATAC_DEFINE_RECORD(WidebandFrequencyResponse, singleRevision(kCurrentRevision, "CalDataC/WidebandFrequencyResponse"))

}  // namespace CalDataC
