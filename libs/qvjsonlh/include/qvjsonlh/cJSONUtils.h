// Helpers through which every JSON document of the system is parsed, read,
// built, compared, edited and printed.
//
// The layer sits directly on cJSON and adds what cJSON lacks:
//   * failures become exceptions: `qverr::Exception` for bad documents and
//     wrong shapes, `std::bad_alloc` when cJSON runs out of memory, and the
//     Boost numeric-cast exceptions for numbers out of range;
//   * trees get an owner (`qvjsonlh::CppJson`, see CppJson.h);
//   * one object's members can be edited in place while their order stays
//     (`qvjsonlh::ObjectEditor`).
//
// Member lookup by name (`getMember`, `replaceStringMember`, `equals`) ignores
// ASCII case and finds the first match. The object editor's `select` is the
// one exception: it matches member names exactly (case-sensitive), so the
// configuration code that edits documents through the editor must spell
// member names as they are stored.
//
// Type tests compare the whole cJSON type word with one type code, so an item
// carrying a flag bit (a reference, a constant name) passes none of them.
//
// No function keeps state or locks: a tree is used by one thread at a time.
#ifndef QVJSONLH_CJSONUTILS_H
#define QVJSONLH_CJSONUTILS_H

#include <cjson/cJSON.h>

#include <cstdint>
#include <string>
#include <vector>

#include <qverr/exception.h>
#include <qvjsonlh/CppJson.h>

namespace qvjsonlh {

// The error of a member that is missing or of the wrong type: a
// qverr::Exception like every other error here, with the same status, which
// also keeps the member's name (outside the payload), so that a message can
// say which member of a document to fix. Catch it as qverr::Exception where
// the name does not matter.
class MemberError : public qverr::Exception {
  public:
    // `member` may be null or empty (a value that is no object member); a
    // name longer than the room is cut.
    explicit MemberError(const char* member) noexcept;
    // The member's name, or "" when the value was no object member.
    const char* member() const noexcept { return member_; }

