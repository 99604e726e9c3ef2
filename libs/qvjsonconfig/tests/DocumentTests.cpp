/*
 * Tests the JSON document helpers: the default document's printed form, and checkVersion's
 * acceptance of a file's version and oldest_compatible_version against a supported version of 1.
 * It also covers case-insensitive name matching, finding a repeated member name at any depth, and
 * swapping a member in a cJSON object's linked list. Rejections are checked through the qverr
 * payload: code, component, translator, and the ordered usage data naming the file version and the
 * supported and oldest compatible versions.
 */
#include <qvjsonconfig/ConfigurationHelper.h>
#include <qvjsonconfig/jsonAccess.h>

#include <boost/numeric/conversion/cast.hpp>
#include <cstring>

#include "TestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

// The unsigned literals are cast to int32_t so that they compare equal to the signed codes
// payload.code() returns.
constexpr std::int32_t kSoftwareTooNewForFile = static_cast<std::int32_t>(0xBFFA917Eu);
constexpr std::int32_t kFileTooNewForSoftware = static_cast<std::int32_t>(0xBFFA917Du);

TEST(DefaultDocument, PrintsAsVersionOneWithNoDevices) {
    qvjsonlh::CppJson document(defaultDocument());
    // The expected text shows the printer's layout: tab indentation, a tab between key and value,
    // and an empty object printed as "{", a tab-indented newline and "}".
    EXPECT_EQ(qvjsonlh::printFormatted(document.get()),
              "{\n\t\"version\":\t1,\n\t\"oldest_compatible_version\":\t1,\n\t\"devices\":\t{\n\t}\n}");
}

void check(const char* json) {
    qvjsonlh::CppJson document(json);
    checkVersion(document.get());
}

struct AcceptedCase {
    const char* json;
};

class AcceptedVersions : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedVersions, Pass) { EXPECT_NO_THROW(check(GetParam().json)); }

// Accepted: oldest_compatible_version may be absent, fractions such as 1.9 and 0.5 pass, and key
// names match regardless of case. Version 7 with oldest 1 passes because a file only needs an
// oldest version no newer than the supported 1.
INSTANTIATE_TEST_SUITE_P(
    CheckVersion, AcceptedVersions,
    ::testing::Values(AcceptedCase{R"({"version": 1, "oldest_compatible_version": 1})"},
                      AcceptedCase{R"({"version": 1})"}, AcceptedCase{R"({"version": 1.9})"},
                      AcceptedCase{R"({"version": 7, "oldest_compatible_version": 1})"},
                      AcceptedCase{R"({"version": 3, "oldest_compatible_version": 0.5})"},
                      AcceptedCase{R"({"Version": 1, "OLDEST_compatible_version": 1})"}));

struct RejectedCase {
    const char* json;
    std::int32_t code;
    int line;
    std::uint32_t fileVersion;
};

