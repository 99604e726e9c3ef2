#include "payload.h"

#include <qvhtl/BasicString.h>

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

}  // namespace detail
}  // namespace qvxlator
