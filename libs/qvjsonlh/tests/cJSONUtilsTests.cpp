/*
 * GoogleTest cases for the qvjsonlh helpers over cJSON. They cover lenient first-value parsing and
 * strict whole-document parsing, formatted printing, shape checks that raise error rows with a
 * file and line, case-blind readers with checked numeric casts, builders, three deep equalities
 * and a field-by-field identity, and the CppJson owner. Most tests run a table of cases through
 * one loop, with SCOPED_TRACE naming the failing row. raisedBy from JsonTestSupport captures a
 * raise as code, error constant, file, line and component. FailingAllocator replaces cJSON's
 * global allocation hooks for its lifetime, so out-of-memory paths can be forced at a chosen
 * allocation.
 */
#include <qvjsonlh/cJSONUtils.h>

#include <gtest/gtest.h>

#include <boost/numeric/conversion/cast.hpp>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "JsonTestSupport.h"

using qvjsonlh::CppJson;
using qvjsonlh_test::Raised;
using qvjsonlh_test::raisedBy;

namespace {

constexpr char kUtilsFile[] = "./dep_mirror/deps/qvjsonlh/includes/qvjsonlh/cJSONUtils.cpp";
constexpr char kUtilsHeader[] = "./dep_mirror/deps/qvjsonlh/includes/qvjsonlh/cJSONUtils.h";
constexpr char kCppJsonFile[] = "./dep_mirror/deps/qvjsonlh/includes/qvjsonlh/CppJson.cpp";

// Prints without whitespace so two trees can be compared as strings. A failed print yields the
// marker text "<null>" instead of a null std::string construction. The buffer is released through
// cJSON_free so it goes back through the same hooks that allocated it.
std::string compact(const cJSON* item) {
    char* text = cJSON_PrintUnformatted(item);
    std::string result = text != nullptr ? text : "<null>";
    cJSON_free(text);
    return result;
}

// Makes cJSON's allocator fail from the n-th allocation on (0: at once)
// while the object lives.
class FailingAllocator {
public:
    // The counter is set before the hooks are installed, so the very next cJSON allocation already
    // sees the new budget. Two live instances would share one counter, and the first destructor
    // would restore the default hooks for both.
    explicit FailingAllocator(int succeedFirst) {
        remaining() = succeedFirst;
        // Deallocation stays std::free because allocate hands out std::malloc memory. The same
        // hooks can therefore release blocks allocated before or after this object lives.
        cJSON_Hooks hooks{&allocate, &std::free};
        cJSON_InitHooks(&hooks);
    }
    // Passing null to cJSON_InitHooks restores cJSON's default malloc and free, so later tests
    // allocate normally again.
    ~FailingAllocator() { cJSON_InitHooks(nullptr); }
    FailingAllocator(const FailingAllocator&) = delete;
    FailingAllocator& operator=(const FailingAllocator&) = delete;

private:
    // A function-local static gives the static allocate hook a counter without a global
    // definition. Every instance reads and writes this same counter.
    static int& remaining() {
        static int count = 0;
        return count;
    }
    // With FailingAllocator(2), the first two calls decrement the count to 0 and succeed, and the
    // third returns nullptr. A budget of 0 fails the very first allocation.
    static void* allocate(std::size_t size) {
        if (remaining() <= 0) return nullptr;
        --remaining();
        return std::malloc(size);
    }
};

// ---- Parsing ----------------------------------------------------------------

TEST(JsonParse, AcceptsJsonAndIgnoresTextAfterTheFirstValue) {
    // parseOrThrow stops after the first complete value, so the row with trailing text is
    // accepted. Leading and inner whitespace is also accepted.
    for (const char* text : {"{}", "[1,2]", "\"x\"", "12", "true", "null", "{\"a\":1} trailing text",
                             "  {\"a\" : [ {} ] }  "}) {
        SCOPED_TRACE(text);
        CppJson owned(qvjsonlh::parseOrThrow(text));
        EXPECT_NE(owned.get(), nullptr);
        // The std::string constructor of CppJson must build a tree deeply equal to the one from
        // parseOrThrow for the same text.
        CppJson viaOwner{std::string(text)};
        EXPECT_TRUE(qvjsonlh::equals(owned.get(), viaOwner.get()));
    }
}

TEST(JsonParse, RejectsNonJsonWithInvalidJsonAtEachRaiseSite) {
    // The list includes the empty string and a whitespace-only string, which hold no value at all.
    for (const char* text : {"", "{", "{\"a\":1", "[1,,2]", "{a:1}", "nul", "   "}) {
        SCOPED_TRACE(text);
        // The parsed tree is deleted inside the lambda so that inputs which unexpectedly parse do
        // not leak.
        const Raised viaFunction = raisedBy([&] { qvjsonlh::deleteItem(qvjsonlh::parseOrThrow(text)); });
        ASSERT_TRUE(viaFunction.thrown);
        EXPECT_EQ(viaFunction.code, -52005);
        EXPECT_EQ(viaFunction.errorConstant, "jsonErrorsInvalidJSON");
        EXPECT_EQ(viaFunction.file, kUtilsFile);
        EXPECT_EQ(viaFunction.line, 20);
        EXPECT_EQ(viaFunction.component, "qvorvelvudeviexpert");

        // The owner's constructor raises from its own site, so its file differs from the free
        // function's while the code and constant match.
        const Raised viaOwner = raisedBy([&] { CppJson owner{std::string(text)}; });
        ASSERT_TRUE(viaOwner.thrown);
        EXPECT_EQ(viaOwner.code, -52005);
        EXPECT_EQ(viaOwner.errorConstant, "jsonErrorsInvalidJSON");
        EXPECT_EQ(viaOwner.file, kCppJsonFile);
        EXPECT_EQ(viaOwner.line, 34);
    }
    // A null text pointer must raise too, through both entry points, rather than reach the parser.
    EXPECT_TRUE(raisedBy([] { qvjsonlh::parseOrThrow(static_cast<const char*>(nullptr)); }).thrown);
    EXPECT_TRUE(raisedBy([] { CppJson owner(static_cast<const char*>(nullptr)); }).thrown);
}

TEST(JsonParse, AWholeDocumentRefusesAnythingButWhitespaceAfterTheValue) {
    using namespace std::string_literals;
    // Each row pairs a text with whether the whole-document parse accepts it. The std::string
    // literals keep embedded zero bytes in the length.
    struct Case {
        std::string text;
        bool accepted;
    } const cases[] = {
        {"{\"a\":1}", true},
        {" \n{\"a\":1}\r\n\t ", true},
        {"[1,2]\n", true},
        {"{\"a\":1}}", false},                         // the tail of a longer old document
        {"{\"a\":1}\n\t\"b\": 2\n}", false},
        {"{\"a\":1}\0\0\0"s, false},                   // new text followed by zeros
        {"{\"a\":\"x\0y\"}"s, false},                  // a NUL inside the document
        {"{\"a\":1", false},
        {"", false},
    };
    // Only surrounding whitespace may follow the value. A second closing brace, more members,
    // trailing NUL bytes or a NUL inside a string all make the parse raise.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const Raised raised = raisedBy([&] { qvjsonlh::deleteItem(qvjsonlh::parseDocumentOrThrow(c.text)); });
        EXPECT_EQ(raised.thrown, !c.accepted);
        if (raised.thrown) {
            EXPECT_EQ(raised.code, -52005);
            EXPECT_EQ(raised.errorConstant, "jsonErrorsInvalidJSON");
        }
    }
}

