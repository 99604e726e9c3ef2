/*
 * Tests the JSON payload toolkit: buffer layout, in-place writers, growing writers, the parser and
 * the readers. A payload buffer holds the text, its NUL, zero fill and a final sentinel byte.
 * Writers insert a member or element at a cursor on a container's opener, closer or a comma, and
 * return the cursor for the next write. On a null cursor or lack of room they return null and
 * leave the text unchanged. The add* forms call a Grower to enlarge the buffer and retry, while
 * the parser and readers report kinds, extents and error positions.
 */
#include <qverr/json.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qverr {
namespace json {
namespace {

// A payload buffer of a fixed size holding `text`.
class Buffer {
public:
    // Filling with 'x' first lets wellLaidOut show that initBuffer rewrote every byte after the
    // text.
    Buffer(const char* text, std::size_t size) : bytes_(size, 'x') {
        EXPECT_NE(initBuffer(bytes_.data(), static_cast<std::uint32_t>(size), text), nullptr);
    }
    char* data() { return bytes_.data(); }
    // Reads up to the NUL, so only the text is compared, never the fill.
    std::string text() const { return bytes_.data(); }
    char* at(const char* needle) { return std::strstr(bytes_.data(), needle); }
    std::size_t offset(const char* p) const { return static_cast<std::size_t>(p - bytes_.data()); }

