/*
 * Tests integer parsing, the tokenizer and the configuration file reader. The strict toInt members
 * throw UnableToConvert, naming StringToInteger, for text that is not wholly a number in range;
 * the lenient stringToUnsigned functions skip leading spaces, stop at the first non-digit and
 * report a sign through an out-parameter. Tokenizer::split returns start and length ranges into
 * the text and counts the empty inner parts. CmnConfigFiles writes each content to a file of its
 * own in a scratch directory, and ConfigFile is opened on it with a default section.
 */
#include <qvcmn/exceptions.h>
#include <qvcmn/osdep/configfile.h>
#include <qvcmn/osdep/stringtointeger.h>
#include <qvcmn/string.h>
#include <qvcmn/tokenizer.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>

namespace cmn = qv::cmn;
namespace os = qv::cmn::osdep;
namespace ex = qv::cmn::exception;
using cmn::NarrowString;

namespace {

// The width selects the 8-, 16- or 32-bit member, and every result is compared as int32, so
// "4294967295" shows as -1. In base 36 "zz" is 35 × 36 + 35 = 1295; bases 1 and 37 are refused.
TEST(CmnIntegerParsing, StrictMembersTable)
{
    struct Row {
        const char* text;
        int width;
        unsigned base;
        bool throws;
        std::int32_t value;
    };
    const std::vector<Row> table = {
        {"-12", 32, 10, false, -12},
        {"-12", 32, 16, false, 0x12},  // the sign is read, not applied
        {"0x1F", 32, 16, false, 31},
        {"0X1f", 32, 16, false, 31},
        {"0x", 32, 16, true, 0},       // two characters: no prefix, x is no digit
        {"1F", 32, 16, false, 31},
        {"+7", 32, 10, false, 7},
        {"4294967295", 32, 10, false, -1},
        {"4294967296", 32, 10, true, 0},
        {"255", 8, 10, false, 255},
        {"256", 8, 10, true, 0},
        {"65535", 16, 10, false, 65535},
        {"65536", 16, 10, true, 0},
        {"12a", 32, 10, true, 0},
        {" 12", 32, 10, true, 0},
        {"", 32, 10, true, 0},
        {"-", 32, 10, true, 0},
        {"zz", 32, 36, false, 36 * 35 + 35},
        {"101", 32, 2, false, 5},
        {"102", 32, 2, true, 0},
        {"7", 32, 1, true, 0},
        {"7", 32, 37, true, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.text) + " base " + std::to_string(row.base));
        const NarrowString text(row.text);
        auto parse = [&] {
            switch (row.width) {
            case 8: return text.toInt8(row.base);
            case 16: return text.toInt16(row.base);
            default: return text.toInt32(row.base);
            }
        };
        // Only UnableToConvert is caught, so any other exception fails the test.
        if (row.throws) {
            try {
                parse();
                ADD_FAILURE() << "parsed";
            } catch (const ex::UnableToConvert& e) {
                EXPECT_STREQ(e.file(), "StringToInteger");
            }
        } else {
            EXPECT_EQ(parse(), row.value);
        }
    }
}

TEST(CmnIntegerParsing, LenientParser)
{
    // Starts true so that the first call shows the flag being reset for unsigned text.
    bool negative = true;
    // The lenient parser stops at 'a' and returns 12; blanks, empty text and text without digits
    // give 0, while a value too large for 8 bits and base 0 still throw.
    EXPECT_EQ(os::stringToUnsigned32("12a", 3, 10, negative, false), 12u);
    EXPECT_FALSE(negative);
    EXPECT_EQ(os::stringToUnsigned32("  -9", 4, 10, negative, false), 9u);
    EXPECT_TRUE(negative);
    EXPECT_EQ(os::stringToUnsigned32("", 0, 10, negative, false), 0u);
    EXPECT_EQ(os::stringToUnsigned32("   ", 3, 10, negative, false), 0u);
    EXPECT_EQ(os::stringToUnsigned32("x", 1, 10, negative, false), 0u);
    EXPECT_THROW(os::stringToUnsigned8("999", 3, 10, negative, false), ex::UnableToConvert);
    EXPECT_THROW(os::stringToUnsigned32("1", 1, 0, negative, false), ex::UnableToConvert);
    // Only n bytes are read, whatever follows.
    EXPECT_EQ(os::stringToUnsigned16("123456", 3, 10, negative, true), 123u);
}