// cJSON reads a number beyond the doubles as an infinity and prints it as
// null; a document holding one is refused at its first such number. Numbers
// that underflow read as 0 or a denormal, which print and read back alike.
TEST(JsonParse, AWholeDocumentRefusesANumberNoDoubleHoldsAtItsOffset) {
    // npos marks a row that should parse. Any other value is the byte offset of the first number
    // that overflows a double. For example, in {"device_id": 15E761} the digit 1 sits at offset
    // 14.
    constexpr std::size_t kAccepted = std::string::npos;
    struct Case {
        std::string text;
        std::size_t offset;
    } const cases[] = {
        {"[1e308, -1e308, 1.7976931348623157e308, 1E+308]", kAccepted},
        {"[1e-400, -1e-400, 4.9e-324, -0]", kAccepted},
        {"[1e309]", 1},
        {"-1e309", 0},
        {"{\"device_id\": 15E761}", 14},
        {"[0, -1e400]", 4},
        {"[1" + std::string(400, '0') + "]", 1},
        {"[1, 2e999, 3e999]", 4},
        // Strings and member names hold no numbers, whatever their escapes.
        {R"({"1e999": "1e999", "a\"1e999": 2})", kAccepted},
        {R"({"1e999": "1e999", "a\"1e999": 2, "b\\": -1e999})", 41},
        // Found in the order the text gives, at any depth.
        {R"({"a": [[5, 1e999]], "b": 7})", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The offset starts as kAccepted. The check below expects it to still read kAccepted after
        // an accepted document.
        std::size_t offset = kAccepted;
        const Raised raised =
            raisedBy([&] { qvjsonlh::deleteItem(qvjsonlh::parseDocumentOrThrow(c.text, &offset)); });
        // A row raises exactly when it names an offset. Text that only looks numeric inside
        // strings or member names, even after escaped quotes, never counts.
        EXPECT_EQ(raised.thrown, c.offset != kAccepted);
        if (raised.thrown) {
            EXPECT_EQ(raised.code, -52005);
            EXPECT_EQ(raised.errorConstant, "jsonErrorsInvalidJSON");
        }
        EXPECT_EQ(offset, c.offset);
    }
}

