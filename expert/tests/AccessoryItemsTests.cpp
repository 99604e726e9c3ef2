#include <orvelexpert/AccessoryItems.h>
#include <orvelexpert/nUtils.h>

#include "AccessoryTestSupport.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <set>
#include <vector>

namespace {

// While set, the C library's clock steps one second at every reading, so
// that two readings of one moment differ as they would across a second
// boundary; otherwise it is the real clock.
std::atomic<bool> gSteppingClock{false};
// Next value handed out while stepping. fetch_add returns it and advances it by one, so successive
// readings run n, n+1, n+2.
std::atomic<std::time_t> gSteppedSeconds{0};

}  // namespace

// Replaces the C library's time() in this program. The out pointer may be null, as it is for
// std::time(nullptr).
extern "C" std::time_t time(std::time_t* out) noexcept {
    std::time_t now = 0;
    if (gSteppingClock.load()) {
        now = gSteppedSeconds.fetch_add(1);
    } else {
        // Uses clock_gettime rather than time(), so the real branch cannot call back into this
        // definition. Nanoseconds are dropped.
        timespec real{};
        clock_gettime(CLOCK_REALTIME, &real);
        now = real.tv_sec;
    }
    if (out != nullptr) *out = now;
    return now;
}

namespace {

using namespace accessorytest;
using namespace OrvelVudEVIExpert;

constexpr char kPath[] = "/dev/qv/if0";
// HRESULT values that the items' exceptions carry, compared through thrownHResult.
constexpr HRESULT kNotImpl = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT kInvalidMode = static_cast<HRESULT>(0x80040376u);
constexpr HRESULT kHasDependencies = static_cast<HRESULT>(0x8004037Eu);
constexpr HRESULT kValidationValue = static_cast<HRESULT>(0x8004037Fu);
constexpr HRESULT kNameCollision = static_cast<HRESULT>(0x8004037Bu);

// Record of an accessory discovered on the IF module at kPath. Its serial number is "SER-" plus
// the descriptor, which the found-head test reads back as "SER-head".
AccessoryRecord foundRecord(const std::string& descriptor, std::uint64_t productId, std::uint64_t port) {
    AccessoryRecord record;
    record.descriptor = descriptor;
    record.productId = productId;
    record.port = port;
    record.serialNumber = "SER-" + descriptor;
    record.parentName = "IF";
    record.parentProductId = 0x4E04;
    record.ifModuleName = "IF";
    record.interfacePath = kPath;
    return record;
}

// Record of a simulated accessory. Only the alias (as descriptor), product, slot (as port) and
// parent name are set; there is no serial number, interface path or IF module.
AccessoryRecord simulatedRecord(const std::string& alias, std::uint64_t productId, std::uint64_t slot,
                                const std::string& parent) {
    AccessoryRecord record;
    record.descriptor = alias;
    record.productId = productId;
    record.port = slot;
    record.parentName = parent;
    return record;
}

// Builds a create request: 0x1009000 is set true, the parent name goes under 0x100A000 and the
// slot under 0x100B000. The alias goes under 0x101F000 only when one is given. Created items later
// report their parent and slot under the same tags.
vudevicpp::PropertyBagHandle createRequest(const std::string& parent, std::int32_t slot, const char* alias = nullptr) {
    vudevicpp::PropertyBagHandle request = newBag();
    request.setBool(0x1009000, true);
    request.setString(0x100A000, parent);
    request.setInt(0x100B000, slot);
    if (alias != nullptr) request.setString(0x101F000, alias);
    return request;
}

class AccessoryItemsTest : public HardwareTest {
  protected:
    StateTree tree_;
};

// ---- simulated accessories --------------------------------------------------------

TEST_F(AccessoryItemsTest, CreatedSimulatedHeadAndSwitchGetGeneratedAliasesAndFixedValues) {
    // The head and switch files start with no entries, so these are the first simulated
    // accessories created.
    Configurations configs(tree_, moduleEntry("IF", kPath), "", "");
    std::string headAlias;
    const std::string head =
        t836XItem::createSimulated(*configs.heads, createRequest("IF", 0).get(), *configs.main, headAlias);
    EXPECT_EQ(headAlias, "rf0");
    ASSERT_EQ(head.size(), 38u);
    EXPECT_EQ(head.front(), '{');
    std::string switchAlias;
    const std::string rfSwitch =
        t9047Item::createSimulated(*configs.switches, createRequest(head, 1).get(), *configs.heads, switchAlias);
    EXPECT_EQ(switchAlias, "rf0switch1");
    // The long-lived configurations saw the saves.
    ASSERT_NE(configs.heads->copyData()->findEntry(head), nullptr);
    const auto switches = configs.switches->copyData();
    const qvjsonconfig::DeviceEntry* entry = switches->findEntry(rfSwitch);
    ASSERT_NE(entry, nullptr);
    // The stored switch entry holds exactly the simulated flag, the parent token, the slot, the
    // alias and subsystem_id 19974, which is 0x4E06 in decimal.
    EXPECT_EQ(qvjsonlh::printFormatted(entry->attributes(qvjsonconfig::kStoredAttributes)),
              orvelexperttest::formatted(R"({"simulated":true,"parentItemName":")" + head +
                                         R"(","pxi_slot_number":1,"alias":"rf0switch1","subsystem_id":19974})"));

