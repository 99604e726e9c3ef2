#include <devicehal/DeviceHAL.h>

#include <haldynlib/LibBinding.h>

namespace devicehaldynlib {

const char* const kFunctionNames[kFunctionCount] = {
    "device_open",
    "device_close",
    "device_getContext",
};

DeviceHAL::~DeviceHAL() = default;

void DeviceHAL::bind(void* library, qverr::Status& bindingStatus) noexcept {
    haldynlib::bindFunctions(library, kFunctionNames, kFunctionCount, functions_, bindingStatus);
}

}  // namespace devicehaldynlib