class RejectedVersions : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedVersions, CarryCodeLineAndVersions) {
    const RejectedCase& c = GetParam();
    // The payload's data lists usages in a fixed order: the file's version as read, then the
    // software's supported and oldest compatible versions, both 1.
    const Payload payload = expectQverr([&] { check(c.json); });
    EXPECT_EQ(payload.code(), c.code);
    EXPECT_EQ(payload.line(), c.line);
    EXPECT_EQ(payload.string("component"), "qvorvelvudeviexpert");
    EXPECT_EQ(payload.string("translator"), "kzlator_qvOrvelVudEVIExpert");
    const auto usage = [](const char* name, std::uint32_t value) {
        return std::string(R"({"type":"usage","usage":")") + name + R"(","value":)" + std::to_string(value) +
               R"(,"value_type":"uint32_t"})";
    };
    EXPECT_EQ(payload.orderedData(),
              (std::vector<std::string>{usage("kUsageTypeFileVersion", c.fileVersion),
                                        usage("kUsageTypeSupportedVersion", 1),
                                        usage("kUsageTypeOldestCompatibleVersion", 1)}));
}

// Version 0.7 is reported as file version 0, so the fraction is dropped before the comparison.
// Version 2 without an oldest member is rejected like version 2 with oldest 2, while version 1
// alone passes. An absent oldest therefore counts as the version itself.
INSTANTIATE_TEST_SUITE_P(CheckVersion, RejectedVersions,
                         ::testing::Values(RejectedCase{R"({"version": 0})", kSoftwareTooNewForFile, 62, 0},
                                           RejectedCase{R"({"version": 0.7, "oldest_compatible_version": 0})",
                                                        kSoftwareTooNewForFile, 62, 0},
                                           RejectedCase{R"({"version": 5, "oldest_compatible_version": 2})",
                                                        kFileTooNewForSoftware, 68, 5},
                                           RejectedCase{R"({"version": 2})", kFileTooNewForSoftware, 68, 2},
                                           RejectedCase{R"({"version": 1, "oldest_compatible_version": 3})",
                                                        kFileTooNewForSoftware, 68, 1}));

TEST(CheckVersion, MalformedVersionsGiveTheJsonErrors) {
    // A missing version gives a different code from a version of the wrong type. A non-object
    // document, such as an array or a bare string, gets the wrong-type code too.
    EXPECT_EQ(expectQverr([] { check(R"({"oldest_compatible_version": 1})"); }).code(), -52006);
    EXPECT_EQ(expectQverr([] { check(R"({"version": "1"})"); }).code(), -52004);
    EXPECT_EQ(expectQverr([] { check(R"({"version": 1, "oldest_compatible_version": null})"); }).code(),
              -52004);
    EXPECT_EQ(expectQverr([] { check(R"([1])"); }).code(), -52004);
    EXPECT_EQ(expectQverr([] { check(R"("version")"); }).code(), -52004);
    // Out-of-range numbers are not turned into qverr errors: the boost conversion's own exception
    // escapes. 4294967296 is 2^32, one past the largest uint32_t.
    EXPECT_THROW(check(R"({"version": -1})"), boost::numeric::negative_overflow);
    EXPECT_THROW(check(R"({"version": 4294967296})"), boost::numeric::positive_overflow);
    EXPECT_THROW(check(R"({"version": 1, "oldest_compatible_version": -3})"),
                 boost::numeric::negative_overflow);
}

TEST(ContainsNoCase, ComparesFoldedNames) {
    const std::vector<std::string> taken = {"PXI1Slot2", "\xC3\x84rger"};
    EXPECT_TRUE(containsNoCase("pxi1slot2", taken));
    EXPECT_TRUE(containsNoCase("\xC3\xA4RGER", taken));
    // Matching is of whole names: a name with an added suffix does not match. An empty name and an
    // empty list never match.
    EXPECT_FALSE(containsNoCase("PXI1Slot2_1", taken));
    EXPECT_FALSE(containsNoCase("", taken));
    EXPECT_FALSE(containsNoCase("anything", {}));
}

// An object of `count` members "m0", "m1", ... followed by `last`.
std::string objectOf(int count, const std::string& last) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) text += "\"m" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    return text + last + "}";
}