    // Items are built over records matching the saved entries: head 0x4E05 at slot 0 under IF, and
    // switch 0x4E06 at slot 1 under the head.
    t836XItem headItem(head, simulatedRecord("rf0", 0x4E05, 0, "IF"), *configs.heads, 0);
    t9047Item switchItem(rfSwitch, simulatedRecord("rf0switch1", 0x4E06, 1, head), *configs.switches);
    headItem.refresh();
    switchItem.refresh();
    // Neither simulated bag carries 0x102F000 or 0x12021000, the tags that the found-head test
    // fills from the hardware.
    const auto headBag = bagOf(headItem);
    const auto switchBag = bagOf(switchItem);
    EXPECT_EQ(headBag.getString(0x1006000), kHeadModel);
    EXPECT_EQ(headBag.getString(0x1075000), "C");
    EXPECT_EQ(headBag.getInt(0x12020000), 0);
    EXPECT_TRUE(headBag.getBool(0x1010000));
    EXPECT_TRUE(headBag.getBool(0x1009000));
    EXPECT_EQ(headBag.getString(0x1027000), head);
    EXPECT_EQ(switchBag.getString(0x1006000), kSwitchModel);
    EXPECT_EQ(switchBag.getString(0x1075000), "B");
    EXPECT_EQ(switchBag.getInt(0x100B000), 1);
    EXPECT_EQ(switchBag.getString(0x100A000), head);
    EXPECT_FALSE(switchBag.getBool(0x1010000));
    EXPECT_FALSE(has(switchBag, 0x1026000));
    for (const auto* bag : {&headBag, &switchBag}) {
        EXPECT_FALSE(has(*bag, 0x102F000));
        EXPECT_FALSE(has(*bag, 0x12021000));
    }

    // Every reading of the clock is a second later than the one before.
    gSteppedSeconds.store(std::time(nullptr));
    gSteppingClock.store(true);
    // The same offset is added to both readings to match the stamp's seconds. Because the clock
    // steps, the fill's own reading lies between before and after.
    const std::int64_t before = std::time(nullptr) + 2082844800;
    // Returns false, and it must open no rfplat or device session, as the call counts below check.
    EXPECT_FALSE(headItem.fillPropertyBag({0x1015000, 0x1017000, 0x10A0000, 0x102E000, 0x1012000}));
    const std::int64_t after = std::time(nullptr) + 2082844800;
    gSteppingClock.store(false);
    const auto filled = bagOf(headItem);
    const kzSysAttrTimestampUTC last = stamp(filled, 0x1015000);
    const kzSysAttrTimestampUTC due = stamp(filled, 0x1017000);
    EXPECT_GE(last.seconds, before);
    EXPECT_LE(last.seconds, after);
    EXPECT_EQ(last.fraction, 0u);
    EXPECT_EQ(due.seconds - last.seconds, 31536000);
    EXPECT_EQ(filled.getInt(0x1069000), 12);
    EXPECT_EQ(number(filled, 0x102E000), 50.0);
    EXPECT_EQ(number(filled, 0x1012000), 50.0);
    EXPECT_EQ(filled.getString(0x1200C000), "RF In");
    // Although 0x10A0000 was requested, it stays absent for a simulated head.
    EXPECT_FALSE(has(filled, 0x10A0000));
    EXPECT_EQ(qv4711halsim_callCount("rfplat_open"), 0u);
    EXPECT_EQ(qv4711halsim_callCount("device_open"), 0u);
}

