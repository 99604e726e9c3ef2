#include <qverr/exception.h>
#include <qverr/json.h>
#include <simzarpplugin/exceptionmapping.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include "raisesites.h"

namespace simZARPplugin {

namespace {

// Longest file text a platform status stores whole.
constexpr std::size_t kFileTail = 100;

// Reads the string member `key` of the payload object into `out` (`outSize`
// bytes, NUL included): its first characters, or with `keepTail` its last
// ones. Returns whether the text was cut. A missing member or one that is
// not a string reads as empty. Texts are decoded; one too long for the
// scratch buffer, or with an escape that does not decode, is taken as it is
// written.
bool readStringMember(const char* payload, const char* key, char* out, std::size_t outSize,
                      bool keepTail) noexcept {
    out[0] = '\0';
    const char* value = qverr::json::findMember(payload, key);
    if (!value) return false;
    std::uint64_t rawLength = 0;
    const char* raw = qverr::json::getString(value, nullptr, &rawLength);
    if (!raw) return false;
    char decoded[512];
    const char* text = raw;
    std::size_t length = static_cast<std::size_t>(rawLength);
    if (rawLength < sizeof decoded && qverr::json::unescapeString(raw, rawLength, decoded)) {
        text = decoded;
        length = std::strlen(decoded);
    }
    const bool cut = length > outSize - 1;
    if (cut) {
        if (keepTail) text += length - (outSize - 1);
        length = outSize - 1;
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
    return cut;
}

}  // namespace

void statusFromException(const qverr::ExceptionBase& exception, nQVAPALS100::tStatus& status) noexcept {
    const std::int32_t code = exception.code();
    if (code == 0 || status.isFatal()) return;
    const qverr::Status& source = exception.status();
    if (!source.text) {
        status.setCode(code, "", "", 0);
        return;
    }
    char component[nQVAPALS100::tStatus::kComponentSize];
    readStringMember(source.text, "component", component, sizeof component, false);

    char file[kFileTail + 1];
    const char* shownFile = file;
    // The tail of a cut path is shown without the separators it starts with.
    if (readStringMember(source.text, "file", file, sizeof file, true)) {
        while (*shownFile == '\\') ++shownFile;
    }

    std::int32_t line = 0;
    if (const char* value = qverr::json::findMember(source.text, "line")) {
        line = qverr::json::getInt32(value, 0);
    }
    status.setCode(code, component, shownFile, static_cast<std::uint32_t>(line));
}

void mapCurrentException(nQVAPALS100::tStatus& status, const RaiseSite& site) noexcept {
    try {
        throw;
    } catch (const qverr::ExceptionBase& exception) {
        statusFromException(exception, status);
        raiseAt(status, qvapalerr_softwareFaultAPALInternalUseOnly, site);
    } catch (const std::bad_alloc&) {
        raiseAt(status, qvapalerr_memoryFull, site);
    } catch (const std::invalid_argument&) {
        raiseAt(status, qvapalerr_invalidParameter, site);
    } catch (const std::bad_cast&) {
        raiseAt(status, -52004, site);
    } catch (const std::system_error&) {
        raiseAt(status, qvapalerr_osFault, site);
    } catch (...) {
        raiseAt(status, qvapalerr_softwareFaultAPALInternalUseOnly, site);
    }
}

}  // namespace simZARPplugin
