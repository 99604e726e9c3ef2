// How the attribute providers write members: "set" replaces a member that
// exists under the key in any letter case, in its place, and appends
// otherwise; "append" adds at the end without looking.
#ifndef QVJSONCONFIG_SRC_ATTRIBUTEMEMBERS_H
#define QVJSONCONFIG_SRC_ATTRIBUTEMEMBERS_H

#include <cjson/cJSON.h>
#include <qvjsonlh/CppJson.h>

namespace qvjsonconfig {
namespace detail {

// Whether `object` has a member named `key` ignoring ASCII case (false when
// it is not an object).
bool hasMember(const cJSON* object, const char* key) noexcept;

// Replaces the value of the first member named `key` ignoring ASCII case by
// `value`, in the member's position, the member then carrying `key` as
// spelled here; appends `key` = `value` when there is no such member.
// NotAnObject (-52004) when `object` is not an object, std::bad_alloc when
// memory runs out; `object` is unchanged on a throw.
void setMember(cJSON* object, const char* key, qvjsonlh::CppJson value);

// Appends `key` = `value`. NotAnObject (-52004) when `object` is not an
// object.
void appendMember(cJSON* object, const char* key, qvjsonlh::CppJson value);

}  // namespace detail
}  // namespace qvjsonconfig

#endif
