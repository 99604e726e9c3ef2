#include "jsonAccess.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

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

namespace {

bool sameObject(const cJSON* a, const cJSON* b) {
    if (cJSON_GetArraySize(a) != cJSON_GetArraySize(b)) return false;

    // Usual case: the same names in the same order.
    const cJSON* left = a->child;
    const cJSON* right = b->child;
    while (left != nullptr && right != nullptr && left->string != nullptr && right->string != nullptr &&
           std::strcmp(left->string, right->string) == 0) {
        if (!sameDocument(left, right)) return false;
        left = left->next;
        right = right->next;
    }
    if (left == nullptr) return right == nullptr;

    // Reordered members: pair each remaining member of `a` with an unpaired
    // member of `b` of the same name and an equal value.
    std::unordered_multimap<std::string_view, const cJSON*> unpaired;
    for (const cJSON* member = right; member != nullptr; member = member->next) {
        if (member->string == nullptr) return false;
        unpaired.emplace(member->string, member);
    }
    for (const cJSON* member = left; member != nullptr; member = member->next) {
        if (member->string == nullptr) return false;
        auto range = unpaired.equal_range(member->string);
        auto match = range.first;
        while (match != range.second && !sameDocument(member, match->second)) ++match;
        if (match == range.second) return false;
        unpaired.erase(match);
    }
    return unpaired.empty();
}

}  // namespace

bool sameDocument(const cJSON* a, const cJSON* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr || a->type != b->type) return false;
    switch (a->type) {
        case cJSON_False:
        case cJSON_True:
        case cJSON_NULL:
            return true;
        case cJSON_Number:
            return a->valuedouble == b->valuedouble;
        case cJSON_String:
            return a->valuestring != nullptr && b->valuestring != nullptr &&
                   std::strcmp(a->valuestring, b->valuestring) == 0;
        case cJSON_Array: {
            const cJSON* left = a->child;
            const cJSON* right = b->child;
            for (; left != nullptr && right != nullptr; left = left->next, right = right->next) {
                if (!sameDocument(left, right)) return false;
            }
            return left == nullptr && right == nullptr;
        }
        case cJSON_Object:
            return sameObject(a, b);
        default:
            return false;
    }
}

}  // namespace detail
}  // namespace qvjsonconfig
