// The IF-module item over the stand-in hardware, route-control and storage
// libraries, with the standard shared-state directory moved into a scratch
// root for the whole program (see the relocated main).
#include "IFModuleTestSupport.h"

#include <orvelexpert/OrvelItemFactory.h>
#include <orvelexpert/t471XItem.h>

#include <caldatac/equalization.h>
#include <calinfoaccessor/CalibrationInfoAccessor.h>
#include <orvelexpert/storageHelpers/AccessorResources.h>
#include <quovasaccessorsim.h>
#include <qvrocoapisim.h>
#include <vudevicpp/itemcache.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/taskqueue.h>

#include "partitionBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace ifmoduletest;

// The HRESULT `call` throws, as the host sees its bits (0 when none).
std::uint32_t hr(const std::function<void()>& call) { return static_cast<std::uint32_t>(thrownHResult(call)); }

// Sizes the buffer from a first call that passes no buffer, then reads the log into it; the extra
// byte holds the terminator. An empty log still yields a one-byte buffer, so the result is "".
// Later tests compare with "" to show no hardware function was called.
std::string callLog() {
    std::vector<char> text(qv4711halsim_callLog(nullptr, 0) + 1);
    qv4711halsim_callLog(text.data(), text.size());
    return text.data();
}

// ---- identity and property bag -------------------------------------------------

TEST(IFModuleNames, TokensHaveOnlyTheirFirstDashOfABusNameTurned) {
    // Only the dash right after the bus prefix becomes a slash: "a-b-c" gives "a/b-c" and later
    // dashes stay. A name without such a dash, and the lowercase "pci:" prefix, come back
    // unchanged.
    EXPECT_EQ(OrvelVudEVIExpert::deviceTokenOfItemName("PCI:a-b-c"), "PCI:a/b-c");
    EXPECT_EQ(OrvelVudEVIExpert::deviceTokenOfItemName("USB:x-y"), "USB:x/y");
    EXPECT_EQ(OrvelVudEVIExpert::deviceTokenOfItemName(kSimName), kSimName);
    EXPECT_EQ(OrvelVudEVIExpert::deviceTokenOfItemName("pci:a-b"), "pci:a-b");
}

// Builds a non-simulated module on kPath. Refresh opens it through the hardware library, and the
// bag then mixes values fixed by the item with identity the library answers. Each table below is
// keyed by tag. On failure the tag is printed in hex, so the mismatching entry can be found.
TEST_F(IFModuleTest, PresentModuleShowsTheFixedTableAndWhatTheHardwareAnswers) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath));
    auto item = makeItem(kName, kIF, kPath);
    item->refresh();
    const auto bag = bagOf(*item);

    const std::map<std::uint32_t, std::int32_t> ints = {
        {0x12020000, 1}, {0x102A000, 0x401E847F}, {0x1023000, 1}, {0x101C000, 1}, {0x1048000, 2},
        {0x1079000, -1}, {0x1078000, -1},         {0x1024000, 1}, {0x100B000, 3}, {0x1030000, 4},
        {0x1031000, 8},  {0x1064000, 1}};
    for (const auto& expected : ints) EXPECT_EQ(bag.getInt(expected.first), expected.second) << std::hex << expected.first;
    // The model entry echoes kIF, the model id the item was built with.
    const std::map<std::uint32_t, std::uint32_t> uints = {
        {0x1005000, kIF}, {0x1037000, 0x180000}, {0x1003000, 0x7F3A}, {0x1002000, 1}, {0x107A000, 0},
        {0x1026000, 13},  {0x1085000, 1},        {0x1086000, 3},      {0x1018000, 5}, {0x1019000, 1},
        {0x101A000, 2},   {0x1073000, 512},      {0x1200A000, 21}};
    for (const auto& expected : uints) {
        EXPECT_EQ(bag.getUInt(expected.first), expected.second) << std::hex << expected.first;
    }
    const std::map<std::uint32_t, bool> bools = {{0x1001000, true},  {0x1008000, true},  {0x1054000, true},
                                                 {0x1020000, true},  {0x1010000, true},  {0x1014000, true},
                                                 {0x106B000, true},  {0x1009000, false}, {0x1072000, false},
                                                 {0x10001000, true}, {0x10003000, false}};
    for (const auto& expected : bools) EXPECT_EQ(bag.getBool(expected.first), expected.second) << std::hex << expected.first;
    // The clock-source list is a comma-joined set headed by "<Not Specified>". The selected entry,
    // "PXI_Clk", is one of its members. The validation test below accepts exactly this spelling
    // and refuses "pxi_clk".
    const std::map<std::uint32_t, std::string> texts = {
        {0x101D000, kName},
        {0x1027000, kName},
        {0x101E000, "qv-orvel"},
        {0x1004000, "Tavrix"},
        {0x101F000, "IF1"},
        {0x1006000, "QV PXIe-4712"},
        {0x1007000, "S1"},
        {0x100A000, "PXI1"},
        {0x16002000, "libqv4711hal.so"},
        {0x16003000, kPath},
        {0x1070000, kPath},
        {0x12023000, "<Not Specified>,OnboardClock,RefIn,RefIn2,PXI_Clk,PXI_ClkMaster,ClkIn,None"},
        {0x12022000, "PXI_Clk"},
        {0x12026000, "aux"},
        {0x12019000, "<Not Specified>"},
        {0x1201A000, "<Not Specified>"},
        {0x12003000, "<Not Specified>"},
        {0x12007000, "<Not Specified>"},
        {0x1075000, "D"},
        {0x102F000, "1.2.3"}};
    for (const auto& expected : texts) EXPECT_EQ(bag.getString(expected.first), expected.second) << std::hex << expected.first;
    // Exact floating comparison is used here because the expected values are whole numbers.
    EXPECT_EQ(number(bag, 0x1067000), 88.0);
    EXPECT_EQ(number(bag, 0x1066000), 0.0);
    EXPECT_EQ(bag.getUInt(0x10002000), 1u);  // a new debug entry
    // The module's own revision: asked without a device, not with an empty name.
    EXPECT_EQ(qv4711halsim_lastDeviceWasNull("rfplat_getModuleRev"), 1);
    // The GUID is read through the bag's raw interface and must succeed. Its leading fields are
    // then compared with known values, unlike the simulated case below, which reads all zeros.
    GUID guid{};
    ASSERT_EQ(bag->GetGuid(0x1022000, &guid), S_OK);
    EXPECT_EQ(guid.Data1, 0x0A0B0C0Du);
    EXPECT_EQ(guid.Data2, 0x0102);
    // A present, non-simulated module holds a head session after refresh; the simulated module
    // below does not.
    EXPECT_TRUE(item->hasHeadSession());
}