  private:
    char member_[64];
};

namespace detail {
// Throws the TypeMismatch error (-52004, "jsonErrorsTypeMismatch") as a
// MemberError naming `item`'s member name (none for a null item or one that
// is no object member).
[[noreturn]] void throwTypeMismatch(const cJSON* item = nullptr);
}  // namespace detail

// ---- Parsing and printing -------------------------------------------------

// Parses `text` with cJSON; text after the first complete value is ignored.
// The caller owns the returned tree. Throws InvalidJSON (-52005) when the
// text is not JSON (a null text included).
cJSON* parseOrThrow(const char* text);
cJSON* parseOrThrow(const std::string& text);

// Parses `text` as one whole document: the same, except that anything after
// the value other than JSON whitespace (space, tab, line feed, carriage
// return), any NUL byte, and any number too large for a double (which
// cJSON would read as an infinity and print as null) make the text
// InvalidJSON (-52005). For files whose tail could be left over from an
// earlier, longer content, and that must read back as they are written. A
// number too small for a double reads as 0 or its nearest denormal, a value
// that is printed and read back the same, and is kept. On a failure, a
// non-null `errorOffset` receives the offset in `text` where the document
// goes wrong (the first NUL, where cJSON stopped, the first byte after the
// value, or the first character of the first number too large).
cJSON* parseDocumentOrThrow(const std::string& text, std::size_t* errorOffset = nullptr);

// cJSON's formatted printing of `item` (tabs for nesting, no final newline).
// Throws std::bad_alloc when cJSON cannot print, std::invalid_argument for a
// null item.
std::string printFormatted(const cJSON* item);

// The same text, printed into `text` (its content replaced), whose capacity
// is reused and grown as needed: for callers that print large documents
// again and again.
void printFormattedInto(const cJSON* item, std::string& text);

// ---- Shape checks (return normally or throw) ------------------------------

// NotAnObject (-52004) unless the type word is exactly cJSON_Object.
void requireObject(const cJSON* item);
// NotAnArray (-52004) unless the type word is exactly cJSON_Array.
void requireArray(const cJSON* item);

// TypeMismatch (-52004) unless the type word is a number, a string, or
// false/true respectively. A null item mismatches every type.
inline void checkNumber(const cJSON* item) {
    if (item == nullptr || item->type != cJSON_Number) detail::throwTypeMismatch(item);
}
inline void checkString(const cJSON* item) {
    if (item == nullptr || item->type != cJSON_String) detail::throwTypeMismatch(item);
}
inline void checkBool(const cJSON* item) {
    if (item == nullptr || (item->type != cJSON_False && item->type != cJSON_True)) {
        detail::throwTypeMismatch(item);
    }
}

// ---- Readers --------------------------------------------------------------

// The first member whose name matches `name` without regard to ASCII case.
// Throws NotAnObject when `object` is not an object and ObjectItemNotFound
// (-52006) when no member matches. The member stays owned by its tree.
cJSON* getMember(cJSON* object, const char* name);
const cJSON* getMember(const cJSON* object, const char* name);

// Element `index` of `array`. Throws NotAnArray first, then
// boost::numeric::positive_overflow for an index above 2147483647, then
// ArrayItemOutOfBounds (-52006) when there is no such element.
cJSON* getArrayItem(cJSON* array, std::uint64_t index);
const cJSON* getArrayItem(const cJSON* array, std::uint64_t index);

// The text of a string item (TypeMismatch otherwise). `getCString` returns
// the item's own text, valid while the item lives.
inline std::string getString(const cJSON* item) {
    checkString(item);
    return std::string(item->valuestring);
}
inline const char* getCString(const cJSON* item) {
    checkString(item);
    return item->valuestring;
}

// The value of a false/true item (TypeMismatch otherwise).
inline bool getBool(const cJSON* item) {
    checkBool(item);
    return item->type == cJSON_True;
}

// The number of member `name` truncated toward zero. Member errors as in
// `getMember`, TypeMismatch for a non-number; values out of range throw
// boost::numeric::negative_overflow (unsigned: at or below -1.0; signed: at
// or below -2147483649.0) or boost::numeric::positive_overflow (unsigned: at
// or above 2^32; signed: at or above 2^31). A NaN value throws
// boost::numeric::bad_numeric_cast.
std::uint32_t getUInt32Member(const cJSON* object, const char* name);
std::int32_t getInt32Member(const cJSON* object, const char* name);

// The same item, read-only.
inline const cJSON* asConst(const cJSON* item) { return item; }

// ---- Builders (each throws std::bad_alloc when cJSON returns nothing) ------

cJSON* createArray();
cJSON* createObject();
cJSON* createNull();
cJSON* createInt32(std::int32_t value);
cJSON* createUInt32(std::uint32_t value);
// Stored as a double: a value above 2^53 becomes the nearest double.
cJSON* createUInt64(std::uint64_t value);
cJSON* createBool(bool value);
// Copies the text; a std::string is passed up to its first NUL. A null text
// throws std::invalid_argument.
cJSON* createString(const char* text);
cJSON* createString(const std::string& text);
// Deep copy. A null item throws std::invalid_argument.
cJSON* duplicate(const cJSON* item);

// Whether `a` and `b` are the same tree field for field, their own names
// included: types with their flag bits, names and texts (both null or equal
// bytes), numbers bit for bit together with their integer part, members and
// elements position by position. One may then stand in for the other in
// every use. Null equals only null.
bool identical(const cJSON* a, const cJSON* b);

// Appends `item` to `object` under `name`; on success the object owns the
// item. When cJSON cannot store the name, throws std::bad_alloc and the
// object is unchanged: the item is not attached and stays the caller's.
// Null arguments, or an item added to itself, throw std::invalid_argument.
void addMember(cJSON* object, const char* name, cJSON* item);

// Replaces the value of the existing member `name` (matched without regard to
// case, as `getMember`) by the string `value`, in the member's position; the
// member then carries `name` as spelled here. Throws NotAnObject or
// ObjectItemNotFound when there is no such member, std::bad_alloc when cJSON
// runs out of memory; on a throw the object is unchanged.
void replaceStringMember(cJSON* object, const char* name, const std::string& value);

// Deletes a tree that nobody else owns.
void deleteItem(cJSON* item);

// ---- Comparison -----------------------------------------------------------

// Deep equality: same item; or the same type word and
//   false/true/null: equal; numbers: equal doubles; strings: equal bytes;
//   arrays: same length and pairwise equal elements in order;
//   objects: as many members, and every member of `a` has a member of `b`
//   with an equal value, found by case-blind name lookup (first match).
// Member order does not matter. Any other type word is unequal.
// Objects holding two members whose names differ only in ASCII case have no
// well-defined counterpart under the first-match lookup: such an object need
// not equal even its own copy.
bool equals(const cJSON* a, const cJSON* b);

// The same rules, except that object members are paired one to one by
// their exact names. Matching names ignoring case could pair two members
// with one and call documents equal that print differently; whoever decides
// from the comparison whether a changed document must be written uses this.
bool equalsExactNames(const cJSON* a, const cJSON* b);

// The same rules with members paired position by position (the members of
// both objects carry the same exact names in the same order), and 0 unequal
// to -0. Two trees compare equal exactly when cJSON prints them alike
// (NaN and the infinities, which cJSON cannot read, aside), without printing
// them.
bool equalsInOrder(const cJSON* a, const cJSON* b);

// ---- Member editing -------------------------------------------------------

// Edits one object's members in place while keeping their order.
//
// While the editor lives, the members of the source object are detached from
// it and owned by the editor; `commit` (explicit, or from the destructor)
// puts them back: untouched and replaced members in their former order,
// members started by `select` after them in the order they were started,
// removed members not at all.
//
// Typical use: construct, then any mix of `nextUnused`, `atEnd`, `select`,
// `replaceSelected`, then `commit` or destruction.
//
// `select` matches member names exactly (case-sensitive), unlike
// `getMember`: over an object whose member is named "Version", selecting
// "version" starts a new member.
class ObjectEditor {
public:
    // Collects the members of `object` (may be null: an editor without a
    // source, whose members are discarded at commit).
    explicit ObjectEditor(cJSON* object);
    ~ObjectEditor();

