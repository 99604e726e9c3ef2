/*
 * Tests the simulated-accessory helpers: which model texts count as simulated radio heads or RF
 * switches, and where each model's configuration file lies below the shared-state directory. Other
 * tests cover how names are looked up and default aliases made from a configuration, and how the
 * dependents of a parent are loaded into a token set. StateTree and the entry builders from
 * AccessoryTestSupport lay out the configuration files.
 */
#include <orvelexpert/SimulatedAccessories.h>

#include "AccessoryTestSupport.h"

#include <set>

namespace {

using namespace accessorytest;
using namespace OrvelVudEVIExpert;

// The model predicates ignore letter case but not a trailing space, and "QV Vadr-8362" is neither
// kind.
TEST(SimulatedAccessoryModels, AreRecognisedWithoutRegardToCase) {
    struct Case {
        const char* text;
        bool head;
        bool rfSwitch;
    } const cases[] = {
        {"QV Vadr-8361", true, false},  {"qv vADR-8361", true, false},  {"QV Plov-9047", false, true},
        {"QV PLOV-9047", false, true},  {"QV Vadr-8362", false, false}, {"QV Vadr-8361 ", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSimulatedRadioHeadModel(c.text), c.head) << c.text;
        EXPECT_EQ(isSimulatedRfSwitchModel(c.text), c.rfSwitch) << c.text;
    }
}

TEST(SimAccessoryConfigPath, NamesTheFileOfEachModelExactly) {
    const std::string root = qvsysq::getSharedStateDir();
    EXPECT_EQ(simAccessoryConfigPath(kHeadModel), root + "/qvtolm/config/qv-orvel/simdev/orvelhead/qvsimdev_orvelhead.config");
    EXPECT_EQ(simAccessoryConfigPath(kSwitchModel),
              root + "/qvtolm/config/qv-orvel/simdev/orvelrfswitch/qvsimdev_orvelRfSwitch.config");
    // Unlike the model predicates, the path lookup needs the exact text: lower-case head text
    // gives an empty path.
    EXPECT_EQ(simAccessoryConfigPath("qv vadr-8361"), "");
    EXPECT_EQ(simAccessoryConfigPath("QV Vadr-8362"), "");
}

class SimulatedHelpersTest : public ::testing::Test {
  protected:
    StateTree tree_;
};

TEST_F(SimulatedHelpersTest, NameLookupAndDefaultAliases) {
    Configurations configs(tree_, moduleEntry("IF", "/dev/qv/if0"),
                           simulatedEntry("{H1}", "Head1", 0x4E05, 0, "IF"), "");
    // Lookup by name is case-sensitive, and an empty name is never found.
    EXPECT_TRUE(isNameInSimulatedConfiguration("{H1}", *configs.heads));
    EXPECT_FALSE(isNameInSimulatedConfiguration("{h1}", *configs.heads));
    EXPECT_FALSE(isNameInSimulatedConfiguration("", *configs.heads));
    EXPECT_TRUE(isNameInSimulatedConfiguration("IF", *configs.main));

    // A head under the IF module with index 0 becomes "rf0". A switch under a known head gets that
    // head's name "Head1" as a prefix, but no prefix under a parent absent from the configuration.
    // A model of neither kind gets an empty name.
    EXPECT_EQ(makeSimulatedAccessoryName(kHeadModel, 0, "IF", *configs.main), "rf0");
    EXPECT_EQ(makeSimulatedAccessoryName(kSwitchModel, 1, "{H1}", *configs.heads), "Head1switch1");
    EXPECT_EQ(makeSimulatedAccessoryName(kSwitchModel, 2, "{none}", *configs.heads), "switch2");
    EXPECT_EQ(makeSimulatedAccessoryName("QV Vadr-8362", 1, "IF", *configs.main), "");
}

TEST_F(SimulatedHelpersTest, DependentsAreTheEntriesNamingTheParent) {
    writeFile(tree_.switchFile(), configuration(simulatedEntry("{S2}", "b", 0x4E06, 2, "{H1}") + "," +
                                                simulatedEntry("{S1}", "a", 0x4E06, 1, "{H1}") + "," +
                                                simulatedEntry("{S3}", "c", 0x4E06, 1, "{H2}")));
    // The "stale" token shows that loading replaces the set. Only the entries naming {H1} as
    // parent are kept, whatever their index or order, and a parent no entry names returns false
    // with an empty set.
    std::set<std::string> tokens{"stale"};
    EXPECT_TRUE(loadSimulatedAccessories("{H1}", kSwitchModel, tokens));
    EXPECT_EQ(tokens, (std::set<std::string>{"{S1}", "{S2}"}));
    EXPECT_FALSE(loadSimulatedAccessories("{h1}", kSwitchModel, tokens));
    EXPECT_TRUE(tokens.empty());
}

TEST_F(SimulatedHelpersTest, UnknownOrMissingModelOpensNoFile) {
    std::filesystem::remove_all(OrvelVudEVIExpert::mainDirectory(qvsysq::getSharedStateDir()));
    std::set<std::string> tokens{"stale"};
    // Null, empty, lower-case and unrecognised model texts return false with the set emptied, even
    // though the main directory was just removed.
    for (const char* model : {static_cast<const char*>(nullptr), "", "qv plov-9047", "QV Vadr-8362"}) {
        EXPECT_FALSE(loadSimulatedAccessories("IF", model, tokens)) << (model ? model : "null");
        EXPECT_TRUE(tokens.empty());
    }
    // A known model whose directory is gone fails as the file does.
    EXPECT_EQ(thrownCode([&] { loadSimulatedAccessories("IF", kHeadModel, tokens); }), -52006);
}

}  // namespace
