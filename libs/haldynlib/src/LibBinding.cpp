#include <haldynlib/LibBinding.h>

#include <qvdynlib/dynload.h>

namespace haldynlib {

void* loadLibrary(qverr::Status& status, const char* fileName) {
    return qvdynlib::load(fileName, kLoadFlags, status);
}

void bindFunctions(void* library, const char* const* names, std::size_t count, void** functions,
                   qverr::Status& bindingStatus) noexcept {
    char symbol[kSymbolNameSize];
    qverr::Status lookup;
    for (std::size_t i = 0; i < count; ++i) {
        // A name that does not fit leaves the buffer empty, which binds
        // nothing and is recorded like any other missing symbol.
        qvdynlib::formatSymbolName(symbol, sizeof symbol, "", names[i], "");
        lookup.code = 0;
        lookup.setPayload("{}");
        functions[i] = qvdynlib::getSymbol(library, symbol, lookup);
        bindingStatus.merge(lookup);
    }
}

}  // namespace haldynlib