// The stored "{H}" entry lacks pxi_slot_number, and building an item over it throws code -52006.
TEST_F(AccessoryItemsTest, EntryWithoutSlotOrWithAnotherProductGivesNoItem) {
    Configurations configs(tree_, "",
                           R"("{H}": {"simulated": true, "alias": "rf0", "subsystem_id": 19973, "parentItemName": "IF"})",
                           "");
    EXPECT_EQ(thrownCode([&] { t836XItem("{H}", simulatedRecord("rf0", 0x4E05, 0, "IF"), *configs.heads, 0); }),
              -52006);
    // A product the table lacks.
    EXPECT_NE(thrownHResult([&] { t836XItem("IF/1/S", foundRecord("x", 0x4E99, 1), *configs.heads, 0); }), 0);
}

TEST_F(AccessoryItemsTest, SimulatedAccessoryAcceptsCalibrationTagsWithoutTouchingHardware) {
    Configurations configs(tree_, "", simulatedEntry("{H}", "rf3", 0x4E05, 3, "IF"), "");
    // The record's slot 3 comes back under 0x100B000 after refresh.
    t836XItem item("{H}", simulatedRecord("rf3", 0x4E05, 3, "IF"), *configs.heads, 0);
    const auto changes = newBag();
    changes.setString(0x106D000, "WXYZ");
    changes.setTimestamp(0x1015000, qv::cmn::AbsTime(100, 0));
    std::set<std::uint32_t> accepted;
    std::string message;
    // Of the five tags asked for, only the two time stamps and 0x106D000 are accepted; 0x106E000
    // and 0x1006000 are refused.
    item.validateChanges(changes.get(), {0x1015000, 0x1017000, 0x106D000, 0x106E000, 0x1006000}, accepted, message);
    EXPECT_EQ(accepted, (std::set<std::uint32_t>{0x1015000, 0x1017000, 0x106D000}));
    // The simulated accessory has no flash: its write attempt is not reported.
    bool result = false;
    // Must neither throw nor reach da_writePartition.
    item.applyChanges(changes.get(), {0x1015000, 0x1017000}, result, message);
    EXPECT_EQ(qv4711halsim_callCount("da_writePartition"), 0u);
    // Mode 1 on a simulated item neither throws nor calls rfplat_selfTest. A found switch refuses
    // mode 1 with kInvalidMode.
    item.selfTest(1, message);
    EXPECT_EQ(qv4711halsim_callCount("rfplat_selfTest"), 0u);
    item.refresh();
    EXPECT_EQ(bagOf(item).getInt(0x100B000), 3);
}

// One row of the deletion table. It holds the mode passed to deleteItem, whether a switch entry
// under {H} exists and the HRESULT expected (0 for none). It also holds whether the head and that
// dependent switch end up removed.
struct DeleteCase {
    const char* name;
    std::int32_t mode;
    bool withDependent;
    HRESULT error;
    bool headRemoved;
    bool dependentRemoved;
};

