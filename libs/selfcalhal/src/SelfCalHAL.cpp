/*
 * Defines the table's function names and binds them, filling one slot of functions_ per name from
 * a loaded library, in the macro's order.
 */
#include <selfcalhal/SelfCalHAL.h>

#include <haldynlib/LibBinding.h>

namespace selfcalhaldynlib {

const char* const kFunctionNames[kFunctionCount] = QVDYNLIB_FUNCTION_NAMES(SELFCALHAL_FUNCTIONS);

SelfCalHAL::~SelfCalHAL() = default;

void SelfCalHAL::bind(void* library, qverr::Status& bindingStatus) noexcept {
    haldynlib::bindFunctions(library, kFunctionNames, kFunctionCount, functions_, bindingStatus);
}

}  // namespace selfcalhaldynlib
