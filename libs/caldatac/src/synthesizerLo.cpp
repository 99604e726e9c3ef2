#include <caldatac/synthesizerLo.h>

namespace CalDataC {

// ---------------------------------------------------------------------------
// LoInPowerConfigTable

CALDATAC_DEFINE_RECORD(LoInPowerConfigTable, singleRevision(kCurrentRevision, "CalDataC/LoInPowerConfigTable", 56))
// ---------------------------------------------------------------------------
// LoInPowerSystemCal

CALDATAC_DEFINE_RECORD(LoInPowerSystemCal, singleRevision(kCurrentRevision, "CalDataC/LoInPowerSystemCal"))
// ---------------------------------------------------------------------------
// LoOutMeas

CALDATAC_DEFINE_ELEMENT(CascadeInfo)
CALDATAC_DEFINE_ELEMENT(LoOutConfiguration)
CALDATAC_DEFINE_ELEMENT(LoOutTable)
CALDATAC_DEFINE_RECORD(LoOutMeas, singleRevision(kCurrentRevision, "CalDataC/LoOutMeas"))
// ---------------------------------------------------------------------------
// LoPowerSensorMeas

CALDATAC_DEFINE_ELEMENT(LoPowerSensorTable)
CALDATAC_DEFINE_RECORD(LoPowerSensorMeas, singleRevision(kCurrentRevision, "CalDataC/LoPowerSensorMeas"))
// ---------------------------------------------------------------------------
// RefClockMeas

CALDATAC_DEFINE_ELEMENT(RefClockMeasTable)
CALDATAC_DEFINE_RECORD(RefClockMeas, singleRevision(kCurrentRevision, "CalDataC/RefClockMeas"))

}  // namespace CalDataC