TEST_F(AccessoryItemsTest, DeletionModes) {
    // Mode 0 deletes a head only when it has no dependents. Mode 1 also removes the dependent, and
    // mode 2 removes the head but keeps the dependent. Mode -1 removes nothing and refuses when a
    // dependent exists, and mode 3 is refused as invalid.
    const DeleteCase cases[] = {
        {"mode 0 alone", 0, false, 0, true, false},
        {"mode 0 with dependent", 0, true, kHasDependencies, false, false},
        {"mode 1 alone", 1, false, 0, true, false},
        {"mode 1 with dependent", 1, true, 0, true, true},
        {"mode 2 with dependent", 2, true, 0, true, false},
        {"mode -1 alone", -1, false, 0, false, false},
        {"mode -1 with dependent", -1, true, kHasDependencies, false, false},
        {"mode 3", 3, false, kInvalidMode, false, false},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dependents =
            c.withDependent ? simulatedEntry("{S}", "rf0switch1", 0x4E06, 1, "{H}") + "," : std::string();
        // Each case writes fresh files. The switch file holds the optional dependent {S} and {T},
        // whose unrelated parent {H2} means it must survive every case.
        Configurations configs(tree_, "", simulatedEntry("{H}", "rf0", 0x4E05, 0, "IF"),
                               dependents + simulatedEntry("{T}", "other", 0x4E06, 1, "{H2}"));
        // Whenever no dependent is to be removed, the switch file must come out byte-identical to
        // this snapshot.
        const std::string switchText = readFile(tree_.switchFile());
        t836XItem item("{H}", simulatedRecord("rf0", 0x4E05, 0, "IF"), *configs.heads, 0);
        bool dependentsDeleted = false;
        std::string message;
        EXPECT_EQ(thrownHResult([&] { item.deleteItem(c.mode, dependentsDeleted, message); }), c.error);
        EXPECT_EQ(dependentsDeleted, c.dependentRemoved);
        const auto heads = configs.heads->copyData();
        EXPECT_EQ(heads->findEntry("{H}") == nullptr, c.headRemoved);
        // The head configuration never receives the switch file's entries.
        EXPECT_EQ(heads->findEntry("{T}"), nullptr);
        const std::string switchesNow = readFile(tree_.switchFile());
        // {S} is absent exactly when it was never written or was deleted.
        EXPECT_EQ(switchesNow.find("\"{S}\"") == std::string::npos, !c.withDependent || c.dependentRemoved);
        EXPECT_NE(switchesNow.find("\"{T}\""), std::string::npos);
        if (!c.dependentRemoved) {
            EXPECT_EQ(switchesNow, switchText);
        }
    }
}

// For a product 0x4E09 head, mode 0 succeeds although {S} names {H} as its parent, and {S} stays.
// With product 0x4E05 the same mode fails with kHasDependencies.
TEST_F(AccessoryItemsTest, HeadWithoutSwitchSupportNeverLooksForDependents) {
    Configurations configs(tree_, "", simulatedEntry("{H}", "rf0", 0x4E09, 0, "IF"),
                           simulatedEntry("{S}", "s", 0x4E06, 1, "{H}"));
    t836XItem item("{H}", simulatedRecord("rf0", 0x4E09, 0, "IF"), *configs.heads, 0);
    bool dependentsDeleted = false;
    std::string message;
    item.deleteItem(0, dependentsDeleted, message);
    EXPECT_EQ(configs.heads->copyData()->findEntry("{H}"), nullptr);
    EXPECT_NE(configs.switches->copyData()->findEntry("{S}"), nullptr);
}

TEST_F(AccessoryItemsTest, RemovingAFoundAccessoryFailsAndLeavesTheFile) {
    Configurations configs(tree_, "", simulatedEntry("{H}", "rf0", 0x4E05, 0, "IF"), "");
    const std::string text = readFile(tree_.headFile());
    // Deleting a found head fails with code 0xBFFA917F. The head file, which holds an unrelated
    // simulated {H}, stays byte-identical.
    t836XItem item("IF/2/S1", foundRecord("head", 0x4E05, 2), *configs.heads, 0);
    bool dependentsDeleted = false;
    std::string message;
    EXPECT_EQ(static_cast<std::uint32_t>(thrownCode([&] { item.deleteItem(2, dependentsDeleted, message); })),
              0xBFFA917Fu);
    EXPECT_EQ(readFile(tree_.headFile()), text);
}