    // The layout invariant: NUL, zero fill, sentinel.
    bool wellLaidOut() const {
        // The scan starts at the NUL itself and stops before the last byte, which must hold the
        // sentinel.
        const std::size_t length = std::strlen(bytes_.data());
        if (bytes_.back() != kSentinel) return false;
        for (std::size_t i = length; i + 1 < bytes_.size(); ++i) {
            if (bytes_[i] != '\0') return false;
        }
        return true;
    }
    std::vector<char>& bytes() { return bytes_; }

private:
    std::vector<char> bytes_;
};

// ---- buffer layout --------------------------------------------------------------

TEST(PayloadBuffer, InitLaysOutTextZeroFillAndSentinel) {
    std::vector<char> bytes(8, 'x');
    // Eight bytes: two text bytes, five zero bytes starting with the NUL, then the sentinel. The
    // returned pointer is the last text character.
    char* last = initBuffer(bytes.data(), 8, "{}");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(*last, '}');
    EXPECT_EQ(std::string(bytes.data(), 8), std::string("{}\0\0\0\0\0J", 8));

    // Null text keeps the buffer's current text.
    std::vector<char> same{'[', ']', '\0', 'y', 'y', 'y'};
    // The stray 'y' bytes after the NUL are zeroed and the final one becomes the sentinel.
    ASSERT_NE(initBuffer(same.data(), 6, nullptr), nullptr);
    EXPECT_EQ(std::string(same.data(), 6), std::string("[]\0\0\0J", 6));

    // The smallest buffer holds the text, its NUL and the sentinel.
    std::vector<char> exact(4, 'x');
    // Four bytes fit "{}" plus NUL plus sentinel; with three, initBuffer refuses and returns null.
    EXPECT_NE(initBuffer(exact.data(), 4, "{}"), nullptr);
    EXPECT_EQ(initBuffer(exact.data(), 3, "{}"), nullptr);
}

// ---- writers ----------------------------------------------------------------------

TEST(PayloadWriters, MembersAppendAtTheClosingBraceInCallOrder) {
    Buffer b("{}", 64);
    // The cursor is the object's closer, so the member is appended and the returned cursor is the
    // new closer, ready for the next append.
    char* cursor = writeString(b.at("}"), "api", "errno");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(b.text(), R"({"api":"errno"})");
    EXPECT_EQ(*cursor, '}');
    cursor = writeInt32(cursor, "code", 2);
    EXPECT_EQ(b.text(), R"({"api":"errno","code":2})");
    EXPECT_TRUE(b.wellLaidOut());
}

TEST(PayloadWriters, InsertionPointFollowsTheByteUnderTheCursor) {
    struct Case {
        const char* text;
        const char* cursorAt;  // first occurrence in the text
        const char* expected;
    };
    // Worked case: in "[1 ]" the cursor on ']' sees a non-empty array, so ",7" goes in just before
    // the closer and the space after 1 stays where it was.
    const Case cases[] = {
        // opener of a non-empty container: new item first, comma after it
        {R"({"a":1})", "{", R"({"k":7,"a":1})"},
        {"[[]]", "[", "[7,[]]"},
        // opener of an empty container, whitespace inside
        {"{ }", "{", R"({"k":7 })"},
        // closer of an empty container, whitespace before it
        {"[ ]", "]", "[ 7]"},
        // closer of a non-empty container: comma before the item
        {"[1 ]", "]", "[1 ,7]"},
        {"[{}]", "]", "[{},7]"},
        // the ',' after an item
        {"[1,2]", ",", "[1,7,2]"},
    };
    for (const Case& c : cases) {
        Buffer b(c.text, 64);
        // A row is an array insert when its expected text has no colon; array elements take a null
        // key.
        const bool isArray = std::strchr(c.expected, ':') == nullptr;
        char* end = writeInt32(b.at(c.cursorAt), isArray ? nullptr : "k", 7);
        ASSERT_NE(end, nullptr) << c.text;
        EXPECT_EQ(b.text(), c.expected) << c.text;
        EXPECT_TRUE(b.wellLaidOut()) << c.text;
    }
}

TEST(PayloadWriters, WritesAtReturnedCursorsKeepCallOrder) {
    // Starting at an opener, the returned cursor is the comma after the item.
    Buffer b(R"({"z":0})", 64);
    // From an opener, each item is inserted first and the returned cursor is the comma after it.
    // The next write therefore lands after it, so a, b and c keep call order ahead of the existing
    // z.
    char* cursor = writeInt32(b.at("{"), "a", 1);
    cursor = writeInt32(cursor, "b", 2);
    cursor = writeInt32(cursor, "c", 3);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(b.text(), R"({"a":1,"b":2,"c":3,"z":0})");
}

TEST(PayloadWriters, NestedContainers) {
    const Grower none;
    Buffer b("{}", 128);
    // beginObject returns a cursor on the new object's closer: offset 19 is the '}' of the inner
    // {} in {"internal_error":{}}.
    char* inner = beginObject(b.at("}"), "internal_error", none);
    EXPECT_EQ(b.text(), R"({"internal_error":{}})");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(b.offset(inner), 19u);
    inner = addString(inner, "api", "errno", none);
    inner = addInt32(inner, "code", 2, none);
    // endObject moves the cursor from the inner closer to the outer one, so debug is added to the
    // outer object.
    char* outer = endObject(inner);
    outer = addString(outer, "debug", "x", none);
    EXPECT_EQ(b.text(), R"({"internal_error":{"api":"errno","code":2},"debug":"x"})");

    char* list = beginArray(outer, "list", none);
    // Null keys write array elements; beginObject directly followed by endObject leaves an empty
    // {} element.
    list = addUInt32(list, nullptr, 1, none);
    list = beginObject(list, nullptr, none);
    list = endObject(list);
    // The largest uint64 value is written in full, and endArray returns the enclosing object's
    // closer, which is checked below.
    list = endArray(addUInt64(list, nullptr, 18446744073709551615ull, none));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(*list, '}');
    EXPECT_EQ(b.text(),
              R"({"internal_error":{"api":"errno","code":2},"debug":"x","list":[1,{},18446744073709551615]})");
}

TEST(PayloadWriters, NumbersAndTruncation) {
    const Grower none;
    Buffer b("[]", 128);
    char* c = b.at("]");
    // -2147483647 - 1 spells the int32 minimum without an out-of-range literal.
    c = addInt32(c, nullptr, -2147483647 - 1, none);
    c = addUInt32(c, nullptr, 4294967295u, none);
    // addUInt16 keeps only the low 16 bits: 70000 - 65536 = 4464.
    c = addUInt16(c, nullptr, 70000, none);
    c = addUInt16(c, nullptr, 65535, none);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(b.text(), "[-2147483648,4294967295,4464,65535]");
}

TEST(PayloadWriters, NoRoomLeavesTextUnchanged) {
    // A buffer of exactly length + 2 bytes has no free room.
    const char* text = R"({"a":[]})";
    // Text, NUL and sentinel use every byte.
    const std::size_t size = std::strlen(text) + 2;
    using Writer = char* (*)(char*);
    const Writer writers[] = {
        [](char* c) { return writeString(c, "k", "v"); },
        [](char* c) { return writeString(c, nullptr, ""); },
        [](char* c) { return writeInt32(c, "k", 1); },
        [](char* c) { return writeUInt32(c, nullptr, 1); },
        [](char* c) { return writeUInt64(c, "k", 1); },
        [](char* c) { return writeObject(c, nullptr); },
        [](char* c) { return writeArray(c, "k"); },
        [](char* c) { return addString(c, "k", "v", Grower{}); },
        [](char* c) { return beginObject(c, "k", Grower{}); },
    };
    // Every writer is tried at the opener and closer of both the object and the inner array.
    for (const char* where : {"{", "}", "]", "["}) {
        for (Writer w : writers) {
            Buffer b(text, size);
            EXPECT_EQ(w(b.at(where)), nullptr) << where;
            EXPECT_EQ(b.text(), text);
            EXPECT_TRUE(b.wellLaidOut());
        }
    }
    // The comma counts: one byte of room is not enough for a digit after
    // (or before) an existing element, two bytes are.
    const char* one = R"({"a":[1]})";
    // length + 3 leaves one free byte: the digit would fit but the comma would not.
    Buffer tight(one, std::strlen(one) + 3);
    EXPECT_EQ(writeInt32(tight.at("]"), nullptr, 2), nullptr);
    EXPECT_EQ(writeInt32(tight.at("["), nullptr, 2), nullptr);
    EXPECT_EQ(tight.text(), one);
    // Two free bytes fit ",2".
    Buffer enough(one, std::strlen(one) + 4);
    EXPECT_NE(writeInt32(enough.at("]"), nullptr, 2), nullptr);
    EXPECT_EQ(enough.text(), R"({"a":[1,2]})");
}

TEST(PayloadWriters, NullCursorChainsDoNothing) {
    const Grower none;
    EXPECT_EQ(addString(nullptr, "k", "v", none), nullptr);
    EXPECT_EQ(addInt32(nullptr, "k", 1, none), nullptr);
    EXPECT_EQ(beginObject(nullptr, "k", none), nullptr);
    EXPECT_EQ(beginArray(nullptr, "k", none), nullptr);
    EXPECT_EQ(endObject(nullptr), nullptr);
    EXPECT_EQ(endArray(nullptr), nullptr);
    // makeRoom with a null cursor also yields null.
    EXPECT_EQ(makeRoom(nullptr, 3), nullptr);
    Buffer b("{}", 32);
    // A null value refuses the write even when there is room, and the text stays as it was.
    EXPECT_EQ(writeString(b.at("}"), "k", nullptr), nullptr);
    EXPECT_EQ(b.text(), "{}");
}

TEST(PayloadWriters, EscapingMatchesEscapedLength) {
    struct Case {
        const char* raw;
        const char* escaped;
    };
    const Case cases[] = {
        {"\t\"\\\x01\x7F", R"(\t\"\\\u0001\u007f)"},
        {"\b\f\n\r\x0B\x1F", R"(\b\f\n\r\u000b\u001f)"},
        {"a/b \xC3\xA9", "a/b \xC3\xA9"},  // '/' and UTF-8 pass through
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[64] = {};
        // escape returns the end of what it wrote, without adding a NUL, and escapedLength must
        // report exactly that many bytes.
        char* end = escape(out, c.raw);
        EXPECT_EQ(std::string(out, end), c.escaped);
        EXPECT_EQ(escapedLength(c.raw), std::strlen(c.escaped));

        Buffer b("{}", 128);
        // The raw text serves as both key and value, so both are escaped.
        ASSERT_NE(writeString(b.at("}"), c.raw, c.raw), nullptr);
        EXPECT_EQ(b.text(), std::string("{\"") + c.escaped + "\":\"" + c.escaped + "\"}");
        // What is written reads back through the decoder unchanged.
        std::uint64_t length = 0;
        // findMember matches the decoded key against the raw name. getString returns the escaped
        // bytes and their length without decoding them.
        const char* raw = getString(findMember(b.data(), c.raw), nullptr, &length);
        ASSERT_NE(raw, nullptr);
        std::vector<char> decoded(length + 1);
        // length + 1 bytes are enough here because decoding never lengthens the text, and the
        // extra byte holds the NUL.
        ASSERT_NE(unescapeString(raw, length, decoded.data()), nullptr);
        EXPECT_STREQ(decoded.data(), c.raw);
    }
}

// A grower over a std::vector: doubles it and relocates the cursor.
struct VectorGrower {
    std::vector<char> bytes;
    int calls = 0;
    // Grower callback whose context is this VectorGrower. It rebuilds the payload in a vector
    // twice the size and returns the cursor at the same offset in the new storage, since the old
    // pointer dies with the swap.
    static char* next(char* cursor, void* context) {
        auto* self = static_cast<VectorGrower*>(context);
        ++self->calls;
        const std::size_t offset = static_cast<std::size_t>(cursor - self->bytes.data());
        std::vector<char> bigger(self->bytes.size() * 2);
        // Passing the old bytes as the text lays the current payload into the bigger buffer with
        // fresh zero fill and sentinel.
        if (initBuffer(bigger.data(), static_cast<std::uint32_t>(bigger.size()), self->bytes.data()) ==
            nullptr) {
            return nullptr;
        }
        self->bytes.swap(bigger);
        return self->bytes.data() + offset;
    }
};

TEST(PayloadWriters, GrowAndRetryRelocatesTheCursor) {
    VectorGrower g;
    g.bytes.resize(8);
    initBuffer(g.bytes.data(), 8, "{}");
    const Grower grower{&VectorGrower::next, &g};
    char* cursor = containerEnd(g.bytes.data());
    const std::string value(40, 'v');
    cursor = addString(cursor, "first", value.c_str(), grower);
    // The first member makes a 52-byte text needing 54 bytes, reached only at 64. The second makes
    // it 64 bytes needing 66, hence the final 128.
    cursor = addUInt64(cursor, "second", 42, grower);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(*cursor, '}');
    EXPECT_EQ(std::string(g.bytes.data()), "{\"first\":\"" + value + "\",\"second\":42}");
    EXPECT_EQ(g.calls, 4);  // 8 -> 16 -> 32 -> 64 -> 128

    // A grower that gives up ends the chain with null.
    const Grower failing{[](char*, void*) -> char* { return nullptr; }, nullptr};
    const std::string longer(200, 'w');
    // 200 more bytes do not fit in 128, so the grower is called and its null ends the chain.
    EXPECT_EQ(addString(cursor, "third", longer.c_str(), failing), nullptr);
}

// ---- parser ------------------------------------------------------------------------

TEST(PayloadParser, ValuesAndTheirExtent) {
    struct Case {
        const char* text;
        std::int32_t kind;
        std::size_t end;  // offset just after the value
        std::uint8_t isFloat;
    };
    // Number scanning is lenient: a lone '-', "1." and "2E-" all count as number text, and isFloat
    // is set once a '.' or exponent is taken. end stops right after the value; "falsey" ends after
    // "false", and the space before x in the second row is not consumed.
    const Case cases[] = {
        {R"("a\"b")", kKindString, 6, 0},
        {R"(  "\u00e9\/" x)", kKindString, 12, 0},
        {"12", kKindNumber, 2, 0},
        {"-0012", kKindNumber, 5, 0},
        {"-", kKindNumber, 1, 0},
        {"1.", kKindNumber, 2, 1},
        {"1.5e+3", kKindNumber, 6, 1},
        {"2E-", kKindNumber, 3, 1},
        {"7e", kKindNumber, 1, 0},  // 'e' without sign or digit is not part of the number
        {"true", kKindBoolean, 4, 0},
        {"falsey", kKindBoolean, 5, 0},
        {"null", kKindNull, 4, 0},
        {"{}", kKindObject, 2, 0},
        {" { \"a\" : [ 1 , { } , \"x\" ] , \"b\":null } ", kKindObject, 39, 0},
        {"[\t\r\n]", kKindArray, 5, 0},
    };
    for (const Case& c : cases) {
        Value v;
        const char* end = parseValue(c.text, &v);
        ASSERT_NE(end, nullptr) << c.text;
        EXPECT_EQ(v.kind, c.kind) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.end) << c.text;
        EXPECT_EQ(v.isFloat, c.isFloat) << c.text;
    }
    Value t, f;
    parseValue("true", &t);
    parseValue("false", &f);
    EXPECT_TRUE(t.booleanValue());
    EXPECT_FALSE(f.booleanValue());
    Value s;
    parseValue(R"(  "ab\n")", &s);
    // For strings, start and length cover the raw bytes between the quotes with escapes undecoded,
    // so ab\n is 4 bytes.
    EXPECT_EQ(s.length, 4u);
    EXPECT_EQ(std::string(s.start, s.length), "ab\\n");
}

TEST(PayloadParser, ErrorsAndTheirPositions) {
    struct Case {
        const char* text;
        std::uint64_t code;
        std::size_t position;
    };
    // On failure, kind is kKindError, length carries the error code and start the offset it points
    // at. For example, in [1,2,] the trailing comma is reported at 5, the ']' after it.
    const Case cases[] = {
        {"[1,2,]", kErrorTrailingComma, 5},
        {"{\"a\":1 , }", kErrorTrailingComma, 9},
        {"{\"a\" 1}", kErrorMissingColon, 5},
        {"\"abc", kErrorBadString, 4},
        {"\"a\x01\"", kErrorBadString, 2},
        {"x", kErrorBadString, 0},
        {"", kErrorBadString, 0},
        {"tru", kErrorBadString, 0},
        {"\"a\\q\"", kErrorBadEscape, 2},
        {"\"\\u12G4\"", kErrorBadEscape, 1},
        {"{", kErrorBadObject, 1},
        {"{\"a\":1", kErrorBadObject, 6},
        {"[1", kErrorBadArray, 2},
        {"[1 2]", kErrorBadSeparator, 3},
        {"{\"a\":1 \"b\":2}", kErrorBadSeparator, 7},
        {"{1:2}", kErrorBadString, 1},
        {"[{\"a\":[1,]}]", kErrorTrailingComma, 9},  // the nested error is the furthest
    };
    for (const Case& c : cases) {
        Value v;
        EXPECT_EQ(parseValue(c.text, &v), nullptr) << c.text;
        EXPECT_EQ(v.kind, kKindError) << c.text;
        EXPECT_EQ(v.length, c.code) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(v.start - c.text), c.position) << c.text;
    }
    Value none;
    // A null text reports kErrorNoText in length.
    EXPECT_EQ(parseValue(static_cast<const char*>(nullptr), &none), nullptr);
    EXPECT_EQ(none.length, kErrorNoText);
}

