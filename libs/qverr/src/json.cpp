/*
 * An in-place JSON editor and a lax reader over NUL-terminated text. initBuffer lays out a buffer
 * as the text, its NUL, a run of zero bytes that is the free room, and a sentinel in the last
 * byte. makeRoom shifts the tail into that room at a cursor and places any comma; each write*
 * function either fills the gap or fails before anything moves. Each add* function repeats its
 * write after each call to a Grower, which must return the cursor relocated into a larger buffer.
 * The readers parse one value at a time, find object members by their decoded names and decode
 * string escapes to UTF-8.
 */
#include <qverr/json.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qverr {
namespace json {

namespace {

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <typename P>
P skipWhitespace(P p) {
    while (isWhitespace(*p)) ++p;
    return p;
}

// ---- parser -------------------------------------------------------------------
//
// The parsers are tried in the order string, number, object, array, boolean,
// null; the error kept is the one found furthest into the text, the earlier
// parser's winning at the same position.

struct ErrorRecord {
    const char* position = nullptr;
    std::uint64_t code = 0;

    // A later position replaces the kept error; an equal one does not, so at a tie the parser
    // tried first keeps its code.
    void note(const char* at, std::uint64_t errorCode) {
        if (position == nullptr || at > position) {
            position = at;
            code = errorCode;
        }
    }
};

const char* parseAt(const char* p, Value& value, ErrorRecord& error, int depth);

const char* parseString(const char* p, Value& value, ErrorRecord& error) {
    if (*p != '"') {
        error.note(p, kErrorBadString);
        return nullptr;
    }
    const char* content = p + 1;
    const char* q = content;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(*q);
        if (c == '"') break;
        if (c < 0x20) {  // the NUL (text ends inside) and unescaped control characters
            error.note(q, kErrorBadString);
            return nullptr;
        }
        if (c != '\\') {
            ++q;
            continue;
        }
        switch (q[1]) {
            case '"':
            case '/':
            case '\\':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                q += 2;
                break;
            case 'u':
                for (int i = 2; i < 6; ++i) {
                    if (hexDigit(q[i]) < 0) {
                        error.note(q, kErrorBadEscape);
                        return nullptr;
                    }
                }
                q += 6;
                break;
            // A backslash as the last character of the text is reported just after it, as a
            // truncated string.
            case '\0':
                error.note(q + 1, kErrorBadString);
                return nullptr;
            default:
                error.note(q, kErrorBadEscape);
                return nullptr;
        }
    }
    // start and length cover the raw content between the quotes, with escapes still undecoded; the
    // closing quote is not counted.
    value.kind = kKindString;
    value.start = content;
    value.length = static_cast<std::uint64_t>(q - content);
    value.isFloat = 0;
    return q + 1;
}

// The grammar is deliberately lax: leading zeros, a lone '-', "1." and an
// exponent letter followed only by a sign are numbers.
const char* parseNumber(const char* p, Value& value) {
    // Traced cases: "-" gives length 1; "1e" stops before the 'e' with length 1, because the
    // exponent letter needs a sign or digit after it; "1e+" gives length 3 and is a float.
    const char* q = p;
    if (*q == '-') {
        ++q;
    } else if (!isDigit(*q)) {
        return nullptr;
    }
    while (isDigit(*q)) ++q;
    bool isFloat = false;
    if (*q == '.') {
        isFloat = true;
        ++q;
        while (isDigit(*q)) ++q;
    }
    if ((*q == 'e' || *q == 'E') && (q[1] == '+' || q[1] == '-' || isDigit(q[1]))) {
        isFloat = true;
        q += 2;
        while (isDigit(*q)) ++q;
    }
    value.kind = kKindNumber;
    value.start = p;
    value.length = static_cast<std::uint64_t>(q - p);
    value.isFloat = isFloat ? 1 : 0;
    return q;
}

// Shared by objects and arrays: the loop differs only in the member name.
const char* parseContainer(const char* p, Value& value, ErrorRecord& error, int depth, bool isObject) {
    const char opener = isObject ? '{' : '[';
    const char closer = isObject ? '}' : ']';
    const std::uint64_t malformed = isObject ? kErrorBadObject : kErrorBadArray;
    // The depth check bounds the recursion through parseAt; a nesting of kMaxDepth or more fails
    // as a malformed container.
    if (*p != opener || depth >= kMaxDepth) {
        error.note(p, malformed);
        return nullptr;
    }
    const char* q = skipWhitespace(p + 1);
    if (*q != closer) {
        for (;;) {
            if (*q == '\0') {
                error.note(q, malformed);
                return nullptr;
            }
            Value item;
            if (isObject) {
                q = parseString(q, item, error);
                if (q == nullptr) return nullptr;
                q = skipWhitespace(q);
                if (*q != ':') {
                    // Running into the NUL is reported as a malformed container, and any other
                    // character as a missing colon, so truncated text and bad text get different
                    // codes.
                    error.note(q, *q == '\0' ? malformed : kErrorMissingColon);
                    return nullptr;
                }
                q = skipWhitespace(q + 1);
                if (*q == '\0') {
                    error.note(q, malformed);
                    return nullptr;
                }
            }
            q = parseAt(q, item, error, depth + 1);
            if (q == nullptr) return nullptr;
            q = skipWhitespace(q);
            if (*q == closer) break;
            if (*q != ',') {
                error.note(q, *q == '\0' ? malformed : kErrorBadSeparator);
                return nullptr;
            }
            q = skipWhitespace(q + 1);
            if (*q == closer) {
                error.note(q, kErrorTrailingComma);
                return nullptr;
            }
        }
    }
    value.kind = isObject ? kKindObject : kKindArray;
    value.start = p;
    // The length covers both brackets, so start + length is one past the closer.
    value.length = static_cast<std::uint64_t>(q + 1 - p);
    value.isFloat = 0;
    return q + 1;
}

// Matches by prefix only: "trueX" is read as true, and the 'X' is left for the caller. strncmp
// stops at the text's NUL on a mismatch.
const char* parseLiteral(const char* p, const char* word, std::size_t length) {
    return std::strncmp(p, word, length) == 0 ? p + length : nullptr;
}

const char* parseAt(const char* p, Value& value, ErrorRecord& error, int depth) {
    if (const char* end = parseString(p, value, error)) return end;
    if (const char* end = parseNumber(p, value)) return end;
    if (const char* end = parseContainer(p, value, error, depth, true)) return end;
    if (const char* end = parseContainer(p, value, error, depth, false)) return end;
    if (const char* end = parseLiteral(p, "true", 4)) {
        // A boolean is carried in start: a non-null pointer for true and null for false. Nothing
        // is ever read through it.
        value = Value{kKindBoolean, reinterpret_cast<const char*>(std::uintptr_t{1}), 0, 0};
        return end;
    }
    if (const char* end = parseLiteral(p, "false", 5)) {
        value = Value{kKindBoolean, nullptr, 0, 0};
        return end;
    }
    if (const char* end = parseLiteral(p, "null", 4)) {
        value = Value{kKindNull, p, 0, 0};
        return end;
    }
    return nullptr;
}

// ---- string decoding ----------------------------------------------------------

// Produces the UTF-8 bytes of raw string content one at a time.
class Decoder {
public:
    static constexpr int kEnd = -1;
    static constexpr int kError = -2;