TEST_F(AccessoryItemsTest, OperationsWithoutImplementationAnswerENotImpl) {
    Configurations configs(tree_, "", simulatedEntry("{H}", "rf0", 0x4E05, 0, "IF"), "");
    t836XItem item("{H}", simulatedRecord("rf0", 0x4E05, 0, "IF"), *configs.heads, 0);
    std::string text;
    bool flag = false;
    std::int32_t a = 0, b = 0;
    std::set<std::uint32_t> tags;
    // Each case pairs an operation with the value expected in the "line" member of the
    // NotImplException's errorInfo.
    struct Case {
        const char* name;
        std::function<void()> call;
        std::int32_t line;
    } const cases[] = {
        {"rename", [&] { item.rename("x", 0, text); }, 672},
        {"reset", [&] { item.reset(0, flag, text); }, 800},
        {"selfCalibrate", [&] { item.selfCalibrate(text); }, 834},
        {"getExportableTags", [&] { item.getExportableTags(tags); }, 843},
        {"firmwareOp8", [&] { item.firmwareOp8(false, 0, "", 0, nullptr); }, 100},
        {"updateFirmwareFromImage", [&] { item.updateFirmwareFromImage("", false, "", nullptr, flag); }, 106},
        {"getFirmwareStatus", [&] { item.getFirmwareStatus(a, b, text); }, 112},
        {"firmwareOp5", [&] { item.firmwareOp5("", false, "", flag); }, 118},
        {"firmwareOp6", [&] { item.firmwareOp6(""); }, 124},
    };
    // Any other exception type escapes the catch and fails the test, and a normal return is
    // reported by ADD_FAILURE.
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const vudevicpp::NotImplException& e) {
            EXPECT_EQ(e.hresult(), kNotImpl) << c.name;
            EXPECT_NE(std::string(e.errorInfo()).find("\"line\":" + std::to_string(c.line)), std::string::npos)
                << c.name << " " << e.errorInfo();
        }
    }
}

// Failures leave accepted as far as validation got. An empty parent, or "if" for the module "IF",
// accepts nothing. A valid parent with slot -1 has its parent tag accepted before the slot is
// refused.
TEST_F(AccessoryItemsTest, NewAccessoryRequestsAreValidated) {
    Configurations configs(tree_, moduleEntry("IF", kPath), "", "");
    std::set<std::uint32_t> accepted;
    EXPECT_EQ(thrownHResult([&] { t836XItem::validateNewItem(createRequest("", 0).get(), *configs.main, accepted); }),
              kValidationValue);
    EXPECT_EQ(thrownHResult([&] { t836XItem::validateNewItem(createRequest("if", 0).get(), *configs.main, accepted); }),
              kValidationValue);
    EXPECT_TRUE(accepted.empty());
    EXPECT_EQ(thrownHResult([&] { t836XItem::validateNewItem(createRequest("IF", -1).get(), *configs.main, accepted); }),
              kValidationValue);
    EXPECT_EQ(accepted, (std::set<std::uint32_t>{0x100A000}));
    // The switch validator accepts slot 0 and adds the slot tag to the set that already holds the
    // parent tag.
    t9047Item::validateNewItem(createRequest("IF", 0).get(), *configs.main, accepted);
    EXPECT_EQ(accepted, (std::set<std::uint32_t>{0x100A000, 0x100B000}));
}

// "HEAD1" collides with the stored "Head1", and the failed create leaves the head file unchanged.
// "Head2" is then saved with its alias kept as given.
TEST_F(AccessoryItemsTest, AliasInUseIsACollisionAndLeavesTheFile) {
    Configurations configs(tree_, moduleEntry("IF", kPath), simulatedEntry("{H}", "Head1", 0x4E05, 0, "IF"), "");
    const std::string text = readFile(tree_.headFile());
    std::string alias;
    EXPECT_EQ(thrownHResult([&] {
                  t836XItem::createSimulated(*configs.heads, createRequest("IF", 1, "HEAD1").get(), *configs.main,
                                             alias);
              }),
              kNameCollision);
    EXPECT_EQ(readFile(tree_.headFile()), text);
    const std::string token =
        t836XItem::createSimulated(*configs.heads, createRequest("IF", 1, "Head2").get(), *configs.main, alias);
    EXPECT_EQ(alias, "Head2");
    EXPECT_NE(configs.heads->copyData()->findEntry(token), nullptr);
}