TEST(PayloadParser, DeepNestingIsRejectedNotOverflowed) {
    // kMaxDepth nested arrays are still accepted, while 200000 are refused with an error value
    // instead of crashing.
    std::string ok(kMaxDepth, '[');
    ok.append(kMaxDepth, ']');
    EXPECT_NE(containerEnd(ok.c_str()), nullptr);

    std::string deep(200000, '[');
    deep.append(200000, ']');
    Value v;
    EXPECT_EQ(parseValue(deep.c_str(), &v), nullptr);
    EXPECT_EQ(v.kind, kKindError);
    EXPECT_EQ(containerEnd(deep.c_str()), nullptr);
}

TEST(PayloadParser, ContainerEnd) {
    struct Case {
        const char* text;
        long end;  // offset of the matching closer, -1 for none
    };
    // containerEnd needs a text that starts with an opener and returns its matching closer,
    // skipping brackets inside strings. Leading whitespace, an unclosed or mismatched container,
    // or a non-container gives null.
    const Case cases[] = {
        {"{}", 1}, {"[ ]x", 2}, {R"({"a":{"b":[1,"]"]}} tail)", 18}, {" {}", -1}, {"{", -1}, {"1", -1},
        {"[}", -1},
    };
    for (const Case& c : cases) {
        const char* end = containerEnd(c.text);
        EXPECT_EQ(end == nullptr ? -1 : end - c.text, c.end) << c.text;
    }
    EXPECT_EQ(containerEnd(static_cast<const char*>(nullptr)), nullptr);
}

