/*
 * Checks SimpleRenamer, which gives the entry under a token a new alias inside a
 * ConfigurationData. A refused rename throws and leaves the data as it was. The alias itself is
 * judged before the token is looked up, and a collision, matched without regard to letter case, is
 * refused unless resolving is asked for. When resolving, the entry holding the colliding alias is
 * given a numbered alias with the first free suffix, and rename returns that entry; otherwise it
 * returns null.
 */
#include <qvjsonconfig/SimpleRenamer.h>
#include <qvkzl/errors.h>

#include <cstdint>
#include <map>
#include <string>

#include "PolicyTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

// Token -> stored alias of every entry that has one.
std::map<std::string, std::string> aliases(const ConfigurationData& data) {
    std::map<std::string, std::string> result;
    for (const auto& [token, entry] : data.entries()) {
        const cJSON* alias = cJSON_GetObjectItem(entry->attributes(kStoredAttributes), "alias");
        // Entries whose alias is missing or is not a string are left out of the map, so a test can
        // compare the whole result at once.
        if (cJSON_IsString(alias)) result[token] = alias->valuestring;
    }
    return result;
}

class SimpleRenamerTest : public ::testing::Test {
  protected:
    // Three simulated devices. C's dev2_1 is already a numbered form of B's Dev2, so moving B must
    // skip it.
    void SetUp() override {
        addDevice(data_, "A", R"({"serial_number": "1", "alias": "Dev1", "simulated": true})");
        addDevice(data_, "B", R"({"serial_number": "2", "alias": "Dev2", "simulated": true})");
        addDevice(data_, "C", R"({"serial_number": "3", "alias": "dev2_1", "simulated": true})");
    }

    ConfigurationData data_;
};

TEST_F(SimpleRenamerTest, RefusedRenamesLeaveEverythingUnchanged) {
    struct Case {
        const char* what;
        std::string token;
        const char* alias;
        bool resolve;
        std::int32_t code;
    };
    // An alias of 255 bytes must already be refused as too long.
    const std::string tooLong(255, 'a');
    const Case cases[] = {
        {"null alias", "A", nullptr, true, qvkzl::kErrorNULLPtr},
        {"empty alias", "A", "", true, qvkzl::kErrorEmptyString},
        {"a space", "A", "Dev 9", true, qvkzl::kErrorInvalidCharInString},
        {"another character outside the rules", "A", "Dev/9", true, qvkzl::kErrorInvalidCharInString},
        {"a leading underscore", "A", "_Dev9", true, qvkzl::kErrorLeadingUnderscoreInString},
        {"255 bytes", "A", tooLong.c_str(), true, qvkzl::kErrorNameTooLong},
        {"the name is checked before the token", "nobody", "_Dev9", true,
         qvkzl::kErrorLeadingUnderscoreInString},
        {"unknown token", "nobody", "Dev9", true, qvkzl::kErrorDeviceEntryNotFound},
        {"tokens compare byte for byte", "a", "Dev9", true, qvkzl::kErrorDeviceEntryNotFound},
        {"collision not resolved", "A", "DEV2", false, qvkzl::kErrorAliasCollision},
        {"collision with a numbered alias not resolved", "A", "Dev2_1", false, qvkzl::kErrorAliasCollision},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken per case, so each refusal is checked against the data it started from.
        const std::string before = snapshot(data_);
        SimpleRenamer renamer(data_);
        const Payload payload = expectQverr([&] { renamer.rename(c.token, c.alias, c.resolve); });
        EXPECT_EQ(payload.code(), c.code);
        EXPECT_EQ(snapshot(data_), before);
    }
}

