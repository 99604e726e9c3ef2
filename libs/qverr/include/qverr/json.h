// In-place editor for status payloads.
//
// A status payload is one JSON object kept inside a fixed buffer:
//
//     [0, L)      the JSON text
//     L           NUL
//     (L, C-1)    zero bytes: the free room
//     C-1         the sentinel 'J'
//
// Writers insert a member or element at a cursor (a pointer into the text)
// and add the separating comma themselves; when the free room is too small
// they return null and leave the text unchanged, so the text is valid JSON
// after every call. The `add` and `begin` writers take a Grower that can
// enlarge the buffer and relocate the cursor, after which they retry.
// Readers validate and walk the text without modifying it. Nothing here
// allocates.
//
// Cursors handed to writers must come from this editor (a reader, a writer,
// or the buffer initialiser): the insertion rules look at the bytes around
// the cursor and rely on the text being well-formed there.
#ifndef QVERR_JSON_H
#define QVERR_JSON_H

#include <cstddef>
#include <cstdint>

namespace qverr {
namespace json {

// Byte written at the last position of every payload buffer.
constexpr char kSentinel = 'J';

// Grow callback: returns a cursor at the same logical position in a larger
// buffer, or null. A Grower without function never grows.
using GrowFunction = char* (*)(char* cursor, void* context);
struct Grower {
    GrowFunction next = nullptr;
    void* context = nullptr;
};

// Kinds reported in Value::kind.
enum ValueKind : std::int32_t {
    kKindError = 0,
    kKindNull = 1,
    kKindBoolean = 2,
    kKindNumber = 3,
    kKindString = 4,
    kKindArray = 5,
    kKindObject = 6,
};

// Error codes reported in Value::length when kind is kKindError.
enum ParseError : std::uint64_t {
    kErrorNoText = 1,           // no text was given
    kErrorBadString = 2,        // no opening quote, control character, or text ends inside
    kErrorBadObject = 3,        // no '{', or text ends inside the object
    kErrorBadArray = 4,         // no '[', or text ends inside the array
    kErrorMissingColon = 5,     // no ':' after a member name
    kErrorBadSeparator = 6,     // neither ',' nor the closing bracket after an item
    kErrorBadEscape = 7,        // unknown escape letter or short \u escape
    kErrorTrailingComma = 8,    // ',' directly followed by the closing bracket
};

// Containers nested deeper than this are rejected as malformed text, so that
// hostile text cannot exhaust the stack of the recursive parser.
constexpr int kMaxDepth = 512;

// Result of a reader.
//   string:  start = first character after the opening quote, length = raw (escaped) length
//   number:  start = first character, length = length of its text, isFloat = fraction or exponent
//   array, object: start = opening bracket
//   boolean: the value is held in `start` (see booleanValue)
//   error:   start = position of the error, length = ParseError code
struct Value {
    std::int32_t kind = kKindError;
    const char* start = nullptr;
    std::uint64_t length = 0;
    std::uint8_t isFloat = 0;

