// The synchronized configuration as the product runs it: devices from a
// fake driver tree through the PCI device iterator, the product's chain of
// attribute providers, a configuration file in a directory watched by a
// poller, and a consumer thread waiting for changes.
#include <qvjsonconfig/APALDeviceIterator.h>
#include <qvjsonconfig/AliasFactory.h>
#include <qvjsonconfig/AttributeProviders.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <qvjsonconfig/afaWrappers/DirectoryPoller.h>

#include <future>
#include <memory>

#include "SyncTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

// Expected key of the plugged-in module: its fields match FakePci's defaults (vendor, device,
// subsystem vendor and subsystem, revision, then the slot path after the slash), which addDevice
// writes when given no Pci.
const std::string kToken = "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/S";

// The main configuration's providers, in the product's order, without a
// PXI query library.
class ProductProviders final : public CompositeAttributeProvider {
  public:
    // Every provider passed here is a member, already constructed when the body runs; the list
    // fixes the order in which addProvider is called.
    ProductProviders() {
        for (AttributeProviderInterface* provider :
             std::initializer_list<AttributeProviderInterface*>{&serialNumber_, &presence_, &interfacePath_,
                                                                &debugSession_, &pci_, &lo_, &lo2_, &baseband_,
                                                                &refclk_, &aux_, &uuid_, &alias_, &pxi_,
                                                                &matchingToken_}) {
            addProvider(*provider);
        }
    }

  private:
    SerialNumberAttributeProvider serialNumber_;
    IsSimulatedAndIsPresentAttributeProvider presence_;
    InterfacePathAttributeProvider interfacePath_;
    DebugSessionAttributeProvider debugSession_;
    PCIAttributeProvider pci_;
    GenericFileBackedAttributeProvider<std::string> lo_{"associated_lo", "<Not Specified>"};
    GenericFileBackedAttributeProvider<std::string> lo2_{"associated_lo2", "<Not Specified>"};
    GenericFileBackedAttributeProvider<std::string> baseband_{"associated_baseband", "<Not Specified>"};
    GenericFileBackedAttributeProvider<std::string> refclk_{"refclk_source", "<Not Specified>"};
    GenericFileBackedAttributeProvider<std::string> aux_{"associated_aux", "<Not Specified>"};
    UUIDAttributeProvider uuid_;
    // Declared before alias_ on purpose: members are initialized in declaration order, and alias_
    // is built from aliasFactory_.
    PXIAliasFactory aliasFactory_{nullptr, "qv-orvel"};
    AliasAttributeProvider alias_{aliasFactory_};
    PXIAttributeProvider pxi_{nullptr};
    DeviceMatchingTokenAttributeProvider matchingToken_;
};

class SynchronizedConfigurationIntegrationTest : public ::testing::Test {
  protected:
    // These initializers rely on declaration order: configDir_ comes before path_, path_ before
    // file_, and tree_ before devices_, so each value they read already exists.
    SynchronizedConfigurationIntegrationTest()
        : path_(configDir_.file("qvorvel.config")),
          file_(path_.c_str(), true),
          devices_(FakeDriverTree::kType, tree_.root().c_str()) {}

    // The configuration, its poller and its consumer, in the expert's order.
    void start() {
        // The configuration is built over fixture members that outlive it. The poller and the
        // consumer take *config_, so they are made after it. The consumer is made last, so its
        // thread's first waitForChange runs against a complete setup.
        config_ = std::make_unique<SynchronizedConfiguration>(file_, &devices_, provider_);
        poller_ = std::make_unique<DirectoryPoller>(configDir_.path(), *config_);
        consumer_ = std::make_unique<ChangeCollector>(*config_);
    }

    // Stops and ends everything in the expert's order: the configuration
    // (which ends its consumer), then the poller.
    void TearDown() override {
        // Stopping first makes the consumer's waitForChange return false, so resetting the
        // consumer joins its thread instead of waiting. The poller and the consumer both refer to
        // *config_, so both go before the configuration itself.
        if (config_) config_->stop();
        consumer_.reset();
        poller_.reset();
        config_.reset();
    }

    // If nothing is reported within kPatience, this returns an empty map rather than throwing, so
    // the caller's EXPECT_EQ fails and shows both maps.
    ChangeMap nextChange() {
        const std::optional<ChangeMap> changes = consumer_->next();
        EXPECT_TRUE(changes.has_value()) << "no change was reported";
        return changes.value_or(ChangeMap());
    }

    // Prints a fresh copy of the data, so a whole snapshot can be compared as text before and
    // after a failed load.
    std::string snapshotText() { return qvjsonlh::printFormatted(config_->copyData()->document()); }

