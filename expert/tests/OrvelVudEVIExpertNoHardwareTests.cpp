// The expert without the platform hardware library: this program runs with a
// library path that holds only the relocation stand-in, so loading the
// hardware library fails late in construction, after the queue workers,
// pollers, plug-and-play pair and change handlers exist. Everything built
// must be undone.
#include "OrvelVudEVIExpertTestSupport.h"

#include <qverr/exception.h>
#include <vudevicpp/notificationhandler.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace orvelexperttest;

TEST(OrvelVudEVIExpertNoHardware, ConstructionFailsWithMissingLibraryAndLeavesNothingBehind) {
    ExpertTree tree;
    vudevicpp::SyncNotificationHandler sink(nullptr);
    const std::size_t threads = baselineThreadCount();
    const std::size_t descriptors = descriptorCount();

    std::int32_t code = 0;
    try {
        OrvelVudEVIExpert::OrvelVudEVIExpert expert(&sink, tree.locations());
    } catch (const qverr::Exception& e) {
        code = e.code();
    }
    EXPECT_EQ(code, -52005);
    EXPECT_EQ(threadCountSettlingAt(threads), threads);
    EXPECT_EQ(descriptorCount(), descriptors);
    // The configuration files were created and are unlocked at once.
    ASSERT_TRUE(fileExists(tree.mainFile()));
    EXPECT_TRUE(otherProcessCanLock(tree.mainFile()));
    EXPECT_TRUE(otherProcessCanLock(tree.headFile()));
    EXPECT_TRUE(otherProcessCanLock(tree.switchFile()));
}

}  // namespace