    bool booleanValue() const noexcept { return start != nullptr; }
};

// ---- buffer and insertion primitives ----------------------------------------

// Lays `text` (or, for null, the buffer's current text) into `buffer` of
// `size` bytes: text, NUL, zero fill, sentinel. Returns the position of the
// text's last character (the NUL for an empty text), or null when the text
// does not fit (size not above length + 1).
char* initBuffer(char* buffer, std::uint32_t size, const char* text) noexcept;

// Number of bytes `text` takes once escaped; escape() writes exactly that many.
std::size_t escapedLength(const char* text) noexcept;
char* escape(char* out, const char* text) noexcept;

// Writes "key": (quoted, escaped, with colon) and returns the position after
// it; a null key writes nothing.
char* writeKey(char* out, const char* key) noexcept;

// Opens a gap of exactly `count` bytes for a new item at `cursor`, writing
// the separating comma when one is needed. Returns where the caller writes
// the item, or null (nothing changed) when the free room is too small.
char* makeRoom(char* cursor, std::size_t count) noexcept;

// ---- writers without growth (null: no room, text unchanged) -----------------
// A null key writes an array element. Each returns the cursor after the item.

char* writeString(char* cursor, const char* key, const char* value) noexcept;
char* writeInt32(char* cursor, const char* key, std::int32_t value) noexcept;
char* writeUInt32(char* cursor, const char* key, std::uint32_t value) noexcept;
char* writeUInt64(char* cursor, const char* key, std::uint64_t value) noexcept;
char* writeObject(char* cursor, const char* key) noexcept;
char* writeArray(char* cursor, const char* key) noexcept;

// ---- writers with growth (a null cursor yields null) -------------------------

char* addString(char* cursor, const char* key, const char* value, const Grower& grower) noexcept;
char* addInt32(char* cursor, const char* key, std::int32_t value, const Grower& grower) noexcept;
// Writes the low 16 bits of `value`, unsigned.
char* addUInt16(char* cursor, const char* key, std::uint32_t value, const Grower& grower) noexcept;
char* addUInt32(char* cursor, const char* key, std::uint32_t value, const Grower& grower) noexcept;
char* addUInt64(char* cursor, const char* key, std::uint64_t value, const Grower& grower) noexcept;
// Write "{}" / "[]" and return the cursor on the new container's closer, so
// that following writes land inside it.
char* beginObject(char* cursor, const char* key, const Grower& grower) noexcept;
char* beginArray(char* cursor, const char* key, const Grower& grower) noexcept;
// Step past the closer, back into the enclosing container.
char* endObject(char* cursor) noexcept;
char* endArray(char* cursor) noexcept;

// ---- readers ------------------------------------------------------------------

// Parses the value at `text` (leading whitespace skipped). Returns the
// position just after it, or null with the error recorded in `out`.
const char* parseValue(const char* text, Value* out = nullptr) noexcept;

// Position of the closing bracket matching the '{' or '[' at text[0], or null.
const char* containerEnd(const char* text) noexcept;

// Position of the value of the first member named `key` (compared after
// unescaping the member name), or null.
const char* findMember(const char* objectText, const char* key) noexcept;

// String value: its raw content, raw length and the position after the
// closing quote. Otherwise `defaultValue`, its length (0 for null) and a
// null `next`.
const char* getString(const char* valueText, const char* defaultValue, std::uint64_t* length,
                      const char** next = nullptr) noexcept;

// Number value that converts to a 32-bit integer (decimal, or octal with a
// leading 0; a fraction or exponent is truncated toward zero): the integer
// and the position after it. Anything else, a value out of the 32-bit range
// included: `defaultValue` and a null `next`.
std::int32_t getInt32(const char* valueText, std::int32_t defaultValue,
                      const char** next = nullptr) noexcept;

// Decodes `rawLength` bytes of raw string content into `out` (which holds at
// least rawLength + 1 bytes), NUL-terminated, and returns the position of that
// NUL. Null for an invalid escape, an escaped NUL, or a surrogate escape that
// is not a high surrogate directly followed by a low one.
char* unescapeString(const char* raw, std::uint64_t rawLength, char* out) noexcept;

// Array iteration: the first element's position (null for an empty array or
// a non-array), then, from the position just after an element, the next one
// (null after the last or on a malformed separator).
const char* firstElement(const char* arrayText) noexcept;
const char* nextElement(const char* afterElement) noexcept;

// Mutable-buffer forms: the result points into the caller's buffer.
inline char* parseValue(char* text, Value* out = nullptr) noexcept {
    return const_cast<char*>(parseValue(static_cast<const char*>(text), out));
}
inline char* containerEnd(char* text) noexcept {
    return const_cast<char*>(containerEnd(static_cast<const char*>(text)));
}
inline char* findMember(char* objectText, const char* key) noexcept {
    return const_cast<char*>(findMember(static_cast<const char*>(objectText), key));
}
inline char* firstElement(char* arrayText) noexcept {
    return const_cast<char*>(firstElement(static_cast<const char*>(arrayText)));
}
inline char* nextElement(char* afterElement) noexcept {
    return const_cast<char*>(nextElement(static_cast<const char*>(afterElement)));
}

}  // namespace json
}  // namespace qverr

#endif