    ObjectEditor(const ObjectEditor&) = delete;
    ObjectEditor& operator=(const ObjectEditor&) = delete;

    // Selects the member named `name` and marks it used; a name that is not
    // among the members starts a new, still empty member. Throws
    // std::bad_alloc when cJSON cannot store the name (nothing changes) and
    // std::invalid_argument for a null name.
    void select(const char* name);

    // Sets the value of the selected member to `item` (the editor takes the
    // item, which takes the member's name), or removes the member when
    // `item` is null. Throws std::logic_error when no member is selected;
    // the item then stays the caller's.
    void replaceSelected(cJSON* item);

    // Advances to the next member that has not been marked used, selects it
    // and returns its name; returns null (and clears the selection) at the
    // end. The name is valid while the member lives.
    const char* nextUnused();

    // True when the iteration position is at or past the last member.
    bool atEnd() const;

    // Puts the members back into the source object and ends the edit; a
    // second commit does nothing.
    void commit();

private:
    struct Entry {
        bool used;
        cJSON* item;  // null: a started member without value, or a removed one
    };

    static constexpr std::ptrdiff_t kNone = -1;

    std::ptrdiff_t selected_ = kNone;  // index of the selected entry
    std::int32_t index_ = -1;          // iteration position
    cJSON* source_ = nullptr;
    std::vector<Entry> entries_;
    CppJson spare_;        // an empty object, used to give the placeholder a name
    CppJson placeholder_;  // a null item carrying the name of a started member
};

}  // namespace qvjsonlh

#endif
