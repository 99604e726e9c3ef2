#include "payload.h"

#include <qvhtl/BasicString.h>
#include <qvhtl/err/Allocator.h>

#include <cstdint>

namespace qvxlator {
namespace detail {

PayloadWriter& PayloadWriter::string(const char* key, const char* value, std::size_t length) noexcept {
    // A copy that cannot be had leaves the member empty rather than absent,
    // so that readers still find the key.
    qverr::Status copyStatus;
    qvhtl::BasicString copy;
    copy.assign(value, length, copyStatus);
    cursor_ = qverr::json::addString(cursor_, key, copy.c_str(), grower_);
    return *this;
}

bool appendDecoded(qvhtl::BasicString& out, const char* raw, std::uint64_t rawLength, qverr::Status& status) noexcept {
    if (status.isError()) return false;
    if (rawLength >= SIZE_MAX) {
        qvhtl::err::Allocator::raiseMemoryFull(status);
        return false;
    }
    // Decoding never lengthens the text.
    char* buffer = qvhtl::err::Allocator::allocate(static_cast<std::size_t>(rawLength) + 1);
    if (buffer == nullptr) {
        qvhtl::err::Allocator::raiseMemoryFull(status);
        return false;
    }
    const char* end = qverr::json::unescapeString(raw, rawLength, buffer);
    if (end != nullptr) out.append(buffer, static_cast<std::size_t>(end - buffer), status);
    qvhtl::err::Allocator::release(buffer);
    return end != nullptr && !status.isError();
}

}  // namespace detail
}  // namespace qvxlator