// A simulated module of another model whose "uuid" attribute cannot be parsed. The GUID falls back
// to zeros instead of failing the refresh. The empty call log shows that refresh reached no
// hardware function.
TEST_F(IFModuleTest, SimulatedModuleTouchesNoHardwareAndShowsItsDefaults) {
    makeConfigurations(moduleJson(kSimName, 0x4E08, true, "", {{"uuid", "\"not a guid\""}}));
    auto item = makeItem(kSimName, 0x4E08, "");
    item->refresh();
    const auto bag = bagOf(*item);
    EXPECT_EQ(bag.getInt(0x12020000), 2);
    EXPECT_EQ(bag.getString(0x1075000), "C");
    // No firmware revision is shown, since nothing was read from a device.
    EXPECT_FALSE(has(bag, 0x102F000));
    EXPECT_EQ(bag.getUInt(0x1200A000), 22u);
    EXPECT_TRUE(bag.getBool(0x1072000));  // present and simulated: removable
    GUID guid{};
    ASSERT_EQ(bag->GetGuid(0x1022000, &guid), S_OK);
    EXPECT_EQ(guid.Data1, 0u);
    EXPECT_EQ(callLog(), "");
    EXPECT_FALSE(item->hasHeadSession());
}

// Refresh caches what it reads. A second refresh must not reopen the device, while invalidate
// makes the next refresh read again. That reread is how the revision set through setIdentity
// reaches the bag.
TEST_F(IFModuleTest, TwoRefreshesReadOnceAndInvalidateReadsAgain) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath));
    auto item = makeItem(kName, kIF, kPath);
    item->refresh();
    // The count is taken after the first refresh as a baseline, so the check does not depend on
    // how many opens one refresh needs.
    const std::uint32_t opened = qv4711halsim_callCount("rfplat_open");
    item->refresh();
    EXPECT_EQ(qv4711halsim_callCount("rfplat_open"), opened);
    qv4711halsim_setIdentity(kPath, nullptr, "S1", "2.0.0", "E", 1);
    item->invalidate();
    item->refresh();
    EXPECT_GT(qv4711halsim_callCount("rfplat_open"), opened);
    EXPECT_EQ(bagOf(*item).getString(0x102F000), "2.0.0");
    item->invalidateAll();
    item->refresh();
    // After invalidateAll and another refresh, the bag still shows the fifth setIdentity value.
    EXPECT_EQ(bagOf(*item).getString(0x1075000), "E");
}

TEST_F(IFModuleTest, UpdateModeOfTheItem) {
    makeConfigurations(moduleJson(kSimName, kIF, true, ""));
    auto item = makeItem(kSimName, kIF, "");
    // The base tag of this range reports mode 2, and the next index reports mode 1.
    EXPECT_EQ(item->getAttributeUpdateMode(0x1065000), 2);
    EXPECT_EQ(item->getAttributeUpdateMode(0x1065000 + 1), 1);
    EXPECT_EQ(item->getAttributeUpdateMode(0x1200C000), 2);
    EXPECT_EQ(item->getAttributeUpdateMode(0x1064000), 1);
}

// Two entries, one real and one simulated. Names are listed before items are created, and every
// created item must be a t471XItem.
TEST_F(IFModuleTest, TheFactoryBuildsIFModuleItemsOfThisClass) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath) + "," + moduleJson(kSimName, kIF, true, ""));
    factory_->listItemNames();
    const auto items = factory_->createItems({kName, kSimName});
    ASSERT_EQ(items.size(), 2u);
    for (const auto& holder : items) {
        auto* item = dynamic_cast<t471XItem*>(holder->get());
        ASSERT_NE(item, nullptr);
        // The pointer returned by asIFModuleItem must equal the item seen through its
        // iIFModuleItem base, so no other subobject is handed out.
        EXPECT_EQ(OrvelVudEVIExpert::asIFModuleItem(item), static_cast<OrvelVudEVIExpert::iIFModuleItem*>(item));
        item->refresh();
    }
    // The item built for kName carries the device token of its entry, kToken, not its item name.
    EXPECT_EQ(dynamic_cast<t471XItem*>(items[0]->get())->deviceToken(), kToken);
}

TEST_F(IFModuleTest, AListedNameIsBuiltOverTheEntryTheFactoryFoundForIt) {
    // "PCI:a-b/c" is listed as "PCI:a-b-c", which the reverse rule turns into
    // "PCI:a/b-c"; with both tokens present the first in token order keeps the
    // name.
    const std::string dashFirst = moduleJson("PCI:a-b/c", kIF, false, kPath, {{"alias", "\"Listed\""}});
    // A second entry, whose token is the reverse-rule form of the listed name, with its own path
    // and alias.
    const std::string slashFirst = moduleJson("PCI:a/b-c", kIF, false, "/dev/qv/if1", {{"alias", "\"Other\""}});
    // The first round holds only the dash-first entry; the second holds both. In each round the
    // item must get the dash-first token and its alias "Listed".
    for (const std::string& modules : {dashFirst, dashFirst + "," + slashFirst}) {
        // Each round drops the fixture's objects, so that makeConfigurations builds fresh ones
        // over that round's module list.
        cache_.reset();
        factory_.reset();
        switches_.reset();
        heads_.reset();
        main_.reset();
        makeConfigurations(modules);
        factory_->listItemNames();
        const auto items = factory_->createItems({"PCI:a-b-c"});
        ASSERT_EQ(items.size(), 1u) << modules;
        auto* item = dynamic_cast<t471XItem*>(items[0]->get());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->deviceToken(), "PCI:a-b/c");
        item->refresh();
        EXPECT_EQ(bagOf(*item).getString(0x101F000), "Listed") << modules;
    }
}

// ---- associations -------------------------------------------------------------

TEST(IFModuleAssociationText, FormsAndQuotedNames) {
    using OrvelVudEVIExpert::extractQuotedName;
    using OrvelVudEVIExpert::formatAssociationText;
    // A present module gives the model text and the quoted alias. An absent one adds the "Not
    // Present: " prefix. A model id without a known name gives "Unsupported Model".
    EXPECT_EQ(formatAssociationText("LO1", true, 0x4E01), "QV PXIe-6415: \"LO1\"");
    EXPECT_EQ(formatAssociationText("BB1", false, 0x4E02), "Not Present: QV PXIe-6230: \"BB1\"");
    EXPECT_EQ(formatAssociationText("X", true, 0x4E03), "Unsupported Model: \"X\"");
    // Traced rules: text without a quote comes back whole, so "" gives "". With one quote the text
    // after it is kept, so "a\"b" gives "b". With more, the text between the first and last quote
    // is kept, so "\"x\"y\"" gives "x\"y".
    const std::vector<std::pair<std::string, std::string>> quoted = {
        {"QV PXIe-6230: \"BB1\"", "BB1"}, {"<Not Specified>", "<Not Specified>"}, {"a\"b", "b"},
        {"\"x\"y\"", "x\"y"},             {"", ""}};
    for (const auto& q : quoted) EXPECT_EQ(extractQuotedName(q.first), q.second) << q.first;
    // Empty entries are kept as they stand: {"", "x", ""} joins to ",x,", and no entries joins to
    // "".
    EXPECT_EQ(OrvelVudEVIExpert::joinWithCommas({"a", "b", "c"}), "a,b,c");
    EXPECT_EQ(OrvelVudEVIExpert::joinWithCommas({}), "");
    EXPECT_EQ(OrvelVudEVIExpert::joinWithCommas({"", "x", ""}), ",x,");
}

