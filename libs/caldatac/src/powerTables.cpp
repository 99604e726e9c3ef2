#include <caldatac/powerTables.h>

namespace CalDataC {

// ---------------------------------------------------------------------------
// LeakageConfigTables

CALDATAC_DEFINE_ELEMENT(LeakageConfigTablesStates)
CALDATAC_DEFINE_ELEMENT(LeakageConfigTablesBand)
CALDATAC_DEFINE_ELEMENT(LeakageConfigTablesTable)
CALDATAC_DEFINE_RECORD(LeakageConfigTables, singleRevision(kCurrentRevision, "CalDataC/LeakageConfigTables"))
// ---------------------------------------------------------------------------
// LeakageMeasTable

CALDATAC_DEFINE_ELEMENT(LeakageMeasTableSettings)
CALDATAC_DEFINE_ELEMENT(LeakageMeasTableAdditionalSettings)
CALDATAC_DEFINE_ELEMENT(LeakageMeasTableLeakage)
CALDATAC_DEFINE_ELEMENT(LeakageMeasTableBand)
CALDATAC_DEFINE_ELEMENT(LeakageMeasTableTable)
CALDATAC_DEFINE_RECORD(LeakageMeasTable, singleRevision(kCurrentRevision, "CalDataC/LeakageMeasTable"))
// ---------------------------------------------------------------------------
// Measured response shared by the RF input and RF output leakage tables: a
// list of f64 and a rows x columns grid of complex lists, whose lengths may
// differ from cell to cell.

CALDATAC_DEFINE_ELEMENT(LeakageMeasTableMeasurement)
CALDATAC_DEFINE_ELEMENT(LeakageMeasTableResponse)
// ---------------------------------------------------------------------------
// RfInLeakageMeasTable

CALDATAC_DEFINE_ELEMENT(RfInLeakageMeasTableGainStates)
CALDATAC_DEFINE_ELEMENT(RfInLeakageMeasTableMeasurementParameters)
CALDATAC_DEFINE_ELEMENT(RfInLeakageMeasTableBand)
CALDATAC_DEFINE_ELEMENT(RfInLeakageMeasTableTable)
CALDATAC_DEFINE_RECORD(RfInLeakageMeasTable, singleRevision(kCurrentRevision, "CalDataC/RfInLeakageMeasTable"))
// ---------------------------------------------------------------------------
// RfOutLeakageMeasTable

CALDATAC_DEFINE_ELEMENT(RfOutLeakageMeasTableGainStates)
CALDATAC_DEFINE_ELEMENT(RfOutLeakageMeasTableMeasurementParameters)
CALDATAC_DEFINE_ELEMENT(RfOutLeakageMeasTableBand)
CALDATAC_DEFINE_ELEMENT(RfOutLeakageMeasTableTable)
CALDATAC_DEFINE_RECORD(RfOutLeakageMeasTable, singleRevision(kCurrentRevision, "CalDataC/RfOutLeakageMeasTable"))
// ---------------------------------------------------------------------------
// Power detectors

CALDATAC_DEFINE_RECORD(PowerDetectorConfigTable, singleRevision(kCurrentRevision, "CalDataC/PowerDetectorConfigTable"))
CALDATAC_DEFINE_RECORD(PowerDetectorDynamic, singleRevision(kCurrentRevision, "CalDataC/PowerDetectorDynamic"))
CALDATAC_DEFINE_RECORD(PowerDetectorStatic, singleRevision(kCurrentRevision, "CalDataC/PowerDetectorStatic"))
// ---------------------------------------------------------------------------
// Power sensor gain configuration

CALDATAC_DEFINE_ELEMENT(PowerCorrection)
CALDATAC_DEFINE_ELEMENT(TemperatureCoefficients)
CALDATAC_DEFINE_RECORD(PwrSensorGainConfig, singleRevision(kCurrentRevision, "CalDataC/PwrSensorGainConfig"))
// ---------------------------------------------------------------------------
// LTC5587 detector chip

CALDATAC_DEFINE_RECORD(Ltc5587, singleRevision(kCurrentRevision, "CalDataC/Ltc5587"))
// ---------------------------------------------------------------------------
// Multimeter tables

CALDATAC_DEFINE_RECORD(DmmTable, singleRevision(kCurrentRevision, "CalDataC/DmmTable"))
CALDATAC_DEFINE_RECORD(DmmCalTable, singleRevision(kCurrentRevision, "CalDataC/DmmCalTable"))
CALDATAC_DEFINE_RECORD(DmmUidTable, singleRevision(kCurrentRevision, "CalDataC/DmmUidTable"))
// ---------------------------------------------------------------------------
// Filter, mixer and generic DSA elements

CALDATAC_DEFINE_RECORD(FilterElement, singleRevision(kCurrentRevision, "CalDataC/FilterElement"))
CALDATAC_DEFINE_RECORD(MixerElement, singleRevision(kCurrentRevision, "CalDataC/MixerElement"))
CALDATAC_DEFINE_RECORD(Genericdsa, singleRevision(kCurrentRevision, "CalDataC/Genericdsa"))

}  // namespace CalDataC
