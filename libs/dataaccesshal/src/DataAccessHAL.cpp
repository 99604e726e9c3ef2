#include <dataaccesshal/DataAccessHAL.h>

#include <haldynlib/LibBinding.h>

namespace dataaccesshaldynlib {

const char* const kFunctionNames[kFunctionCount] = {
    "da_open",
    "da_close",
    "da_getAccessors",
    "da_getAccessorDescriptor",
    "da_getPartitionList",
    "da_getPartitionPath",
    "da_readPartition",
    "da_writePartition",
    "da_flushPartition",
    "da_deletePartition",
};

DataAccessHAL::~DataAccessHAL() = default;

void DataAccessHAL::bind(void* library, qverr::Status& bindingStatus) noexcept {
    haldynlib::bindFunctions(library, kFunctionNames, kFunctionCount, functions_, bindingStatus);
}

}  // namespace dataaccesshaldynlib
