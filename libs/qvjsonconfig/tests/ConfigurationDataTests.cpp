/*
 * Unit tests for ConfigurationData, DeviceEntry and the free query helpers that read entry
 * attributes. Each test builds data through add, which parses stored and runtime JSON text and
 * hands both objects to addEntry. The tests then compare printed documents, entry pointers and the
 * error payloads caught by expectQverr. expectConsistent is the shared invariant check and is
 * rerun after adds, removals, copies and moves. Failing calls are also checked against a printout
 * taken beforehand, so a refused edit must leave no partial change.
 */
#include <qvjsonconfig/ConfigurationData.h>

#include <utility>

#include "TestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

// The code expected for a missing entry. The unsigned literal is cast so it compares equal to the
// signed code that the payload reports.
constexpr std::int32_t kDeviceEntryNotFound = static_cast<std::int32_t>(0xBFFA917Fu);

// Both texts go through parseOrThrow, so malformed JSON fails the test before addEntry runs.
// Runtime attributes default to an empty object.
void add(ConfigurationData& data, const std::string& token, const char* stored, const char* runtime = "{}") {
    data.addEntry(token, qvjsonlh::parseOrThrow(stored), qvjsonlh::parseOrThrow(runtime));
}

// Formatted printouts are compared before and after a failing call to show the data did not
// change.
std::string printed(const cJSON* item) { return qvjsonlh::printFormatted(item); }

// Compact printing lets expectations be exact strings with no whitespace to match.
std::string unformatted(const cJSON* item) {
    char* text = cJSON_PrintUnformatted(item);
    std::string result = text;
    cJSON_free(text);
    return result;
}

// The two attribute objects of every entry are the members of the two
// documents named by the entry's token.
void expectConsistent(const ConfigurationData& data) {
    // Sizes are asserted first, so the document cannot hold extra members that the loop would
    // miss. Pointer equality in the loop proves that each entry refers to the document's own
    // member objects rather than holding copies.
    ASSERT_EQ(cJSON_GetArraySize(data.document(kStoredAttributes)), static_cast<int>(data.entries().size()));
    ASSERT_EQ(cJSON_GetArraySize(data.document(kRuntimeAttributes)), static_cast<int>(data.entries().size()));
    for (const auto& item : data.entries()) {
        const DeviceEntry& entry = *item.second;
        EXPECT_EQ(entry.token(), item.first);
        EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(data.document(kStoredAttributes), item.first.c_str()),
                  entry.attributes(kStoredAttributes));
        EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(data.document(kRuntimeAttributes), item.first.c_str()),
                  entry.attributes(kRuntimeAttributes));
    }
}

// ---- fresh data and entry editing --------------------------------------------------

TEST(ConfigurationData, StartsAsTheDefaultDocumentWithoutEntries) {
    const ConfigurationData data;
    // The default document carries both version fields and an empty devices object. The runtime
    // document is a separate empty object.
    EXPECT_EQ(unformatted(data.document()), R"({"version":1,"oldest_compatible_version":1,"devices":{}})");
    EXPECT_EQ(unformatted(data.document(kRuntimeAttributes)), "{}");
    // The stored attributes document is the devices member inside the main document, not a
    // separate tree.
    EXPECT_EQ(data.document(kStoredAttributes), cJSON_GetObjectItem(data.document(), "devices"));
    // Indices 2 and -1 give null instead of throwing.
    EXPECT_EQ(data.document(2), nullptr);
    EXPECT_EQ(data.document(-1), nullptr);
    EXPECT_TRUE(data.entries().empty());
}

