#include <qvjsonlh/cJSONUtils.h>

#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "raise.h"

namespace qvjsonlh {

namespace {

// Raise sites of this file; the lines are part of the error record callers see.
constexpr char kSourceFile[] = "./dep_mirror/deps/qvjsonlh/includes/qvjsonlh/cJSONUtils.cpp";
constexpr char kHeaderFile[] = "./dep_mirror/deps/qvjsonlh/includes/qvjsonlh/cJSONUtils.h";

const qverr::SourceLocation kInvalidJSON = {kSourceFile, 20, kComponent, "jsonErrorsInvalidJSON"};
const qverr::SourceLocation kNotAnObject = {kSourceFile, 78, kComponent, "jsonErrorsNotAnObject"};
const qverr::SourceLocation kNotAnArray = {kSourceFile, 83, kComponent, "jsonErrorsNotAnArray"};
const qverr::SourceLocation kObjectItemNotFound = {kSourceFile, 92, kComponent,
                                                   "jsonErrorsObjectItemNotFound"};
const qverr::SourceLocation kArrayItemOutOfBounds = {kSourceFile, 103, kComponent,
                                                     "jsonErrorsArrayItemOutOfBounds"};
const qverr::SourceLocation kTypeMismatch = {kHeaderFile, 305, kComponent, "jsonErrorsTypeMismatch"};

cJSON* checkedCreate(cJSON* item) {
    if (item == nullptr) throw std::bad_alloc();
    return item;
}

// The double of a number item truncated toward zero into T, with Boost's
// range checks. NaN has no range and is refused outright (casting it would
// be undefined).
template <typename T>
T narrowNumber(const cJSON* item) {
    checkNumber(item);
    const double value = item->valuedouble;
    if (std::isnan(value)) throw boost::numeric::bad_numeric_cast();
    return boost::numeric_cast<T>(value);
}

// Swaps the member names of two items, together with the flag that says
// whether a name is owned by the item.
void swapNames(cJSON* a, cJSON* b) noexcept {
    std::swap(a->string, b->string);
    const int aConst = a->type & cJSON_StringIsConst;
    const int bConst = b->type & cJSON_StringIsConst;
    a->type = (a->type & ~cJSON_StringIsConst) | bConst;
    b->type = (b->type & ~cJSON_StringIsConst) | aConst;
}

// The place in document order of the first number of `item`'s tree that
// is not finite (the count of numbers before it), or npos when all are.
std::size_t firstNonFiniteNumber(const cJSON* item, std::size_t& numbersBefore) {
    for (; item != nullptr; item = item->next) {
        if (item->type == cJSON_Number) {
            if (!std::isfinite(item->valuedouble)) return numbersBefore;
            ++numbersBefore;
        }
        const std::size_t found = firstNonFiniteNumber(item->child, numbersBefore);
        if (found != std::string::npos) return found;
    }
    return std::string::npos;
}

// The offset in `text`, a document cJSON parsed, of its number `index`
// (counted from 0). Outside strings, a number is what starts with a minus
// or a digit, and runs over the characters cJSON takes into a number.
std::size_t offsetOfNumber(const std::string& text, std::size_t index) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                if (text[at] == '\\') ++at;
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            if (index-- == 0) return at;
            at = std::min(text.find_first_not_of("0123456789+-.eE", at), text.size()) - 1;
        }
    }
    return text.size();
}

}  // namespace

// Throws `code` raised at `site` as a MemberError naming `member`.
[[noreturn]] static void raiseMemberError(const qverr::SourceLocation& site, std::int32_t code, const char* member) {
    MemberError error(member);
    error.status().setCodeAt(code, site);
    throw error;
}

MemberError::MemberError(const char* member) noexcept : member_() {
    if (member != nullptr) std::strncat(member_, member, sizeof member_ - 1);
}

namespace detail {
void throwTypeMismatch(const cJSON* item) {
    raiseMemberError(kTypeMismatch, -52004, item != nullptr ? item->string : nullptr);
}
}  // namespace detail

// ---- Parsing and printing -------------------------------------------------

cJSON* parseOrThrow(const char* text) {
    cJSON* root = text != nullptr ? cJSON_Parse(text) : nullptr;
    if (root == nullptr) raise(kInvalidJSON, -52005);
    return root;
}

cJSON* parseOrThrow(const std::string& text) { return parseOrThrow(text.c_str()); }

