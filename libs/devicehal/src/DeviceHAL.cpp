/*
 * Provides the device HAL set's symbol-name table and binds every slot of functions_ by those
 * names from a loaded library handle.
 */
#include <devicehal/DeviceHAL.h>

#include <haldynlib/LibBinding.h>

namespace devicehaldynlib {

const char* const kFunctionNames[kFunctionCount] = QVDYNLIB_FUNCTION_NAMES(DEVICEHAL_FUNCTIONS);

DeviceHAL::~DeviceHAL() = default;

void DeviceHAL::bind(void* library, qverr::Status& bindingStatus) noexcept {
    haldynlib::bindFunctions(library, kFunctionNames, kFunctionCount, functions_, bindingStatus);
}

}  // namespace devicehaldynlib
