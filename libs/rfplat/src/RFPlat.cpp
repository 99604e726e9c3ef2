/*
 * Builds the table of symbol names from the function list and binds each named symbol of a loaded
 * library into its address slot.
 */
#include <rfplat/RFPlat.h>

#include <haldynlib/LibBinding.h>

namespace rfplatdynlib {

const char* const kFunctionNames[kFunctionCount] = QVDYNLIB_FUNCTION_NAMES(RFPLAT_FUNCTIONS);

RFPlat::~RFPlat() = default;

void RFPlat::bind(void* library, qverr::Status& bindingStatus) noexcept {
    haldynlib::bindFunctions(library, kFunctionNames, kFunctionCount, functions_, bindingStatus);
}

}  // namespace rfplatdynlib