cJSON* parseDocumentOrThrow(const std::string& text, std::size_t* errorOffset) {
    std::size_t offset = text.find('\0');
    if (offset == std::string::npos) {
        // On a failure cJSON points `end` at where it stopped.
        const char* end = nullptr;
        CppJson root(cJSON_ParseWithLengthOpts(text.c_str(), text.size() + 1, &end, false));
        const std::size_t stop = end != nullptr ? static_cast<std::size_t>(end - text.c_str()) : 0;
        if (root.get() != nullptr && end != nullptr) {
            offset = text.find_first_not_of(" \t\n\r", stop);
            if (offset == std::string::npos) {
                // cJSON reads a number beyond the doubles as an infinity
                // and prints it as null: such a document would not read
                // back as it was.
                std::size_t numbersBefore = 0;
                const std::size_t number = firstNonFiniteNumber(root.get(), numbersBefore);
                if (number == std::string::npos) return root.release();
                offset = offsetOfNumber(text, number);
            }
        } else {
            offset = std::min(stop, text.size());
        }
    }
    if (errorOffset != nullptr) *errorOffset = offset;
    raise(kInvalidJSON, -52005);
}

std::string printFormatted(const cJSON* item) {
    if (item == nullptr) throw std::invalid_argument("qvjsonlh::printFormatted: null item");
    char* printed = cJSON_Print(item);
    if (printed == nullptr) throw std::bad_alloc();
    struct Release {
        char* text;
        ~Release() { cJSON_free(text); }
    } release{printed};
    return std::string(printed);
}

void printFormattedInto(const cJSON* item, std::string& text) {
    if (item == nullptr) throw std::invalid_argument("qvjsonlh::printFormattedInto: null item");
    // cJSON wants a few bytes beyond the text when it prints formatted.
    constexpr std::size_t kSlack = 64;
    // Without room to go by, cJSON's own growing buffer wastes less than
    // failed tries would.
    if (text.capacity() < 4096) {
        text = printFormatted(item);
        return;
    }
    // First into the room the text already has, so that a text reused for
    // prints of about one size is never reallocated; a print that does not
    // fit is lost work, so the next try doubles.
    std::size_t size = text.capacity();
    for (;;) {
        if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw std::bad_alloc();
        text.resize(size);
        if (cJSON_PrintPreallocated(const_cast<cJSON*>(item), &text[0], static_cast<int>(size - kSlack / 2),
                                    1)) {
            text.resize(std::strlen(text.c_str()));
            return;
        }
        size = size * 2 + kSlack;
    }
}

// ---- Shape checks ---------------------------------------------------------

void requireObject(const cJSON* item) {
    if (item == nullptr || item->type != cJSON_Object) raise(kNotAnObject, -52004);
}

void requireArray(const cJSON* item) {
    if (item == nullptr || item->type != cJSON_Array) raise(kNotAnArray, -52004);
}

// ---- Readers --------------------------------------------------------------

const cJSON* getMember(const cJSON* object, const char* name) {
    requireObject(object);
    const cJSON* member = name != nullptr ? cJSON_GetObjectItem(object, name) : nullptr;
    if (member == nullptr) raiseMemberError(kObjectItemNotFound, -52006, name);
    return member;
}

cJSON* getMember(cJSON* object, const char* name) {
    return const_cast<cJSON*>(getMember(static_cast<const cJSON*>(object), name));
}

const cJSON* getArrayItem(const cJSON* array, std::uint64_t index) {
    requireArray(array);
    const int position = boost::numeric_cast<int>(index);
    const cJSON* element = cJSON_GetArrayItem(array, position);
    if (element == nullptr) raise(kArrayItemOutOfBounds, -52006);
    return element;
}

cJSON* getArrayItem(cJSON* array, std::uint64_t index) {
    return const_cast<cJSON*>(getArrayItem(static_cast<const cJSON*>(array), index));
}

std::uint32_t getUInt32Member(const cJSON* object, const char* name) {
    return narrowNumber<std::uint32_t>(getMember(object, name));
}

std::int32_t getInt32Member(const cJSON* object, const char* name) {
    return narrowNumber<std::int32_t>(getMember(object, name));
}

// ---- Builders -------------------------------------------------------------

cJSON* createArray() { return checkedCreate(cJSON_CreateArray()); }
cJSON* createObject() { return checkedCreate(cJSON_CreateObject()); }
cJSON* createNull() { return checkedCreate(cJSON_CreateNull()); }
cJSON* createInt32(std::int32_t value) { return checkedCreate(cJSON_CreateNumber(value)); }
cJSON* createUInt32(std::uint32_t value) { return checkedCreate(cJSON_CreateNumber(value)); }
cJSON* createUInt64(std::uint64_t value) {
    return checkedCreate(cJSON_CreateNumber(static_cast<double>(value)));
}
cJSON* createBool(bool value) { return checkedCreate(cJSON_CreateBool(value ? 1 : 0)); }

cJSON* createString(const char* text) {
    if (text == nullptr) throw std::invalid_argument("qvjsonlh::createString: null text");
    return checkedCreate(cJSON_CreateString(text));
}

