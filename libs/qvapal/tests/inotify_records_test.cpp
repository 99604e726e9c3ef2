/*
 * Checks that walkInotifyRecords reports only whole records from a byte buffer laid out as an
 * inotify read returns it. record builds one header followed by raw name bytes, and its stated
 * length may disagree with those bytes. walk collects each reported descriptor and name for
 * comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inotifyRecords.h"

namespace {

using qvapal::detail::tInotifyRecord;
using qvapal::detail::walkInotifyRecords;

// statedLength goes into header.len unchanged, so a case can claim more name bytes than actually
// follow, as the 4096 case does.
std::string record(int wd, std::uint32_t mask, const std::string& name, std::uint32_t statedLength) {
    inotify_event header{};
    header.wd = wd;
    header.mask = mask;
    header.len = statedLength;
    std::string out(reinterpret_cast<const char*>(&header), sizeof header);
    out += name;
    return out;
}

struct Seen {
    int wd;
    std::string name;
    bool operator==(const Seen& o) const { return wd == o.wd && name == o.name; }
};

std::vector<Seen> walk(const std::string& bytes) {
    std::vector<Seen> seen;
    walkInotifyRecords(bytes.data(), bytes.size(), [&](const tInotifyRecord& r) {
        seen.push_back(Seen{r.wd, std::string(r.name, r.nameLength)});
    });
    return seen;
}

TEST(InotifyRecords, WalksWholeRecordsOnly) {
    // The five visible characters are padded with eleven NULs up to the stated 16. The expected
    // name length stops at the first NUL, giving five.
    const std::string a = record(1, IN_CREATE, std::string("a\\t\\0", 5) + std::string(11, '\0'), 16);
    const std::string b = record(2, IN_DELETE_SELF, "", 0);
    struct Case {
        std::string bytes;
        std::vector<Seen> want;
    } const cases[] = {
        {a + b, {{1, "a\\t\\0"}, {2, ""}}},
        {"", {}},
        {a.substr(0, 10), {}},                                    // a partial header
        {a.substr(0, 20), {}},                                    // header whose name runs past the end
        {a + b + a.substr(0, 24), {{1, "a\\t\\0"}, {2, ""}}},     // a truncated last record is dropped
        {record(3, IN_CREATE, "", 4096), {}},                     // an absurd stated length
        {record(4, IN_CREATE, "abcdefgh", 8), {{4, "abcdefgh"}}}, // name without NUL stays inside
    };
    for (const Case& c : cases) EXPECT_TRUE(walk(c.bytes) == c.want) << c.bytes.size() << " bytes";
}

}  // namespace
