/*
 * Tests the free functions that split an alias into a base and its trailing digits, add or
 * increment a numeric suffix, and pick a name that is not yet in an AliasSet. AliasSet compares
 * aliases regardless of letter case, including letters beyond ASCII.
 */
#include <gtest/gtest.h>
#include <qvjsonconfig/AliasUniquifier.h>

#include <string>

namespace qvjsonconfig {
namespace {

TEST(AliasUniquifier, TrailingNumberSplitAndUniquifier) {
    struct Case {
        std::string text;
        std::size_t start;
        std::string base;
        std::string digits;
        std::string uniquified;
    };
    // The start is the byte index where the trailing digits begin, or the length when there are
    // none. appendUniquifier adds "_1" unless the text already ends in "_" followed only by
    // digits, so "Dev_7" stays as it is while "Dev7" becomes "Dev7_1".
    const Case cases[] = {
        {"", 0, "", "", "_1"},
        {"Dev", 3, "Dev", "", "Dev_1"},
        {"Dev7", 3, "Dev", "7", "Dev7_1"},
        {"Dev_", 4, "Dev_", "", "Dev_"},
        {"Dev_7", 4, "Dev_", "7", "Dev_7"},
        {"Dev_07", 4, "Dev_", "07", "Dev_07"},
        {"Dev7_", 5, "Dev7_", "", "Dev7_"},
        {"123", 0, "", "123", "123_1"},
        {"_", 1, "_", "", "_"},
        {"_12", 1, "_", "12", "_12"},
        {"PXI1Slot2", 8, "PXI1Slot", "2", "PXI1Slot2_1"},
        {"a_1b", 4, "a_1b", "", "a_1b_1"},
        {"Gerät9", 6, "Gerät", "9", "Gerät9_1"},  // "ä" is two bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trailingNumberStart(c.text), c.start);
        // The initial "stale" values show that the split overwrites both outputs.
        std::string base = "stale";
        std::string digits = "stale";
        splitTrailingNumber(c.text, base, digits);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(digits, c.digits);
        EXPECT_EQ(appendUniquifier(c.text), c.uniquified);
    }
}

TEST(AliasUniquifier, IncrementCarriesAndInsertsAOne) {
    // Digits carry as in decimal, and a new leading 1 is inserted when every digit is a nine
    // ("a099" to "a100"); text without trailing digits gets "1" appended.
    const std::pair<std::string, std::string> cases[] = {
        {"", "1"},          {"x", "x1"},     {"Dev_", "Dev_1"}, {"Dev0", "Dev1"},
        {"Dev9", "Dev10"},  {"99", "100"},   {"a09", "a10"},    {"a099", "a100"},
        {"Dev_1", "Dev_2"}, {"1x9", "1x10"}, {"0", "1"},        {"x999", "x1000"},
    };
    for (const auto& [before, after] : cases) {
        std::string text = before;
        incrementTrailingNumber(text);
        EXPECT_EQ(text, after) << "from \"" << before << "\"";
    }
}

TEST(AliasUniquifier, MakeUniqueCountsUpUntilTheNameIsFreeComparingCaseBlind) {
    struct Case {
        const char* what;
        AliasSet taken;
        std::string name;
        std::string expected;
    };
    // A free name comes back unchanged. Otherwise the suffix is added if needed and then
    // incremented until the name is free, with gaps used: "Dev2_1" with 1 to 3 taken gives
    // "Dev2_4", and "GERÄT_1" takes "gerät_1".
    const Case cases[] = {
        {"free name", {"Dev1"}, "Dev2", "Dev2"},
        {"empty set", {}, "Dev", "Dev"},
        {"taken without number", {"Dev_"}, "Dev_", "Dev_1"},
        {"taken with number", {"Dev2_1"}, "Dev2_1", "Dev2_2"},
        {"a run of taken numbers", {"Dev2_1", "Dev2_2", "Dev2_3"}, "Dev2_1", "Dev2_4"},
        {"a gap is used", {"Dev2_1", "Dev2_3"}, "Dev2_1", "Dev2_2"},
        {"carry over a nine", {"Dev_9"}, "Dev_9", "Dev_10"},
        {"leading zeros are kept while they last", {"Dev_08"}, "Dev_08", "Dev_09"},
        {"taken in other letter case", {"pxi1slot2_1"}, "PXI1Slot2_1", "PXI1Slot2_2"},
        {"candidate taken in other letter case",
         {"PXI1SLOT2_1", "pxi1slot2_2"},
         "PXI1Slot2_1",
         "PXI1Slot2_3"},
        {"folding beyond ASCII", {"GERÄT_1"}, "gerät_1", "gerät_2"},
        {"only digits", {"7"}, "7", "8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeUnique(c.taken, c.name), c.expected) << c.what;
    }
}

TEST(AliasUniquifier, TheAliasSetHoldsOneAliasPerLetterCase) {
    // The three spellings of Dev1 collapse into one element, leaving two.
    const AliasSet taken = {"Dev1", "DEV1", "dev1", "Dev2"};
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken.count("dEv2"), 1u);
    EXPECT_EQ(taken.count("Dev3"), 0u);
}

}  // namespace
}  // namespace qvjsonconfig