// Each text gives one part more than it has separators. Only an empty part between two adjacent
// separators counts as inner: "::" has one, ":a:" none, and "a::b:::c" has 1 + 2 = 3.
TEST(CmnTokenizer, SplitCountsEmptyInnerParts)
{
    struct Row {
        const char* text;
        std::vector<std::string> parts;
        std::uint32_t emptyInner;
    };
    const std::vector<Row> table = {
        {"", {""}, 0},
        {"a", {"a"}, 0},
        {"a:b", {"a", "b"}, 0},
        {"::", {"", "", ""}, 1},
        {":a:", {"", "a", ""}, 0},
        {"a::b:::c", {"a", "", "b", "", "", "c"}, 3},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        const NarrowString text(row.text);
        cmn::Vector<cmn::TokenRange> ranges;
        // Set to 99 so the test shows split always writes the count.
        std::uint32_t empty = 99;
        cmn::Tokenizer<NarrowString>::split(text, NarrowString(":"), true, ranges, empty);
        std::vector<std::string> parts;
        for (const auto& r : ranges) parts.emplace_back(text.c_str() + r.start, r.length);
        EXPECT_EQ(parts, row.parts);
        EXPECT_EQ(empty, row.emptyInner);
        // The ranges vector is reused; with the third argument false the count must be zero.
        cmn::Tokenizer<NarrowString>::split(text, NarrowString(":"), false, ranges, empty);
        EXPECT_EQ(empty, 0u);
    }
}

class CmnConfigFiles : public ::testing::Test {
protected:
    // A new file of its own for each call.
    std::string write(const std::string& content)
    {
        // The running number gives each call a new path, so earlier files are not overwritten.
        const std::string path = scratch_.file("kerno-" + std::to_string(++written_));
        qvtestsupport::writeFile(path, content, 0600);
        return path;
    }
    qvtestsupport::ScratchDir scratch_{"qvcmn-kerno"};
    int written_ = 0;
};

TEST_F(CmnConfigFiles, LookupsWithDefaultsForSectionAndKey)
{
    const std::string path = write("[Shared]\nLocalAdapterCacheTimeoutSeconds = 30\nBad = -1\n"
                                   "[Tavrix]\nDefault = 7\nOther = 8\n");
    os::ConfigFile config(NarrowString(path.c_str()), NarrowString("Shared"));
    EXPECT_TRUE(config.loaded());
    std::uint32_t value = 0;
    EXPECT_TRUE(config.getUInt32(NarrowString("Shared"), NarrowString("LocalAdapterCacheTimeoutSeconds"), value));
    EXPECT_EQ(value, 30u);
    // The test expects an empty section and key to resolve to Default = 7 under [Tavrix], and an
    // empty section with key Other to 8, not to the Shared section given to the constructor.
    EXPECT_TRUE(config.getUInt32(NarrowString(""), NarrowString(""), value));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(config.getUInt32(NarrowString(""), NarrowString("Other"), value));
    EXPECT_EQ(value, 8u);
    value = 99;
    // Bad = -1 is refused as an unsigned value; on every failed lookup value keeps 99.
    EXPECT_FALSE(config.getUInt32(NarrowString("Shared"), NarrowString("Bad"), value));
    EXPECT_FALSE(config.getUInt32(NarrowString("Shared"), NarrowString("Missing"), value));
    EXPECT_EQ(value, 99u);
}

TEST_F(CmnConfigFiles, MissingFileAnswersFalse)
{
    // A missing file gives loaded false, lookups false with value left as it was, and reload
    // false.
    os::ConfigFile config(NarrowString("/nonexistent/qvcmn/kerno.ini"), NarrowString("Shared"));
    EXPECT_FALSE(config.loaded());
    std::uint32_t value = 5;
    EXPECT_FALSE(config.getUInt32(NarrowString(""), NarrowString(""), value));
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(config.reload());
}

}  // namespace
