/*
 * Tests the simulated-accessory configuration: a null device iterator that enumerates nothing, the
 * choice of file by exact model name, and the loading of per-model configuration files under a
 * temporary root. The fixture creates both accessory directories beforehand, because without them
 * opening a configuration throws -52006 and creates nothing. Opening a file fills each entry's
 * stored attributes with defaults and writes them back to disk. An unknown model or an unreadable
 * file throws -52005, leaves every file byte for byte as it was, and leaves it free for another
 * process to lock.
 */
#include <orvelexpert/ConfigurationSources.h>
#include <orvelexpert/NullDeviceIterator.h>
#include <orvelexpert/SimulatedAccessoryConfiguration.h>
#include <qverr/exception.h>

#include <memory>

#include "TestSupport.h"

namespace {

using namespace orvelexperttest;
using OrvelVudEVIExpert::SimulatedAccessoryConfiguration;

TEST(NullDevices, EnumerateNothingAndReadEmpty) {
    NullDeviceIterator::NullDeviceIteratorFactory factory;
    const std::unique_ptr<qvjsonconfig::DeviceIteratorInterface> first(factory.createIterator());
    const std::unique_ptr<qvjsonconfig::DeviceIteratorInterface> second(factory.createIterator());
    ASSERT_NE(first, nullptr);
    // Two createIterator calls give two distinct objects, so iterators from one factory share no
    // cursor.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(first->atEnd());
    // On an empty iterator next() returns the iterator itself and stays at its end, so a loop that
    // calls next until atEnd stops at once.
    EXPECT_EQ(&first->next(), first.get());
    EXPECT_TRUE(first->atEnd());

    // The out-parameters start non-empty so the test shows that each read overwrites them with an
    // empty string and zero rather than leaving them alone.
    std::string text = "stale";
    std::uint32_t value = 7;
    first->busProperty("pciDeviceID", text);
    first->busProperty("pciDeviceID", value);
    EXPECT_EQ(text, "");
    EXPECT_EQ(value, 0u);
    text = "stale";
    value = 7;
    first->deviceProperty("serialNumber", text);
    first->deviceProperty("serialNumber", value);
    EXPECT_EQ(text, "");
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(first->token(), "");
    EXPECT_EQ(first->interfacePath(), "");
    EXPECT_EQ(first->deviceName(), "");
}

TEST(SimulatedAccessoryFiles, AreChosenByTheExactModelName) {
    EXPECT_EQ(OrvelVudEVIExpert::simulatedAccessoryFile("QV Vadr-8361", "/s"),
              OrvelVudEVIExpert::simulatedHeadFile("/s"));
    EXPECT_EQ(OrvelVudEVIExpert::simulatedAccessoryFile("QV Plov-9047", "/s"),
              OrvelVudEVIExpert::simulatedSwitchFile("/s"));
    // Matching is exact and case-sensitive: lower case, a neighbouring model number, a trailing
    // space and the empty string all give an empty path.
    for (const char* other : {"qv vadr-8361", "QV Vadr-8362", "QV Plov-9047 ", ""}) {
        EXPECT_EQ(OrvelVudEVIExpert::simulatedAccessoryFile(other, "/s"), "") << other;
    }
}

class SimulatedAccessories : public ::testing::Test {
  protected:
    // Only the two accessory directories exist at first; no accessory file exists until a
    // configuration is opened.
    SimulatedAccessories() {
        TempRoot::makeDirectory(OrvelVudEVIExpert::headDirectory(root_.path()));
        TempRoot::makeDirectory(OrvelVudEVIExpert::switchDirectory(root_.path()));
    }

    std::string headFile() const { return OrvelVudEVIExpert::simulatedHeadFile(root_.path()); }