// No module answers to "LOX", so the shown value has no model text. The offered list is "<Not
// Specified>" followed by the current value, so the stored alias stays selectable.
TEST_F(IFModuleTest, AnUnknownLOAliasShowsNotPresentAndIsOffered) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath, {{"associated_lo", "\"LOX\""}}));
    auto item = makeItem(kName, kIF, kPath);
    item->refresh();
    const auto bag = bagOf(*item);
    EXPECT_EQ(bag.getString(0x12003000), "Not Present: \"LOX\"");
    EXPECT_EQ(bag.getString(0x12007000), "<Not Specified>,Not Present: \"LOX\"");
}

// Model 0x4E04 has no LO association. Both LO properties are absent, the exported set lacks the LO
// tag, and a change to it is neither accepted nor raised as an error.
TEST_F(IFModuleTest, AModuleWithoutLOAssociationNeitherShowsNorExportsNorAcceptsIt) {
    makeConfigurations(moduleJson(kSimName, 0x4E04, true, ""));
    auto item = makeItem(kSimName, 0x4E04, "");
    item->refresh();
    const auto bag = bagOf(*item);
    EXPECT_FALSE(has(bag, 0x12003000));
    EXPECT_FALSE(has(bag, 0x12007000));
    // This count is 20 here, against 21 for kIF and 22 for 0x4E08 in the tests above.
    EXPECT_EQ(bag.getUInt(0x1200A000), 20u);
    std::set<std::uint32_t> exported;
    item->getExportableTags(exported);
    EXPECT_EQ(exported, (std::set<std::uint32_t>{0x12024000, 0x12019000, 0x101F000, 0x12022000, 0x12026000}));
    auto changes = newBag();
    changes.setString(0x12003000, "x");
    std::set<std::uint32_t> accepted;
    std::string message;
    // Called without the hr wrapper: a throw would fail the test, so the tag must be skipped
    // quietly.
    item->validateChanges(changes.get(), {0x12003000}, accepted, message);
    EXPECT_TRUE(accepted.empty());
}

// Adds the storage library's accessor resources to the base fixture. SetUp clears the library's
// registered devices after the base setup. TearDown stops the resources before the base teardown,
// because they were initialised over the base fixture's cache and sink.
class IFModuleAssociationTest : public IFModuleTest {
  protected:
    void SetUp() override {
        IFModuleTest::SetUp();
        quovassim_reset();
    }
    void TearDown() override {
        resources.teardown();
        IFModuleTest::TearDown();
    }
    // Registers an LO-model device with the given id and alias. The alias length is passed
    // explicitly, and presence is sent as 1 or 0.
    void setLO(const GUID& id, const std::string& alias, bool present) {
        quovassim_setDevice(0x4E01, &id, alias.data(), static_cast<std::uint32_t>(alias.size()), present ? 1 : 0);
    }
    // Initialisation must return 0. The resources are then started and published through
    // resources_, so start must run before makeItem for the item to see them.
    void start() {
        ASSERT_EQ(resources.init(*cache_, sink_, 0x4E01), 0);
        resources.start();
        resources_ = &resources;
    }

    OrvelVudEVIExpert::AccessorResources resources;
    const GUID loId{0x01020304, 0x0506, 0x0708, {0, 0, 0, 0, 0, 0, 0, 0x0F}};
};

// Association follows the LO module's uuid rather than its alias. After the library reports the
// same id under a new name and absent, the item shows the new name. It also rewrites the stored
// "associated_lo" to "LO9".
TEST_F(IFModuleAssociationTest, AnLOModuleIsFollowedByItsUuidAcrossARename) {
    setLO(loId, "LO1", true);
    makeConfigurations(moduleJson(kToken, kIF, false, kPath, {{"associated_lo", "\"LO1\""}}));
    start();
    auto item = makeItem(kName, kIF, kPath);
    item->refresh();
    EXPECT_EQ(bagOf(*item).getString(0x12003000), "QV PXIe-6415: \"LO1\"");
    EXPECT_EQ(bagOf(*item).getString(0x12007000), "<Not Specified>,QV PXIe-6415: \"LO1\"");

    // The storage library reports the LO module renamed and gone.
    setLO(loId, "LO9", false);
    // Posts a change for model 0x4E01 that names the one id loId.
    quovassim_post(0x4E01, nullptr, 0, &loId, 1, nullptr, 0);
    // Flushing delivers the posted change before the item is invalidated and refreshed, so the
    // rename is already known.
    quovassim_flush();
    item->invalidate();
    item->refresh();
    EXPECT_EQ(bagOf(*item).getString(0x12003000), "Not Present: QV PXIe-6415: \"LO9\"");
    EXPECT_EQ(storedAttribute(kToken, "associated_lo"), "LO9");
}

// LO1 exists but is an LO model. Under the baseband association it is not found, so it shows as
// "Not Present" without any model text.
TEST_F(IFModuleAssociationTest, AModuleOfTheWrongKindIsNotAssociated) {
    setLO(loId, "LO1", true);
    // The baseband association takes only baseband modules.
    makeConfigurations(moduleJson(kToken, kIF, false, kPath, {{"associated_baseband", "\"LO1\""}}));
    start();
    auto item = makeItem(kName, kIF, kPath);
    item->refresh();
    const auto bag = bagOf(*item);
    EXPECT_EQ(bag.getString(0x12019000), "Not Present: \"LO1\"");
    EXPECT_EQ(bag.getString(0x1201A000), "<Not Specified>,Not Present: \"LO1\"");
    // Compared with the plain present module of the first test, these read 1 and 0 instead of 512
    // and 21.
    EXPECT_EQ(bag.getUInt(0x1073000), 1u);
    EXPECT_EQ(bag.getUInt(0x1200A000), 0u);
}

// ---- creating simulated modules -------------------------------------------------

TEST(IFModuleCreation, ChassisAndSlotOfACreateRequest) {
    // One create request: model, chassis name, slot, and whether validation must pass without
    // throwing.
    struct Case {
        const char* model;
        const char* chassis;
        std::int32_t slot;
        bool passes;
    };
    // Traced cases. The model matches regardless of case ("qv pxie-4713" passes). The chassis
    // needs an uppercase "PXI" prefix, and "PXI0" and "PXI01" are refused. Slot 1 is refused, as
    // is an LO model.
    for (const Case& c : std::vector<Case>{{"QV PXIe-4711", "PXI1", 2, true},
                                           {"qv pxie-4713", "PXI12", 9, true},
                                           {"QV PXIe-4711", "PXI0", 2, false},
                                           {"QV PXIe-4711", "PXI01", 2, false},
                                           {"QV PXIe-4711", "pxi1", 2, false},
                                           {"QV PXIe-4711", "PXI1", 1, false},
                                           {"QV PXIe-6415", "PXI1", 2, false}}) {
        auto request = newBag();
        request.setString(0x1006000, c.model);
        request.setString(0x100A000, c.chassis);
        request.setInt(0x100B000, c.slot);
        std::set<std::uint32_t> examined;
        const std::uint32_t thrown = hr([&] { t471XItem::validatePXIChassisName(request.get(), examined); });
        // Every refused case throws the same HRESULT, 0x8004037F.
        EXPECT_EQ(thrown, c.passes ? 0u : 0x8004037Fu) << c.model << " " << c.chassis << " " << c.slot;
        // All three tags are reported as examined in every case, failing or not.
        EXPECT_EQ(examined, (std::set<std::uint32_t>{0x1006000, 0x100A000, 0x100B000}));
    }
    // An empty bag is not an IF-module bag. The same bag becomes one with an IF model name and
    // stops being one with a baseband model name.
    auto request = newBag();
    EXPECT_FALSE(t471XItem::isIFModulePropertyBag(request.get()));
    request.setString(0x1006000, "QV PXIe-4712");
    EXPECT_TRUE(t471XItem::isIFModulePropertyBag(request.get()));
    request.setString(0x1006000, "QV PXIe-6230");
    EXPECT_FALSE(t471XItem::isIFModulePropertyBag(request.get()));
}

