/*
 * Builds the data-access name table from the same function list that sets the table's slots, so
 * names and slots share one order, and binds each name from a loaded library.
 */
#include <dataaccesshal/DataAccessHAL.h>

#include <haldynlib/LibBinding.h>

namespace dataaccesshaldynlib {

const char* const kFunctionNames[kFunctionCount] = QVDYNLIB_FUNCTION_NAMES(DATAACCESSHAL_FUNCTIONS);

DataAccessHAL::~DataAccessHAL() = default;

void DataAccessHAL::bind(void* library, qverr::Status& bindingStatus) noexcept {
    haldynlib::bindFunctions(library, kFunctionNames, kFunctionCount, functions_, bindingStatus);
}

}  // namespace dataaccesshaldynlib
