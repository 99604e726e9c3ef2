/*
 * Checks SimplePolicy's add and remove rules against a ConfigurationData whose devices are built
 * from stored and runtime JSON attributes. The addition cases fix the order of refusals: a taken
 * token, then a device that is not simulated, then one that is not present, then a taken alias.
 * canAdd must say true exactly where add goes through, and neither may change the data. A removal
 * is refused only for a present, non-simulated device, and remove must consult the virtual
 * canRemove. Missing or wrongly typed members make both kinds of check throw.
 */
#include <qvjsonconfig/SimplePolicy.h>
#include <qvkzl/errors.h>

#include <cstdint>
#include <string>

#include "PolicyTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

// Marks a case that must be allowed: canAdd is then expected to return true and add must not
// throw.
constexpr std::int32_t kAllowed = 0;
// Code expected when the token already names an entry, compared against payload.code().
constexpr std::int32_t kTokenTaken = -52013;

// Builds the single ordered_data element that an alias collision is expected to carry. It names
// the alias as the caller wrote it, for example "DEV1" rather than the stored "Dev1".
std::string aliasUsage(const std::string& alias) {
    return R"({"type":"usage","usage":"kUsageTypeDuplicateAlias","value":")" + alias +
           R"(","value_type":"string"})";
}

class SimplePolicyTest : public ::testing::Test {
  protected:
    // Runs for each test, so every test starts with two present devices. SIM:1 supplies the token
    // and the alias Dev1 that the cases collide with, and the real PCI:2 shows that real devices'
    // aliases count too.
    SimplePolicyTest() {
        addDevice(data_, "SIM:1", R"({"alias": "Dev1", "simulated": true})", R"({"is_present": true})");
        addDevice(data_, "PCI:2", R"({"alias": "PXI1Slot2", "simulated": false})", R"({"is_present": true})");
    }

    ConfigurationData data_;
};