cJSON* createString(const std::string& text) { return createString(text.c_str()); }

cJSON* duplicate(const cJSON* item) {
    if (item == nullptr) throw std::invalid_argument("qvjsonlh::duplicate: null item");
    return checkedCreate(cJSON_Duplicate(item, 1));
}

namespace {

bool sameText(const char* x, const char* y) {
    return x == y || (x != nullptr && y != nullptr && std::strcmp(x, y) == 0);
}

// The fields of one item, its children aside.
bool sameItem(const cJSON* x, const cJSON* y) {
    return x->type == y->type && x->valueint == y->valueint &&
           std::memcmp(&x->valuedouble, &y->valuedouble, sizeof x->valuedouble) == 0 &&
           sameText(x->string, y->string) && sameText(x->valuestring, y->valuestring);
}

}  // namespace

bool identical(const cJSON* a, const cJSON* b) {
    std::vector<std::pair<const cJSON*, const cJSON*>> pending{{a, b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x == y) continue;
        if (x == nullptr || y == nullptr) return false;
        if (!sameItem(x, y)) return false;
        const cJSON* left = x->child;
        const cJSON* right = y->child;
        for (; left != nullptr && right != nullptr; left = left->next, right = right->next) {
            pending.emplace_back(left, right);
        }
        if (left != right) return false;  // one has more children
    }
    return true;
}

void addMember(cJSON* object, const char* name, cJSON* item) {
    if (object == nullptr || name == nullptr || item == nullptr || object == item) {
        throw std::invalid_argument("qvjsonlh::addMember: null or self-referencing argument");
    }
    // cJSON refuses only when it cannot copy the name; it then leaves the
    // item as it was and does not attach it.
    if (!cJSON_AddItemToObject(object, name, item) || item->string == nullptr) {
        throw std::bad_alloc();
    }
}

void replaceStringMember(cJSON* object, const char* name, const std::string& value) {
    cJSON* member = getMember(object, name);
    CppJson replacement(createString(value));
    // Name the replacement before it goes in: cJSON's own replace-by-name
    // would put a nameless item into the object when it cannot copy the
    // name. The pointer swap itself cannot fail for memory.
    const std::size_t size = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(cJSON_malloc(size));
    if (copy == nullptr) throw std::bad_alloc();
    std::memcpy(copy, name, size);
    cJSON* item = replacement.get();
    item->string = copy;
    item->type &= ~cJSON_StringIsConst;
    if (!cJSON_ReplaceItemViaPointer(object, member, item)) throw std::bad_alloc();
    replacement.release();
}

void deleteItem(cJSON* item) { cJSON_Delete(item); }

// ---- Comparison -----------------------------------------------------------

namespace {

// How object members are paired.
enum class Pairing {
    kNoCase,       // by case-blind lookup, first match, in any order
    kExact,        // one to one by exact name, in any order
    kExactInOrder  // by exact name, position by position
};

bool deepEquals(const cJSON* a, const cJSON* b, Pairing pairing);

// Members paired by case-blind lookup, first match.
bool membersEqualNoCase(const cJSON* a, const cJSON* b) {
    int count = 0;
    for (const cJSON* member = a->child; member != nullptr; member = member->next) {
        if (member->string == nullptr) return false;
        const cJSON* other = cJSON_GetObjectItem(b, member->string);
        if (other == nullptr || !deepEquals(member, other, Pairing::kNoCase)) return false;
        ++count;
    }
    return count == cJSON_GetArraySize(b);
}

// Members paired one to one by exact name; with `inOrder`, only position
// by position.
bool membersEqualExact(const cJSON* a, const cJSON* b, bool inOrder) {
    const Pairing pairing = inOrder ? Pairing::kExactInOrder : Pairing::kExact;

    // Usual case: the same names in the same order.
    const cJSON* left = a->child;
    const cJSON* right = b->child;
    while (left != nullptr && right != nullptr && left->string != nullptr && right->string != nullptr &&
           std::strcmp(left->string, right->string) == 0) {
        if (!deepEquals(left, right, pairing)) return false;
        left = left->next;
        right = right->next;
    }
    if (left == nullptr || right == nullptr || inOrder) return left == nullptr && right == nullptr;
    // The rest must hold as many members on both sides.
    const cJSON* x = left;
    const cJSON* y = right;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
    }
    if (x != y) return false;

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
        while (match != range.second && !deepEquals(member, match->second, pairing)) ++match;
        if (match == range.second) return false;
        unpaired.erase(match);
    }
    return unpaired.empty();
}

