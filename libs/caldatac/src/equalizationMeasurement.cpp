#include <caldatac/equalizationMeasurement.h>

namespace CalDataC {

// ---------------------------------------------------------------------------
// Measurement elements shared by the RF wideband equalizer and LF flatness
// records

CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTablesMeasurements)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTablesFrequencyOffsetsArray)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTablesGainStates)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTablesSettings)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTablesSettingsSubset)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTablesMeasurementParameters)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTablesFreqResponseParameters)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTablesImpairmentParameters)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTablesFilterParameters)
CALDATAC_DEFINE_ELEMENT(WidebandEqMeasTablesResponse)
// ---------------------------------------------------------------------------
// RfInWidebandEqMeasTable

CALDATAC_DEFINE_ELEMENT(RfInWidebandEqMeasTableResponse)
CALDATAC_DEFINE_ELEMENT(RfInWidebandEqMeasTableBand)
CALDATAC_DEFINE_ELEMENT(RfInWidebandEqMeasTableTable)
CALDATAC_DEFINE_RECORD(RfInWidebandEqMeasTable, singleRevision(kCurrentRevision, "CalDataC/RfInWidebandEqMeasTable"))
// ---------------------------------------------------------------------------
// RfOutWidebandEqMeasTable

CALDATAC_DEFINE_ELEMENT(RfOutWidebandEqMeasTableBand)
CALDATAC_DEFINE_ELEMENT(RfOutWidebandEqMeasTableTable)
CALDATAC_DEFINE_RECORD(RfOutWidebandEqMeasTable, singleRevision(kCurrentRevision, "CalDataC/RfOutWidebandEqMeasTable"))
// ---------------------------------------------------------------------------
// LfFlatnessMeasTable

CALDATAC_DEFINE_ELEMENT(LfFlatnessMeasTableTable)
CALDATAC_DEFINE_RECORD(LfFlatnessMeasTable, singleRevision(kCurrentRevision, "CalDataC/LfFlatnessMeasTable"))
// ---------------------------------------------------------------------------
// RfFlatnessConfigTableRfFlatnessConfigTable

CALDATAC_DEFINE_ELEMENT(RfFlatnessConfigTableFlatnessSettings)
CALDATAC_DEFINE_ELEMENT(RfFlatnessConfigTableMeasurementParameters)
CALDATAC_DEFINE_ELEMENT(RfFlatnessConfigTableData)
CALDATAC_DEFINE_ELEMENT(RfFlatnessConfigTableResponse)
CALDATAC_DEFINE_ELEMENT(RfFlatnessConfigTableBand)
CALDATAC_DEFINE_ELEMENT(RfFlatnessConfigTableTable)
CALDATAC_DEFINE_RECORD(RfFlatnessConfigTableRfFlatnessConfigTable, singleRevision(kCurrentRevision, "CalDataC/RfFlatnessConfigTableRfFlatnessConfigTable"))

}  // namespace CalDataC