TEST(PayloadReaders, FindMember) {
    const char* text = R"( { "a" : 1 , "de\u0062ug" : "x", "nested":{"debug":2}, "a": 3 } )";
    // findMember returns the member's value, past the colon and any whitespace.
    const char* a = findMember(text, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(getInt32(a, -1), 1);  // the first occurrence wins
    EXPECT_STREQ(findMember(text, "debug"), R"("x", "nested":{"debug":2}, "a": 3 } )");
    EXPECT_EQ(findMember(text, "missing"), nullptr);
    EXPECT_EQ(findMember(text, "de"), nullptr);  // both names must end together
    EXPECT_EQ(findMember("{}", "a"), nullptr);
    // Only members of the top-level object count. A text that is not an object after whitespace,
    // or one malformed before the match, gives null.
    EXPECT_EQ(findMember("[{\"a\":1}]", "a"), nullptr);
    EXPECT_EQ(findMember("\x01{\"a\":1}", "a"), nullptr);
    EXPECT_EQ(findMember("{\"b\":[1,}, \"a\":1}", "a"), nullptr);  // malformed before the match
    EXPECT_EQ(findMember("{\"\\u0000a\":1}", "a"), nullptr);       // escaped NUL never matches
}

TEST(PayloadReaders, GetString) {
    std::uint64_t length = 99;
    const char* next = nullptr;
    const char* text = R"( "a\"b" , 1)";
    // next lands just past the closing quote. On anything that is not a complete string, the
    // default comes back, length is the default's length (4 for "dflt") and next is null.
    const char* raw = getString(text, "dflt", &length, &next);
    EXPECT_EQ(std::string(raw, length), "a\\\"b");
    EXPECT_EQ(next, text + 7);

    for (const char* other : {"12", "null", "{}", "\"open", ""}) {
        next = text;
        EXPECT_STREQ(getString(other, "dflt", &length, &next), "dflt") << other;
        EXPECT_EQ(length, 4u);
        EXPECT_EQ(next, nullptr);
    }
    // A null default gives null and length 0.
    EXPECT_EQ(getString("1", nullptr, &length), nullptr);
    EXPECT_EQ(length, 0u);
}