// "qv VADR-8361" is taken as a head and "QV Plov-9047" as a switch. "QV Vadr-8362" and a bag
// without 0x1006000 match neither.
TEST(AccessoryItemBags, ModelTestsOfCreateRequests) {
    struct Case {
        const char* model;
        bool head;
        bool rfSwitch;
    } const cases[] = {{"qv VADR-8361", true, false}, {"QV Plov-9047", false, true}, {"QV Vadr-8362", false, false},
                       {nullptr, false, false}};
    for (const Case& c : cases) {
        const auto bag = newBag();
        if (c.model != nullptr) bag.setString(0x1006000, c.model);
        EXPECT_EQ(t836XItem::isRadioHeadPropertyBag(bag.get()), c.head) << (c.model ? c.model : "none");
        EXPECT_EQ(t9047Item::isRFSwitchPropertyBag(bag.get()), c.rfSwitch) << (c.model ? c.model : "none");
    }
}

// ---- found accessories ----------------------------------------------------------

TEST_F(AccessoryItemsTest, FoundHeadReadsModuleRevisionVariantLayoutAndFirmwareOnce) {
    // Part numbers 0 to 2 of product 0x4E07 give variants 0 to 2 with a layout string, while part
    // number 3 gives variant 3 without one. A failed part-number read gives -1. Product 0x4E05
    // gives no layout even with part 1.
    Configurations configs(tree_, "", "", "");
    struct Case {
        std::uint32_t productId;
        std::uint32_t partNumber;
        bool partNumberFails;
        std::int32_t variant;
        const char* layout;
    } const cases[] = {
        {0x4E07, 0, false, 0, "Direct TRX (0 - 1)"},
        {0x4E07, 1, false, 1, "Switched TRX (0 - 7), Direct TRX (8)"},
        {0x4E07, 2, false, 2, "Switched TRX (0 - 15)"},
        {0x4E07, 3, false, 3, nullptr},
        {0x4E07, 1, true, -1, nullptr},
        {0x4E05, 1, false, 1, nullptr},
    };
    for (const Case& c : cases) {
        // The label joins product and part number; for example 0x4E07 with part 2 gives 19975 *
        // 100 + 2 = 1997502.
        SCOPED_TRACE(c.productId * 100 + c.partNumber);
        qv4711halsim_reset();
        qv4711halsim_setIdentity(kPath, "head", "S1", "2.5.1", "D", c.partNumber);
        // Makes the next rfplat_getModulePartNumber fail with -52008. The item is still built and
        // reports variant -1.
        if (c.partNumberFails) qv4711halsim_failNext("rfplat_getModulePartNumber", -52008, 1, 0);
        t836XItem item("IF/2/S1", foundRecord("head", c.productId, 2), *configs.heads, 0);
        item.refresh();
        const auto bag = bagOf(item);
        EXPECT_EQ(bag.getString(0x1006000), nUtils::modelNameFromProductId(c.productId));
        EXPECT_EQ(bag.getString(0x1075000), "D");
        EXPECT_EQ(bag.getInt(0x12020000), c.variant);
        EXPECT_EQ(has(bag, 0x12021000), c.layout != nullptr);
        if (c.layout != nullptr) {
            EXPECT_EQ(bag.getString(0x12021000), c.layout);
        }
        EXPECT_EQ(bag.getString(0x102F000), "2.5.1");
        EXPECT_EQ(bag.getInt(0x100B000), 2);
        EXPECT_EQ(bag.getString(0x1007000), "SER-head");
        EXPECT_FALSE(bag.getBool(0x1009000));

        // Identity is read once per item, invalidation included.
        qv4711halsim_setIdentity(kPath, "head", "S1", "9.9.9", "E", c.partNumber);
        item.invalidate();
        item.refresh();
        EXPECT_EQ(bagOf(item).getString(0x102F000), "2.5.1");
        // The firmware operation reads the revision again before refusing.
        std::string text;
        EXPECT_EQ(thrownHResult([&] { item.firmwareOp8(false, 0, "", 0, nullptr); }), kNotImpl);
        EXPECT_EQ(bagOf(item).getString(0x102F000), "9.9.9");
    }
}

