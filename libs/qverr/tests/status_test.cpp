/*
 * Exercises Status: which code wins when a new one is offered, and how its JSON text buffer grows
 * while keeping a 'J' byte in its last slot. It also covers the byte-exact payloads built from a
 * source location, merging, moving and assigning between statuses, and conversion from the
 * platform tStatus. Each test builds fresh statuses and checks code, text and capacity straight
 * after each call. Custom functions placed in the reallocate member show allocation failure and
 * how reallocator identity matters.
 */
#include <qverr/status.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qverr {
namespace {

const SourceLocation kEntryNotFound{"ConfigurationData", 59, "qvorvelvudeviexpert",
                                    "qvkzl::kErrorDeviceEntryNotFound"};

// Copies the whole buffer, embedded NULs and the final byte included, so tests can compare content
// past the terminator.
std::string bufferBytes(const Status& s) { return std::string(s.text, s.capacity); }

// A reallocator that refuses everything but release, to show allocation failure.
bool refusingReallocate(Status& status, std::uint32_t size) {
    // Release (size 0) still goes through the default path so a buffer can be freed; any growth
    // beyond the current capacity is refused.
    if (size == 0) return Status::defaultReallocate(status, 0);
    return size <= status.capacity;
}

// A reallocator with the default behaviour under a different identity.
bool otherReallocate(Status& status, std::uint32_t size) { return Status::defaultReallocate(status, size); }

TEST(StatusPrecedence, Table) {
    struct Case {
        std::int32_t held;
        std::int32_t offered;
        bool taken;
    };
    // The rule read off this table: a negative code replaces success or a positive code, and a
    // positive code replaces only success. Nothing replaces a negative code, and offering 0 is
    // refused in every row.
    const Case cases[] = {
        {0, 0, false},           {0, 52012, true},         {0, -52006, true},
        {52012, -52006, true},   {52012, 52013, false},    {52012, 0, false},
        {-52006, 52012, false},  {-52006, -52000, false},  {-52006, 0, false},
    };
    for (const Case& c : cases) {
        Status s;
        if (c.held != 0) {
            ASSERT_TRUE(s.setCode(c.held));
        }
        EXPECT_EQ(s.setCode(c.offered), c.taken) << c.held << " <- " << c.offered;
        EXPECT_EQ(s.code, c.taken ? c.offered : c.held);
        EXPECT_EQ(s.text, nullptr);  // a code alone never creates a buffer

        // The platform status follows the same rule, so converting one into
        // the other never changes which code wins.
        nQVAPALS100::tStatus p;
        if (c.held != 0) {
            ASSERT_TRUE(p.setCode(c.held, "c", "f", 1));
        }
        EXPECT_EQ(p.setCode(c.offered, "c", "f", 2), c.taken) << c.held << " <- " << c.offered;
        EXPECT_EQ(p.code, c.taken ? c.offered : c.held);
    }
}

TEST(StatusPrecedence, TakenCodeResetsThePayloadRefusedCodeKeepsIt) {
    Status s;
    ASSERT_TRUE(s.setCode(52012));
    s.addString(s.payloadCursor(2), "detail", "warning detail");
    ASSERT_TRUE(s.setCode(-52006));
    // The error is taken, so the warning's detail is dropped and the payload is reset to an empty
    // object.
    EXPECT_STREQ(s.text, "{}");

    s.addString(s.payloadCursor(2), "detail", "error detail");
    const std::string before = bufferBytes(s);
    // -52006 is held, so both offers are refused and the buffer must stay byte-for-byte the same.
    EXPECT_FALSE(s.setCode(-52000));
    EXPECT_FALSE(s.setCodeAt(-52000, kEntryNotFound));
    EXPECT_EQ(bufferBytes(s), before);
    EXPECT_EQ(s.code, -52006);
}

TEST(StatusReallocate, GrowthRule) {
    struct Case {
        std::uint32_t request;
        std::uint32_t capacity;
    };
    // The capacity is the request rounded up to a power of two, with 512 as the minimum. For
    // example, 513 becomes 1024, and 5000 lies between 4096 and 8192, so it becomes 8192.
    const Case cases[] = {{1, 512}, {2, 512}, {512, 512}, {513, 1024}, {1024, 1024}, {1025, 2048},
                          {5000, 8192}, {65537, 131072}};
    for (const Case& c : cases) {
        Status s;
        ASSERT_TRUE(Status::defaultReallocate(s, c.request));
        EXPECT_EQ(s.capacity, c.capacity) << c.request;
        EXPECT_STREQ(s.text, "{}");
        // The final byte holds 'J' whatever the capacity.
        EXPECT_EQ(s.text[s.capacity - 1], 'J');
        // Never shrinks.
        ASSERT_TRUE(Status::defaultReallocate(s, 1));
        EXPECT_EQ(s.capacity, c.capacity);
    }
    Status s;
    // Both large requests are refused and leave no buffer; size 0 then releases to capacity 0.
    EXPECT_FALSE(Status::defaultReallocate(s, 0x80000000u));
    EXPECT_FALSE(Status::defaultReallocate(s, 0xFFFFFFFFu));
    EXPECT_EQ(s.text, nullptr);
    EXPECT_TRUE(Status::defaultReallocate(s, 0));
    EXPECT_EQ(s.capacity, 0u);
}

TEST(StatusPayload, FirstCursorAllocates512BytesHoldingAnEmptyObject) {
    Status s;
    char* cursor = s.payloadCursor(2);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(s.capacity, 512u);
    EXPECT_EQ(cursor, s.text + 1);
    EXPECT_EQ(*cursor, '}');
    // The 512 bytes are "{}" (2), then 509 NULs, then the 'J': 2 + 509 + 1 = 512.
    EXPECT_EQ(bufferBytes(s), std::string("{}") + std::string(509, '\0') + "J");

    // A request that cannot be met returns null and leaves the buffer as it was.
    EXPECT_EQ(s.payloadCursor(0x7FFFFFFE), nullptr);
    EXPECT_EQ(s.capacity, 512u);

    // A payload that is not an object gives no cursor.
    s.setPayload("\"text\"");
    EXPECT_EQ(s.payloadCursor(2), nullptr);
}

TEST(StatusPayload, GrowsFrom512To1024To2048KeepingCursorOffsets) {
    Status s;
    ASSERT_TRUE(s.setCodeAt(-52006, kEntryNotFound));
    char* cursor = s.payloadCursor(2);
    std::vector<std::uint32_t> capacities{s.capacity};
    // The initial payload without its closing brace; each member is appended to this string and
    // the brace is added at the end.
    std::string expected(s.text, std::strlen(s.text) - 1);
    const std::string value(100, 'v');
    for (int i = 0; i < 15; ++i) {
        const std::size_t offsetBefore = static_cast<std::size_t>(cursor - s.text);
        const std::string key = "k" + std::to_string(i);
        cursor = s.addString(cursor, key.c_str(), value.c_str());
        ASSERT_NE(cursor, nullptr);
        if (capacities.back() != s.capacity) capacities.push_back(s.capacity);
        expected += ",\"" + key + "\":\"" + value + "\"";
        // The cursor sits at the same logical place: just after the member.
        EXPECT_EQ(static_cast<std::size_t>(cursor - s.text), offsetBefore + key.size() + value.size() + 6);
        EXPECT_EQ(*cursor, '}');
    }
    // At about 108 bytes per member on top of the location payload, the text crosses 512 and then
    // 1024 within 15 members. The returned cursor stays valid in each new buffer.
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{512, 1024, 2048}));
    EXPECT_EQ(std::string(s.text), expected + "}");
    EXPECT_EQ(s.text[s.capacity - 1], 'J');
    // containerEnd of the whole text finds the same closing brace the cursor points at.
    EXPECT_EQ(json::containerEnd(s.text), cursor);
}