TEST(PayloadReaders, GetInt32ConvertsOnlyWhatFits) {
    struct Case {
        const char* text;
        std::int32_t expected;  // -777 is the default
    };
    // Fractions are truncated toward zero, exponents are applied, and anything outside int32 gives
    // the default. For example, 1.5e1 is 15, while octal 017777777777 is 2147483647 and octal
    // 020000000000 is 2147483648, one too many.
    const Case cases[] = {
        {"12", 12},
        {"010", 8},  // a leading zero selects octal
        {"09", 0},   // octal stops at the first digit outside the base
        {"-0", 0},
        {"12.9", 12},
        {"-12.9", -12},
        {"1.5e1", 15},
        {"1.", 1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -777},
        {"-2147483649", -777},
        {"99999999999999999999999", -777},
        {"017777777777", 2147483647},
        {"020000000000", -777},
        {"2147483647.9", 2147483647},
        {"-2147483648.9", -2147483647 - 1},
        {"2147483648.0", -777},
        {"1e10", -777},
        {"1e999", -777},
        {"-", -777},
        {"\"5\"", -777},
        {"true", -777},
        {"[1]", -777},
        {"x", -777},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getInt32(c.text, -777), c.expected) << c.text;
    }
    const char* next = nullptr;
    const char* text = "[ 42 , 7]";
    // next points just past 42, before the following space. 4294967296 is out of range, so the
    // default comes back and next is null.
    EXPECT_EQ(getInt32(text + 1, 0, &next), 42);
    EXPECT_EQ(next, text + 4);
    EXPECT_EQ(getInt32("4294967296", 3, &next), 3);
    EXPECT_EQ(next, nullptr);
}