// The requested alias comes from chassis and slot, "PXI12Slot3", which the existing entry already
// holds, so the new entry gets "PXI12Slot3_1". Its name is a braced GUID: 36 characters plus two
// braces gives 38.
TEST_F(IFModuleTest, CreatedSimulatedModulesGetAGuidNameAndAnAliasFromTheirChassis) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath, {{"alias", "\"PXI12Slot3\""}}));
    const std::string mainFile = tree_.mainFile();
    // The opener hands createSimulatedItem a TestEdit on the main file, through which the new
    // entry is written.
    const OrvelVudEVIExpert::MainConfigurationOpener open = [mainFile](qvjsonconfig::UpdateableInterface* observer) {
        return std::make_unique<TestEdit>(mainFile, observer);
    };
    auto request = newBag();
    request.setString(0x1006000, "QV PXIe-4711");
    request.setString(0x100A000, "PXI12");
    request.setInt(0x100B000, 3);
    request.setBool(0x1009000, true);
    const std::string name = t471XItem::createSimulatedItem(*main_, request.get(), open);
    EXPECT_EQ(name.size(), 38u);
    EXPECT_EQ(name.front(), '{');
    EXPECT_EQ(storedAttribute(name, "alias"), "PXI12Slot3_1");
    {
        // Holds the file's lock while it lives.
        TestEdit edit(mainFile, nullptr);
        const cJSON* stored = edit.configuration().data().getEntry(name).attributes(qvjsonconfig::kStoredAttributes);
        // The chassis number 12 is taken from "PXI12". The subsystem and device ids stored are the
        // ones this model is checked against here.
        EXPECT_EQ(qvjsonlh::getInt32Member(stored, "pxi_chassis_number"), 12);
        EXPECT_EQ(qvjsonlh::getUInt32Member(stored, "subsystem_id"), 0x4E04u);
        EXPECT_EQ(qvjsonlh::getUInt32Member(stored, "device_id"), 0x3D91u);
    }

    // An alias another module holds is refused.
    request.setString(0x101F000, "pxi12slot3");
    // The refused alias differs from "PXI12Slot3" only in case, so the comparison ignores case.
    EXPECT_EQ(hr([&] { t471XItem::createSimulatedItem(*main_, request.get(), open); }), 0x8004037Bu);
    request.setString(0x101F000, "Mine");
    // A chassis name that is not "PXI" plus a number throws std::invalid_argument instead of an
    // HRESULT.
    request.setString(0x100A000, "PXIx");
    EXPECT_THROW(t471XItem::createSimulatedItem(*main_, request.get(), open), std::invalid_argument);
}

// ---- validating and applying changes ------------------------------------------

TEST_F(IFModuleTest, ValidationRulesOfTheWritableTags) {
    makeConfigurations(moduleJson(kSimName, kIF, true, ""));
    auto item = makeItem(kSimName, kIF, "");
    // Tag under test, how the change bag is filled, the expected HRESULT (0 for none), and whether
    // the tag must be accepted.
    struct Case {
        std::uint32_t tag;
        std::function<void(const vudevicpp::PropertyBagHandle&)> set;
        std::uint32_t thrown;
        bool accepted;
    };
    // Traced rules: the debug entry takes 1 but refuses 2, and the clock source must match case
    // exactly. Baseband association text is accepted as given. An alias change is neither accepted
    // nor an error.
    const std::vector<Case> cases = {
        {0x10002000, [](const auto& b) { b.setUInt(0x10002000, 2); }, 0x8004037F, false},
        {0x10002000, [](const auto& b) { b.setUInt(0x10002000, 1); }, 0, true},
        {0x12022000, [](const auto& b) { b.setString(0x12022000, "PXI_Clk"); }, 0, true},
        {0x12022000, [](const auto& b) { b.setString(0x12022000, "pxi_clk"); }, 0x8004037F, false},
        {0x12019000, [](const auto& b) { b.setString(0x12019000, "anything"); }, 0, true},
        {0x101F000, [](const auto& b) { b.setString(0x101F000, "renamed"); }, 0, false},
        // A simulated module takes calibration changes without any check.
        {0x1015000, [](const auto& b) { b.setString(0x106D000, "WRONG"); }, 0, true},
        {0x106E000, [](const auto& b) { b.setString(0x106E000, "ABCD"); }, 0, true},
    };
    for (const Case& c : cases) {
        auto changes = newBag();
        c.set(changes);
        std::set<std::uint32_t> accepted;
        std::string message;
        EXPECT_EQ(hr([&] { item->validateChanges(changes.get(), {c.tag}, accepted, message); }), c.thrown)
            << std::hex << c.tag;
        EXPECT_EQ(accepted.count(c.tag) == 1, c.accepted) << std::hex << c.tag;
    }
    // Even the calibration tags reached no hardware function for the simulated module.
    EXPECT_EQ(callLog(), "");
}

// Applied associations store only the quoted name, and "<Not Specified>" as it stands. In the
// third round the empty text stores nothing, so the value left by the second round, "<Not
// Specified>", is still read back.
TEST_F(IFModuleTest, AppliedAssociationsStoreTheQuotedNameAndAnEmptyTextWritesNothing) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath));
    auto item = makeItem(kName, kIF, kPath);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"QV PXIe-6230: \"BB1\"", "BB1"}, {"<Not Specified>", "<Not Specified>"}, {"", "<Not Specified>"}};
    for (const auto& c : cases) {
        auto changes = newBag();
        changes.setString(0x12019000, c.first);
        // The clock source is applied in every round beside the association, and it must be stored
        // each time.
        changes.setString(0x12022000, "RefIn");
        bool result = false;
        std::string message;
        item->applyChanges(changes.get(), {0x12019000, 0x12022000}, result, message);
        EXPECT_EQ(storedAttribute(kToken, "associated_baseband"), c.second) << c.first;
        EXPECT_EQ(storedAttribute(kToken, "refclk_source"), "RefIn");
    }
}

TEST_F(IFModuleTest, DebugSettingsAreWrittenAndTheItemReadsThemAgain) {
    makeConfigurations(moduleJson(kSimName, kIF, true, ""));
    auto item = makeItem(kSimName, kIF, "");
    item->refresh();
    auto changes = newBag();
    changes.setString(0x101D000, kSimName);
    changes.setBool(0x10001000, true);
    changes.setUInt(0x10002000, 0);
    changes.setBool(0x10003000, true);
    bool result = false;
    std::string message;
    // The bag also holds the item name and another flag, but only the two listed tags are applied.
    // A fresh refresh must read the written values back.
    item->applyChanges(changes.get(), {0x10002000, 0x10003000}, result, message);
    item->refresh();
    EXPECT_EQ(bagOf(*item).getUInt(0x10002000), 0u);
    EXPECT_TRUE(bagOf(*item).getBool(0x10003000));
}

