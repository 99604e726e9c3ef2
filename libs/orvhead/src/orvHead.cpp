/*
 * Supplies the radio-head function names and the bind step, which hands them to
 * haldynlib::bindFunctions to fill functions_ slot by slot in the same order.
 */
#include <orvhead/orvHead.h>

#include <haldynlib/LibBinding.h>

namespace orvheaddynlib {

const char* const kFunctionNames[kFunctionCount] = QVDYNLIB_FUNCTION_NAMES(ORVHEAD_FUNCTIONS);

orvHead::~orvHead() = default;

void orvHead::bind(void* library, qverr::Status& bindingStatus) noexcept {
    haldynlib::bindFunctions(library, kFunctionNames, kFunctionCount, functions_, bindingStatus);
}

}  // namespace orvheaddynlib