TEST(JsonPrint, PrintingIntoAReusedTextGivesTheSameTextAtAnyStartingCapacity) {
    // The large document is built from 2000 numbers whose std::to_string form carries six
    // decimals. Its printed text is far larger than the small capacities tried below.
    std::string big = "{\"list\": [";
    for (int i = 0; i < 2000; ++i) big += (i ? "," : "") + std::to_string(i * 1.5);
    big += "], \"name\": \"x\"}";
    for (const std::string& json : {std::string("{}"), std::string("[1, {\"a\": \"b\"}]"), big}) {
        CppJson doc(json);
        // The one-shot printer provides the reference text that printFormattedInto must reproduce
        // exactly.
        const std::string expected = qvjsonlh::printFormatted(doc.get());
        // Room of about the text's own size, just short of it or just
        // beyond, takes the paths where a print may not fit.
        for (std::size_t capacity : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{4096},
                                     expected.size() - 1, expected.size(), expected.size() + 1,
                                     expected.size() + 40, std::size_t{1000000}}) {
            // The string starts with leftover content. Matching the expected text afterwards shows
            // that printFormattedInto replaces, not appends to, what the string held.
            std::string text = "stale";
            text.reserve(capacity);
            qvjsonlh::printFormattedInto(doc.get(), text);
            EXPECT_EQ(text, expected) << "capacity " << capacity;
        }
    }
    std::string text;
    // A null tree is refused with std::invalid_argument and is not printed as an empty text.
    EXPECT_THROW(qvjsonlh::printFormattedInto(nullptr, text), std::invalid_argument);
}

TEST(JsonPrint, PrintsCJsonFormattedLayout) {
    // The expected layout uses cJSON's formatted style: tab indentation, a tab after each colon,
    // and arrays kept on one line with ", " separators.
    CppJson doc(R"({"version":1,"devices":{"tok":{"alias":"PXI1Slot2","simulated":false}},"list":[1.5,-2]})");
    EXPECT_EQ(qvjsonlh::printFormatted(doc.get()),
              "{\n\t\"version\":\t1,\n\t\"devices\":\t{\n\t\t\"tok\":\t{\n\t\t\t\"alias\":\t\"PXI1Slot2\","
              "\n\t\t\t\"simulated\":\tfalse\n\t\t}\n\t},\n\t\"list\":\t[1.5, -2]\n}");
    EXPECT_THROW(qvjsonlh::printFormatted(nullptr), std::invalid_argument);
}

// ---- Shape errors -----------------------------------------------------------

struct ShapeCase {
    // Each row names the call, the action run on a fresh document, and the expected code, error
    // constant, source file and line of the raise site.
    const char* what;
    std::function<void(cJSON* doc)> call;
    std::int32_t code;
    const char* constant;
    const char* file;
    int line;
};