TEST_F(IFModuleTest, ApplyingDebugSettingsWhileAnotherThreadReadsTheModuleNeverDeadlocks) {
    // Both take the item mutex and the debug-session file's lock. A deadlock
    // ends the program through the watchdog below instead of hanging it.
    makeConfigurations(moduleJson(kSimName, kIF, true, ""));
    auto item = makeItem(kSimName, kIF, "");
    item->refresh();
    // Each thread runs 300 rounds. Writes alternate 0 and 1, and reads invalidate, refresh and
    // take the bag.
    constexpr int kRounds = 300;
    auto applying = std::async(std::launch::async, [&] {
        for (int round = 0; round < kRounds; ++round) {
            auto changes = newBag();
            changes.setString(0x101D000, kSimName);
            changes.setBool(0x10001000, true);
            changes.setUInt(0x10002000, static_cast<std::uint32_t>(round % 2));
            changes.setBool(0x10003000, false);
            bool result = false;
            std::string message;
            item->applyChanges(changes.get(), {0x10002000}, result, message);
        }
    });
    auto reading = std::async(std::launch::async, [&] {
        for (int round = 0; round < kRounds; ++round) {
            item->invalidate();
            item->refresh();
            bagOf(*item);
        }
    });
    // One two-minute deadline is shared by both futures and checked in turn.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (std::future<void>* done : {&applying, &reading}) {
        if (done->wait_until(deadline) != std::future_status::ready) {
            std::fprintf(stderr, "DEADLOCK: applying a debug setting and refreshing the same module still wait "
                                 "for each other after two minutes\n");
            // The program aborts instead of failing the test, because the destructor of a
            // std::async future waits for its thread and would hang.
            std::abort();
        }
    }
    // get rethrows any exception raised inside either thread.
    applying.get();
    reading.get();
    item->invalidate();
    item->refresh();
    // The last round writes 299 % 2 = 1, which a fresh read must show.
    EXPECT_EQ(bagOf(*item).getUInt(0x10002000), static_cast<std::uint32_t>((kRounds - 1) % 2));
}

// A second entry already holds the alias "Other".
TEST_F(IFModuleTest, RenameStoresTheAliasAndNamesTheModuleThatHadToGiveItUp) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath) + "," +
                       moduleJson("PCI:x/y-z", kIF, false, "/dev/qv/if1", {{"alias", "\"Other\""}}));
    auto item = makeItem(kName, kIF, kPath);
    std::string other;
    // Mode 0 with a free alias succeeds, stores it, and names no other module.
    item->rename("Bench", 0, other);
    EXPECT_EQ(other, "");
    EXPECT_EQ(storedAttribute(kToken, "alias"), "Bench");
    // "other" matches "Other" regardless of case, so mode 0 refuses it.
    EXPECT_NE(thrownCode([&] { item->rename("other", 0, other); }), 0);
    // Mode 1 takes the alias over. It reports the loser by its listed name, where "PCI:x/y-z"
    // becomes "PCI:x-y-z".
    item->rename("other", 1, other);
    EXPECT_EQ(other, "PCI:x-y-z");
    EXPECT_EQ(storedAttribute(kToken, "alias"), "other");
    item->refresh();
    EXPECT_EQ(bagOf(*item).getString(0x101F000), "other");
}

// ---- calibration data of a real module ---------------------------------------------