TEST(ConfigurationData, AddedEntriesAppearInBothDocumentsInOrderOfAddition) {
    ConfigurationData data;
    add(data, "zeta", R"({"alias": "Z"})", R"({"is_present": true})");
    add(data, "alpha", R"({"alias": "A"})", R"({"is_present": false})");
    expectConsistent(data);
    // Both documents keep members in insertion order, so zeta prints before alpha.
    EXPECT_EQ(unformatted(data.document(kStoredAttributes)),
              R"({"zeta":{"alias":"Z"},"alpha":{"alias":"A"}})");
    EXPECT_EQ(unformatted(data.document(kRuntimeAttributes)),
              R"({"zeta":{"is_present":true},"alpha":{"is_present":false}})");

    std::vector<std::string> order;
    for (const auto& item : data.entries()) order.push_back(item.first);
    // entries() iterates in token order, so alpha comes first even though zeta was added first.
    EXPECT_EQ(order, (std::vector<std::string>{"alpha", "zeta"}));

    ASSERT_NE(data.findEntry("alpha"), nullptr);
    EXPECT_EQ(&data.getEntry(std::string("alpha")), data.findEntry("alpha"));
    EXPECT_EQ(&data.getEntry("zeta"), data.findEntry(std::string("zeta")));
    // Lookups are case sensitive. A null C string yields null rather than throwing.
    EXPECT_EQ(data.findEntry("ALPHA"), nullptr);
    EXPECT_EQ(data.findEntry(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_TRUE(hasToken("zeta", data));
    EXPECT_FALSE(hasToken("Zeta", data));

    data.removeEntry("zeta");
    expectConsistent(data);
    EXPECT_EQ(unformatted(data.document(kStoredAttributes)), R"({"alpha":{"alias":"A"}})");
    EXPECT_EQ(data.findEntry("zeta"), nullptr);
}

TEST(ConfigurationData, ACollidingTokenIsRefusedAndLeavesTheDataAsItWas) {
    ConfigurationData data;
    add(data, "dev", R"({"alias": "first"})");
    const std::string before = printed(data.document());
    // The second add reuses the token and throws. The payload carries the code, the constant's
    // name, a source line, the translator name and a single ordered item describing the token.
    const Payload payload = expectQverr([&] { add(data, "dev", R"({"alias": "second"})"); });
    EXPECT_EQ(payload.code(), -52013);
    EXPECT_EQ(payload.string("error_constant"), "qvapalerr_objectNameCollision");
    EXPECT_EQ(payload.line(), 37);
    EXPECT_EQ(payload.string("translator"), "kzlator_qvOrvelVudEVIExpert");
    EXPECT_EQ(payload.orderedData(), std::vector<std::string>{tokenUsage("dev")});
    EXPECT_EQ(printed(data.document()), before);
    expectConsistent(data);
}

TEST(ConfigurationData, ATokenWithANulByteIsRefused) {
    ConfigurationData data;
    // The explicit length keeps the embedded NUL. The C-string constructor would have stopped at
    // "de".
    const std::string token("de\0v", 4);
    EXPECT_EQ(expectQverr([&] { add(data, token, "{}"); }).code(), -52005);
    EXPECT_TRUE(data.entries().empty());
    EXPECT_EQ(cJSON_GetArraySize(data.document(kStoredAttributes)), 0);
}

TEST(ConfigurationData, MissingEntriesCarryTheTokenAndTheirLine) {
    ConfigurationData data;
    add(data, "present", "{}");
    const std::string before = printed(data.document());

    struct Case {
        const char* name;
        std::function<void()> call;
        int line;
    };
    // The const reference selects the const getEntry overload, so each overload's own throw site
    // is exercised. Each reports its own line.
    const ConfigurationData& constData = data;
    // Every case uses "PRESENT", which differs from the existing token only in case. A
    // case-insensitive lookup would wrongly succeed here instead of throwing.
    const Case cases[] = {
        {"removeEntry", [&] { data.removeEntry("PRESENT"); }, 59},
        {"getEntry(std::string)", [&] { data.getEntry(std::string("PRESENT")); }, 86},
        {"getEntry(const std::string) const", [&] { constData.getEntry(std::string("PRESENT")); }, 86},
        {"getEntry(const char*)", [&] { data.getEntry("PRESENT"); }, 94},
    };
    for (const Case& c : cases) {
        const Payload payload = expectQverr(c.call);
        EXPECT_EQ(payload.code(), kDeviceEntryNotFound) << c.name;
        EXPECT_EQ(payload.string("error_constant"), "qvkzl::kErrorDeviceEntryNotFound") << c.name;
        EXPECT_EQ(payload.line(), c.line) << c.name;
        EXPECT_EQ(payload.orderedData(), std::vector<std::string>{tokenUsage("PRESENT")}) << c.name;
    }
    EXPECT_EQ(printed(data.document()), before);
}

TEST(ConfigurationData, TokensDifferingOnlyInCaseAreSeparateDevices) {
    ConfigurationData data;
    add(data, "Dev", R"({"alias": "upper"})", R"({"n": 1})");
    add(data, "dev", R"({"alias": "lower"})", R"({"n": 2})");
    expectConsistent(data);

    // Removing one must free exactly its own objects: the other entry's
    // pointers stay valid (AddressSanitizer reports it otherwise).
    data.removeEntry("dev");
    expectConsistent(data);
    // The surviving entry's attributes still read correctly, which shows only the removed entry's
    // objects were freed.
    EXPECT_EQ(getEntryString(data.getEntry("Dev"), "alias", kStoredAttributes), "upper");
    EXPECT_EQ(unformatted(data.getEntry("Dev").attributes(kRuntimeAttributes)), R"({"n":1})");

    // Adding "dev" back and then removing "Dev" checks removal in the opposite order.
    add(data, "dev", R"({"alias": "lower again"})", R"({"n": 3})");
    data.removeEntry("Dev");
    expectConsistent(data);
    EXPECT_EQ(getEntryString(data.getEntry("dev"), "alias", kStoredAttributes), "lower again");
}

// ---- copies --------------------------------------------------------------------------

TEST(ConfigurationDataCopy, IsDeepAndItsEntriesPointIntoTheCopy) {
    ConfigurationData original;
    add(original, "Dev", R"({"alias": "upper"})", R"({"n": 1})");
    add(original, "dev", R"({"alias": "lower"})", R"({"n": 2})");

    // Three copy paths are covered: clone returns an owned pointer, the copy constructor, and copy
    // assignment onto data that already held an entry "old".
    std::unique_ptr<ConfigurationData> clone(original.clone());
    ConfigurationData copy(original);
    ConfigurationData assigned;
    add(assigned, "old", "{}");
    assigned = original;

    for (ConfigurationData* data : {clone.get(), &copy, &assigned}) {
        expectConsistent(*data);
        EXPECT_EQ(printed(data->document()), printed(original.document()));
        // Distinct document pointers with identical printouts show that the copy is deep.
        EXPECT_NE(data->document(), original.document());
        // Each runtime object goes with its own token, not with the first
        // one that matches ignoring case.
        EXPECT_EQ(unformatted(data->getEntry("dev").attributes(kRuntimeAttributes)), R"({"n":2})");
        EXPECT_EQ(unformatted(data->getEntry("Dev").attributes(kRuntimeAttributes)), R"({"n":1})");
        EXPECT_TRUE(data->getEntry("dev").equals(original.getEntry("dev")));
    }

    copy.removeEntry("Dev");
    // Editing the copy after a removal must leave the original untouched, with "lower" and "Dev"
    // still there.
    FakeProvider::setString(copy.getEntry("dev").attributes(kStoredAttributes), "alias", "changed");
    EXPECT_EQ(getEntryString(original.getEntry("dev"), "alias", kStoredAttributes), "lower");
    EXPECT_NE(original.findEntry("Dev"), nullptr);
}

TEST(ConfigurationDataCopy, MovedDataKeepsItsEntriesValid) {
    ConfigurationData source;
    add(source, "dev", R"({"alias": "a"})");
    const DeviceEntry* entry = source.findEntry("dev");
    // Moving keeps the same DeviceEntry address, so pointers taken from the source stay usable.
    ConfigurationData moved(std::move(source));
    EXPECT_EQ(moved.findEntry("dev"), entry);
    expectConsistent(moved);
    ConfigurationData target;
    target = std::move(moved);
    EXPECT_EQ(target.findEntry("dev"), entry);
    EXPECT_EQ(getEntryString(*entry, "alias", kStoredAttributes), "a");
}

TEST(ConfigurationDataCopy, ARuntimeObjectWithoutTheDeviceIsObjectItemNotFound) {
    ConfigurationData data;
    add(data, "Dev", "{}", R"({"n": 1})");
    add(data, "dev", "{}", R"({"n": 2})");
    // A caller removes the runtime attributes of one device by hand.
    cJSON_DeleteItemFromObjectCaseSensitive(data.document(kRuntimeAttributes), "dev");
    const Payload payload = expectQverr([&] { ConfigurationData copy(data); });
    EXPECT_EQ(payload.code(), -52006);
    EXPECT_EQ(payload.string("error_constant"), "jsonErrorsObjectItemNotFound");
}

// ---- entries and queries ---------------------------------------------------------------

TEST(DeviceEntry, EqualityComparesTokenAndPrintedAttributes) {
    ConfigurationData a;
    ConfigurationData b;
    add(a, "dev", R"({"x": 1, "y": 2})", R"({"is_present": true})");
    add(a, "other", R"({"x": 1, "y": 2})", R"({"is_present": true})");
    add(b, "dev", R"({"x": 1, "y": 2})", R"({"is_present": true})");
    // The attributes are the same but the members are in the opposite order, which is used below.
    add(b, "reordered", R"({"y": 2, "x": 1})", R"({"is_present": true})");
    add(b, "absent", R"({"x": 1, "y": 2})", R"({"is_present": false})");

    EXPECT_TRUE(a.getEntry("dev").equals(b.getEntry("dev")));
    EXPECT_TRUE(a.getEntry("dev") == b.getEntry("dev"));
    EXPECT_FALSE(a.getEntry("dev") != b.getEntry("dev"));
    EXPECT_FALSE(a.getEntry("dev").equals(a.getEntry("other")));   // token
    EXPECT_FALSE(a.getEntry("dev").equals(b.getEntry("absent")));  // runtime
    // A standalone entry with token "dev" whose stored object lists the same members in a
    // different order. Equality compares printed text, so it is unequal.
    const DeviceEntry reordered("dev", b.getEntry("reordered").attributes(kStoredAttributes),
                                b.getEntry("reordered").attributes(kRuntimeAttributes));
    EXPECT_FALSE(a.getEntry("dev").equals(reordered));  // member order
}

TEST(DeviceEntry, GetBoolIsOptionalAndTyped) {
    ConfigurationData data;
    add(data, "dev", R"({"Simulated": true, "alias": "x"})", R"({"is_present": false})");
    const DeviceEntry& entry = data.getEntry("dev");
    // The member name match ignores case, so "Simulated" is found. A missing member gives nullopt,
    // while a non-bool member or an index of 2 throws -52004.
    EXPECT_EQ(entry.getBool("simulated", kStoredAttributes), std::optional<bool>(true));
    EXPECT_EQ(entry.getBool("is_present", kRuntimeAttributes), std::optional<bool>(false));
    EXPECT_EQ(entry.getBool("is_present", kStoredAttributes), std::nullopt);
    EXPECT_EQ(expectQverr([&] { entry.getBool("alias", kStoredAttributes); }).code(), -52004);
    EXPECT_EQ(expectQverr([&] { entry.getBool("simulated", 2); }).code(), -52004);
}

TEST(EntryQueries, ReadTypedMembersIgnoringTheCaseOfTheirNames) {
    ConfigurationData data;
    add(data, "dev", R"({"Alias": "PXI1Slot2", "simulated": false, "count": 3})", R"({"is_present": true})");
    const DeviceEntry& entry = data.getEntry("dev");
    // These helpers also fold member names. Unlike getBool, a missing member is an error (-52006)
    // rather than empty.
    EXPECT_EQ(getEntryString(entry, "alias", kStoredAttributes), "PXI1Slot2");
    EXPECT_FALSE(getEntryBool(entry, "SIMULATED", kStoredAttributes));
    EXPECT_TRUE(getEntryBool(entry, "is_present", kRuntimeAttributes));

    struct Case {
        std::function<void()> call;
        std::int32_t code;
    };
    // A missing member gives -52006. A wrong value type or an invalid index such as 7 or -1 gives
    // -52004.
    const Case cases[] = {
        {[&] { getEntryString(entry, "missing", kStoredAttributes); }, -52006},
        {[&] { getEntryString(entry, "count", kStoredAttributes); }, -52004},
        {[&] { getEntryString(entry, "alias", 7); }, -52004},
        {[&] { getEntryBool(entry, "alias", kStoredAttributes); }, -52004},
        {[&] { getEntryBool(entry, "missing", kRuntimeAttributes); }, -52006},
        {[&] { getEntryBool(entry, "is_present", -1); }, -52004},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(expectQverr(cases[i].call).code(), cases[i].code) << "case " << i;
    }
}

TEST(EntryQueries, CollectAttributeValuesInTokenOrder) {
    ConfigurationData data;
    add(data, "c", R"({"alias": "third"})");
    add(data, "a", R"({"ALIAS": "first"})");
    add(data, "b", R"({"other": 1})");
    // Values come in token order, a then c. Entry b has no alias and is skipped, and "ALIAS"
    // matches by folding.
    EXPECT_EQ(collectAttributeValues("alias", kStoredAttributes, data),
              (std::vector<std::string>{"first", "third"}));
    // Runtime attributes and index 3 both give an empty result rather than an error.
    EXPECT_TRUE(collectAttributeValues("alias", kRuntimeAttributes, data).empty());
    EXPECT_TRUE(collectAttributeValues("alias", 3, data).empty());
    // A non-string alias makes the whole collection throw -52004, not skip the entry.
    add(data, "d", R"({"alias": 4})");
    EXPECT_EQ(expectQverr([&] { collectAttributeValues("alias", kStoredAttributes, data); }).code(), -52004);
}

TEST(EntryQueries, FindEntryByAttributeComparesFoldedTexts) {
    ConfigurationData data;
    add(data, "a", R"({"alias": "PXI1Slot2"})");
    add(data, "b", R"({"alias": "\u00c4rger"})");
    EXPECT_EQ(findEntryByAttribute("alias", "pxi1slot2", kStoredAttributes, data), data.findEntry("a"));
    const ConfigurationData& constData = data;
    EXPECT_EQ(findEntryByAttribute("alias", "\xC3\xA4RGER", kStoredAttributes, constData),
              data.findEntry("b"));
    EXPECT_EQ(findEntryByAttribute("alias", "PXI1Slot3", kStoredAttributes, data), nullptr);

    // An entry without the attribute before the match is an error.
    add(data, "0", R"({"serial_number": ""})");
    EXPECT_EQ(
        expectQverr([&] { findEntryByAttribute("alias", "PXI1Slot2", kStoredAttributes, data); }).code(),
        -52006);
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
