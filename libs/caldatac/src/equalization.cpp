#include <caldatac/equalization.h>

namespace CalDataC {

// ---------------------------------------------------------------------------
// WidebandEqConfigTable

CALDATAC_DEFINE_ELEMENT(WidebandEqConfigTableFilter)
CALDATAC_DEFINE_ELEMENT(WidebandEqConfigTableStates)
CALDATAC_DEFINE_ELEMENT(WidebandEqConfigTableBand)
CALDATAC_DEFINE_ELEMENT(WidebandEqConfigTableTable)
CALDATAC_DEFINE_RECORD(WidebandEqConfigTable, singleRevision(kCurrentRevision, "CalDataC/WidebandEqConfigTable"))
// ---------------------------------------------------------------------------
// IqWidebandEqCalDataStructures

CALDATAC_DEFINE_RECORD(IqWidebandEqCalDataStructures, singleRevision(kCurrentRevision, "CalDataC/IqWidebandEqCalDataStructures"))
// ---------------------------------------------------------------------------
// EqCreationParameters

CALDATAC_DEFINE_RECORD(EqCreationParameters, singleRevision(kCurrentRevision, "CalDataC/EqCreationParameters"))
// ---------------------------------------------------------------------------
// EqFilterMapConfigTable

CALDATAC_DEFINE_RECORD(EqFilterMapConfigTable, singleRevision(kCurrentRevision, "CalDataC/EqFilterMapConfigTable"))
// ---------------------------------------------------------------------------
// WidebandEqAuxSelectionData

CALDATAC_DEFINE_RECORD(WidebandEqAuxSelectionData, singleRevision(kCurrentRevision, "CalDataC/WidebandEqAuxSelectionData"))
// ---------------------------------------------------------------------------
// WidebandEqScalingFactors

CALDATAC_DEFINE_RECORD(WidebandEqScalingFactors, singleRevision(kCurrentRevision, "CalDataC/WidebandEqScalingFactors"))

}  // namespace CalDataC
