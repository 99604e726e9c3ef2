/*
 * Tests that SFPDebugConfigNotifier derives its directory and configuration file from a
 * shared-state directory, with /var/lib as the standard one. A notifier that was never started
 * must report not running, accept repeated stop calls and create nothing on disk.
 */
#include <orvelexpert/SFPDebugConfigNotifier.h>

#include "TestSupport.h"

namespace {

using namespace orvelexperttest;

// The debug configuration sits directly below the shared-state directory.
TEST(SFPDebugConfigNotifier, KnowsItsPathsAndStaysStopped) {
    TempRoot root;
    {
        SFPDebugConfig::SFPDebugConfigNotifier notifier(nullptr, nullptr, root.path());
        EXPECT_EQ(notifier.directory(), root.path() + "/qv-orvel");
        EXPECT_EQ(notifier.configurationFile(), root.path() + "/qv-orvel/qv-orvel.config");
        EXPECT_FALSE(notifier.isRunning());
        // stop is called twice on a notifier that never started, and both calls must leave it
        // stopped without effect.
        notifier.stop();
        notifier.stop();
        EXPECT_FALSE(notifier.isRunning());
    }
    // Neither the directory nor the file was touched.
    EXPECT_FALSE(fileExists(root.path() + "/qv-orvel"));
}

TEST(SFPDebugConfigNotifier, StandardFormIsBelowTheStandardSharedStateDirectory) {
    SFPDebugConfig::SFPDebugConfigNotifier notifier(nullptr, nullptr);
    EXPECT_EQ(notifier.configurationFile(), "/var/lib/qv-orvel/qv-orvel.config");
}

}  // namespace
