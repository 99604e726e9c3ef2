/*
 * Defines six records (CalibrationInfo, CalProcedure, InstructionScripts, Jsontext, KeyValues,
 * Redirect) with no element types.
 */
#include <caldatac/recordsGroup.h>

namespace CalDataC {

// Each policy is singleRevision at kCurrentRevision, named by the record name with a CalDataC/
// prefix.
CALDATAC_DEFINE_RECORD(CalibrationInfo, singleRevision(kCurrentRevision, "CalDataC/CalibrationInfo"))
CALDATAC_DEFINE_RECORD(CalProcedure, singleRevision(kCurrentRevision, "CalDataC/CalProcedure"))
CALDATAC_DEFINE_RECORD(InstructionScripts, singleRevision(kCurrentRevision, "CalDataC/InstructionScripts"))
CALDATAC_DEFINE_RECORD(Jsontext, singleRevision(kCurrentRevision, "CalDataC/Jsontext"))
CALDATAC_DEFINE_RECORD(KeyValues, singleRevision(kCurrentRevision, "CalDataC/KeyValues"))
CALDATAC_DEFINE_RECORD(Redirect, singleRevision(kCurrentRevision, "CalDataC/Redirect"))

}  // namespace CalDataC