// The rows show the order of the checks. A huge index on an object raises not-an-array before any
// index conversion. getBool refuses the number 0 and checkNumber refuses the string "1", so there
// is no coercion. A null object and a null item raise different constants.
TEST(JsonShape, WrongShapesRaiseTheirRowWithFileAndLine) {
    const std::vector<ShapeCase> cases = {
        {"requireObject on array", [](cJSON* d) { qvjsonlh::requireObject(qvjsonlh::getMember(d, "arr")); },
         -52004, "jsonErrorsNotAnObject", kUtilsFile, 78},
        {"getMember on string", [](cJSON* d) { qvjsonlh::getMember(qvjsonlh::getMember(d, "str"), "x"); },
         -52004, "jsonErrorsNotAnObject", kUtilsFile, 78},
        {"replaceStringMember on array",
         [](cJSON* d) { qvjsonlh::replaceStringMember(qvjsonlh::getMember(d, "arr"), "x", "y"); }, -52004,
         "jsonErrorsNotAnObject", kUtilsFile, 78},
        {"requireArray on object", [](cJSON* d) { qvjsonlh::requireArray(d); }, -52004,
         "jsonErrorsNotAnArray", kUtilsFile, 83},
        {"getArrayItem on object", [](cJSON* d) { qvjsonlh::getArrayItem(d, 0); }, -52004,
         "jsonErrorsNotAnArray", kUtilsFile, 83},
        {"getArrayItem huge index on object", [](cJSON* d) { qvjsonlh::getArrayItem(d, 2147483648ULL); },
         -52004, "jsonErrorsNotAnArray", kUtilsFile, 83},
        {"getMember missing", [](cJSON* d) { qvjsonlh::getMember(d, "absent"); }, -52006,
         "jsonErrorsObjectItemNotFound", kUtilsFile, 92},
        {"getUInt32Member missing", [](cJSON* d) { qvjsonlh::getUInt32Member(d, "absent"); }, -52006,
         "jsonErrorsObjectItemNotFound", kUtilsFile, 92},
        {"replaceStringMember missing", [](cJSON* d) { qvjsonlh::replaceStringMember(d, "absent", "y"); },
         -52006, "jsonErrorsObjectItemNotFound", kUtilsFile, 92},
        {"getArrayItem past end", [](cJSON* d) { qvjsonlh::getArrayItem(qvjsonlh::getMember(d, "arr"), 2); },
         -52006, "jsonErrorsArrayItemOutOfBounds", kUtilsFile, 103},
        {"getArrayItem on empty array",
         [](cJSON* d) { qvjsonlh::getArrayItem(qvjsonlh::getMember(d, "empty"), 0); }, -52006,
         "jsonErrorsArrayItemOutOfBounds", kUtilsFile, 103},
        {"getString on number", [](cJSON* d) { qvjsonlh::getString(qvjsonlh::getMember(d, "num")); }, -52004,
         "jsonErrorsTypeMismatch", kUtilsHeader, 305},
        {"getCString on null", [](cJSON* d) { qvjsonlh::getCString(qvjsonlh::getMember(d, "nul")); }, -52004,
         "jsonErrorsTypeMismatch", kUtilsHeader, 305},
        {"getBool on null", [](cJSON* d) { qvjsonlh::getBool(qvjsonlh::getMember(d, "nul")); }, -52004,
         "jsonErrorsTypeMismatch", kUtilsHeader, 305},
        {"getBool on number 0", [](cJSON* d) { qvjsonlh::getBool(qvjsonlh::getMember(d, "zero")); }, -52004,
         "jsonErrorsTypeMismatch", kUtilsHeader, 305},
        {"checkNumber on string \"1\"", [](cJSON* d) { qvjsonlh::checkNumber(qvjsonlh::getMember(d, "str")); },
         -52004, "jsonErrorsTypeMismatch", kUtilsHeader, 305},
        {"getInt32Member on bool", [](cJSON* d) { qvjsonlh::getInt32Member(d, "flag"); }, -52004,
         "jsonErrorsTypeMismatch", kUtilsHeader, 305},
        {"getUInt32Member on object", [](cJSON* d) { qvjsonlh::getUInt32Member(d, "obj"); }, -52004,
         "jsonErrorsTypeMismatch", kUtilsHeader, 305},
        {"null item", [](cJSON*) { qvjsonlh::checkString(nullptr); }, -52004, "jsonErrorsTypeMismatch",
         kUtilsHeader, 305},
        {"null object", [](cJSON*) { qvjsonlh::getMember(static_cast<cJSON*>(nullptr), "a"); }, -52004,
         "jsonErrorsNotAnObject", kUtilsFile, 78},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The document is rebuilt for each row, so no case can see changes left by an earlier one.
        CppJson doc(R"({"arr":[1,2],"empty":[],"str":"1","num":1,"nul":null,"zero":0,"flag":true,"obj":{}})");
        // The compact print taken before the call is compared afterwards to show that a raising
        // call leaves the tree unchanged.
        const std::string before = compact(doc.get());
        const Raised raised = raisedBy([&] { c.call(doc.get()); });
        ASSERT_TRUE(raised.thrown);
        EXPECT_EQ(raised.code, c.code);
        EXPECT_EQ(raised.errorConstant, c.constant);
        EXPECT_EQ(raised.file, c.file);
        EXPECT_EQ(raised.line, c.line);
        EXPECT_EQ(raised.component, "qvorvelvudeviexpert");
        EXPECT_EQ(compact(doc.get()), before) << "a failed call must not change the document";
    }
}

// The member a missing or mistyped read is about travels with the error,
// outside its payload, so that a message can name it.
TEST(JsonShape, MissingAndMistypedMembersAreNamed) {
    // The member field holds the name the error should report, and an empty string when the
    // failing item has no name.
    struct Case {
        const char* what;
        std::function<void(cJSON* doc)> call;
        const char* member;
    };
    // Reading "Simulated" finds the member stored as "simulated", and the error reports the stored
    // spelling. An array element has no name, so it reports an empty string.
    const std::vector<Case> cases = {
        {"missing", [](cJSON* d) { qvjsonlh::getMember(d, "absent"); }, "absent"},
        {"missing number", [](cJSON* d) { qvjsonlh::getUInt32Member(d, "subsystem_id"); }, "subsystem_id"},
        {"bool read as number", [](cJSON* d) { qvjsonlh::getInt32Member(d, "flag"); }, "flag"},
        {"string read as bool", [](cJSON* d) { qvjsonlh::getBool(qvjsonlh::getMember(d, "Simulated")); },
         "simulated"},
        {"element of an array", [](cJSON* d) { qvjsonlh::getString(qvjsonlh::getArrayItem(qvjsonlh::getMember(d, "arr"), 0)); },
         ""},
        {"null item", [](cJSON*) { qvjsonlh::checkString(nullptr); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CppJson doc(R"({"arr":[1],"flag":true,"simulated":"yes"})");
        std::string member = "<nothing thrown>";
        try {
            c.call(doc.get());
        } catch (const qvjsonlh::MemberError& error) {
            member = error.member();
            // Copying the error into the base qverr::Exception must keep its payload. That
            // payload's text has "error_constant" as its first key, right after the opening
            // character, with a value starting with jsonErrors.
            const qverr::Exception copy(error);
            EXPECT_EQ(std::string(copy.what()).find("\"error_constant\":\"jsonErrors"), 1u) << copy.what();
        }
        EXPECT_EQ(member, c.member);
    }
}

TEST(JsonShape, TypeTestsCompareTheWholeTypeWord) {
    CppJson doc(R"({"s":"text","o":{}})");
    // A reference item carries a flag bit besides its type and passes no test.
    CppJson holder(qvjsonlh::createArray());
    // cJSON_AddItemReferenceToArray adds items that point at the document's members and carry the
    // reference flag bit.
    cJSON_AddItemReferenceToArray(holder.get(), qvjsonlh::getMember(doc.get(), "s"));
    cJSON_AddItemReferenceToArray(holder.get(), qvjsonlh::getMember(doc.get(), "o"));
    // Because type tests compare the whole type word, the reference items pass neither the string
    // nor the object check. They also do not compare equal to the member they point at.
    EXPECT_TRUE(raisedBy([&] { qvjsonlh::getString(qvjsonlh::getArrayItem(holder.get(), 0)); }).thrown);
    EXPECT_TRUE(raisedBy([&] { qvjsonlh::requireObject(qvjsonlh::getArrayItem(holder.get(), 1)); }).thrown);
    EXPECT_FALSE(qvjsonlh::equals(qvjsonlh::getArrayItem(holder.get(), 0), qvjsonlh::getMember(doc.get(), "s")));
}

// ---- Readers ------------------------------------------------------------------

TEST(JsonRead, MemberLookupIgnoresAsciiCaseAndTakesTheFirstMatch) {
    // The keys "alias" and "ALIAS" fold together, so lookups by any ASCII casing return the
    // earlier one, "first".
    CppJson doc(R"({"Version":1,"alias":"first","ALIAS":"second","\u00c4x":"upper"})");
    EXPECT_EQ(qvjsonlh::getUInt32Member(doc.get(), "version"), 1u);
    EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(doc.get(), "Alias")), "first");
    EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(doc.get(), "ALIAS")), "first");
    // Only ASCII letters are folded.
    EXPECT_TRUE(raisedBy([&] { qvjsonlh::getMember(doc.get(), "\xc3\xa4x"); }).thrown);
    // asConst selects the const overloads, which must find the same members as the non-const path.
    const cJSON* constDoc = qvjsonlh::asConst(doc.get());
    EXPECT_STREQ(qvjsonlh::getCString(qvjsonlh::getMember(constDoc, "\xc3\x84X")), "upper");
}