TEST_F(IFModuleCalibrationTest, SlowAttributesComeFromTheStoredPartitionsAndTheTemperatureSensors) {
    // Stores calibration info with credential "ABCD", calibration time 3,000,000,000 and a
    // 12-month interval. The last flag is false here; with true below, the due date changes.
    storeCalibration("ABCD", 3'000'000'000, 12, false);
    qv4711halsim_setTemperature(kPath, "rxSig", 41.5);
    qv4711halsim_setTemperature(kPath, "txSig", 43.25);
    // fillPropertyBag answers false for these tags.
    EXPECT_FALSE(item_->fillPropertyBag({0x10A0000, 0x1017000, 0x102E000}));
    const auto bag = bagOf(*item_);
    EXPECT_EQ(bag.getString(0x10A0000).size(), 43u);
    EXPECT_EQ(stamp(bag, 0x1015000).seconds, 3'000'000'000);
    // No stored due date: a twelve-month interval of 2,628,000-second months.
    EXPECT_EQ(stamp(bag, 0x1017000).seconds, 3'000'000'000 + 12 * 2'628'000);
    EXPECT_EQ(bag.getInt(0x1069000), 12);
    EXPECT_EQ(number(bag, 0x102E000), 41.5);
    EXPECT_EQ(number(bag, 0x102E001), 43.25);
    EXPECT_EQ(bag.getString(0x1065001), "RF Out Signal Path");
    EXPECT_EQ(bag.getInt(0x1064000), 2);

    // With the flag set, the due date reads 3,000,000,100 instead of the interval-derived value.
    storeCalibration("ABCD", 3'000'000'000, 12, true);
    item_->fillPropertyBag({0x1015000});
    EXPECT_EQ(stamp(bagOf(*item_), 0x1017000).seconds, 3'000'000'100);
}

// Builds a partition image holding one wideband-EQ record. The record has uid (257, instance), the
// value in real0 and the given timestamp.
pb::Bytes widebandEq(std::uint8_t instance, double value, std::int64_t seconds) {
    CalDataC::WidebandEqConfigTable record;
    record.revisionInfo = CalDataC::RevisionInfo(3, 3, 3);
    record.table.real0 = value;
    record.table.timeStamp = qv::cmn::AbsTime(seconds, 0);
    return pb::partitionBytes(
        {pb::Group{"Wideband EQ Config Data.dqclass", {{CalDataC::Uid(257, instance), 0, pb::storedBytes(record)}}}});
}

TEST_F(IFModuleCalibrationTest, PortReadingsNewerThanTheCalibrationMakeThePortList) {
    storeCalibration("ABCD", 3'000'000'000, 12, true);
    // Adds a storage accessor for kPath; its handle addresses the partitions written below.
    const std::uint32_t files = qv4711halsim_addAccessor(kPath, 1, "");
    const auto storeReading = [&](std::uint32_t partition, std::uint8_t instance, double value, std::int64_t when) {
        const pb::Bytes bytes = widebandEq(instance, value, when);
        qv4711halsim_setPartition(kPath, files, partition, bytes.data(), bytes.size());
    };
    // IF In: partition 0x600A0, instance 0xE1; IF Out: 0x500A0, instance 0xCD.
    storeReading(0x600A0, 0xE1, 1.5, 3'000'000'100);
    storeReading(0x500A0, 0xCD, 2.5, 3'000'000'200);
    // Both readings are newer than the calibration time of 3,000,000,000, so both ports are
    // listed.
    item_->fillPropertyBag({0x1200C000});
    auto bag = bagOf(*item_);
    EXPECT_EQ(bag.getInt(0x10B3000), 2);
    EXPECT_EQ(bag.getUInt(0x1200B000), 2u);
    EXPECT_EQ(bag.getString(0x10B4000), "IF In");
    EXPECT_EQ(bag.getString(0x10B4001), "IF Out");
    EXPECT_EQ(bag.getString(0x1200C001), "IF Out");
    EXPECT_EQ(number(bag, 0x1012000), 1.5);
    EXPECT_EQ(number(bag, 0x1012001), 2.5);
    EXPECT_EQ(stamp(bag, 0x1011000).seconds, 3'000'000'200);  // both carry the IF Out time
    EXPECT_EQ(stamp(bag, 0x1011001).seconds, 3'000'000'200);

    // Both older than the calibration: one unknown port, the longer list's rest removed.
    storeReading(0x600A0, 0xE1, 1.5, 2'000'000'000);
    storeReading(0x500A0, 0xCD, 2.5, 2'000'000'000);
    item_->fillPropertyBag({0x1011000});
    bag = bagOf(*item_);
    EXPECT_EQ(bag.getInt(0x10B3000), 1);
    EXPECT_EQ(bag.getUInt(0x1200B000), 1u);
    EXPECT_EQ(bag.getString(0x10B4000), "<unknown>");
    EXPECT_TRUE(std::isnan(number(bag, 0x1012000)));
    EXPECT_FALSE(has(bag, 0x10B4001));
}

// No port partitions were stored for this item.
TEST_F(IFModuleCalibrationTest, UnreadablePortRecordsWriteNoPortProperty) {
    storeCalibration("ABCD", 3'000'000'000, 12, false);
    item_->fillPropertyBag({0x1200C000});
    const auto bag = bagOf(*item_);
    // The port references cannot be read here: no port property is written,
    // while the calibration times are refreshed all the same.
    EXPECT_EQ(stamp(bag, 0x1015000).seconds, 3'000'000'000);
    EXPECT_FALSE(has(bag, 0x1200B000));
}

// A mismatched credential makes both apply and validate throw 0x8004038E. The partition must stay
// byte-for-byte unchanged. The matching credential then writes the new time, which reads back as
// 3,100,000,000.
TEST_F(IFModuleCalibrationTest, WritesNeedTheStoredCredentialEvenWithoutValidation) {
    storeCalibration("ABCD", 3'000'000'000, 12, false);
    const pb::Bytes before = partition();
    auto changes = newBag();
    changes.setTimestamp(0x1015000, qv::cmn::AbsTime(3'100'000'000, 0));
    changes.setString(0x106D000, "WXYZ");
    bool result = false;
    std::string message;
    EXPECT_EQ(hr([&] { item_->applyChanges(changes.get(), {0x1015000}, result, message); }), 0x8004038Eu);
    EXPECT_EQ(partition(), before);
    std::set<std::uint32_t> accepted;
    EXPECT_EQ(hr([&] { item_->validateChanges(changes.get(), {0x1015000}, accepted, message); }),
              0x8004038Eu);

    changes.setString(0x106D000, "ABCD");
    item_->applyChanges(changes.get(), {0x1015000}, result, message);
    item_->fillPropertyBag({0x1015000});
    EXPECT_EQ(stamp(bagOf(*item_), 0x1015000).seconds, 3'100'000'000);
}

// The stored credential is empty and the next partition write is forced to fail. Apply throws, yet
// the aux association in the same call was still stored.
TEST_F(IFModuleCalibrationTest, AFailedCalibrationWriteIsReportedAfterTheOtherTagsWereApplied) {
    storeCalibration("", 3'000'000'000, 12, false);
    auto changes = newBag();
    changes.setTimestamp(0x1015000, qv::cmn::AbsTime(3'100'000'000, 0));
    changes.setString(0x12026000, "aux2");
    qv4711halsim_failNext("da_writePartition", -52008, 1, 0);
    bool result = false;
    std::string message;
    EXPECT_ANY_THROW(item_->applyChanges(changes.get(), {0x1015000, 0x12026000}, result, message));
    EXPECT_EQ(storedAttribute(kToken, "associated_aux"), "aux2");
}

TEST_F(IFModuleCalibrationTest, ACalibrationChangeThatStoresNothingFailsAfterTheOtherTags) {
    // The test is skipped unless it runs as root.
    if (geteuid() != 0) GTEST_SKIP() << "the master credential is taken only from a file owned by root";
    // The master credential passes the check whatever the partition holds.
    const std::string master = CalInfoAccessor::MasterCredential::standardPath();
    const char* root = std::getenv("QVRELOCATIONS_STANDIN_ROOT");
    // The master credential path must lie under the relocated root, so the file written here never
    // reaches the real shared directory.
    ASSERT_TRUE(root != nullptr && master.rfind(root, 0) == 0) << master;
    std::filesystem::create_directories(std::filesystem::path(master).parent_path());
    // Writes "MQRS" as the master credential, which the changes below send, with mode 0644.
    std::ofstream(master) << "MQRS\n";
    ASSERT_EQ(chmod(master.c_str(), 0644), 0);
    // Removes the master file when the test ends, including on a failed assertion.
    struct RemoveMaster {
        std::string path;
        ~RemoveMaster() { std::filesystem::remove(path); }
    } removeMaster{master};

    // A calibration group of three entries is not used; an empty partition
    // takes times (a new partition) but no credential.
    const auto record = [](std::uint8_t instance) {
        return pb::Entry{CalDataC::Uid(0, instance), 0,
                         pb::calibrationInfo("ABCD", qv::cmn::AbsTime(3'000'000'000, 0), 12)};
    };
    // A partition with three calibration-info entries (instances 1, 3 and 4), which the existing
    // comment above says is not used.
    const pb::Bytes crowded = pb::partitionBytes(
        {pb::Group{pb::kCalibrationInfoClass, {record(1), record(3), record(4)}}},
        CalInfoAccessor::kCalibrationInfoPartitionId);
    struct Case {
        std::uint32_t tag;
        pb::Bytes stored;
    };
    int round = 0;
    // Both time tags are tried against the crowded partition, and the credential tag against an
    // empty one.
    for (const Case& c : std::vector<Case>{{0x1015000, crowded}, {0x1017000, crowded}, {0x106E000, {}}}) {
        qv4711halsim_setPartition(kPath, accessor_, CalInfoAccessor::kCalibrationInfoPartitionId, c.stored.data(),
                                  c.stored.size());
        auto changes = newBag();
        changes.setString(0x106D000, "MQRS");
        changes.setTimestamp(0x1015000, qv::cmn::AbsTime(3'100'000'000, 0));
        changes.setTimestamp(0x1017000, qv::cmn::AbsTime(3'200'000'000, 0));
        changes.setString(0x106E000, "WXYZ");
        // A distinct aux value per round shows that this round, not an earlier one, stored it.
        const std::string aux = "aux" + std::to_string(++round);
        changes.setString(0x12026000, aux);
        bool result = false;
        std::string message;
        // Each case throws 0x80004005 and leaves the partition exactly as set, while the aux
        // association was applied.
        EXPECT_EQ(hr([&] { item_->applyChanges(changes.get(), {c.tag, 0x12026000}, result, message); }),
                  0x80004005u)
            << std::hex << c.tag;
        EXPECT_EQ(partition(), c.stored) << std::hex << c.tag;
        EXPECT_EQ(storedAttribute(kToken, "associated_aux"), aux) << std::hex << c.tag;
    }
}

// ---- simulated slow attributes ------------------------------------------------------

TEST_F(IFModuleTest, SimulatedSlowAttributesAreFixed) {
    makeConfigurations(moduleJson(kSimName, kIF, true, ""));
    auto item = makeItem(kSimName, kIF, "");
    // fillPropertyBag answers false for a simulated module as well.
    EXPECT_FALSE(item->fillPropertyBag({0x1017000}));
    auto bag = bagOf(*item);
    // The due date lies 31,536,000 seconds (12 × 2,628,000) after the calibration time, matching
    // the interval of 12.
    EXPECT_EQ(stamp(bag, 0x1017000).seconds - stamp(bag, 0x1015000).seconds, 31536000);
    EXPECT_EQ(bag.getInt(0x1069000), 12);
    EXPECT_TRUE(has(bag, 0x1011000));
    EXPECT_FALSE(item->fillPropertyBag({0x10A0000, 0x1200C000}));
    bag = bagOf(*item);
    EXPECT_EQ(bag.getString(0x10A0000), "");
    EXPECT_EQ(number(bag, 0x102E000), 64.0);
    EXPECT_EQ(number(bag, 0x102E001), 60.0);
    EXPECT_EQ(bag.getString(0x1200C001), "IF Out");
    EXPECT_EQ(bag.getInt(0x1200B000), 2);
    // None of these fixed values needed a hardware call.
    EXPECT_EQ(callLog(), "");
}

// ---- reset, self-test, self-calibration -------------------------------------------

TEST_F(IFModuleTest, ResetGoesThroughTheModuleAndRouteControl) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath));
    auto item = makeItem(kName, kIF, kPath);
    bool result = true;
    std::string message;
    // Never refreshed: no alias yet, and nothing is touched.
    EXPECT_NE(hr([&] { item->reset(0, result, message); }), 0u);
    EXPECT_EQ(qv4711halsim_callCount("rfplat_resetDevice"), 0u);
    item->refresh();
    // Mode 1 is refused with 0x80040376.
    EXPECT_EQ(hr([&] { item->reset(1, result, message); }), 0x80040376u);
    // Mode 0 resets the module once and completes a route-control reset for alias "IF1" with no
    // session left open. result is left false.
    item->reset(0, result, message);
    EXPECT_FALSE(result);
    EXPECT_EQ(qv4711halsim_callCount("rfplat_resetDevice"), 1u);
    EXPECT_EQ(qvrocoapisim_deviceResetState("IF1"), QVROCOAPISIM_RESET_COMPLETED);
    EXPECT_EQ(qvrocoapisim_openSessions(), 0u);
}

#ifdef QV_PARTIAL_ROUTE_CONTROL
// Built against a route-control library that lacks some of its functions:
// the module is reset, then the reset fails before route control is asked.
TEST_F(IFModuleTest, ResetWithAnIncompleteRouteControlLibraryFailsAfterTheModuleWasReset) {
    // The expected code is -52005. The module reset happens, while route control is never asked
    // and its state stays at none.
    makeConfigurations(moduleJson(kToken, kIF, false, kPath));
    auto item = makeItem(kName, kIF, kPath);
    item->refresh();
    bool result = true;
    std::string message;
    EXPECT_EQ(thrownCode([&] { item->reset(0, result, message); }), -52005);
    EXPECT_FALSE(result);
    EXPECT_EQ(qv4711halsim_callCount("rfplat_resetDevice"), 1u);
    EXPECT_EQ(qvrocoapisim_callCount("qvrocoapi_initiateDeviceReset"), 0u);
    EXPECT_EQ(qvrocoapisim_deviceResetState("IF1"), QVROCOAPISIM_RESET_NONE);
}
#endif

// A simulated module takes reset, self-test and self-calibration without touching hardware. The
// message keeps its value and result ends false.
TEST_F(IFModuleTest, SimulatedModuleResetsAndTestsWithoutAnySession) {
    makeConfigurations(moduleJson(kSimName, kIF, true, ""));
    auto item = makeItem(kSimName, kIF, "");
    bool result = true;
    std::string message = "kept";
    item->reset(1, result, message);
    EXPECT_FALSE(result);
    item->selfTest(2, message);
    item->selfCalibrate(message);
    EXPECT_EQ(message, "kept");
    EXPECT_EQ(callLog(), "");
}

// Mode 0 leaves the message and targets "if", and mode 2 is refused. Mode 1 surfaces the library's
// status -52008 as the thrown code, and it and self-calibration use context id 24.
TEST_F(IFModuleTest, SelfTestModesAndSelfCalibration) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath));
    auto item = makeItem(kName, kIF, kPath);
    std::string message = "kept";
    item->selfTest(0, message);
    EXPECT_EQ(message, "kept");
    EXPECT_STREQ(qv4711halsim_lastSelfTestTarget(), "if");
    EXPECT_EQ(hr([&] { item->selfTest(2, message); }), 0x80040376u);

    qv4711halsim_setSelfTestResult(-52008);
    EXPECT_EQ(thrownCode([&] { item->selfTest(1, message); }), -52008);
    EXPECT_EQ(qv4711halsim_lastContextId(), 24u);

    // A passed test: the message is the description of its status.
    qv4711halsim_setSelfTestResult(0);
    // Sets locale 1033 before the passing self-test, whose message is the status description; that
    // test must run exactly once.
    item->setLocale(1033);
    const std::uint32_t tests = qv4711halsim_callCount("selfcal_intermediateSelfTestDevice");
    EXPECT_NO_THROW(item->selfTest(1, message));
    EXPECT_EQ(qv4711halsim_callCount("selfcal_intermediateSelfTestDevice"), tests + 1);

    const std::uint32_t calibrations = qv4711halsim_callCount("selfcal_standaloneSelfCalibrate");
    item->selfCalibrate(message);
    EXPECT_EQ(qv4711halsim_callCount("selfcal_standaloneSelfCalibrate"), calibrations + 1);
    EXPECT_EQ(qv4711halsim_lastContextId(), 24u);
}

// ---- deletion and firmware ---------------------------------------------------------

TEST_F(IFModuleTest, DeletionModesAgainstSimulatedDependents) {
    // A simulated head H1 under the module, a switch W1 under H1, and a switch W2 under an
    // unrelated head H9.
    const std::string head = simulatedEntry("H1", "head1", 0x4E05, 0, kSimName);
    const std::string sw = simulatedEntry("W1", "switch1", 0x4E06, 1, "H1");
    const std::string otherSw = simulatedEntry("W2", "switch2", 0x4E06, 1, "H9");
    struct Case {
        std::int32_t mode;
        std::uint32_t thrown;
        bool moduleGone;
        bool headGone;
        bool dependents;
    };
    // Traced modes: -1 and 0 refuse with 0x8004037E and remove nothing. Mode 1 removes the module,
    // H1 and W1 and reports dependents. Mode 2 removes only the module. Mode 5 is refused with
    // 0x80040376.
    for (const Case& c : std::vector<Case>{{-1, 0x8004037E, false, false, false},
                                           {0, 0x8004037E, false, false, false},
                                           {1, 0, true, true, true},
                                           {2, 0, true, false, false},
                                           {5, 0x80040376, false, false, false}}) {
        cache_.reset();
        factory_.reset();
        switches_.reset();
        heads_.reset();
        main_.reset();
        makeConfigurations(moduleJson(kSimName, kIF, true, ""), head, sw + "," + otherSw);
        auto item = makeItem(kSimName, kIF, "");
        bool dependents = false;
        std::string message;
        EXPECT_EQ(hr([&] { item->deleteItem(c.mode, dependents, message); }), c.thrown) << c.mode;
        EXPECT_EQ(dependents, c.dependents) << c.mode;
        EXPECT_EQ(readFile(tree_.mainFile()).find(kSimName) == std::string::npos, c.moduleGone) << c.mode;
        EXPECT_EQ(readFile(tree_.headFile()).find("\"H1\"") == std::string::npos, c.headGone) << c.mode;
        // W1 goes exactly when its head H1 goes, so the head flag is reused. W2 must survive in
        // every mode.
        EXPECT_EQ(readFile(tree_.switchFile()).find("\"W1\"") == std::string::npos, c.headGone) << c.mode;
        EXPECT_NE(readFile(tree_.switchFile()).find("\"W2\""), std::string::npos) << c.mode;
    }
}

TEST_F(IFModuleTest, FirmwareOperationsAreNotImplementedAfterRefreshingTheRevision) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath));
    auto item = makeItem(kName, kIF, kPath);
    bool result = false;
    std::int32_t a = 0, b = 0;
    std::string text;
    const std::vector<std::function<void()>> operations = {
        [&] { item->firmwareOp8(false, 0, "", 0, nullptr); },
        [&] { item->updateFirmwareFromImage("", false, "", nullptr, result); },
        [&] { item->firmwareOp5("", false, "", result); },
        [&] { item->firmwareOp6(""); },
        [&] { item->getFirmwareStatus(a, b, text); }};
    // Every firmware operation throws 0x80004001 (not implemented). The revision is still readable
    // afterwards.
    for (const auto& operation : operations) EXPECT_EQ(hr(operation), 0x80004001u);
    EXPECT_EQ(bagOf(*item).getString(0x102F000), "1.2.3");
}

// ---- head notifications -------------------------------------------------------------

TEST_F(IFModuleTest, HeadNotificationsAddAndCloseAccessoriesFromTheLibrarysThread) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath));
    auto item = makeItem(kName, kIF, kPath);
    qv4711halsim_setIdentity(kPath, "head0", "HS1", "", "", 0);
    qv4711halsim_addConnectedDevice(kPath, 0x4E05, kIF, 0, 0, "head0");
    // The returned count is 1 while the item's head session listens for this device.
    ASSERT_EQ(qv4711halsim_notifyHeads(kPath, 0, 1), 1u);
    // Notifications are handled on a queue, so drain lets them finish before the item is
    // inspected.
    drain();
    const std::vector<std::string> heads = item->accessoryNames();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NE(item->deviceDescription().find("\"" + heads[0] + "\""), std::string::npos);
    auto log = sink_.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].first, vudevicpp::kNotifyItemsAdded);
    EXPECT_EQ(log[0].second, heads);

    // Nothing changed: no list reaches the host (empty lists are not sent).
    qv4711halsim_notifyHeads(kPath, 0, 1);
    qv4711halsim_notifyHeads(kPath, 7, 1);  // a code: ignored
    qv4711halsim_notifyHeads(kPath, 0, 3);  // another kind: ignored
    drain();
    EXPECT_EQ(sink_.log().size(), 1u);

    // A report of no heads removes the accessory, tells the host its names were removed, and
    // closes the head session. Later notifications then reach no item, so the count is 0.
    qv4711halsim_notifyHeads(kPath, 0, 0);
    drain();
    log = sink_.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].first, vudevicpp::kNotifyItemsRemoved);
    EXPECT_EQ(log[1].second, heads);
    EXPECT_TRUE(item->accessoryNames().empty());
    EXPECT_FALSE(item->hasHeadSession());
    EXPECT_EQ(qv4711halsim_notifyHeads(kPath, 0, 1), 0u);
}

TEST_F(IFModuleTest, AClosedHeadSessionReopensWhenTheModuleComesBack) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath));
    auto item = makeItem(kName, kIF, kPath);
    item->refresh();
    qv4711halsim_notifyHeads(kPath, 0, 0);
    drain();
    ASSERT_FALSE(item->hasHeadSession());
    // The file changes and the configuration reads it again, as its poller
    // would have it do.
    const auto setPresent = [&](bool present) {
        {
            TestEdit edit(tree_.mainFile(), nullptr);
            cJSON* stored = edit.configuration().data().getEntry(kToken).attributes(qvjsonconfig::kStoredAttributes);
            cJSON_ReplaceItemInObject(stored, "is_present", cJSON_CreateBool(present));
            edit.configuration().save();
        }
        main_->signalChange();
        qvjsonconfig::ChangeMap changes;
        ASSERT_TRUE(main_->waitForChange(changes));
    };
    setPresent(false);
    item->invalidate();
    item->refresh();
    EXPECT_FALSE(item->hasHeadSession());
    // The connected head is registered before presence returns, so the rediscovery queued by
    // refresh finds it.
    qv4711halsim_addConnectedDevice(kPath, 0x4E05, kIF, 0, 0, "head0");
    setPresent(true);
    item->invalidate();
    item->refresh();
    EXPECT_TRUE(item->hasHeadSession());
    drain();  // the rediscovery it queued
    EXPECT_EQ(item->accessoryNames().size(), 1u);
    EXPECT_EQ(qv4711halsim_notifyHeads(kPath, 0, 1), 1u);
}

TEST_F(IFModuleTest, AnItemDestroyedWhileTheLibraryNotifiesIsNeverCalledAfterwards) {
    makeConfigurations(moduleJson(kToken, kIF, false, kPath));
    qv4711halsim_addConnectedDevice(kPath, 0x4E05, kIF, 0, 0, "head0");
    // In each of 20 rounds, a thread keeps sending head notifications, alternating 0 and 1 heads
    // by round, while the item is destroyed.
    for (int round = 0; round < 20; ++round) {
        auto item = makeItem(kName, kIF, kPath);
        std::atomic<bool> stop{false};
        std::thread notifier([&] {
            while (!stop.load()) qv4711halsim_notifyHeads(kPath, 0, static_cast<std::uint8_t>(round % 2));
        });
        std::this_thread::yield();
        item.reset();
        stop.store(true);
        notifier.join();
        drain();
        // After destruction and draining, no head session is still listening, so a notification
        // reaches no item.
        EXPECT_EQ(qv4711halsim_notifyHeads(kPath, 0, 1), 0u);
    }
}

}  // namespace
