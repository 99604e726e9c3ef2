#include <rocout/RoCoLib.h>

#include <haldynlib/LibBinding.h>

namespace qvrocoapi {
namespace dynlib {

const char* const kFunctionNames[kFunctionCount] = {
#define QVROCOAPI_NAME(name, result, parameters, arguments) #name,
    QVROCOAPI_FUNCTIONS(QVROCOAPI_NAME)
#undef QVROCOAPI_NAME
};

RoCoLib::~RoCoLib() = default;

void RoCoLib::bind(void* library, qverr::Status& bindingStatus) noexcept {
    haldynlib::bindFunctions(library, kFunctionNames, kFunctionCount, functions_, bindingStatus);
}

}  // namespace dynlib
}  // namespace qvrocoapi
