#include <caldatac/gainTables.h>

namespace CalDataC {

// ===========================================================================
// Gain configuration tables

CALDATAC_DEFINE_ELEMENT(GainConfigTableFrequencyRange)
CALDATAC_DEFINE_ELEMENT(GainConfigTableData)
CALDATAC_DEFINE_ELEMENT(GainConfigTableResponse)
CALDATAC_DEFINE_ELEMENT(GainConfigTableGainSettings)
CALDATAC_DEFINE_ELEMENT(GainConfigTableBand)
CALDATAC_DEFINE_ELEMENT(GainConfigTableTable)
CALDATAC_DEFINE_RECORD(GainConfigTableGainConfigTable,
                       singleRevision(kCurrentRevision, "CalDataC/GainConfigTableGainConfigTable"))
CALDATAC_DEFINE_ELEMENT(GainConfigTablesResponses)
CALDATAC_DEFINE_ELEMENT(LoGainConfigTableBand)
CALDATAC_DEFINE_ELEMENT(RfGainConfigTableBand)
CALDATAC_DEFINE_ELEMENT(LoGainConfigTableTable)
CALDATAC_DEFINE_ELEMENT(RfGainConfigTableTable)
CALDATAC_DEFINE_RECORD(LoGainConfigTable, singleRevision(kCurrentRevision, "CalDataC/LoGainConfigTable"))
CALDATAC_DEFINE_RECORD(RfGainConfigTable, singleRevision(kCurrentRevision, "CalDataC/RfGainConfigTable"))

// ===========================================================================
// Gain measurement table

CALDATAC_DEFINE_ELEMENT(GainMeasTableAdditionalSettings)
CALDATAC_DEFINE_ELEMENT(GainMeasTableSettings)
CALDATAC_DEFINE_ELEMENT(GainMeasTableResponses)
CALDATAC_DEFINE_ELEMENT(GainMeasTableBand)
CALDATAC_DEFINE_ELEMENT(GainMeasTableTable)
CALDATAC_DEFINE_RECORD(GainMeasTable, singleRevision(kCurrentRevision, "CalDataC/GainMeasTable"))

// ===========================================================================
// RF output gain measurement tables

CALDATAC_DEFINE_ELEMENT(GainMeasTablesMeasurements)
CALDATAC_DEFINE_ELEMENT(RfOutGainMeasTableGainStatesSubset)
CALDATAC_DEFINE_ELEMENT(RfOutGainMeasTableBand)
CALDATAC_DEFINE_ELEMENT(RfOutGainMeasTableTable)
CALDATAC_DEFINE_RECORD(RfOutGainMeasTable, singleRevision(kCurrentRevision, "CalDataC/RfOutGainMeasTable"))
CALDATAC_DEFINE_ELEMENT(RfOutLfGainMeasTableBand)
CALDATAC_DEFINE_ELEMENT(RfOutLfGainMeasTableTable)
CALDATAC_DEFINE_RECORD(RfOutLfGainMeasTable, singleRevision(kCurrentRevision, "CalDataC/RfOutLfGainMeasTable"))

// ===========================================================================
// RF input gain measurement tables

CALDATAC_DEFINE_ELEMENT(RfInGainMeasTableGainStatesSubset)
CALDATAC_DEFINE_ELEMENT(RfInGainMeasTableBand)
CALDATAC_DEFINE_ELEMENT(RfInGainMeasTableTable)
CALDATAC_DEFINE_RECORD(RfInGainMeasTable, singleRevision(kCurrentRevision, "CalDataC/RfInGainMeasTable"))
CALDATAC_DEFINE_ELEMENT(RfInLfGainMeasTableGainStatesSubset)
CALDATAC_DEFINE_ELEMENT(RfInLfGainMeasTableBand)
CALDATAC_DEFINE_ELEMENT(RfInLfGainMeasTableTable)
CALDATAC_DEFINE_RECORD(RfInLfGainMeasTable, singleRevision(kCurrentRevision, "CalDataC/RfInLfGainMeasTable"))

// ===========================================================================
// Gain-at-offset tables

CALDATAC_DEFINE_RECORD(FilterGainAtOffsetConfigTable,
                       singleRevision(kCurrentRevision, "CalDataC/FilterGainAtOffsetConfigTable"))
CALDATAC_DEFINE_RECORD(RfGainAtOffsetConfigTable, singleRevision(kCurrentRevision, "CalDataC/RfGainAtOffsetConfigTable"))

// ===========================================================================
// Gain-state tables

CALDATAC_DEFINE_RECORD(GainStatesDataDistributionTable,
                       singleRevision(kCurrentRevision, "CalDataC/GainStatesDataDistributionTable"))
CALDATAC_DEFINE_RECORD(GainStatesDefinition, singleRevision(kCurrentRevision, "CalDataC/GainStatesDefinition"))

// ===========================================================================
// Target power and power constraint tables

CALDATAC_DEFINE_ELEMENT(TargetPowerTableTargets)
CALDATAC_DEFINE_ELEMENT(TargetPowerTableData)
CALDATAC_DEFINE_ELEMENT(TargetPowerTableTable)
CALDATAC_DEFINE_RECORD(TargetPowerTable, singleRevision(kCurrentRevision, "CalDataC/TargetPowerTable"))
CALDATAC_DEFINE_ELEMENT(PowerConstraintsTableConstraints)
CALDATAC_DEFINE_ELEMENT(PowerConstraintsTableData)
CALDATAC_DEFINE_ELEMENT(PowerConstraintsTableTable)
CALDATAC_DEFINE_RECORD(PowerConstraintsTable, singleRevision(kCurrentRevision, "CalDataC/PowerConstraintsTable"))

}  // namespace CalDataC