TEST(StatusRaise, PayloadsAreByteExact) {
    struct Case {
        SourceLocation location;
        bool withConstant;
        const char* payload;
    };
    // Members come in the order error_constant, file, line, component, and strings are
    // JSON-escaped, as the quoted "b" in the third case shows.
    const Case cases[] = {
        {kEntryNotFound, true,
         R"({"error_constant":"qvkzl::kErrorDeviceEntryNotFound","file":"ConfigurationData","line":59,)"
         R"("component":"qvorvelvudeviexpert"})"},
        {{"checkName", 102, "qvorvelvudeviexpert", "qvkzl::kErrorInvalidCharInString"}, true,
         R"({"error_constant":"qvkzl::kErrorInvalidCharInString","file":"checkName","line":102,)"
         R"("component":"qvorvelvudeviexpert"})"},
        // No component: the member is left out.
        {{"./src/a \"b\".cpp", -1, nullptr, "retCode"}, true,
         R"({"error_constant":"retCode","file":"./src/a \"b\".cpp","line":-1})"},
        // Exceptions built from a code and a location carry no constant.
        {kEntryNotFound, false, R"({"file":"ConfigurationData","line":59,"component":"qvorvelvudeviexpert"})"},
    };
    for (const Case& c : cases) {
        Status s;
        bool complete = false;
        const bool taken = c.withConstant ? s.setCodeAt(-1074097793, c.location, &complete)
                                          : s.setCodeAtLocation(-1074097793, c.location, &complete);
        EXPECT_TRUE(taken);
        EXPECT_TRUE(complete);
        EXPECT_EQ(s.code, -1074097793);
        EXPECT_EQ(s.capacity, 512u);
        EXPECT_STREQ(s.text, c.payload);
        EXPECT_EQ(s.text[511], 'J');
    }
}