    TempRoot root_;
};

// An accessory written with nothing but its token gets the defaults, in
// provider order; the file is written back with them.
TEST_F(SimulatedAccessories, EntriesAreCompletedWithTheDefaults) {
    // Entry A is an empty object; entry B sets all four stored attributes, in an order different
    // from the defaults' order.
    writeFile(headFile(), configuration(R"("{6F1C2D3E-0000-4000-8000-00000000000A}": {},
                                            "{6F1C2D3E-0000-4000-8000-00000000000B}":
                                                {"parentItemName": "PXI1Slot2", "alias": "rf0", "subsystem_id": 19973,
                                                 "simulated": true})"));
    SimulatedAccessoryConfiguration heads(OrvelVudEVIExpert::kSimulatedHeadModel, root_.path());
    EXPECT_EQ(heads.path(), headFile());
    const auto data = heads.configuration().copyData();
    ASSERT_EQ(data->entries().size(), 2u);

    const qvjsonconfig::DeviceEntry* bare = data->findEntry("{6F1C2D3E-0000-4000-8000-00000000000A}");
    ASSERT_NE(bare, nullptr);
    // The bare entry gets empty strings, zero and false, in provider order.
    EXPECT_EQ(qvjsonlh::printFormatted(bare->attributes(qvjsonconfig::kStoredAttributes)),
              formatted(R"({"alias": "", "subsystem_id": 0, "parentItemName": "", "simulated": false})"));
    const qvjsonconfig::DeviceEntry* full = data->findEntry("{6F1C2D3E-0000-4000-8000-00000000000B}");
    ASSERT_NE(full, nullptr);
    // The complete entry keeps its own values and key order; 19973 is 0x4E05.
    EXPECT_EQ(qvjsonlh::printFormatted(full->attributes(qvjsonconfig::kStoredAttributes)),
              formatted(R"({"parentItemName": "PXI1Slot2", "alias": "rf0", "subsystem_id": 19973, "simulated": true})"));
    // is_present is a runtime attribute that the file never held, and it reads true here.
    EXPECT_TRUE(qvjsonlh::getBool(qvjsonlh::getMember(full->attributes(qvjsonconfig::kRuntimeAttributes), "is_present")));

    // The tab after the colon matches the formatted print, so this finds the default in the file
    // on disk and not only in memory.
    EXPECT_NE(readFile(headFile()).find(R"("parentItemName":	"")"), std::string::npos);
}

TEST_F(SimulatedAccessories, EachModelHasItsOwnFile) {
    {
        // The block scope destroys the configuration before the file is read below.
        SimulatedAccessoryConfiguration switches(OrvelVudEVIExpert::kSimulatedSwitchModel, root_.path());
        EXPECT_EQ(switches.path(), OrvelVudEVIExpert::simulatedSwitchFile(root_.path()));
        EXPECT_TRUE(switches.configuration().copyData()->entries().empty());
    }
    // A missing file is created as an empty configuration document, and the other model's file is
    // not touched.
    EXPECT_EQ(readFile(OrvelVudEVIExpert::simulatedSwitchFile(root_.path())), configuration(""));
    EXPECT_FALSE(fileExists(headFile()));
}

TEST_F(SimulatedAccessories, UnknownModelIsRefusedWithoutTouchingAFile) {
    for (const char* model : {"qv vadr-8361", "QV PXIe-4711", ""}) {
        // A model that differs only in case is refused like any unknown one.
        EXPECT_EQ(thrownCode([&] { SimulatedAccessoryConfiguration other(model, root_.path()); }), -52005) << model;
    }
    EXPECT_FALSE(fileExists(headFile()));
    EXPECT_FALSE(fileExists(OrvelVudEVIExpert::simulatedSwitchFile(root_.path())));
}

TEST(SimulatedAccessoryDirectories, AreNeverCreated) {
    TempRoot root;
    // Only the main directory exists, not the accessory directories below it.
    root.makeMainDirectory();
    for (const char* model : {OrvelVudEVIExpert::kSimulatedHeadModel, OrvelVudEVIExpert::kSimulatedSwitchModel}) {
        EXPECT_EQ(thrownCode([&] { SimulatedAccessoryConfiguration missing(model, root.path()); }), -52006) << model;
    }
    // A failed open leaves no simdev directory below the main directory.
    EXPECT_FALSE(fileExists(OrvelVudEVIExpert::mainDirectory(root.path()) + "/simdev"));
}

TEST_F(SimulatedAccessories, UnreadableFileFailsAndStaysAsItIs) {
    // Truncated JSON that cannot be parsed.
    writeFile(headFile(), "{\"version\": 1,");
    EXPECT_EQ(thrownCode([&] {
                  SimulatedAccessoryConfiguration heads(OrvelVudEVIExpert::kSimulatedHeadModel, root_.path());
              }),
              -52005);
    EXPECT_EQ(readFile(headFile()), "{\"version\": 1,");
    // The failed load must release its lock, so another process can still lock the file.
    EXPECT_TRUE(otherProcessCanLock(headFile()));
}

}  // namespace