// Mode 1 is refused with kInvalidMode before any rfplat session opens. Mode 0 targets the record's
// descriptor "sw-W1", and a failing rfplat_selfTest surfaces its code -52008.
TEST_F(AccessoryItemsTest, FoundAccessorySelfTestAddressesItsResource) {
    Configurations configs(tree_, "", "", "");
    t9047Item item("IF/2/1/W1", foundRecord("sw-W1", 0x4E06, 1), *configs.switches);
    std::string message;
    EXPECT_EQ(thrownHResult([&] { item.selfTest(1, message); }), kInvalidMode);
    EXPECT_EQ(qv4711halsim_callCount("rfplat_open"), 0u);
    item.selfTest(0, message);
    EXPECT_STREQ(qv4711halsim_lastSelfTestTarget(), "sw-W1");
    qv4711halsim_failNext("rfplat_selfTest", -52008, 1, 0);
    EXPECT_EQ(thrownCode([&] { item.selfTest(0, message); }), -52008);
}

// The first fill reads 41.25 and the second fill of the same tag reuses it, so
// rfplat_getTemperature runs only once. Neither fill returns true, and 0x1015000 stays absent.
TEST_F(AccessoryItemsTest, FoundAccessoryTemperatureIsCachedAndUnreachableCalibrationIsQuiet) {
    Configurations configs(tree_, "", "", "");
    qv4711halsim_setTemperature(kPath, "head", 41.25);
    t836XItem item("IF/2/S1", foundRecord("head", 0x4E05, 2), *configs.heads, 0);
    item.refresh();
    EXPECT_FALSE(item.fillPropertyBag({0x102E000, 0x10A0000, 0x1015000}));
    EXPECT_FALSE(item.fillPropertyBag({0x102E000}));
    const auto bag = bagOf(item);
    EXPECT_EQ(number(bag, 0x102E000), 41.25);
    EXPECT_EQ(bag.getInt(0x1064000), 1);
    EXPECT_EQ(qv4711halsim_callCount("rfplat_getTemperature"), 1u);
    EXPECT_FALSE(has(bag, 0x1015000));
    // The device session carries the accessory's description.
    EXPECT_GE(qv4711halsim_callCount("device_open"), 1u);
}

// For a found head, validateChanges refuses both time stamps and 0x106D000. applyChanges then
// throws 0x80004005 without calling da_writePartition, unlike the simulated head, which skips the
// write without reporting it.
TEST_F(AccessoryItemsTest, FoundAccessoryRefusesUncheckableCredentialsAndReportsFailedWrites) {
    Configurations configs(tree_, "", "", "");
    t836XItem item("IF/2/S1", foundRecord("head", 0x4E05, 2), *configs.heads, 0);
    const auto changes = newBag();
    changes.setTimestamp(0x1015000, qv::cmn::AbsTime(100, 0));
    changes.setTimestamp(0x1017000, qv::cmn::AbsTime(200, 0));
    std::set<std::uint32_t> accepted;
    std::string message;
    item.validateChanges(changes.get(), {0x1015000, 0x1017000, 0x106D000}, accepted, message);
    EXPECT_TRUE(accepted.empty());
    // Nothing can be written: the host hears of it instead of S_OK.
    bool result = false;
    EXPECT_EQ(thrownHResult([&] { item.applyChanges(changes.get(), {0x1015000, 0x1017000}, result, message); }),
              static_cast<HRESULT>(0x80004005u));
    EXPECT_EQ(qv4711halsim_callCount("da_writePartition"), 0u);
    // A time stamp missing from the bag is the caller's error.
    EXPECT_NE(thrownHResult([&] { item.applyChanges(newBag().get(), {0x1017000}, result, message); }), 0);
}

