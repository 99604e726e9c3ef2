// The configuration sources where the PXI query library cannot be loaded
// (this test program does not link the stand-in, and nothing puts it on the
// loader's path).
#include <orvelexpert/ConfigurationSources.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/ConfigurationData.h>

#include "../../libs/qvjsonconfig/tests/SyncTestSupport.h"
#include "TestSupport.h"

namespace {

using namespace orvelexperttest;

TEST(OrvelSourcesWithoutQueryLibrary, LoadAndStillNameNewModules) {
    TempRoot root;
    root.makeMainDirectory();
    qvjsonconfig::test::FakeDriverTree driver;
    driver.addDevice("qv-4");
    OrvelVudEVIExpert::ConfigurationSources sources(root.path(), driver.root());
    if (sources.status().code == 0) GTEST_SKIP() << "a PXI query library is installed on this machine";
    EXPECT_EQ(sources.status().code, -52005);
    EXPECT_EQ(sources.pxiLibrary(), nullptr);

    qvjsonconfig::Configuration loaded(sources.file(), sources.iteratorFactory(), sources.attributeProvider());
    const qvjsonconfig::DeviceEntry* entry = loaded.data().findEntry("PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/S");
    ASSERT_NE(entry, nullptr);
    const cJSON* stored = entry->attributes(qvjsonconfig::kStoredAttributes);
    EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(stored, "alias")), "qv-orvel1");
    EXPECT_EQ(qvjsonlh::getInt32Member(stored, "pxi_chassis_number"), -1);
    EXPECT_EQ(qvjsonlh::getInt32Member(stored, "pxi_slot_number"), -1);
}

}  // namespace