    Decoder(const char* raw, std::uint64_t length) : p_(raw), end_(raw + length) {}

    int next() {
        // The bytes of a multi-byte code point that were encoded earlier are handed out before any
        // more raw text is read.
        if (pendingIndex_ < pendingCount_) return pending_[pendingIndex_++];
        if (p_ >= end_) return kEnd;
        const unsigned char c = static_cast<unsigned char>(*p_);
        if (c != '\\') {
            ++p_;
            return c;
        }
        // A backslash as the last raw byte cannot start an escape.
        if (end_ - p_ < 2) return kError;
        switch (p_[1]) {
            case '"': p_ += 2; return 0x22;
            case '\\': p_ += 2; return 0x5C;
            case '/': p_ += 2; return 0x2F;
            case 'b': p_ += 2; return 0x08;
            case 'f': p_ += 2; return 0x0C;
            case 'n': p_ += 2; return 0x0A;
            case 'r': p_ += 2; return 0x0D;
            case 't': p_ += 2; return 0x09;
            case 'u': break;
            default: return kError;
        }
        std::uint32_t unit = 0;
        if (!readUnit(unit)) return kError;
        std::uint32_t codePoint = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate must be followed directly by a low one.
            std::uint32_t low = 0;
            if (!readUnit(low) || low < 0xDC00 || low > 0xDFFF) return kError;
            codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return kError;  // a low surrogate on its own
        }
        if (codePoint == 0) return kError;  // an escaped NUL would cut the text
        encode(codePoint);
        // Returns the first UTF-8 byte now; the rest wait in pending_ for the following calls.
        return pending_[pendingIndex_++];
    }

private:
    // Reads "\uXXXX" at p_.
    bool readUnit(std::uint32_t& unit) {
        if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u') return false;
        unit = 0;
        for (int i = 2; i < 6; ++i) {
            const int d = hexDigit(p_[i]);
            if (d < 0) return false;
            unit = unit * 16 + static_cast<std::uint32_t>(d);
        }
        p_ += 6;
        return true;
    }