// Each row gives port, product, switch count and variant, plus the expected last field of the
// input and output references. Both references use 257 as the middle field, with 0x600A0 first for
// input and 0x500A0 for output. For example, port 1 of 0x4E05 with two switches gives 80 and 40,
// and port 0 gives 60 and 20.
TEST(AccessoryItemStatics, PortReferencesFollowPortModelAndSwitches) {
    struct Case {
        std::int32_t port;
        std::uint32_t productId;
        std::int32_t switches;
        std::int32_t variant;
        std::uint8_t in, out;
    } const cases[] = {
        {1, 0x4E09, 2, 2, 184, 180}, {1, 0x4E0A, 0, 0, 184, 180}, {1, 0x4E05, 2, 0, 80, 40},
        {1, 0x4E07, 0, 2, 80, 40},   {1, 0x4E05, 1, 1, 243, 241}, {0, 0x4E0A, 0, 0, 185, 181},
        {0, 0x4E05, 2, 0, 60, 20},   {0, 0x4E07, 0, 2, 60, 20},   {0, 0x4E05, 0, 0, 242, 240},
    };
    for (const Case& c : cases) {
        CalibrationInfoAccessorV2::DataRef in = 0, out = 0;
        t836XItem::portReferences(c.port, c.productId, c.switches, c.variant, in, out);
        EXPECT_EQ(in, makeDataRef(0x600A0, 257, c.in)) << c.port << " " << c.productId;
        EXPECT_EQ(out, makeDataRef(0x500A0, 257, c.out)) << c.port << " " << c.productId;
    }
    // Packing: 0x100A0 fills the low 32 bits, 0 the next 16 and 4 the top 16, giving
    // 0x00040000000100A0.
    EXPECT_EQ(makeDataRef(0x100A0, 0, 4), 0x00040000000100A0u);
}

// Mode 2 belongs to exactly these eight tags. 0x1011001, one above 0x1011000, gets mode 1, so the
// match is by value and not by range.
TEST(AccessoryItemStatics, SlowTagsAreExactMatches) {
    const std::uint32_t slow[] = {0x102E000, 0x10A0000, 0x1015000, 0x1017000,
                                  0x1069000, 0x1011000, 0x1012000, 0x1200C000};
    for (std::uint32_t tag : slow) EXPECT_EQ(OrvelItemAccessory::getAttributeUpdateMode(tag), 2) << std::hex << tag;
    for (std::uint32_t tag : {0x1011001u, 0x1065000u, 0x1006000u, 0x10B4000u}) {
        EXPECT_EQ(OrvelItemAccessory::getAttributeUpdateMode(tag), 1) << std::hex << tag;
    }
}

// Writing a one-element list after two sets the count to 1 and deletes the second element's tags
// 0x10B4001, 0x1011001 and 0x1012001. A default AbsTime is written as stamp seconds 0.
TEST(PortCalibrationList, ShrinkingRemovesTheElementsBeyondTheNewCount) {
    const auto bag = newBag();
    writeCalibrationPortList({{"RF In", qv::cmn::AbsTime(5, 1), 1.5}, {"RF Out", qv::cmn::AbsTime(6, 0), 2.5}}, bag);
    EXPECT_EQ(bag.getInt(0x10B3000), 2);
    EXPECT_EQ(bag.getString(0x10B4001), "RF Out");
    EXPECT_EQ(number(bag, 0x1012001), 2.5);
    writeCalibrationPortList({{"<unknown>", qv::cmn::AbsTime(), std::nan("")}}, bag);
    EXPECT_EQ(bag.getInt(0x10B3000), 1);
    EXPECT_EQ(bag.getString(0x10B4000), "<unknown>");
    for (std::uint32_t tag : {0x10B4001u, 0x1011001u, 0x1012001u}) EXPECT_FALSE(has(bag, tag)) << std::hex << tag;
    EXPECT_EQ(stamp(bag, 0x1011000).seconds, 0);
}

// Entries differ when name or time differ; a fraction of 1 against 2 is already unequal. The NaN
// value makes an "<unknown>" entry unequal even to itself, so two one-element vectors of it
// differ.
TEST(PortCalibrationList, EqualityComparesTimeBytesAndNeverMatchesNaN) {
    const PortCalibrationEntry a{"RF In", qv::cmn::AbsTime(5, 1), 1.0};
    EXPECT_EQ(a, (PortCalibrationEntry{"RF In", qv::cmn::AbsTime(5, 1), 1.0}));
    EXPECT_NE(a, (PortCalibrationEntry{"RF In", qv::cmn::AbsTime(5, 2), 1.0}));
    EXPECT_NE(a, (PortCalibrationEntry{"RF Out", qv::cmn::AbsTime(5, 1), 1.0}));
    const PortCalibrationEntry unknown{"<unknown>", qv::cmn::AbsTime(), std::nan("")};
    EXPECT_NE(std::vector<PortCalibrationEntry>{unknown}, std::vector<PortCalibrationEntry>{unknown});
}

}  // namespace