TEST(RepeatedMemberName, ComparedAsLookedUpAtEveryLevelAndSize) {
    struct Case {
        const char* what;
        std::string document;
        const char* repeated;  // null: none
    };
    // Device names under "devices" are compared exactly, so "a" and "A", or "M7" beside "m7", are
    // not repeats there. Every other member name is compared without case, so "M7" repeats "m7"
    // elsewhere. Each found name is the later of the pair.
    const Case cases[] = {
        {"none", R"({"version": 1, "devices": {"a": {"alias": "x"}, "A": {"Alias": "y"}}})", nullptr},
        {"a setting in another case", R"({"devices": {"a": {"alias": "x", "ALIAS": "y"}}})", "ALIAS"},
        {"a top-level member", R"({"version": 1, "devices": {}, "Version": 2})", "Version"},
        {"a device twice", R"({"devices": {"a": {}, "b": {}, "a": {}}})", "a"},
        {"in a large object", "{\"devices\": {}, \"x\": " + objectOf(40, "\"M7\": 0") + "}", "M7"},
        {"devices in cases in a large object",
         "{\"devices\": " + objectOf(40, "\"M7\": {}") + "}", nullptr},
        {"a device twice in a large object", "{\"devices\": " + objectOf(40, "\"m39\": {}") + "}", "m39"},
        {"inside an array", R"({"devices": {}, "list": [1, {"k": 1, "K": 2}]})", "K"},
        {"same names in sibling objects", R"({"devices": {"a": {"k": 1}, "b": {"k": 1}}})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvjsonlh::CppJson document(c.document);
        const cJSON* repeated = findRepeatedMemberName(document.get(), findMemberNoCase(document.get(), "devices"));
        if (c.repeated == nullptr) {
            // The streamed message is evaluated only when the check fails, so repeated is non-null
            // whenever it is dereferenced here.
            EXPECT_EQ(repeated, nullptr) << repeated->string;
        } else {
            ASSERT_NE(repeated, nullptr);
            EXPECT_STREQ(repeated->string, c.repeated);
        }
    }
}

TEST(ExchangeMember, TheReplacementTakesThePlaceAtEveryPosition) {
    // The member names of `object` walking forward, then backward from the
    // last one (the first member's `prev`), as cJSON's lists link them.
    const auto names = [](const cJSON* object) {
        std::string forward;
        std::string backward;
        for (const cJSON* m = object->child; m != nullptr; m = m->next) forward += m->string;
        if (object->child != nullptr) {
            const cJSON* m = object->child->prev;
            for (;; m = m->prev) {
                backward.insert(0, m->string);
                if (m == object->child) break;
            }
        }
        return forward + "|" + backward;
    };
    struct Case {
        const char* document;
        const char* member;
        const char* after;
    };
    const Case cases[] = {
        {R"({"a":1})", "a", "x|x"},
        {R"({"a":1,"b":2,"c":3})", "a", "xbc|xbc"},
        {R"({"a":1,"b":2,"c":3})", "b", "axc|axc"},
        {R"({"a":1,"b":2,"c":3})", "c", "abx|abx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " " + c.member);
        qvjsonlh::CppJson object(c.document);
        cJSON* member = findMemberExact(object.get(), c.member);
        qvjsonlh::CppJson replacement(qvjsonlh::createInt32(9));
        // The name is allocated with cJSON_malloc so that cJSON frees it with its own allocator
        // when the object is deleted.
        replacement.get()->string = static_cast<char*>(cJSON_malloc(2));
        std::strcpy(replacement.get()->string, "x");

        // release hands the replacement to the object. taken owns the unlinked old member, whose
        // next and prev must be cleared and whose name is kept.
        qvjsonlh::CppJson taken(exchangeKnownMember(object.get(), member, replacement.release()));
        EXPECT_EQ(names(object.get()), c.after);
        EXPECT_EQ(taken.get()->next, nullptr);
        EXPECT_EQ(taken.get()->prev, nullptr);
        EXPECT_STREQ(taken.get()->string, c.member);

        // The list stays one cJSON can extend and take apart.
        qvjsonlh::addMember(object.get(), "z", qvjsonlh::createNull());
        // Adding z at the end must extend both walks. For example "xbc|xbc" becomes "xbcz|xbcz": z
        // goes before the bar and at the end.
        EXPECT_EQ(names(object.get()), std::string(c.after).insert(std::string(c.after).find('|'), "z") + "z");
        deleteKnownMember(object.get(), findMemberExact(object.get(), "x"));
        // After the exchange, the added z and the removed x, the member count is back to the
        // original document's.
        EXPECT_EQ(cJSON_GetArraySize(object.get()), cJSON_GetArraySize(qvjsonlh::CppJson(c.document).get()));
    }
}

TEST(RepeatedMemberName, AnObjectTheCallerCheckedIsOnlySearchedBelow) {
    qvjsonlh::CppJson document(R"({"devices": {"a": {}, "a": {"k": 1, "K": 2}}})");
    const cJSON* devices = findMemberNoCase(document.get(), "devices");
    // With true the devices object itself is not checked, so its two "a" members pass and only the
    // k/K pair below is found. Without it, the repeated "a" in the clean document is reported.
    const cJSON* repeated = findRepeatedMemberName(document.get(), devices, true);
    ASSERT_NE(repeated, nullptr);
    EXPECT_STREQ(repeated->string, "K");
    qvjsonlh::CppJson clean(R"({"devices": {"a": {}, "a": {"k": 1}}})");
    EXPECT_EQ(findRepeatedMemberName(clean.get(), findMemberNoCase(clean.get(), "devices"), true), nullptr);
    EXPECT_NE(findRepeatedMemberName(clean.get(), findMemberNoCase(clean.get(), "devices")), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