TEST_F(SimpleRenamerTest, ACollisionThatIsNotResolvedNamesTheAlias) {
    SimpleRenamer renamer(data_);
    // The error names the alias as requested, dev2, not B's stored Dev2.
    const Payload payload = expectQverr([&] { renamer.rename("A", "dev2", false); });
    EXPECT_EQ(payload.code(), qvkzl::kErrorAliasCollision);
    EXPECT_EQ(payload.line(), 66);
    EXPECT_NE(payload.string("file").find("SimpleRenamer"), std::string::npos);
    EXPECT_EQ(payload.string("error_constant"), "qvkzl::kErrorAliasCollision");
    EXPECT_EQ(payload.string("translator"), "kzlator_qvOrvelVudEVIExpert");
    EXPECT_EQ(
        payload.orderedData(),
        std::vector<std::string>{
            R"({"type":"usage","usage":"kUsageTypeDuplicateAlias","value":"dev2","value_type":"string"})"});
}

// An entry without an alias member cannot be renamed. The rename fails with -52006, and B keeps
// Dev2 even though resolving was asked for.
TEST_F(SimpleRenamerTest, AnEntryWithoutAliasCannotTakeOneAndNobodyIsMovedForIt) {
    addDevice(data_, "D", R"({"serial_number": "4", "simulated": true})");
    const std::string before = snapshot(data_);
    SimpleRenamer renamer(data_);
    EXPECT_EQ(expectQverr([&] { renamer.rename("D", "Dev2", true); }).code(), -52006);
    EXPECT_EQ(snapshot(data_), before);
}

TEST_F(SimpleRenamerTest, ResolvingACollisionGivesTheOtherDeviceANumberedAlias) {
    struct Case {
        const char* what;
        const char* token;
        const char* alias;
        const char* moved;  // token of the entry returned, or null
        std::map<std::string, std::string> after;
    };
    // In the third case A takes dev2 from B. Dev2_1 already matches C's dev2_1 in another letter
    // case, so B becomes Dev2_2. Renaming an entry to its own alias in another case moves no one.
    const Case cases[] = {
        {"free alias", "A", "Dev9", nullptr, {{"A", "Dev9"}, {"B", "Dev2"}, {"C", "dev2_1"}}},
        {"own alias in another letter case",
         "A",
         "DEV1",
         nullptr,
         {{"A", "DEV1"}, {"B", "Dev2"}, {"C", "dev2_1"}}},
        {"the numbered alias is taken in another letter case",
         "A",
         "dev2",
         "B",
         {{"A", "dev2"}, {"B", "Dev2_2"}, {"C", "dev2_1"}}},
        {"a numbered alias counts up", "A", "DEV2_1", "C", {{"A", "DEV2_1"}, {"B", "Dev2"}, {"C", "dev2_2"}}},
        {"the device that gives way may be the renamed one's neighbour",
         "C",
         "dev2",
         "B",
         {{"A", "Dev1"}, {"B", "Dev2_2"}, {"C", "dev2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of data_ per case, so renames do not build on each other; the returned pointer
        // must point into this copy.
        ConfigurationData data(data_);
        SimpleRenamer renamer(data);
        const DeviceEntry* moved = renamer.rename(c.token, c.alias, true);
        if (c.moved == nullptr) {
            EXPECT_EQ(moved, nullptr);
        } else {
            ASSERT_NE(moved, nullptr);
            EXPECT_EQ(moved->token(), c.moved);
            EXPECT_EQ(moved, data.findEntry(c.moved));
        }
        EXPECT_EQ(aliases(data), c.after);
    }
}

// B's member written as ALIAS is rewritten as alias in its old place between serial_number and
// simulated. A, which holds only an alias, can still be renamed.
TEST_F(SimpleRenamerTest, TheFirstFreeNumberIsTakenAndAliasesKeepTheirPlace) {
    ConfigurationData data;
    addDevice(data, "A", R"({"alias": "Dev1"})");
    addDevice(data, "B", R"({"serial_number": "2", "ALIAS": "Dev2", "simulated": true})");
    SimpleRenamer renamer(data);
    ASSERT_NE(renamer.rename("A", "Dev2", true), nullptr);
    EXPECT_EQ(compact(data.getEntry("B").attributes(kStoredAttributes)),
              R"({"serial_number":"2","alias":"Dev2_1","simulated":true})");
    EXPECT_EQ(compact(data.getEntry("A").attributes(kStoredAttributes)), R"({"alias":"Dev2"})");
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
