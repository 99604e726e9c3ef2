#include <orvelexpert/PropertyTags.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

using OrvelVudEVIExpert::kTagNames;
using OrvelVudEVIExpert::tagName;

TEST(PropertyTags, NamesTagsListElementsAndNothingElse) {
    const struct {
        std::uint32_t tag;
        const char* name;
    } cases[] = {
        {0x1024000, "present"},
        {0x1007000, "serial number"},
        {0x100A000, "parent/chassis"},  // meaning depends on the item
        {0x100B000, "slot/port"},
        {0x101F000, "alias/resource name"},
        {0x1015000, "last calibration"},
        {0x12026000, "aux"},
        {0x16003000, "hardware interface path"},
        {0x102E001, "temperature[1]"},  // list elements: the list's name and the index
        {0x1200C001, "port name[1]"},
        {0x10B4FFE, "port calibration name[4094]"},
        {0x1001000, ""},  // a fixed tag of the host framework
        {0x00001000, ""},
        {0x00001001, ""},
        {0xFFFFFFFF, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tagName(c.tag), c.name) << std::hex << c.tag;
}

// A lookup by base finds the first entry: a tag listed twice or one with
// index bits would be printed under the wrong name or never.
TEST(PropertyTags, TableHoldsDistinctBaseTagsWithNonEmptyNames) {
    std::set<std::uint32_t> tags;
    std::set<std::string> names;
    for (const auto& entry : kTagNames) {
        EXPECT_EQ(entry.tag & 0xFFFu, 0u) << std::hex << entry.tag;
        EXPECT_TRUE(tags.insert(entry.tag).second) << "listed twice: " << std::hex << entry.tag;
        EXPECT_TRUE(names.insert(entry.name).second) << "name given twice: " << entry.name;
        EXPECT_FALSE(std::string(entry.name).empty());
    }
}

}  // namespace
