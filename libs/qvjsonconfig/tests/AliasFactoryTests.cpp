/*
 * Tests how aliases are made for new devices. SimpleAliasFactory returns the base name with the
 * lowest number not yet taken. AliasIndex must give the same answer as a scan of the entries while
 * entries are added and removed. PXIAliasFactory asks a fake PXI library for a device's chassis
 * and slot to build "PXI<chassis>Slot<slot>", and falls back to the numbered alias when there is
 * no library, a query fails, or the location is unusable. Taken aliases are compared regardless of
 * letter case throughout. dataWithAliases builds the configuration data that holds the taken
 * aliases, and the PXI fixture checks that each session is closed.
 */
#include <qvjsonconfig/AliasFactory.h>
#include <qvqpxi/testing/FakeQPXILibrary.h>

#include <qvjsonconfig/ConfigurationHelper.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "PolicyTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using qvqpxi::testing::FakeQPXILibrary;
using Function = FakeQPXILibrary::Function;

// Data whose entries hold these stored aliases.
ConfigurationData dataWithAliases(const std::vector<std::string>& aliases) {
    // The entries get keys T1, T2 and so on, so no key repeats, and each stored object holds only
    // an "alias" member.
    ConfigurationData data;
    int n = 0;
    for (const std::string& alias : aliases) {
        qvjsonlh::CppJson stored(qvjsonlh::createObject());
        qvjsonlh::addMember(stored.get(), "alias", qvjsonlh::createString(alias));
        data.addEntry("T" + std::to_string(++n), stored.release(), qvjsonlh::createObject());
    }
    return data;
}

// The makePXIAlias arguments cannot be mixed up.
static_assert(!std::is_convertible_v<std::int32_t, PXIChassisNumber>, "");
// Each assert rules out one implicit conversion, so a caller must write PXIChassisNumber(...) and
// PXISlotNumber(...) explicitly.
static_assert(!std::is_convertible_v<std::int32_t, PXISlotNumber>, "");
static_assert(!std::is_convertible_v<PXISlotNumber, PXIChassisNumber>, "");
static_assert(!std::is_convertible_v<PXIChassisNumber, PXISlotNumber>, "");

TEST(SimpleAliasFactory, TheFirstNumberNotTakenInAnyLetterCase) {
    struct Case {
        std::vector<std::string> taken;
        std::string expected;
    };
    // "qv-orvel01" and a bare "qv-orvel" do not take number 1, "PXI1Slot2" does not count at all,
    // and "Qv-Orvel1" takes 1 despite its letter case.
    const Case cases[] = {
        {{}, "qv-orvel1"},
        {{"qv-orvel1", "QV-ORVEL2"}, "qv-orvel3"},
        {{"qv-orvel2"}, "qv-orvel1"},
        {{"qv-orvel1", "qv-orvel3"}, "qv-orvel2"},
        {{"qv-orvel01", "qv-orvel"}, "qv-orvel1"},
        {{"PXI1Slot2", "Qv-Orvel1"}, "qv-orvel2"},
    };
    const SimpleAliasFactory factory("qv-orvel");
    const PciIterator device({pciDevice("PCI:A", 5)});
    for (const Case& c : cases) {
        const ConfigurationData data = dataWithAliases(c.taken);
        EXPECT_EQ(factory.nextFreeAlias(data), c.expected);
        // makeAlias gives the same answer as nextFreeAlias: the device plays no part for this
        // factory.
        EXPECT_EQ(factory.makeAlias(device, data), c.expected);
    }
}

