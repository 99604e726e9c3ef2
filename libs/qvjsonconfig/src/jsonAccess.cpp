#include "jsonAccess.h"

#include <cstring>

namespace qvjsonconfig {
namespace detail {

cJSON* findMemberNoCase(cJSON* object, const char* name) noexcept {
    if (object == nullptr || object->type != cJSON_Object || name == nullptr) return nullptr;
    return cJSON_GetObjectItem(object, name);
}

const cJSON* findMemberNoCase(const cJSON* object, const char* name) noexcept {
    return findMemberNoCase(const_cast<cJSON*>(object), name);
}

cJSON* findMemberExact(cJSON* object, const char* name) noexcept {
    if (object == nullptr || object->type != cJSON_Object || name == nullptr) return nullptr;
    for (cJSON* member = object->child; member != nullptr; member = member->next) {
        if (member->string != nullptr && std::strcmp(member->string, name) == 0) return member;
    }
    return nullptr;
}

const cJSON* findMemberExact(const cJSON* object, const char* name) noexcept {
    return findMemberExact(const_cast<cJSON*>(object), name);
}

bool deleteMember(cJSON* object, cJSON* member) noexcept {
    if (object == nullptr || member == nullptr) return false;
    // cJSON_DetachItemViaPointer trusts that the item is a child of the
    // parent; check it, since callers may have edited the document.
    for (cJSON* child = object->child; child != nullptr; child = child->next) {
        if (child == member) {
            cJSON_Delete(cJSON_DetachItemViaPointer(object, member));
            return true;
        }
    }
    return false;
}

}  // namespace detail
}  // namespace qvjsonconfig
