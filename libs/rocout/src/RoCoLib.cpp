/*
 * Binds the route-control function table: haldynlib::bindFunctions looks up each kFunctionNames
 * entry, in QVROCOAPI_FUNCTIONS order, filling functions_ and bindingStatus.
 */
#include <rocout/RoCoLib.h>

#include <haldynlib/LibBinding.h>

namespace qvrocoapi {
namespace dynlib {

const char* const kFunctionNames[kFunctionCount] = QVDYNLIB_FUNCTION_NAMES(QVROCOAPI_FUNCTIONS);

RoCoLib::~RoCoLib() = default;

void RoCoLib::bind(void* library, qverr::Status& bindingStatus) noexcept {
    haldynlib::bindFunctions(library, kFunctionNames, kFunctionCount, functions_, bindingStatus);
}

}  // namespace dynlib
}  // namespace qvrocoapi