TEST(PayloadReaders, UnescapeString) {
    struct Case {
        const char* raw;
        const char* decoded;  // null: refused
    };
    const Case cases[] = {
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {R"(\uDBFF\uDFFF)", "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the largest code point
        {R"(\u00e9\u20AC\u007f)", "\xC3\xA9\xE2\x82\xAC\x7F"},
        {R"(\"\\\/\b\f\n\r\t)", "\"\\/\b\f\n\r\t"},
        {"plain \xC3\xA9", "plain \xC3\xA9"},
        {"", ""},
        {R"(a\u0000b)", nullptr},        // escaped NUL
        {R"(\ud83d)", nullptr},          // high surrogate alone
        {R"(\ud83dx)", nullptr},         // high surrogate followed by a letter
        {R"(\ud83d\u0041)", nullptr},    // high surrogate followed by a non-surrogate
        {R"(\ud83d\ud83d)", nullptr},    // two high surrogates
        {R"(\ude00\ud83d)", nullptr},    // low before high
        {R"(\ude00)", nullptr},          // low surrogate alone
        {R"(\q)", nullptr},
        {R"(\u12)", nullptr},
        {R"(abc\)", nullptr},
    };
    for (const Case& c : cases) {
        const std::size_t length = std::strlen(c.raw);
        std::vector<char> out(length + 1, 'x');
        char* end = unescapeString(c.raw, length, out.data());
        if (c.decoded == nullptr) {
            EXPECT_EQ(end, nullptr) << c.raw;
        } else {
            ASSERT_NE(end, nullptr) << c.raw;
            EXPECT_STREQ(out.data(), c.decoded) << c.raw;
            // The returned end points at the written NUL, just after the decoded bytes.
            EXPECT_EQ(end, out.data() + std::strlen(c.decoded));
        }
    }
    // Only the given length is decoded.
    char out[8];
    // The comma operator runs the decode, then hands out to the check; only the first 3 bytes are
    // decoded and terminated.
    EXPECT_STREQ((unescapeString("abcdef", 3, out), out), "abc");
}

TEST(PayloadReaders, ArrayIteration) {
    const char* text = R"( [ 1 , "two" ,{"x":[3]} ,null ] )";
    std::vector<std::int32_t> kinds;
    // firstElement gives the first element after the '['. nextElement, given the end of an
    // element, skips the comma to the next one. Both return null at the closing bracket, on an
    // empty array or a non-array, and on a wrong separator or trailing comma.
    for (const char* e = firstElement(text); e != nullptr;) {
        Value v;
        const char* after = parseValue(e, &v);
        ASSERT_NE(after, nullptr);
        kinds.push_back(v.kind);
        e = nextElement(after);
    }
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{kKindNumber, kKindString, kKindObject, kKindNull}));

    EXPECT_EQ(firstElement("[ ]"), nullptr);
    EXPECT_EQ(firstElement("{}"), nullptr);
    EXPECT_EQ(nextElement(" ]"), nullptr);
    EXPECT_EQ(nextElement(" ; 2]"), nullptr);
    EXPECT_EQ(nextElement(", ]"), nullptr);
}

}  // namespace
}  // namespace json
}  // namespace qverr
