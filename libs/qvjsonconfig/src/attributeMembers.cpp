/*
 * Tests and writes members of a cJSON object by name ignoring case, taking ownership of new values
 * through CppJson. setMember either hands off to appendMember or swaps the value into the found
 * member's slot; each path releases the CppJson only after the tree holds the item.
 */
#include "attributeMembers.h"
#include <qvjsonconfig/jsonAccess.h>

#include <qvjsonlh/cJSONUtils.h>

#include <cstring>
#include <new>
#include <utility>


namespace qvjsonconfig {
namespace detail {

bool hasMember(const cJSON* object, const char* key) noexcept {
    return findMemberNoCase(object, key) != nullptr;
}

void setMember(cJSON* object, const char* key, qvjsonlh::CppJson value) {
    qvjsonlh::requireObject(object);
    cJSON* member = findMemberNoCase(object, key);
    if (member == nullptr) {
        appendMember(object, key, std::move(value));
        return;
    }
    // Name the replacement before the swap, which then cannot fail.
    const std::size_t size = std::strlen(key) + 1;
    auto* name = static_cast<char*>(cJSON_malloc(size));
    if (name == nullptr) throw std::bad_alloc();
    std::memcpy(name, key, size);
    cJSON* item = value.get();
    // A name the value already carried is dropped; a constant one is not the value's to free, so
    // only a non-constant name is freed.
    if (item->string != nullptr && (item->type & cJSON_StringIsConst) == 0) cJSON_free(item->string);
    item->string = name;
    item->type &= ~cJSON_StringIsConst;
    if (!cJSON_ReplaceItemViaPointer(object, member, item)) throw std::bad_alloc();
    value.release();
}

void appendMember(cJSON* object, const char* key, qvjsonlh::CppJson value) {
    qvjsonlh::requireObject(object);
    qvjsonlh::addMember(object, key, value.get());
    value.release();
}

}  // namespace detail
}  // namespace qvjsonconfig