TEST_F(SimplePolicyTest, AdditionsAreRefusedForTheFirstReasonThatApplies) {
    struct Case {
        const char* what;
        std::string token;
        const char* stored;
        const char* runtime;
        // Passed to the SimplePolicy constructor. The cases show that only the value 1 turns the
        // alias test on; 0 and 2 both skip it.
        std::int32_t checkAliasCollision;
        std::int32_t code;
        // line and constant name where in SimplePolicy the error is expected to be raised; allowed
        // cases leave them 0 and empty.
        int line;
        const char* constant;
        std::string usage;  // the one "ordered_data" element, or empty for none
    };
    const Case cases[] = {
        {"token taken comes before everything", "SIM:1", R"({"alias": "dev1", "simulated": true})",
         R"({"is_present": true})", 1, kTokenTaken, 57, "qvapalerr_objectNameCollision", tokenUsage("SIM:1")},
        {"token taken, nothing else right either", "SIM:1", R"({"alias": "x", "simulated": false})",
         R"({"is_present": false})", 1, kTokenTaken, 57, "qvapalerr_objectNameCollision",
         tokenUsage("SIM:1")},
        {"real and absent: not simulated", "SIM:3", R"({"alias": "x", "simulated": false})",
         R"({"is_present": false})", 1, qvkzl::kErrorCannotAddNonSimulatedDevice, 63,
         "qvkzl::kErrorCannotAddNonSimulatedDevice", ""},
        {"real and present: not simulated", "SIM:3", R"({"alias": "x", "simulated": false})",
         R"({"is_present": true})", 1, qvkzl::kErrorCannotAddNonSimulatedDevice, 63,
         "qvkzl::kErrorCannotAddNonSimulatedDevice", ""},
        {"not simulated comes before a taken alias", "SIM:3", R"({"alias": "DEV1", "simulated": false})",
         R"({"is_present": true})", 1, qvkzl::kErrorCannotAddNonSimulatedDevice, 63,
         "qvkzl::kErrorCannotAddNonSimulatedDevice", ""},
        {"simulated but not accessible", "SIM:3", R"({"alias": "DEV1", "simulated": true})",
         R"({"is_present": false})", 1, qvkzl::kErrorDevCannotBeAccessed, 66,
         "qvkzl::kErrorDevCannotBeAccessed", ""},
        {"alias taken in another letter case", "SIM:3", R"({"alias": "DEV1", "simulated": true})",
         R"({"is_present": true})", 1, qvkzl::kErrorAliasCollision, 60, "qvkzl::kErrorAliasCollision",
         aliasUsage("DEV1")},
        {"alias of a real device taken", "SIM:3", R"({"alias": "pxi1slot2", "simulated": true})",
         R"({"is_present": true})", 1, qvkzl::kErrorAliasCollision, 60, "qvkzl::kErrorAliasCollision",
         aliasUsage("pxi1slot2")},
        {"alias test off", "SIM:3", R"({"alias": "Dev1", "simulated": true})", R"({"is_present": true})", 0,
         kAllowed, 0, "", ""},
        {"alias test only for the value 1", "SIM:3", R"({"alias": "Dev1", "simulated": true})",
         R"({"is_present": true})", 2, kAllowed, 0, "", ""},
        {"free alias", "SIM:3", R"({"alias": "Dev3", "simulated": true})", R"({"is_present": true})", 1,
         kAllowed, 0, "", ""},
        {"alias test off needs no alias", "SIM:3", R"({"simulated": true})", R"({"is_present": true})", 0,
         kAllowed, 0, "", ""},
        {"tokens are compared byte for byte", "sim:1", R"({"alias": "Dev3", "simulated": true})",
         R"({"is_present": true})", 1, kAllowed, 0, "", ""},
    };
    // Taken once before all cases: even the allowed add calls are expected to leave data_
    // unchanged, so add judges without inserting the device.
    const std::string before = snapshot(data_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new policy per case, since the alias switch is fixed when the policy is constructed.
        const SimplePolicy policy(c.checkAliasCollision);
        qvjsonlh::CppJson stored(c.stored);
        qvjsonlh::CppJson runtime(c.runtime);
        // canAdd and add must agree: true here exactly where add completes without an error.
        EXPECT_EQ(policy.canAdd(c.token, stored.get(), runtime.get(), data_), c.code == kAllowed);
        if (c.code == kAllowed) {
            EXPECT_NO_THROW(policy.add(c.token, stored.get(), runtime.get(), data_));
            continue;
        }
        // In a refused case add must throw a qverr error, whose payload carries the code, the
        // raising line and the named strings checked below.
        const Payload payload = expectQverr([&] { policy.add(c.token, stored.get(), runtime.get(), data_); });
        EXPECT_EQ(payload.code(), c.code);
        EXPECT_EQ(payload.line(), c.line);
        EXPECT_EQ(payload.string("error_constant"), c.constant);
        EXPECT_NE(payload.string("file").find("SimplePolicy"), std::string::npos);
        EXPECT_EQ(payload.string("component"), "qvorvelvudeviexpert");
        EXPECT_EQ(payload.string("translator"), "kzlator_qvOrvelVudEVIExpert");
        // Token and alias refusals carry one usage element; the simulated and accessibility
        // refusals carry none.
        const std::vector<std::string> expected =
            c.usage.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.usage};
        EXPECT_EQ(payload.orderedData(), expected);
    }
    EXPECT_EQ(snapshot(data_), before) << "the policy changed the data";
}

// A missing member is expected to give -52006 and a wrongly typed one -52004, thrown from canAdd
// as well as add rather than making canAdd return false.
TEST_F(SimplePolicyTest, MembersTheChecksNeedMustBeThereWithTheirTypes) {
    struct Case {
        const char* what;
        const char* stored;
        const char* runtime;
        std::int32_t code;
    };
    const Case cases[] = {
        {"no simulated", R"({"alias": "x"})", R"({"is_present": true})", -52006},
        {"simulated not a boolean", R"({"alias": "x", "simulated": "yes"})", R"({"is_present": true})",
         -52004},
        {"no is_present", R"({"alias": "x", "simulated": true})", R"({})", -52006},
        {"is_present not a boolean", R"({"alias": "x", "simulated": true})", R"({"is_present": 1})", -52004},
        {"no alias", R"({"simulated": true})", R"({"is_present": true})", -52006},
        {"alias not a string", R"({"alias": 7, "simulated": true})", R"({"is_present": true})", -52004},
    };
    // Alias test on, so alias is among the members required.
    const SimplePolicy policy(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvjsonlh::CppJson stored(c.stored);
        qvjsonlh::CppJson runtime(c.runtime);
        EXPECT_EQ(expectQverr([&] { policy.canAdd("SIM:3", stored.get(), runtime.get(), data_); }).code(),
                  c.code);
        EXPECT_EQ(expectQverr([&] { policy.add("SIM:3", stored.get(), runtime.get(), data_); }).code(),
                  c.code);
    }
}