    // Reads a runtime attribute, so it shows presence as the configuration sees it, not as the
    // file stores it.
    std::optional<bool> presentInSnapshot(const std::string& token) {
        return config_->copyData()->getEntry(token).getBool("is_present", kRuntimeAttributes);
    }

    // The file as it is now, with `edit` applied to its document.
    template <typename Edit>
    std::string editedFile(Edit&& edit) {
        // parseOrThrow throws on a file that is not valid JSON, so this helper only applies to a
        // valid file. The edit gets the "devices" object, or null if it is missing.
        qvjsonlh::CppJson document(qvjsonlh::parseOrThrow(readFile(path_)));
        edit(cJSON_GetObjectItemCaseSensitive(document.get(), "devices"));
        return qvjsonlh::printFormatted(document.get());
    }

    // Adds the module to the driver tree and reports it as the device
    // notifications do; returns the change.
    ChangeMap plugModuleIn() {
        // With the default Pci, the device gets the key kToken.
        tree_.addDevice("qv0");
        config_->signalChange();
        return nextChange();
    }

    LogCapture log_;  // before every thread, after every thread
    FakeDriverTree tree_;
    TempDir configDir_;
    std::string path_;
    LockableFile file_;
    // Reads from tree_'s root, so a device added to or removed from the tree is seen at the next
    // iteration.
    internal::APALDeviceIteratorFactoryPCI devices_;
    ProductProviders provider_;
    std::unique_ptr<SynchronizedConfiguration> config_;
    std::unique_ptr<DirectoryPoller> poller_;
    std::unique_ptr<ChangeCollector> consumer_;
};

TEST_F(SynchronizedConfigurationIntegrationTest, ADeviceThatArrivesIsAddedAndOneThatLeavesIsChanged) {
    start();
    EXPECT_TRUE(config_->copyData()->entries().empty());

    EXPECT_EQ(plugModuleIn(), (ChangeMap{{kDeviceAdded, {kToken}}}));
    EXPECT_EQ(presentInSnapshot(kToken), std::optional<bool>(true));
    // Copied once, so entry refers into a value that does not change while the checks below run.
    const ConfigurationData loaded = *config_->copyData();
    const DeviceEntry& entry = loaded.getEntry(kToken);
    EXPECT_EQ(getEntryString(entry, "serial_number", kStoredAttributes), "0321A0B1");
    EXPECT_EQ(getEntryString(entry, "device_matching_token", kRuntimeAttributes), "qv0");
    EXPECT_EQ(getEntryString(entry, "interface_path", kRuntimeAttributes), "/dev/qv/qv0\\drover_qv4711k\\0");
    EXPECT_NE(readFile(path_).find(kToken), std::string::npos) << "the new device was not written";

    // After removal the change is reported as changed, not removed: the entry stays, with
    // is_present false, and it stays in the file too.
    tree_.removeDevice("qv0");
    config_->signalChange();
    EXPECT_EQ(nextChange(), (ChangeMap{{kDeviceChanged, {kToken}}}));
    EXPECT_EQ(presentInSnapshot(kToken), std::optional<bool>(false));
    EXPECT_NE(readFile(path_).find(kToken), std::string::npos) << "an absent device stays in the file";
}

TEST_F(SynchronizedConfigurationIntegrationTest, EditsByHandWakeThePollerAndAreReported) {
    start();
    EXPECT_EQ(plugModuleIn(), (ChangeMap{{kDeviceAdded, {kToken}}}));

    // No signalChange here: the rewrite in place must wake the poller by itself.
    editByHand(path_, editedFile([](cJSON* devices) {
                   qvjsonlh::replaceStringMember(cJSON_GetObjectItemCaseSensitive(devices, kToken.c_str()),
                                                 "associated_lo", "LO-1");
               }));
    EXPECT_EQ(nextChange(), (ChangeMap{{kDeviceChanged, {kToken}}}));
    EXPECT_EQ(getEntryString(config_->copyData()->getEntry(kToken), "associated_lo", kStoredAttributes), "LO-1");

    tree_.removeDevice("qv0");
    config_->signalChange();
    EXPECT_EQ(nextChange(), (ChangeMap{{kDeviceChanged, {kToken}}}));

    // Only once the device is absent does deleting it from the file report it as removed and leave
    // no entry.
    editByHand(path_, editedFile([](cJSON* devices) {
                   cJSON_DeleteItemFromObjectCaseSensitive(devices, kToken.c_str());
               }));
    EXPECT_EQ(nextChange(), (ChangeMap{{kDeviceRemoved, {kToken}}}));
    EXPECT_TRUE(config_->copyData()->entries().empty());
}

