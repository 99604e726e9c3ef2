#include <caldatac/synthesizerConverter.h>

namespace CalDataC {

// ---------------------------------------------------------------------------
// CommonModeDacData

CALDATAC_DEFINE_RECORD(CommonModeDacData, singleRevision(kCurrentRevision, "CalDataC/CommonModeDacData", 60))
// ---------------------------------------------------------------------------
// CommonModeIqInData

CALDATAC_DEFINE_RECORD(CommonModeIqInData, singleRevision(kCurrentRevision, "CalDataC/CommonModeIqInData", 63))
// ---------------------------------------------------------------------------
// CommonModeIqOutData

CALDATAC_DEFINE_RECORD(CommonModeIqOutData, singleRevision(kCurrentRevision, "CalDataC/CommonModeIqOutData", 62))
// ---------------------------------------------------------------------------
// DigitalPotentiometerCommonModeElement

CALDATAC_DEFINE_RECORD(DigitalPotentiometerCommonModeElement, singleRevision(kCurrentRevision, "CalDataC/DigitalPotentiometerCommonModeElement"))
// ---------------------------------------------------------------------------
// Dac38J84Component

CALDATAC_DEFINE_RECORD(Dac38J84Component, singleRevision(kCurrentRevision, "CalDataC/Dac38J84Component"))
// ---------------------------------------------------------------------------
// IqCommonModeCalData

CALDATAC_DEFINE_RECORD(IqCommonModeCalData, singleRevision(kCurrentRevision, "CalDataC/IqCommonModeCalData", 57))
// ---------------------------------------------------------------------------
// AdcInputBufferCurrentStructures

CALDATAC_DEFINE_RECORD(AdcInputBufferCurrentStructures, singleRevision(kCurrentRevision, "CalDataC/AdcInputBufferCurrentStructures"))
// ---------------------------------------------------------------------------
// AdcPredistortionMeasData

CALDATAC_DEFINE_RECORD(AdcPredistortionMeasData, singleRevision(kCurrentRevision, "CalDataC/AdcPredistortionMeasData", 59))

}  // namespace CalDataC