TEST(StatusRaise, ReplacesAWarningsPayload) {
    Status s;
    s.setCodeAt(52012, {"reader", 288, "qvorvelvudeviexpert", "kWarningEndOfData"});
    s.addString(s.payloadCursor(2), "extra", "x");
    ASSERT_TRUE(s.setCodeAt(-1074097793, kEntryNotFound));
    EXPECT_EQ(std::string(s.text).find("extra"), std::string::npos);
    // rfind at position 0 checks that the text starts with the new error's payload.
    EXPECT_EQ(std::string(s.text).rfind(R"({"error_constant":"qvkzl::kErrorDeviceEntryNotFound")", 0), 0u);
}

TEST(StatusRaise, AllocationFailureKeepsTheCodeAndReportsIncomplete) {
    Status s;
    s.reallocate = &refusingReallocate;
    bool complete = true;
    // The code is still taken even though no buffer could be obtained; complete reports the lost
    // payload.
    EXPECT_TRUE(s.setCodeAt(-52000, kEntryNotFound, &complete));
    EXPECT_FALSE(complete);
    EXPECT_EQ(s.code, -52000);
    EXPECT_EQ(s.text, nullptr);

    // With a buffer that cannot grow, the payload stays well-formed but short.
    Status t;
    ASSERT_TRUE(Status::defaultReallocate(t, 512));
    t.reallocate = &refusingReallocate;
    const std::string longFile(600, 'f');
    // The 600-byte file name cannot fit in 512 bytes. The members that fit are kept and the object
    // is closed, so only error_constant remains.
    EXPECT_TRUE(t.setCodeAt(-52000, {longFile.c_str(), 1, nullptr, "qvapalerr_memoryFull"}, &complete));
    EXPECT_FALSE(complete);
    EXPECT_NE(json::containerEnd(t.text), nullptr);
    EXPECT_STREQ(t.text, R"({"error_constant":"qvapalerr_memoryFull"})");
}

TEST(StatusMerge, CopiesOnlyWhenTheCodeIsTaken) {
    Status source;
    source.setCodeAt(-52006, kEntryNotFound);
    Status target;
    bool complete = false;
    EXPECT_TRUE(target.merge(source, &complete));
    EXPECT_TRUE(complete);
    EXPECT_EQ(target.code, -52006);
    EXPECT_STREQ(target.text, source.text);
    // The target gets its own copy rather than sharing the source's buffer.
    EXPECT_NE(target.text, source.text);

    Status other;
    other.setCodeAt(-52000, {"other", 1, nullptr, "qvapalerr_memoryFull"});
    // -52006 is held and nothing replaces a negative code, so the merge is refused and the earlier
    // text stays.
    EXPECT_FALSE(target.merge(other));
    EXPECT_STREQ(target.text, source.text);

    // A taken code without payload leaves "{}" where a payload was.
    Status warned;
    warned.setCodeAt(52012, kEntryNotFound);
    Status bare;
    bare.code = -52005;
    // The error replaces the warning; the bare source has no text, so the payload becomes an empty
    // object.
    EXPECT_TRUE(warned.merge(bare));
    EXPECT_STREQ(warned.text, "{}");
}