TEST(JsonRead, ScalarsAndArrayElements) {
    CppJson doc(R"({"t":true,"f":false,"s":"a\u0000b","list":["x","y"]})");
    EXPECT_TRUE(qvjsonlh::getBool(qvjsonlh::getMember(doc.get(), "t")));
    EXPECT_FALSE(qvjsonlh::getBool(qvjsonlh::getMember(doc.get(), "f")));
    EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(doc.get(), "s")), "a");
    const cJSON* list = qvjsonlh::getMember(doc.get(), "list");
    EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getArrayItem(list, 1)), "y");
    // The index is converted with a Boost numeric cast before lookup. 2^31 and UINT64_MAX overflow
    // that cast and raise positive_overflow instead of reading out of bounds.
    EXPECT_THROW(qvjsonlh::getArrayItem(list, 2147483648ULL), boost::numeric::positive_overflow);
    EXPECT_THROW(qvjsonlh::getArrayItem(list, UINT64_MAX), boost::numeric::positive_overflow);
}

TEST(JsonRead, NumbersAreTruncatedTowardZeroWithinTheirRange) {
    struct Case {
        const char* number;
        // unsignedResult and signedResult are the expected reads, or kNeg and kPos when the
        // conversion overflows below or above the range.
        long long unsignedResult;  // -1: negative overflow, -2: positive overflow
        long long signedResult;
    };
    constexpr long long kNeg = -1000000000000LL;
    constexpr long long kPos = 1000000000000LL;
    // Values are truncated toward zero before the range check. So -0.999 reads as 0 for both
    // types, while -1.0 overflows the unsigned range. Likewise 4294967295.9 fits uint32 as
    // 4294967295 but overflows int32.
    const std::vector<Case> cases = {
        {"0", 0, 0},
        {"-0.5", 0, 0},
        {"-0.999", 0, 0},
        {"-1.0", kNeg, -1},
        {"1.9", 1, 1},
        {"4294967295.9", 4294967295LL, kPos},
        {"4294967296.0", kPos, kPos},
        {"2147483647.9", 2147483647LL, 2147483647LL},
        {"2147483648", 2147483648LL, kPos},
        {"-2147483648.9", kNeg, -2147483648LL},
        {"-2147483649.0", kNeg, kNeg},
        {"1e400", kPos, kPos},
        {"-1e400", kNeg, kNeg},
    };
    // The lambda maps the two Boost overflow exceptions to the sentinels, so each row can be
    // checked with one EXPECT_EQ. Any other exception escapes and fails the test.
    auto outcome = [](const std::function<long long()>& read) -> long long {
        try {
            return read();
        } catch (const boost::numeric::negative_overflow&) {
            return kNeg;
        } catch (const boost::numeric::positive_overflow&) {
            return kPos;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        CppJson doc(std::string("{\"n\":") + c.number + "}");
        // The unsigned read uses "N" against the stored "n", so every row also exercises
        // case-blind lookup.
        EXPECT_EQ(outcome([&] { return static_cast<long long>(qvjsonlh::getUInt32Member(doc.get(), "N")); }),
                  c.unsignedResult);
        EXPECT_EQ(outcome([&] { return static_cast<long long>(qvjsonlh::getInt32Member(doc.get(), "n")); }),
                  c.signedResult);
    }
    // Both overflow kinds are bad numeric casts, which are bad casts.
    CppJson negative(R"({"n":-1})");
    // Boost's overflow exceptions derive from bad_numeric_cast and through it from std::bad_cast,
    // so callers can catch the standard type.
    EXPECT_THROW(qvjsonlh::getUInt32Member(negative.get(), "n"), std::bad_cast);
    CppJson nan(qvjsonlh::createObject());
    // The number is built directly, because NaN cannot be written in JSON text. Both readers must
    // raise instead of producing an integer.
    qvjsonlh::addMember(nan.get(), "n", cJSON_CreateNumber(std::nan("")));
    EXPECT_THROW(qvjsonlh::getInt32Member(nan.get(), "n"), boost::numeric::bad_numeric_cast);
    EXPECT_THROW(qvjsonlh::getUInt32Member(nan.get(), "n"), boost::numeric::bad_numeric_cast);
}

// ---- Builders -----------------------------------------------------------------

TEST(JsonBuild, MembersKeepTheOrderTheyWereAddedIn) {
    CppJson object(qvjsonlh::createObject());
    // The std::string holds an embedded NUL. The stored C string ends there, so the later print
    // shows "ab" for both "s" and its duplicate "c".
    qvjsonlh::addMember(object.get(), "s", qvjsonlh::createString(std::string("ab\0cd", 5)));
    qvjsonlh::addMember(object.get(), "i", qvjsonlh::createInt32(-7));
    qvjsonlh::addMember(object.get(), "u", qvjsonlh::createUInt32(4294967295u));
    qvjsonlh::addMember(object.get(), "big", qvjsonlh::createUInt64((1ULL << 53) + 1));
    qvjsonlh::addMember(object.get(), "b", qvjsonlh::createBool(true));
    qvjsonlh::addMember(object.get(), "n", qvjsonlh::createNull());
    qvjsonlh::addMember(object.get(), "a", qvjsonlh::createArray());
    qvjsonlh::addMember(object.get(), "c", qvjsonlh::duplicate(qvjsonlh::getMember(object.get(), "s")));
    // 2^53 + 1 has no double; it becomes the nearest one.
    EXPECT_EQ(qvjsonlh::getMember(object.get(), "big")->valuedouble, 9007199254740992.0);
    // The large member is removed before printing, so the compact text lists only the remaining
    // members, in the order they were added.
    cJSON_DeleteItemFromObjectCaseSensitive(object.get(), "big");
    EXPECT_EQ(compact(object.get()), R"({"s":"ab","i":-7,"u":4294967295,"b":true,"n":null,"a":[],"c":"ab"})");
}

TEST(JsonBuild, NullArgumentsAreRefused) {
    CppJson object(qvjsonlh::createObject());
    CppJson item(qvjsonlh::createNull());
    EXPECT_THROW(qvjsonlh::addMember(nullptr, "a", item.get()), std::invalid_argument);
    EXPECT_THROW(qvjsonlh::addMember(object.get(), nullptr, item.get()), std::invalid_argument);
    EXPECT_THROW(qvjsonlh::addMember(object.get(), "a", nullptr), std::invalid_argument);
    // Adding an object as a member of itself is refused like the null arguments.
    EXPECT_THROW(qvjsonlh::addMember(object.get(), "a", object.get()), std::invalid_argument);
    EXPECT_THROW(qvjsonlh::createString(static_cast<const char*>(nullptr)), std::invalid_argument);
    EXPECT_THROW(qvjsonlh::duplicate(nullptr), std::invalid_argument);
    // None of the refused calls may leave a partial member behind, so the object still prints as
    // {}.
    EXPECT_EQ(compact(object.get()), "{}");
}

TEST(JsonBuild, ReplaceStringMemberKeepsPositionAndTakesTheGivenSpelling) {
    CppJson doc(R"({"x":1,"Alias":"old","y":2})");
    // The member found case-blindly keeps its position between "x" and "y". It is renamed to the
    // spelling passed in and given the new string value.
    qvjsonlh::replaceStringMember(doc.get(), "alias", "new");
    EXPECT_EQ(compact(doc.get()), R"({"x":1,"alias":"new","y":2})");
    // The first case-blind match is replaced; a later duplicate stays.
    CppJson twice(R"({"A":1,"a":2})");
    qvjsonlh::replaceStringMember(twice.get(), "a", "v");
    EXPECT_EQ(compact(twice.get()), R"({"a":"v","a":2})");
}

TEST(JsonBuild, OutOfMemoryThrowsBadAllocAndChangesNothing) {
    CppJson doc(R"({"Alias":"old","n":1})");
    CppJson item(qvjsonlh::createString("v"));
    {
        // With a zero budget every allocation fails. Each builder, duplicate, print and addMember
        // must turn cJSON's null result into std::bad_alloc.
        FailingAllocator noMemory(0);
        EXPECT_THROW(qvjsonlh::createObject(), std::bad_alloc);
        EXPECT_THROW(qvjsonlh::createArray(), std::bad_alloc);
        EXPECT_THROW(qvjsonlh::createNull(), std::bad_alloc);
        EXPECT_THROW(qvjsonlh::createInt32(1), std::bad_alloc);
        EXPECT_THROW(qvjsonlh::createUInt32(1), std::bad_alloc);
        EXPECT_THROW(qvjsonlh::createUInt64(1), std::bad_alloc);
        EXPECT_THROW(qvjsonlh::createBool(false), std::bad_alloc);
        EXPECT_THROW(qvjsonlh::createString("x"), std::bad_alloc);
        EXPECT_THROW(qvjsonlh::duplicate(doc.get()), std::bad_alloc);
        EXPECT_THROW(qvjsonlh::printFormatted(doc.get()), std::bad_alloc);
        EXPECT_THROW(qvjsonlh::addMember(doc.get(), "added", item.get()), std::bad_alloc);
    }
    // addMember failed before attaching or naming the item, so the owner still holds a standalone
    // item and deletes it normally.
    EXPECT_EQ(item.get()->string, nullptr) << "the item must stay unattached and unnamed";
    EXPECT_EQ(compact(doc.get()), R"({"Alias":"old","n":1})");
    // The replacement string needs two allocations; the member name is the third.
    for (int succeed = 0; succeed < 3; ++succeed) {
        SCOPED_TRACE(succeed);
        {
            FailingAllocator lowMemory(succeed);
            EXPECT_THROW(qvjsonlh::replaceStringMember(doc.get(), "alias", "new"), std::bad_alloc);
        }
        EXPECT_EQ(compact(doc.get()), R"({"Alias":"old","n":1})");
    }
}

// ---- Comparison ---------------------------------------------------------------

TEST(JsonEquals, DeepEqualityTable) {
    // The three flags give the expected results of equals, equalsExactNames and equalsInOrder for
    // one pair of texts.
    struct Case {
        const char* a;
        const char* b;
        bool equal;
        bool exactNamesEqual;  // members paired by exact name
        bool inOrderEqual;     // members paired by exact name and position
    };
    // The number 0 against -0 is equal as a value but not in order, because the two texts print
    // differently. In {"x":1,"X":2} against {"X":2,"x":1}, the case-blind lookup of "X" finds b's
    // first match "X":2, but looking up "x" also finds "X":2, which does not equal 1.
    const std::vector<Case> cases = {
        {R"({"a":1,"b":2})", R"({"b":2,"a":1})", true, true, false},
        {R"({"A":1})", R"({"a":1})", true, false, false},
        {"1", "1.0", true, true, true},
        {"[1,2]", "[2,1]", false, false, false},
        {R"({"a":1})", R"({"a":1,"b":2})", false, false, false},
        {R"({"a":1,"b":2})", R"({"a":1})", false, false, false},
        {R"("1")", "1", false, false, false},
        {"null", "null", true, true, true},
        {"true", "false", false, false, false},
        {"[]", "{}", false, false, false},
        {"[[1,{\"x\":[true,null]}]]", "[[1,{\"X\":[true,null]}]]", true, false, false},
        {"[[1,{\"x\":[true,null]}]]", "[[1,{\"x\":[true,false]}]]", false, false, false},
        {"[1,2]", "[1,2,3]", false, false, false},
        {R"("Abc")", R"("abc")", false, false, false},
        {R"({"a":{"b":1}})", R"({"a":{"b":1,"c":2}})", false, false, false},
        {"0", "-0", true, true, false},
        {R"({"a":1,"b":[1,{"c":"x"}]})", R"({"a":1.0,"b":[1,{"c":"x"}]})", true, true, true},
        // Names differing only in case: the case-blind lookup pairs both
        // members of `a` with one member of `b`.
        {R"({"x":1,"X":1})", R"({"x":1,"X":2})", true, false, false},
        {R"({"x":1,"X":2})", R"({"X":2,"x":1})", false, true, false},
        // Reordered after a common start, with tails of one or another length.
        {R"({"a":1,"b":2,"c":3})", R"({"a":1,"c":3,"b":2})", true, true, false},
        {R"({"a":1,"b":2,"c":3})", R"({"a":1,"c":3})", false, false, false},
        {R"({"a":1,"c":3})", R"({"a":1,"c":3,"b":2,"d":4})", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        CppJson a(c.a);
        CppJson b(c.b);
        EXPECT_EQ(qvjsonlh::equals(a.get(), b.get()), c.equal);
        EXPECT_EQ(qvjsonlh::equalsExactNames(a.get(), b.get()), c.exactNamesEqual);
        EXPECT_EQ(qvjsonlh::equalsInOrder(a.get(), b.get()), c.inOrderEqual);
        // Being equal in order must coincide with both trees printing to the same formatted text.
        // Every row is checked against that.
        EXPECT_EQ(qvjsonlh::equalsInOrder(a.get(), b.get()),
                  qvjsonlh::printFormatted(a.get()) == qvjsonlh::printFormatted(b.get()))
            << "equal in order exactly when printed alike";
        EXPECT_TRUE(qvjsonlh::equals(b.get(), b.get()));
        EXPECT_TRUE(qvjsonlh::equalsExactNames(a.get(), a.get()));
    }
    CppJson one("1");
    EXPECT_FALSE(qvjsonlh::equals(one.get(), nullptr));
    // Two null trees compare equal, and a tree never equals a null pointer.
    EXPECT_TRUE(qvjsonlh::equals(nullptr, nullptr));
    EXPECT_FALSE(qvjsonlh::equalsExactNames(one.get(), nullptr));
    EXPECT_FALSE(qvjsonlh::equalsInOrder(one.get(), nullptr));
}

TEST(JsonIdentical, EveryFieldTheParserSetsCounts) {
    struct Case {
        const char* what;
        const char* a;
        const char* b;
        bool identical;
    };
    // Unlike the equalities, identical compares raw fields. The sign of zero, member order and
    // name case all count, while 1 and 1.0 parse to the same fields and match.
    const Case cases[] = {
        {"the same text", R"({"a":[1,"x",null,true,{"b":2.5}]})", R"({"a":[1,"x",null,true,{"b":2.5}]})", true},
        {"members in another order", R"({"a":1,"b":2})", R"({"b":2,"a":1})", false},
        {"a name in another case", R"({"a":1})", R"({"A":1})", false},
        {"a text", R"({"a":"x"})", R"({"a":"y"})", false},
        {"zero and minus zero", "[0]", "[-0]", false},
        {"1 and 1.0", "[1]", "[1.0]", true},
        {"a number and its text", "[1]", R"(["1"])", false},
        {"one element more", "[1,2]", "[1,2,3]", false},
        {"one member less", R"({"a":{"b":1,"c":2}})", R"({"a":{"b":1}})", false},
        {"true and false", "[true]", "[false]", false},
        {"an empty array and object", "[]", "{}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CppJson a(c.a);
        CppJson b(c.b);
        EXPECT_EQ(qvjsonlh::identical(a.get(), b.get()), c.identical);
        EXPECT_EQ(qvjsonlh::identical(b.get(), a.get()), c.identical);
        // A duplicate copies every field the parser sets, so it must be identical to its source.
        CppJson copy(qvjsonlh::duplicate(a.get()));
        EXPECT_TRUE(qvjsonlh::identical(a.get(), copy.get())) << "a copy is identical";
    }

    // Fields no comparison of values looks at: the integer beside the double,
    // the item's own name and the flag bits.
    CppJson number(qvjsonlh::createInt32(7));
    CppJson other(qvjsonlh::createInt32(7));
    EXPECT_TRUE(qvjsonlh::identical(number.get(), other.get()));
    // Only the integer field is altered, leaving the double as 7. identical must still tell the
    // two apart.
    other.get()->valueint = 6;
    EXPECT_FALSE(qvjsonlh::identical(number.get(), other.get()));
    CppJson named(R"({"m":{"k":1}})");
    CppJson alone("{\"k\":1}");
    // The child of "m" carries its own name "m" while the root has none. That alone makes them
    // differ.
    EXPECT_FALSE(qvjsonlh::identical(named.get()->child, alone.get())) << "the member is named, the root not";
    CppJson flagged(qvjsonlh::duplicate(alone.get()));
    // Setting cJSON_StringIsConst on the member changes only a flag bit. Clearing it afterwards
    // matters because cJSON_Delete does not free the name of an item with that flag set.
    flagged.get()->child->type |= cJSON_StringIsConst;
    EXPECT_FALSE(qvjsonlh::identical(flagged.get(), alone.get()));
    flagged.get()->child->type &= ~cJSON_StringIsConst;

    // Two null pointers are identical, and a tree is never identical to null.
    EXPECT_TRUE(qvjsonlh::identical(nullptr, nullptr));
    EXPECT_FALSE(qvjsonlh::identical(alone.get(), nullptr));
}

// ---- Owner --------------------------------------------------------------------

TEST(JsonOwner, ResetReleaseAndMove) {
    CppJson owner(qvjsonlh::createObject());
    cJSON* tree = owner.get();
    // Resetting to the pointer already owned must not delete it, and ownership stays in place.
    owner.reset(tree);  // the same tree stays owned
    EXPECT_EQ(owner.get(), tree);
    CppJson moved(std::move(owner));
    // A moved-from owner holds null, so its destructor deletes nothing.
    EXPECT_EQ(owner.get(), nullptr);
    EXPECT_EQ(moved.get(), tree);
    // release hands the tree back without deleting it and leaves the owner empty, so the caller
    // must reset or delete it.
    cJSON* released = moved.release();
    EXPECT_EQ(released, tree);
    EXPECT_EQ(moved.get(), nullptr);
    moved.reset(released);
    // Resetting to a new tree deletes the previously owned object. The new array is now the owned
    // tree.
    moved.reset(qvjsonlh::createArray());  // deletes the object (checked by the sanitizers)
    EXPECT_EQ(moved.get()->type, cJSON_Array);
}

}  // namespace