bool deepEquals(const cJSON* a, const cJSON* b, Pairing pairing) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    if (a->type != b->type) return false;
    switch (a->type) {
        case cJSON_False:
        case cJSON_True:
        case cJSON_NULL:
            return true;
        case cJSON_Number:
            // Zero prints with its sign: in order, 0 and -0 differ as their
            // prints do.
            return a->valuedouble == b->valuedouble &&
                   (pairing != Pairing::kExactInOrder || std::signbit(a->valuedouble) == std::signbit(b->valuedouble));
        case cJSON_String:
            if (a->valuestring == nullptr || b->valuestring == nullptr) {
                return a->valuestring == b->valuestring;
            }
            return std::strcmp(a->valuestring, b->valuestring) == 0;
        case cJSON_Array: {
            const cJSON* x = a->child;
            const cJSON* y = b->child;
            for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
                if (!deepEquals(x, y, pairing)) return false;
            }
            return x == nullptr && y == nullptr;
        }
        case cJSON_Object:
            return pairing == Pairing::kNoCase ? membersEqualNoCase(a, b)
                                               : membersEqualExact(a, b, pairing == Pairing::kExactInOrder);
        default:
            return false;
    }
}

}  // namespace

bool equals(const cJSON* a, const cJSON* b) { return deepEquals(a, b, Pairing::kNoCase); }

bool equalsExactNames(const cJSON* a, const cJSON* b) { return deepEquals(a, b, Pairing::kExact); }

bool equalsInOrder(const cJSON* a, const cJSON* b) { return deepEquals(a, b, Pairing::kExactInOrder); }

// ---- Member editing -------------------------------------------------------

ObjectEditor::ObjectEditor(cJSON* object)
    : spare_(createObject()), placeholder_(createNull()) {
    if (object == nullptr) return;
    source_ = object;
    entries_.reserve(static_cast<std::size_t>(cJSON_GetArraySize(object)));
    while (cJSON* member = cJSON_DetachItemFromArray(object, 0)) {
        entries_.push_back(Entry{false, member});
    }
}

ObjectEditor::~ObjectEditor() { commit(); }

void ObjectEditor::select(const char* name) {
    if (name == nullptr) throw std::invalid_argument("qvjsonlh::ObjectEditor::select: null name");
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const cJSON* item = entries_[i].item;
        if (item != nullptr && item->string != nullptr && std::strcmp(item->string, name) == 0) {
            entries_[i].used = true;
            selected_ = static_cast<std::ptrdiff_t>(i);
            return;
        }
    }
    // Let cJSON copy the name onto the placeholder by attaching it to the
    // spare object, then take it back out.
    cJSON* placeholder = placeholder_.get();
    if (!cJSON_AddItemToObject(spare_.get(), name, placeholder)) throw std::bad_alloc();
    cJSON_DetachItemFromArray(spare_.get(), 0);
    if (placeholder->string == nullptr) throw std::bad_alloc();
    entries_.push_back(Entry{true, nullptr});
    selected_ = static_cast<std::ptrdiff_t>(entries_.size() - 1);
}

void ObjectEditor::replaceSelected(cJSON* item) {
    if (selected_ == kNone) {
        throw std::logic_error("qvjsonlh::ObjectEditor::replaceSelected: no member selected");
    }
    Entry& entry = entries_[static_cast<std::size_t>(selected_)];
    if (item == nullptr) {
        if (entry.item != nullptr) {
            // The slot stays selected: keep its name on the placeholder, so
            // that a value set next lands under this name again.
            swapNames(entry.item, placeholder_.get());
            cJSON_Delete(entry.item);
        }
        entry.item = nullptr;
        return;
    }
    if (item == entry.item) return;
    if (entry.item != nullptr) {
        swapNames(item, entry.item);
        cJSON_Delete(entry.item);
    } else {
        swapNames(item, placeholder_.get());
    }
    entry.item = item;
}

const char* ObjectEditor::nextUnused() {
    const auto count = static_cast<std::ptrdiff_t>(entries_.size());
    if (index_ >= count) return nullptr;
    ++index_;
    while (index_ < count && entries_[static_cast<std::size_t>(index_)].used) ++index_;
    if (index_ >= count) {
        selected_ = kNone;
        return nullptr;
    }
    selected_ = index_;
    const cJSON* item = entries_[static_cast<std::size_t>(index_)].item;
    return item->string != nullptr ? item->string : "";
}

bool ObjectEditor::atEnd() const {
    return index_ >= static_cast<std::ptrdiff_t>(entries_.size());
}

void ObjectEditor::commit() {
    for (Entry& entry : entries_) {
        if (entry.item == nullptr) continue;
        // Without a source the members have nowhere to go.
        if (source_ == nullptr || !cJSON_AddItemToArray(source_, entry.item)) {
            cJSON_Delete(entry.item);
        }
        entry.item = nullptr;
    }
    entries_.clear();
    source_ = nullptr;
    selected_ = kNone;
}

}  // namespace qvjsonlh