    // Example: U+00E9 takes the two-byte branch and becomes 0xC3 0xA9.
    void encode(std::uint32_t cp) {
        pendingIndex_ = 0;
        if (cp < 0x80) {
            pending_[0] = static_cast<unsigned char>(cp);
            pendingCount_ = 1;
        } else if (cp < 0x800) {
            pending_[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
            pending_[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            pendingCount_ = 2;
        } else if (cp < 0x10000) {
            pending_[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
            pending_[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            pending_[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            pendingCount_ = 3;
        } else {
            pending_[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
            pending_[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            pending_[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            pending_[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            pendingCount_ = 4;
        }
    }

    const char* p_;
    const char* end_;
    unsigned char pending_[4] = {};
    int pendingCount_ = 0;
    int pendingIndex_ = 0;
};

// True only when the decoded bytes and key end together with every byte equal; a bad escape counts
// as a mismatch.
bool decodedEquals(const char* raw, std::uint64_t length, const char* key) {
    Decoder decoder(raw, length);
    const char* k = key;
    for (;;) {
        const int b = decoder.next();
        if (b == Decoder::kError) return false;
        if (b == Decoder::kEnd) return *k == '\0';
        if (*k == '\0' || static_cast<unsigned char>(*k) != b) return false;
        ++k;
    }
}

// ---- writers --------------------------------------------------------------------

std::size_t keyLength(const char* key) { return key != nullptr ? escapedLength(key) + 3 : 0; }

// Inserts `key` followed by the `valueLength` bytes of `value`, written verbatim.
char* writeRaw(char* cursor, const char* key, const char* value, std::size_t valueLength) {
    // Room is the escaped key plus three (two quotes and the colon) plus the value's bytes;
    // makeRoom adds one more when a comma is needed.
    char* p = makeRoom(cursor, keyLength(key) + valueLength);
    if (p == nullptr) return nullptr;
    p = writeKey(p, key);
    std::memcpy(p, value, valueLength);
    return p + valueLength;
}

// Retrying is correct because a write either fails before moving anything or completes. The loop
// ends when the grower is absent or returns null.
template <typename Write>
char* growing(char* cursor, const Grower& grower, Write write) {
    while (cursor != nullptr) {
        if (char* end = write(cursor)) return end;
        if (grower.next == nullptr) return nullptr;
        cursor = grower.next(cursor, grower.context);
    }
    return nullptr;
}

}  // namespace

// ---- buffer and insertion primitives ---------------------------------------------

char* initBuffer(char* buffer, std::uint32_t size, const char* text) noexcept {
    if (buffer == nullptr) return nullptr;
    // A null text re-lays the buffer's existing contents in place, using its current NUL as the
    // end.
    const char* source = text != nullptr ? text : buffer;
    const std::size_t length = text != nullptr ? std::strlen(text) : strnlen(buffer, size);
    // The buffer needs the text, its NUL and the sentinel. Example: size 512 with "{}" puts the
    // NUL at 2, zeros in 3 to 510 (512 - 2 - 2 = 508 bytes) and the sentinel at 511, and returns
    // the position of the '}'.
    if (size <= length + 1) return nullptr;
    std::memmove(buffer, source, length);
    buffer[length] = '\0';
    std::memset(buffer + length + 1, 0, size - 2 - length);
    buffer[size - 1] = kSentinel;
    return length > 0 ? buffer + length - 1 : buffer;
}

// Must count exactly what escape writes, because makeRoom reserves this many bytes and the writers
// fill all of them. Bytes of 0x80 and above count as one each.
std::size_t escapedLength(const char* text) noexcept {
    std::size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const unsigned char c = *p;
        if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
            n += 2;
        } else if (c < 0x20 || c == 0x7F) {
            n += 6;
        } else {
            n += 1;
        }
    }
    return n;
}

char* escape(char* out, const char* text) noexcept {
    static const char kHex[] = "0123456789abcdef";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const unsigned char c = *p;
        char letter = 0;
        switch (c) {
            case '"': letter = '"'; break;
            case '\\': letter = '\\'; break;
            case '\b': letter = 'b'; break;
            case '\t': letter = 't'; break;
            case '\n': letter = 'n'; break;
            case '\f': letter = 'f'; break;
            case '\r': letter = 'r'; break;
            default: break;
        }
        if (letter != 0) {
            *out++ = '\\';
            *out++ = letter;
        } else if (c < 0x20 || c == 0x7F) {
            *out++ = '\\';
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = kHex[c >> 4];
            *out++ = kHex[c & 0x0F];
        } else {
            *out++ = static_cast<char>(c);
        }
    }
    return out;
}

// A null key writes nothing, which is how array elements are inserted without a name.
char* writeKey(char* out, const char* key) noexcept {
    if (key == nullptr) return out;
    *out++ = '"';
    out = escape(out, key);
    *out++ = '"';
    *out++ = ':';
    return out;
}

// The cursor decides the insertion point. On an opener, the text goes just inside, with a comma
// after unless the container is empty. On a closer, it goes just before, with a comma before
// unless the container is empty. On the NUL, it goes at the end with no comma. On anything else,
// it goes at the cursor with a comma before.
char* makeRoom(char* cursor, std::size_t count) noexcept {
    if (cursor == nullptr) return nullptr;
    enum class Comma { kNone, kBefore, kAfter };
    char* insertion = cursor;
    Comma comma = Comma::kBefore;
    const char c = *cursor;
    if (c == '{' || c == '[') {
        insertion = cursor + 1;
        const char* next = skipWhitespace(static_cast<const char*>(insertion));
        comma = *next == (c == '{' ? '}' : ']') ? Comma::kNone : Comma::kAfter;
    } else if (c == '}' || c == ']') {
        const char* previous = cursor - 1;
        while (isWhitespace(*previous)) --previous;
        comma = *previous == (c == '}' ? '{' : '[') ? Comma::kNone : Comma::kBefore;
    } else if (c == '\0') {
        comma = Comma::kNone;
    }
    const std::size_t needed = count + (comma == Comma::kNone ? 0 : 1);

    // The free room is the run of zero bytes between the NUL and the
    // sentinel; stop counting as soon as enough is found.
    char* nul = insertion + std::strlen(insertion);
    std::size_t room = 0;
    // Counting stops at the first non-zero byte, which is the sentinel when the buffer was laid
    // out by initBuffer.
    for (const char* p = nul + 1; room < needed && *p == '\0'; ++p) ++room;
    if (room < needed) return nullptr;

    // The move carries the NUL with it, so afterwards the free run is `needed` bytes shorter. The
    // gap still holds old bytes until the caller writes over all of it.
    std::memmove(insertion + needed, insertion, static_cast<std::size_t>(nul - insertion) + 1);
    switch (comma) {
        case Comma::kAfter:
            // With the comma after, the caller fills needed - 1 bytes from insertion, and the
            // comma then separates the new member from the one that was first before.
            insertion[needed - 1] = ',';
            return insertion;
        case Comma::kBefore:
            insertion[0] = ',';
            return insertion + 1;
        case Comma::kNone:
            break;
    }
    return insertion;
}

// ---- writers without growth --------------------------------------------------------

char* writeString(char* cursor, const char* key, const char* value) noexcept {
    if (cursor == nullptr || value == nullptr) return nullptr;
    char* p = makeRoom(cursor, keyLength(key) + escapedLength(value) + 2);
    if (p == nullptr) return nullptr;
    p = writeKey(p, key);
    *p++ = '"';
    p = escape(p, value);
    *p++ = '"';
    return p;
}

char* writeInt32(char* cursor, const char* key, std::int32_t value) noexcept {
    char digits[64];
    // Each value is formatted to decimal text first, so writeRaw knows the exact byte count before
    // it asks makeRoom for room.
    const int n = std::snprintf(digits, sizeof digits, "%i", value);
    return writeRaw(cursor, key, digits, static_cast<std::size_t>(n));
}

char* writeUInt32(char* cursor, const char* key, std::uint32_t value) noexcept {
    char digits[64];
    const int n = std::snprintf(digits, sizeof digits, "%u", value);
    return writeRaw(cursor, key, digits, static_cast<std::size_t>(n));
}

char* writeUInt64(char* cursor, const char* key, std::uint64_t value) noexcept {
    char digits[64];
    const int n = std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(value));
    return writeRaw(cursor, key, digits, static_cast<std::size_t>(n));
}

char* writeObject(char* cursor, const char* key) noexcept { return writeRaw(cursor, key, "{}", 2); }

char* writeArray(char* cursor, const char* key) noexcept { return writeRaw(cursor, key, "[]", 2); }

// ---- writers with growth -----------------------------------------------------------

char* addString(char* cursor, const char* key, const char* value, const Grower& grower) noexcept {
    if (value == nullptr) return nullptr;
    return growing(cursor, grower, [&](char* c) { return writeString(c, key, value); });
}

char* addInt32(char* cursor, const char* key, std::int32_t value, const Grower& grower) noexcept {
    return growing(cursor, grower, [&](char* c) { return writeInt32(c, key, value); });
}

char* addUInt16(char* cursor, const char* key, std::uint32_t value, const Grower& grower) noexcept {
    // Only the low 16 bits are written: 0x12345 becomes 0x2345 (9029).
    return addUInt32(cursor, key, value & 0xFFFFu, grower);
}

char* addUInt32(char* cursor, const char* key, std::uint32_t value, const Grower& grower) noexcept {
    return growing(cursor, grower, [&](char* c) { return writeUInt32(c, key, value); });
}

char* addUInt64(char* cursor, const char* key, std::uint64_t value, const Grower& grower) noexcept {
    return growing(cursor, grower, [&](char* c) { return writeUInt64(c, key, value); });
}

char* beginObject(char* cursor, const char* key, const Grower& grower) noexcept {
    char* end = growing(cursor, grower, [&](char* c) { return writeObject(c, key); });
    // Stepping back one byte leaves the cursor on the new, empty container's closer, so the next
    // writes go inside it; endObject then steps past it. Example: with "k" on the closer of "{}",
    // the text becomes {"k":{}} with the cursor on the inner '}'.
    return end != nullptr ? end - 1 : nullptr;
}

char* beginArray(char* cursor, const char* key, const Grower& grower) noexcept {
    char* end = growing(cursor, grower, [&](char* c) { return writeArray(c, key); });
    return end != nullptr ? end - 1 : nullptr;
}

char* endObject(char* cursor) noexcept { return cursor != nullptr ? cursor + 1 : nullptr; }

char* endArray(char* cursor) noexcept { return cursor != nullptr ? cursor + 1 : nullptr; }

// ---- readers ---------------------------------------------------------------------------

const char* parseValue(const char* text, Value* out) noexcept {
    Value value;
    if (text == nullptr) {
        // A parse error is given as kKindError, with the error's position in start and its code in
        // length.
        value = Value{kKindError, nullptr, kErrorNoText, 0};
        if (out != nullptr) *out = value;
        return nullptr;
    }
    ErrorRecord error;
    // Leading whitespace is skipped, but anything after the value is not checked; the returned end
    // lets the caller continue from there.
    const char* end = parseAt(skipWhitespace(text), value, error, 0);
    if (end == nullptr) value = Value{kKindError, error.position, error.code, 0};
    if (out != nullptr) *out = value;
    return end;
}

const char* containerEnd(const char* text) noexcept {
    // The text must begin with the bracket itself. The result is the position of the matching
    // closer, or null when the container is malformed.
    if (text == nullptr || (*text != '{' && *text != '[')) return nullptr;
    Value value;
    ErrorRecord error;
    const char* end = parseContainer(text, value, error, 0, *text == '{');
    return end != nullptr ? end - 1 : nullptr;
}

const char* findMember(const char* objectText, const char* key) noexcept {
    if (objectText == nullptr || key == nullptr) return nullptr;
    const char* p = skipWhitespace(objectText);
    if (*p != '{') return nullptr;
    p = skipWhitespace(p + 1);
    if (*p == '}') return nullptr;
    for (;;) {
        Value name;
        ErrorRecord error;
        // Members are scanned in order. Any malformed part, and the object's closing brace after
        // the last member, end the search with null.
        const char* q = parseString(p, name, error);
        if (q == nullptr) return nullptr;
        q = skipWhitespace(q);
        if (*q != ':') return nullptr;
        q = skipWhitespace(q + 1);
        // Names are compared after decoding, so the key "a\"b" is found under the written name
        // "a\\\"b". The result points at the member's value, after its whitespace.
        if (decodedEquals(name.start, name.length, key)) return q;
        Value skipped;
        // Members before a match are skipped with a full parse at depth 1.
        q = parseAt(q, skipped, error, 1);
        if (q == nullptr) return nullptr;
        q = skipWhitespace(q);
        if (*q != ',') return nullptr;
        p = skipWhitespace(q + 1);
    }
}

const char* getString(const char* valueText, const char* defaultValue, std::uint64_t* length,
                      const char** next) noexcept {
    Value value;
    const char* end = parseValue(valueText, &value);
    if (end != nullptr && value.kind == kKindString) {
        if (length != nullptr) *length = value.length;
        if (next != nullptr) *next = end;
        // Returns the raw, still escaped content, which is not NUL-terminated. Callers use length,
        // or pass it to unescapeString.
        return value.start;
    }
    if (length != nullptr) *length = defaultValue != nullptr ? std::strlen(defaultValue) : 0;
    // On the default path next is null, so callers can tell that no string was read.
    if (next != nullptr) *next = nullptr;
    return defaultValue;
}

std::int32_t getInt32(const char* valueText, std::int32_t defaultValue, const char** next) noexcept {
    if (next != nullptr) *next = nullptr;
    Value value;
    const char* end = parseValue(valueText, &value);
    if (end == nullptr || value.kind != kKindNumber) return defaultValue;

    const char* p = value.start;
    const char* const last = value.start + value.length;
    std::int64_t result = 0;
    if (value.isFloat == 0) {
        // Integer text: decimal, or octal with a leading 0, read up to the
        // first digit outside the base, with range checks throughout.
        const bool negative = *p == '-';
        if (negative) ++p;
        if (p == last) return defaultValue;  // a lone '-'
        // A leading 0 followed by more digits selects octal: "010" gives 8, while "0" alone is
        // decimal 0.
        const int base = (*p == '0' && p + 1 < last) ? 8 : 10;
        // The limits allow -2147483648 and 2147483647; any larger magnitude returns the default as
        // soon as it is passed.
        const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
        std::int64_t magnitude = 0;
        // Reading stops at the first digit outside the base, so "09" reads as 0 in octal and the
        // '9' is dropped.
        for (; p < last && *p - '0' < base; ++p) {
            magnitude = magnitude * base + (*p - '0');
            if (magnitude > limit) return defaultValue;
        }
        result = negative ? -magnitude : magnitude;
    } else {
        // Locale-independent conversion: the payload always writes '.'.
        double d = 0;
        const std::from_chars_result r = std::from_chars(p, last, d);
        if (r.ec != std::errc() || r.ptr == p) return defaultValue;
        // Truncates toward zero: "3.9" gives 3 and "-2.5e1" gives -25.
        d = std::trunc(d);
        // Written as a negated range check so that a NaN also returns the default.
        if (!(d >= -2147483648.0 && d <= 2147483647.0)) return defaultValue;
        result = static_cast<std::int64_t>(d);
    }
    // next is set only on success, since it was cleared on entry.
    if (next != nullptr) *next = end;
    return static_cast<std::int32_t>(result);
}

char* unescapeString(const char* raw, std::uint64_t rawLength, char* out) noexcept {
    if (raw == nullptr || out == nullptr) return nullptr;
    // Every escape decodes to no more bytes than its raw text (six characters to at most three
    // bytes, twelve to four), so out needs at most rawLength + 1 bytes. On a bad escape, null is
    // returned and out keeps whatever was already written.
    Decoder decoder(raw, rawLength);
    for (;;) {
        const int b = decoder.next();
        if (b == Decoder::kError) return nullptr;
        if (b == Decoder::kEnd) {
            *out = '\0';
            // Returns the position of the written NUL, which is the decoded length past out.
            return out;
        }
        *out++ = static_cast<char>(b);
    }
}

const char* firstElement(const char* arrayText) noexcept {
    if (arrayText == nullptr) return nullptr;
    const char* p = skipWhitespace(arrayText);
    if (*p != '[') return nullptr;
    p = skipWhitespace(p + 1);
    // To iterate, parse the element at the returned position (parseValue gives its end), then hand
    // that end to nextElement.
    return (*p == ']' || *p == '\0') ? nullptr : p;
}

const char* nextElement(const char* afterElement) noexcept {
    if (afterElement == nullptr) return nullptr;
    const char* p = skipWhitespace(afterElement);
    // Anything but a comma, including the closing bracket, ends the iteration with null.
    if (*p != ',') return nullptr;
    p = skipWhitespace(p + 1);
    return (*p == ']' || *p == '\0') ? nullptr : p;
}

}  // namespace json
}  // namespace qverr
