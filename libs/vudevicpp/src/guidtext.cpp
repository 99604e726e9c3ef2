/*
 * Parses wide GUID text into the host GUID layout, returning 0 on success and 1 on a null target
 * or unparseable text, which also zeroes the target.
 */
#include <qvcmn/exceptions.h>
#include <qvcmn/guid.h>
#include <qvcmn/string.h>
#include <vudevicpp/guidtext.h>

#include <cstring>

std::int32_t qvStringToGuid(const wchar_t* text, GUID* guid) {
    static_assert(sizeof(qv::cmn::Guid) == sizeof(GUID), "both are the same 16 bytes");
    if (guid == nullptr) return 1;
    try {
        const qv::cmn::Guid parsed{qv::cmn::WideString(text)};
        std::memcpy(guid, &parsed, sizeof(GUID));
        return 0;
    } catch (const qv::cmn::exception::BadGuidString&) {
        std::memset(guid, 0, sizeof(GUID));
        return 1;
    }
}
