// Member access the JSON helpers do not offer: lookups that may find
// nothing without throwing, lookups by exact member name (device tokens are
// compared byte for byte), and removal of one particular member.
#ifndef QVJSONCONFIG_SRC_JSONACCESS_H
#define QVJSONCONFIG_SRC_JSONACCESS_H

#include <cjson/cJSON.h>

namespace qvjsonconfig {
namespace detail {

// The first member of `object` named `name` ignoring ASCII case, or null
// (also when `object` is not an object).
cJSON* findMemberNoCase(cJSON* object, const char* name) noexcept;
const cJSON* findMemberNoCase(const cJSON* object, const char* name) noexcept;

// The first member of `object` whose name has exactly the bytes of `name`,
// or null (also when `object` is not an object).
cJSON* findMemberExact(cJSON* object, const char* name) noexcept;
const cJSON* findMemberExact(const cJSON* object, const char* name) noexcept;

// Detaches and deletes `member` when it is a member of `object`; returns
// whether it was.
bool deleteMember(cJSON* object, cJSON* member) noexcept;

}  // namespace detail
}  // namespace qvjsonconfig

#endif