TEST(StatusMerge, MoveTransfersTheBuffer) {
    Status source;
    source.setCodeAt(-52006, kEntryNotFound);
    const std::string payload = source.text;
    char* const buffer = source.text;
    const std::uint32_t capacity = source.capacity;

    Status target;
    target.setPayload("{\"old\":1}");
    bool complete = false;
    // Both sides use the default reallocator, so the buffer pointer itself changes owner. The
    // source keeps its code but no longer holds the buffer.
    EXPECT_TRUE(target.mergeMove(source, &complete));
    EXPECT_TRUE(complete);
    EXPECT_EQ(target.text, buffer);
    EXPECT_EQ(target.capacity, capacity);
    EXPECT_EQ(target.code, -52006);
    EXPECT_EQ(source.text, nullptr);
    EXPECT_EQ(source.capacity, 0u);
    EXPECT_EQ(source.code, -52006);
    EXPECT_EQ(payload, target.text);

    // Refused: both stay as they were.
    Status later;
    later.setCodeAt(-52000, kEntryNotFound);
    char* const laterBuffer = later.text;
    // -52006 is held, so the move is refused and neither buffer changes hands.
    EXPECT_FALSE(target.mergeMove(later));
    EXPECT_EQ(later.text, laterBuffer);
    EXPECT_EQ(target.text, buffer);
}

TEST(StatusMerge, MoveBetweenDifferentReallocatorsCopies) {
    Status source;
    source.setCodeAt(-52006, kEntryNotFound);
    Status target;
    // Reallocators are compared by identity: this one behaves like the default but is a different
    // function, so the move has to copy.
    target.reallocate = &otherReallocate;
    EXPECT_TRUE(target.mergeMove(source));
    // Because the text was copied, the source keeps its own buffer.
    EXPECT_NE(target.text, source.text);
    ASSERT_NE(source.text, nullptr);
    EXPECT_STREQ(target.text, source.text);

    // A source without text gives "{}".
    Status bare;
    bare.code = -52005;
    Status other;
    other.reallocate = &otherReallocate;
    EXPECT_TRUE(other.mergeMove(bare));
    EXPECT_STREQ(other.text, "{}");
}

TEST(StatusAssign, CopiesRegardlessOfPrecedence) {
    Status error;
    error.setCodeAt(-52006, kEntryNotFound);
    Status warning;
    warning.setCodeAt(52012, {"w", 1, nullptr, "w"});
    // assign ignores precedence: a warning overwrites an error, and a bare status clears both code
    // and buffer.
    EXPECT_TRUE(error.assign(warning));
    EXPECT_EQ(error.code, 52012);
    EXPECT_STREQ(error.text, warning.text);

    Status bare;
    EXPECT_TRUE(error.assign(bare));
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.text, nullptr);
    // Self-assignment leaves the code intact.
    EXPECT_TRUE(warning.assign(warning));
    EXPECT_EQ(warning.code, 52012);
}

TEST(StatusReset, BackToSuccessWithoutPayload) {
    Status s;
    s.setCodeAt(-52006, kEntryNotFound);
    s.reset();
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.text, nullptr);
    EXPECT_EQ(s.capacity, 0u);
    // With no buffer, payload() reads as the empty text.
    EXPECT_STREQ(s.payload(), "");
    // After reset the held code is 0, so a non-zero code is taken again.
    EXPECT_TRUE(s.setCode(-52000));
}

