#include <qvdynlib/dynload.h>
#include <qvapal/status.h>
#include <qverr/json.h>
#include <qverr/systemError.h>

#include <cstdio>

#include <dlfcn.h>

namespace qvdynlib {

namespace {

constexpr const char* kComponent = qvapal::kComponentName;
constexpr std::int32_t kInvalidParameter = qvapalerr_invalidParameter;

// The raise sites callers see in the payload.
const qverr::SourceLocation kLoadSite = {"dynload", 65, kComponent, "qvapalerr_invalidParameter"};
const qverr::SourceLocation kSymbolSite = {"dynload", 140, kComponent, "qvapalerr_invalidParameter"};

// Raises -52005 at `site` and, when taken, adds
//   "qvdynlib_debug": {"debug": debug, detailKey: detail}
//   "internal_error": {"api": "dlerror", "string": loaderMessage}
void raise(qverr::Status& status, const qverr::SourceLocation& site, const char* debug,
           const char* detailKey, const char* detail, const char* loaderMessage) noexcept {
    if (!status.setCodeAt(kInvalidParameter, site)) return;
    const qverr::json::Grower grower = status.grower();
    char* cursor = status.payloadCursor(2);
    cursor = qverr::json::beginObject(cursor, "qvdynlib_debug", grower);
    cursor = qverr::json::addString(cursor, "debug", debug, grower);
    cursor = qverr::json::addString(cursor, detailKey, detail != nullptr ? detail : "", grower);
    qverr::json::endObject(cursor);
    qverr::addInternalError(status, "dlerror", loaderMessage);
}

}  // namespace

void* load(const char* path, int flags, qverr::Status& status) {
    if (status.isError()) return nullptr;
    void* library = path != nullptr ? ::dlopen(path, flags) : nullptr;
    if (library != nullptr) return library;
    // The message must be copied into the payload before the loader is
    // asked again; the second call clears its error state.
    const char* message = path != nullptr ? ::dlerror() : nullptr;
    raise(status, kLoadSite, "failed to qvdynlib_load library", "path", path, message);
    ::dlerror();
    return nullptr;
}

void* getSymbol(void* library, const char* symbol, qverr::Status& status) {
    if (status.isError()) return nullptr;
    void* address = nullptr;
    const char* message = nullptr;
    if (library != nullptr && symbol != nullptr) {
        ::dlerror();  // a stale message must not be reported for this lookup
        address = ::dlsym(library, symbol);
        if (address != nullptr) return address;
        message = ::dlerror();
    }
    raise(status, kSymbolSite, "failed to get symbol", "qvdynlib_symbol", symbol, message);
    ::dlerror();
    return nullptr;
}

int close(void* library) { return library != nullptr ? ::dlclose(library) : -1; }

bool formatSymbolName(char* buffer, std::size_t size, const char* prefix, const char* name,
                      const char* suffix) noexcept {
    if (buffer == nullptr || size == 0) return false;
    const int length = std::snprintf(buffer, size, "%s%s%s", prefix != nullptr ? prefix : "",
                                     name != nullptr ? name : "", suffix != nullptr ? suffix : "");
    if (length < 0 || static_cast<std::size_t>(length) >= size) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace qvdynlib
