#include <caldatac/reflectometerMismatch.h>

namespace CalDataC {

// ---------------------------------------------------------------------------
// MismatchConfigTable

CALDATAC_DEFINE_RECORD(MismatchConfigTable, singleRevision(kCurrentRevision, "CalDataC/MismatchConfigTable"))
// ---------------------------------------------------------------------------
// Receiver and source mismatch records

CALDATAC_DEFINE_RECORD(ReceiverMismatchMeasTable, singleRevision(kCurrentRevision, "CalDataC/ReceiverMismatchMeasTable", 58))
CALDATAC_DEFINE_RECORD(SourceMismatchMeasTable, singleRevision(kCurrentRevision, "CalDataC/SourceMismatchMeasTable", 57))
CALDATAC_DEFINE_RECORD(ReceiverMismatchCollectConfigTable, singleRevision(kCurrentRevision, "CalDataC/ReceiverMismatchCollectConfigTable", 55))
CALDATAC_DEFINE_RECORD(SourceMismatchCollectConfigTable, singleRevision(kCurrentRevision, "CalDataC/SourceMismatchCollectConfigTable", 55))
// ---------------------------------------------------------------------------
// SParamsConfigTableSParamsConfigTable

CALDATAC_DEFINE_ELEMENT(SParamsConfigTableData)
CALDATAC_DEFINE_ELEMENT(SParamsConfigTableResponse)
CALDATAC_DEFINE_ELEMENT(SParamsConfigTableBand)
CALDATAC_DEFINE_RECORD(SParamsConfigTableSParamsConfigTable, singleRevision(kCurrentRevision, "CalDataC/SParamsConfigTableSParamsConfigTable"))
// ---------------------------------------------------------------------------
// Reflectometer gain calibration

CALDATAC_DEFINE_RECORD(ReflectometerGainCalCoefficients, singleRevision(kCurrentRevision, "CalDataC/ReflectometerGainCalCoefficients"))
CALDATAC_DEFINE_RECORD(ReflectometerGainCalConfig, singleRevision(kCurrentRevision, "CalDataC/ReflectometerGainCalConfig", 58))
CALDATAC_DEFINE_RECORD(ReflectometerGainMeasTable, singleRevision(kCurrentRevision, "CalDataC/ReflectometerGainMeasTable", 57))

}  // namespace CalDataC
