#include <selfcalhal/SelfCalHAL.h>

#include <haldynlib/LibBinding.h>

namespace selfcalhaldynlib {

const char* const kFunctionNames[kFunctionCount] = {
    "selfcal_open",
    "selfcal_close",
    "selfcal_intermediateSelfTestDevice",
    "selfcal_selfCalibrate",
    "selfcal_standaloneSelfCalibrate",
    "selfcal_Rcvr_SelfCalibrateRange",
    "selfcal_Gnrt_SelfCalibrateRange",
};

SelfCalHAL::~SelfCalHAL() = default;

void SelfCalHAL::bind(void* library, qverr::Status& bindingStatus) noexcept {
    haldynlib::bindFunctions(library, kFunctionNames, kFunctionCount, functions_, bindingStatus);
}

}  // namespace selfcalhaldynlib