TEST(StatusPayload, SetPayloadReplacesWholesale) {
    Status s;
    // setPayload returns a pointer to the closing brace.
    char* last = s.setPayload(R"({"a":1})");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(*last, '}');
    EXPECT_EQ(s.capacity, 512u);
    // A null payload writes an empty object.
    last = s.setPayload(nullptr);
    EXPECT_STREQ(s.text, "{}");
    const std::string big = "{\"k\":\"" + std::string(600, 'x') + "\"}";
    ASSERT_NE(s.setPayload(big.c_str()), nullptr);
    // The 608-character text, plus its NUL and the final 'J' byte, exceeds 512, so the next power
    // of two is used.
    EXPECT_EQ(s.capacity, 1024u);
    EXPECT_EQ(s.text, big);
}

// ---- conversion from the platform status ------------------------------------------

nQVAPALS100::tStatus platformStatus(std::int64_t code, const char* component, const char* file,
                                    std::uint64_t line) {
    nQVAPALS100::tStatus p;
    p.code = code;
    // snprintf truncates to the fixed field size and terminates the field.
    std::snprintf(p.component, sizeof p.component, "%s", component);
    std::snprintf(p.file, sizeof p.file, "%s", file);
    p.line = line;
    return p;
}

TEST(ConvertPlatformStatus, Table) {
    struct Case {
        const char* name;
        nQVAPALS100::tStatus platform;
        bool result;
        std::int32_t code;
        const char* payload;  // null: no buffer
    };
    nQVAPALS100::tStatus shortRecord = platformStatus(-52006, "qvorvelvu", "f.cpp", 3);
    // With structSize 200 the code is still converted, but no payload is built, as the case below
    // expects.
    shortRecord.structSize = 200;
    const Case cases[] = {
        {"success", platformStatus(0, "qvorvelvu", "f.cpp", 3), true, 0, nullptr},
        {"full", platformStatus(-52006, "qvorvelvu", "src/enum.cpp", 120), true, -52006,
         R"({"file":"src/enum.cpp","line":120,"component":"qvorvelvu"})"},
        {"no file", platformStatus(-52008, "qvorvelvu", "", 7), true, -52008, R"({"component":"qvorvelvu"})"},
        {"no component", platformStatus(-52005, "", "a.cpp", 7), true, -52005, R"({"file":"a.cpp","line":7})"},
        {"short record", shortRecord, true, -52006, nullptr},
        {"warning", platformStatus(52012, "", "", 0), true, 52012, nullptr},
        // Low 32 bits of code and line.
        {"wide", platformStatus(-0x100000001LL, "", "b", 0x100000005ULL), true, -1, R"({"file":"b","line":5})"},
    };
    for (const Case& c : cases) {
        Status s;
        EXPECT_EQ(convertAPALStatus(c.platform, s), c.result) << c.name;
        EXPECT_EQ(s.code, c.code) << c.name;
        if (c.payload == nullptr) {
            EXPECT_EQ(s.text, nullptr) << c.name;
        } else {
            EXPECT_STREQ(s.text, c.payload) << c.name;
        }
    }
}

TEST(ConvertPlatformStatus, RespectsPrecedenceAndUnterminatedFields) {
    Status s;
    s.setCodeAt(-52000, kEntryNotFound);
    const std::string before = s.text;
    // The call returns true even though -52000 is held and the converted code is refused; the text
    // is left unchanged.
    EXPECT_TRUE(convertAPALStatus(platformStatus(-52006, "c", "f", 1), s));
    EXPECT_EQ(s.code, -52000);
    EXPECT_EQ(before, s.text);

    // Fields filled to their last byte (as a foreign library might leave
    // them) are read only within the record.
    nQVAPALS100::tStatus p;
    p.code = -52006;
    std::memset(p.component, 'c', sizeof p.component);
    std::memset(p.file, 'f', sizeof p.file);
    Status t;
    EXPECT_TRUE(convertAPALStatus(p, t));
    // Each field is read for at most its array size, so the expected strings are exactly sizeof
    // bytes long.
    EXPECT_EQ(std::string(t.text), "{\"file\":\"" + std::string(sizeof p.file, 'f') + "\",\"line\":0," +
                                        "\"component\":\"" + std::string(sizeof p.component, 'c') + "\"}");
}

}  // namespace
}  // namespace qverr