// Member names are matched without regard to letter case: Alias, SIMULATED and Is_Present all
// count.
TEST_F(SimplePolicyTest, MembersAreFoundInAnyLetterCase) {
    qvjsonlh::CppJson stored(R"({"Alias": "Dev3", "SIMULATED": true})");
    qvjsonlh::CppJson runtime(R"({"Is_Present": true})");
    EXPECT_TRUE(SimplePolicy(1).canAdd("SIM:3", stored.get(), runtime.get(), data_));
}

TEST_F(SimplePolicyTest, OnlyAPresentRealDeviceCannotBeRemoved) {
    struct Case {
        const char* what;
        const char* stored;
        const char* runtime;
        bool removable;
    };
    const Case cases[] = {
        {"present real device", R"({"simulated": false})", R"({"is_present": true})", false},
        {"present simulated device", R"({"simulated": true})", R"({"is_present": true})", true},
        {"absent real device", R"({"simulated": false})", R"({"is_present": false})", true},
        {"absent device, simulated not looked at", R"({})", R"({"is_present": false})", true},
    };
    const SimplePolicy policy(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate ConfigurationData per case holds just the device under test, under token T.
        ConfigurationData data;
        addDevice(data, "T", c.stored, c.runtime);
        const DeviceEntry& entry = data.getEntry("T");
        EXPECT_EQ(policy.canRemove(entry), c.removable);
        if (c.removable) {
            EXPECT_NO_THROW(policy.remove(entry));
            continue;
        }
        const Payload payload = expectQverr([&] { policy.remove(entry); });
        EXPECT_EQ(payload.code(), qvkzl::kErrorCannotRemovePresentDevice);
        EXPECT_EQ(payload.line(), 92);
        EXPECT_EQ(payload.string("error_constant"), "qvkzl::kErrorCannotRemovePresentDevice");
        EXPECT_EQ(payload.string("translator"), "kzlator_qvOrvelVudEVIExpert");
        EXPECT_TRUE(payload.orderedData().empty());
        // A refused remove must leave the entry in the data.
        EXPECT_NE(data.findEntry("T"), nullptr) << "the policy removed the entry";
    }
}

// is_present is needed for every removal, simulated only once the device is present. Both gaps
// throw -52006 from canRemove and from remove alike.
TEST_F(SimplePolicyTest, ARemovalNeedsThePresenceAndForAPresentDeviceTheSimulatedFlag) {
    const SimplePolicy policy(1);
    ConfigurationData data;
    addDevice(data, "no presence", R"({"simulated": true})", R"({})");
    addDevice(data, "present, no flag", R"({})", R"({"is_present": true})");
    for (const char* token : {"no presence", "present, no flag"}) {
        SCOPED_TRACE(token);
        EXPECT_EQ(expectQverr([&] { policy.canRemove(data.getEntry(token)); }).code(), -52006);
        EXPECT_EQ(expectQverr([&] { policy.remove(data.getEntry(token)); }).code(), -52006);
    }
}

// remove must ask canRemove through virtual dispatch. The subclass that allows everything removes
// the present real PCI:2, which plain SimplePolicy refuses.
TEST_F(SimplePolicyTest, RemoveAsksTheOverridingCheck) {
    class Lenient : public SimplePolicy {
      public:
        Lenient() : SimplePolicy(1) {}
        bool canRemove(const DeviceEntry&) const override { return true; }
    };
    const Lenient lenient;
    const PolicyInterface& policy = lenient;
    EXPECT_NO_THROW(policy.remove(data_.getEntry("PCI:2")));
    EXPECT_THROW(SimplePolicy(1).remove(data_.getEntry("PCI:2")), qverr::Exception);
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