TEST_F(SynchronizedConfigurationIntegrationTest, AnEditSavedByRenameIsFollowedByTheViewTheSavesAndTheLock) {
    start();
    EXPECT_EQ(plugModuleIn(), (ChangeMap{{kDeviceAdded, {kToken}}}));

    // As editors and "sed -i" save: a new file renamed over the old one.
    const std::string edit = path_ + ".edit";
    writeFile(edit, editedFile([](cJSON* devices) {
                  qvjsonlh::replaceStringMember(cJSON_GetObjectItemCaseSensitive(devices, kToken.c_str()),
                                                "associated_lo", "LO-2");
              }));
    // The rename puts a new file under the path, so the checks below show whether each part
    // follows the path rather than the file it opened before.
    ASSERT_EQ(::rename(edit.c_str(), path_.c_str()), 0);
    EXPECT_EQ(nextChange(), (ChangeMap{{kDeviceChanged, {kToken}}}));
    EXPECT_EQ(getEntryString(config_->copyData()->getEntry(kToken), "associated_lo", kStoredAttributes), "LO-2");

    {
        // Made with the synchronized configuration as its last argument, so its save is reported
        // to the consumer, as checked below.
        Configuration holder(file_, &devices_, provider_, config_.get());
        // The lock must be held on the renamed-in file. A lock still held on the old file would
        // let another process lock this path.
        EXPECT_FALSE(otherProcessCanLock(path_)) << "the lock is on the file the path names";
        qvjsonlh::replaceStringMember(holder.data().getEntry(kToken).attributes(kStoredAttributes), "alias",
                                      "Renamed");
        holder.save();
    }
    EXPECT_EQ(nextChange(), (ChangeMap{{kDeviceChanged, {kToken}}}));
    const std::string onDisk = readFile(path_);
    EXPECT_NE(onDisk.find("\"Renamed\""), std::string::npos) << "the save reached the file the path names";
    EXPECT_NE(onDisk.find("\"LO-2\""), std::string::npos) << "and kept the edit";
}

TEST_F(SynchronizedConfigurationIntegrationTest, InvalidJsonKeepsTheSnapshotAndReportsNothingUntilFixed) {
    start();
    EXPECT_EQ(plugModuleIn(), (ChangeMap{{kDeviceAdded, {kToken}}}));
    const std::string before = snapshotText();
    const std::string fixed = editedFile([](cJSON* devices) {
        qvjsonlh::replaceStringMember(cJSON_GetObjectItemCaseSensitive(devices, kToken.c_str()), "refclk_source",
                                      "PXI_CLK");
    });

    // Truncated JSON. No change is reported for it, so the test waits for the log line instead of
    // for a report.
    editByHand(path_, "{\"version\": 1, \"devices\": {");
    config_->signalChange();
    ASSERT_TRUE(log_.waitFor("Fatal configuration error!"));
    // The log line has already appeared, so any report of the bad load would be queued by now.
    EXPECT_EQ(consumer_->pending(), 0u);
    EXPECT_EQ(snapshotText(), before);
    // A failed load must not rewrite the file. The broken text stays until the next hand edit.
    EXPECT_EQ(readFile(path_), "{\"version\": 1, \"devices\": {") << "a failed load wrote the file";

    // The fix is built from the valid file before the break, so it carries the device and the new
    // refclk_source.
    editByHand(path_, fixed);
    EXPECT_EQ(nextChange(), (ChangeMap{{kDeviceChanged, {kToken}}}));
    EXPECT_EQ(getEntryString(config_->copyData()->getEntry(kToken), "refclk_source", kStoredAttributes),
              "PXI_CLK");
}

TEST_F(SynchronizedConfigurationIntegrationTest, StopEndsAWaitingConsumerPromptly) {
    start();
    // Run asynchronously, so a stop that blocks shows as a timeout instead of a hung test.
    auto stopped = std::async(std::launch::async, [&] { config_->stop(); });
    ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
    EXPECT_TRUE(consumer_->waitFinished());
    // A stop with nothing pending delivers no report.
    EXPECT_EQ(consumer_->pending(), 0u);

    // The poller is stopped on its own after the configuration, and is checked for blocking in the
    // same way.
    auto pollerStopped = std::async(std::launch::async, [&] { poller_->stop(); });
    EXPECT_EQ(pollerStopped.wait_for(kPatience), std::future_status::ready);
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