// The index a loading configuration keeps gives the same first free
// numbered alias as a scan of every entry, through any mix of additions and
// removals (numbers freed below the running one included).
TEST(AliasIndex, AgreesWithAScanOfTheEntriesThroughAddsAndRemoves) {
    // The last spelling is not ASCII: the ligature "\uFB02" folds to "fl".
    const std::vector<std::string> spellings = {"qvfl", "QVFL", "Qvfl", "qv\uFB02"};
    // Once case is folded, these two aliases take qvfl3 and qvfl1, so the first free one is qvfl2.
    const ConfigurationData data = dataWithAliases({"qvfl3", "qv\uFB02" "1"});
    AliasIndex index(data);
    // held starts with the data's two aliases, so live[i] always matches held[2 + i].
    std::vector<std::string> held = {"qvfl3", "qv\uFB02" "1"};  // the aliases taken, for the scan
    EXPECT_EQ(index.firstFreeNumbered("qvfl"), "qvfl2") << "built from the data at the first question";
    std::vector<qvjsonlh::CppJson> objects;
    std::vector<std::unique_ptr<DeviceEntry>> live;  // entries added beside the data's
    unsigned seed = 12345;
    // A linear congruential generator with a fixed seed makes every run take the same 2000 steps.
    const auto nextRandom = [&seed](unsigned bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    const auto addAlias = [&](const std::string& alias) {
        objects.emplace_back(qvjsonlh::createObject());
        qvjsonlh::addMember(objects.back().get(), "alias", qvjsonlh::createString(alias));
        // objects keeps each JSON object alive for as long as the entry built on it.
        live.push_back(std::make_unique<DeviceEntry>("t", objects.back().get(), nullptr));
        held.push_back(alias);
        index.add(*live.back());
    };
    for (int step = 0; step < 2000; ++step) {
        // In 40% of the steps the index's own answer is taken, in 20% a random spelling with a
        // number from 1 to 60 is added (it may repeat a taken one or lie below the running
        // number), and in 30% a random added entry is removed; the remaining steps do nothing.
        const unsigned action = nextRandom(10);
        if (action < 4) {
            // What a factory hands out is then taken by the new entry.
            addAlias(index.firstFreeNumbered("qvfl").value());
        } else if (action < 6) {
            addAlias(spellings[nextRandom(4)] + std::to_string(1 + nextRandom(60)));
        } else if (action < 9 && !live.empty()) {
            const std::size_t victim = nextRandom(static_cast<unsigned>(live.size()));
            index.remove(*live[victim]);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
            // The offset of 2 skips the data's two aliases, which are never removed.
            held.erase(held.begin() + 2 + static_cast<std::ptrdiff_t>(victim));
        }
        // The scan, over the same aliases ordered as aliases compare.
        const std::multiset<std::string, AliasLess> taken(held.begin(), held.end());
        std::string scanned;
        for (unsigned n = 1;; ++n) {
            scanned = "qvfl" + std::to_string(n);
            if (taken.count(scanned) == 0) break;
        }
        // ASSERT stops at the first disagreement and reports its step.
        ASSERT_EQ(index.firstFreeNumbered("qvfl"), scanned) << "step " << step;
    }
}

TEST(AliasIndex, AnAliasThatIsNoStringLeavesTheAnswerToTheScan) {
    ConfigurationData data;
    data.addEntry("t", qvjsonlh::parseOrThrow(R"({"alias": 7})"), qvjsonlh::createObject());
    AliasIndex index(data);
    // No answer (nullopt) from the index leaves the decision to a scan, and the scan throws -52004
    // on an alias that is a number.
    EXPECT_EQ(index.firstFreeNumbered("qv-orvel"), std::nullopt);
    const Payload payload = expectQverr([&] { SimpleAliasFactory("qv-orvel").nextFreeAlias(data); });
    EXPECT_EQ(payload.code(), -52004);
}

class PXIAliasFactoryTest : public ::testing::Test {
  protected:
    // After every test, the fixture's library must have no open handles and no bad closes.
    ~PXIAliasFactoryTest() override {
        EXPECT_EQ(library_.openHandles(), 0u) << "a PXI handle was left open";
        EXPECT_EQ(library_.badCloses(), 0);
    }

    FakeQPXILibrary library_;
};

TEST_F(PXIAliasFactoryTest, AModuleIsNamedAfterItsChassisAndSlotUniqueInAnyLetterCase) {
    struct Case {
        const char* what;
        std::uint32_t chassis;
        std::uint32_t slot;
        std::vector<std::string> taken;
        std::string expected;
    };
    // Chassis or slot 0, -1, or negative when read as signed gives the numbered alias; 0x7FFFFFFF
    // is the largest chassis that still gives a PXI name. A name taken in another letter case gets
    // _1, or the first free number after it.
    const Case cases[] = {
        {"free", 1, 2, {}, "PXI1Slot2"},
        {"taken in another case", 1, 2, {"pxi1slot2"}, "PXI1Slot2_1"},
        {"first number taken too", 1, 2, {"pxi1slot2", "PXI1Slot2_1"}, "PXI1Slot2_2"},
        {"first number taken in another case", 1, 2, {"pxi1slot2", "pxi1slot2_1"}, "PXI1Slot2_2"},
        {"a gap is used", 1, 2, {"PXI1Slot2", "PXI1Slot2_2"}, "PXI1Slot2_1"},
        {"other slots do not matter", 1, 2, {"PXI1Slot3", "PXI2Slot2"}, "PXI1Slot2"},
        {"numbers in decimal", 12, 17, {}, "PXI12Slot17"},
        {"largest signed chassis", 0x7FFFFFFF, 3, {}, "PXI2147483647Slot3"},
        {"chassis 0", 0, 2, {}, "qv-orvel1"},
        {"slot 0", 1, 0, {"qv-orvel1"}, "qv-orvel2"},
        {"unknown chassis (-1)", 0xFFFFFFFF, 2, {}, "qv-orvel1"},
        {"unknown slot (-1)", 1, 0xFFFFFFFF, {}, "qv-orvel1"},
        {"chassis negative as signed", 0x80000000, 2, {}, "qv-orvel1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a library of its own, so the check for open handles is made per case.
        FakeQPXILibrary library;
        library.addDevice(5, 0, 0, c.chassis, c.slot);
        const PXIAliasFactory factory(&library, "qv-orvel");
        const PciIterator device({pciDevice("PCI:A", 5)});
        EXPECT_EQ(factory.makeAlias(device, dataWithAliases(c.taken)), c.expected);
        EXPECT_EQ(library.openHandles(), 0u);
    }
}

TEST_F(PXIAliasFactoryTest, EachAliasOpensASessionOfItsOwnAndAsksByPCIAddress) {
    // The arguments are bus, device, function, chassis and slot, as the address read back below
    // and the alias PXI2Slot4 show.
    library_.addDevice(7, 3, 1, 2, 4);
    const PXIAliasFactory factory(&library_, "qv-orvel");
    const PciIterator device({pciDevice("PCI:A", 7, 3, 1)});
    EXPECT_EQ(factory.makeAlias(device, ConfigurationData()), "PXI2Slot4");
    EXPECT_EQ(factory.makeAlias(device, ConfigurationData()), "PXI2Slot4");
    // Each of the two calls opens its own session with the value 1.
    EXPECT_EQ(library_.sessionValues(), (std::vector<std::uint32_t>{1, 1}));
    ASSERT_EQ(library_.addresses().size(), 2u);
    const qvqpxi::DeviceAddress address = library_.addresses()[0];
    EXPECT_EQ(address.reserved, 0u);
    EXPECT_EQ(address.bus, 7u);
    EXPECT_EQ(address.device, 3u);
    EXPECT_EQ(address.function, 1u);
}

TEST_F(PXIAliasFactoryTest, EveryPXIQueryFailureFallsBackToTheNumberedAlias) {
    struct Case {
        const char* what;
        Function function;
        std::int32_t code;
    };
    const Case cases[] = {
        {"session refused", Function::openPXISession, -52008},
        {"device not openable", Function::openDeviceByAddr, -52006},
        {"attribute not readable", Function::getU32Attribute, -52024},
        {"library without its session function", Function::openPXISession, qvqpxi::kErrorMissingFunction},
        {"library without its device function", Function::openDeviceByAddr, qvqpxi::kErrorMissingFunction},
        {"library without its attribute function", Function::getU32Attribute, qvqpxi::kErrorMissingFunction},
    };
    library_.addDevice(5, 0, 0, 1, 2);
    const PXIAliasFactory factory(&library_, "qv-orvel");
    const PciIterator device({pciDevice("PCI:A", 5)});
    const ConfigurationData data = dataWithAliases({"qv-orvel1"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library_.failWith(c.function, c.code);
        // qv-orvel1 is taken, so every fallback gives qv-orvel2. Resetting the failure to 0 clears
        // it before the next case.
        EXPECT_EQ(factory.makeAlias(device, data), "qv-orvel2");
        library_.failWith(c.function, 0);
    }
    // A warning is no failure.
    library_.failWith(Function::getU32Attribute, 52012);
    // With the warning code, the chassis and slot are still used.
    EXPECT_EQ(factory.makeAlias(device, data), "PXI1Slot2");
}

TEST_F(PXIAliasFactoryTest, ADeviceOutsideEveryChassisGetsTheNumberedAlias) {
    const PXIAliasFactory factory(&library_, "qv-orvel");
    const PciIterator device({pciDevice("PCI:A", 9)});
    EXPECT_EQ(factory.makeAlias(device, ConfigurationData()), "qv-orvel1");
    // A device on bus 9 is unknown to the library, yet a session is opened to ask about it.
    EXPECT_EQ(library_.sessionsOpened(), 1);
}

TEST_F(PXIAliasFactoryTest, WithoutALibraryNothingIsAskedAndNoBusPropertyIsRead) {
    const PXIAliasFactory factory(nullptr, "qv-orvel");
    PciDevice bare = pciDevice("PCI:A", 5);
    // With no library the bus properties are removed, and no error follows, which proves they are
    // never read. QV-ORVEL1 still takes number 1 regardless of case.
    bare.bus.clear();
    const PciIterator device({bare});
    EXPECT_EQ(factory.makeAlias(device, dataWithAliases({"QV-ORVEL1"})), "qv-orvel2");
}

TEST_F(PXIAliasFactoryTest, APCILocationThatCannotBeReadIsAnError) {
    library_.addDevice(5, 0, 0, 1, 2);
    const PXIAliasFactory factory(&library_, "qv-orvel");
    PciDevice device = pciDevice("PCI:A", 5);
    device.bus.erase("pciFunctionNumber");
    const PciIterator iterator({device});
    // The missing function number throws -52006 before any session is opened.
    EXPECT_EQ(expectQverr([&] { factory.makeAlias(iterator, ConfigurationData()); }).code(), -52006);
    EXPECT_EQ(library_.sessionsOpened(), 0);
}

TEST_F(PXIAliasFactoryTest, AStoredAliasThatIsNoStringIsAnError) {
    library_.addDevice(5, 0, 0, 1, 2);
    ConfigurationData data;
    addDevice(data, "T1", R"({"alias": 5})");
    const PciIterator device({pciDevice("PCI:A", 5)});
    // A numeric stored alias throws -52004 whether or not there is a library.
    EXPECT_EQ(expectQverr([&] { PXIAliasFactory(&library_, "qv-orvel").makeAlias(device, data); }).code(),
              -52004);
    EXPECT_EQ(expectQverr([&] { PXIAliasFactory(nullptr, "qv-orvel").makeAlias(device, data); }).code(),
              -52004);
}

TEST(PXIAlias, MadeFromChassisAndSlotAndUniqueInTheData) {
    const ConfigurationData data = dataWithAliases({"PXI3SLOT4", "pxi3slot4_1"});
    // PXI3SLOT4 and pxi3slot4_1 take the base name and _1 regardless of case, so _2 follows; with
    // chassis and slot swapped the plain name is free.
    EXPECT_EQ(PXIAliasFactory::makePXIAlias(PXIChassisNumber(3), PXISlotNumber(4), data), "PXI3Slot4_2");
    EXPECT_EQ(PXIAliasFactory::makePXIAlias(PXIChassisNumber(4), PXISlotNumber(3), data), "PXI4Slot3");
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
