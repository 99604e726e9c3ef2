/*
 * Finds, removes and swaps members of cJSON objects, and looks for repeated member names across a
 * whole document. Lookups ignoring case defer to cJSON_GetObjectItem, and exact ones compare
 * bytes. deleteMember checks membership before detaching, while deleteKnownMember and
 * exchangeKnownMember rely on the caller for it. findRepeatedMemberName walks every object and
 * array and asks repeatedNameIn about each object.
 */
#include <qvjsonconfig/jsonAccess.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qvjsonconfig {

namespace {

// Walks both strings in step, lowering only A to Z: "Id" and "ID" both fold to "id" and match,
// while strings of different length differ where one reaches '\0' against a letter.
bool equalsIgnoringAsciiCase(const char* a, const char* b) noexcept {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

std::string foldAsciiCase(const char* name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// Objects up to this many members are checked pairwise; larger ones (the
// devices of a big configuration) through a set.
constexpr int kPairwiseLimit = 16;

// The second member whose name repeats an earlier one (same bytes when `exact`, else ASCII case
// ignored), or null. The count stops at kPairwiseLimit + 1, so a large object is not counted
// through; with at most 16 members the fixed array holds every name, otherwise a hash set does.
const cJSON* repeatedNameIn(const cJSON* object, bool exact) {
    int count = 0;
    for (const cJSON* member = object->child; member != nullptr && count <= kPairwiseLimit; member = member->next) {
        ++count;
    }
    if (count <= kPairwiseLimit) {
        // Names of another length cannot be equal, in any letter case.
        struct Name {
            const cJSON* member;
            std::size_t length;
        } names[kPairwiseLimit];
        int named = 0;
        for (const cJSON* member = object->child; member != nullptr; member = member->next) {
            if (member->string == nullptr) continue;
            const Name name{member, std::strlen(member->string)};
            for (int i = 0; i < named; ++i) {
                if (names[i].length != name.length) continue;
                if (exact ? std::memcmp(names[i].member->string, member->string, name.length) == 0
                          : equalsIgnoringAsciiCase(names[i].member->string, member->string)) {
                    return member;
                }
            }
            names[named++] = name;
        }
        return nullptr;
    }
    if (exact) {
        std::unordered_set<std::string_view> seen;
        for (const cJSON* member = object->child; member != nullptr; member = member->next) {
            // The string_view keys point into the members' own names, which outlive this scan.
            if (member->string != nullptr && !seen.insert(member->string).second) return member;
        }
    } else {
        std::unordered_set<std::string> seen;
        for (const cJSON* member = object->child; member != nullptr; member = member->next) {
            if (member->string != nullptr && !seen.insert(foldAsciiCase(member->string)).second) return member;
        }
    }
    return nullptr;
}

}  // namespace

cJSON* findMemberNoCase(cJSON* object, const char* name) noexcept {
    // The type must equal cJSON_Object exactly; cJSON_GetObjectItem then matches the name without
    // regard to case.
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
            deleteKnownMember(object, member);
            return true;
        }
    }
    return false;
}

// The caller must know `member` is a child of `object`; cJSON_Delete frees the detached member and
// all it holds.
void deleteKnownMember(cJSON* object, cJSON* member) noexcept {
    cJSON_Delete(cJSON_DetachItemViaPointer(object, member));
}

// Puts `replacement` in `member`'s place and returns `member` unlinked, now the caller's to free;
// `member` must be a child of `object`. With a single member, its prev points at itself, so the
// replacement's prev is set to itself.
cJSON* exchangeKnownMember(cJSON* object, cJSON* member, cJSON* replacement) noexcept {
    // cJSON's lists: `next` ends at null, and the first member's `prev`
    // points at the last one.
    replacement->next = member->next;
    replacement->prev = member->prev;
    if (member->next != nullptr) member->next->prev = replacement;
    if (object->child == member) {
        if (member->prev == member) replacement->prev = replacement;
        object->child = replacement;
    } else {
        replacement->prev->next = replacement;
        // When the last member is replaced, the head's prev must name the replacement as the new
        // tail.
        if (member->next == nullptr) object->child->prev = replacement;
    }
    member->next = nullptr;
    member->prev = nullptr;
    return member;
}

const cJSON* findRepeatedMemberName(const cJSON* root, const cJSON* exactObject, bool exactNamesKnownUnique) {
    // Depth first with a stack of our own: documents come from outside.
    std::vector<const cJSON*> pending;
    if (root != nullptr) pending.push_back(root);
    while (!pending.empty()) {
        const cJSON* item = pending.back();
        pending.pop_back();
        // Only the low byte holds the type; flag bits such as cJSON_StringIsConst lie above it.
        const int type = item->type & 0xFF;
        // The chosen object is compared exactly and every other ignoring case; with
        // exactNamesKnownUnique the chosen object is not checked, though its children are still
        // pushed.
        if (type == cJSON_Object && !(exactNamesKnownUnique && item == exactObject)) {
            if (const cJSON* repeated = repeatedNameIn(item, item == exactObject)) return repeated;
        }
        if (type == cJSON_Object || type == cJSON_Array) {
            for (const cJSON* child = item->child; child != nullptr; child = child->next) pending.push_back(child);
        }
    }
    return nullptr;
}

}  // namespace qvjsonconfig
