// Host threads fill, refresh and validate accessory items while a worker
// rediscovers accessories and adds and removes them through the item cache,
// as an IF module's accessory update does. Run under ThreadSanitizer
// (make tsan) this shows the accessory state and the staged records are
// guarded.
#include <orvelexpert/AccessoryItems.h>
#include <orvelexpert/OrvelItemFactory.h>

#include "AccessoryTestSupport.h"

#include <vudevicpp/itemcache.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace accessorytest;
using namespace OrvelVudEVIExpert;

// Both simulated devices and the IF module entry use this interface path, so discovery under it
// finds the two devices.
constexpr char kPath[] = "/dev/qv/if0";

TEST(AccessoryConcurrency, FillsOnHostThreadsWhileAWorkerAddsAndRemovesAccessories) {
    qv4711halsim_reset();
    StateTree tree;
    qv4711halsim_addConnectedDevice(kPath, 0x4E05, 0, 2, 0, "head-S1");
    qv4711halsim_setIdentity(kPath, "head-S1", "S1", "1.0", "A", 1);
    qv4711halsim_addConnectedDevice(kPath, 0x4E06, 0x4E05, 1, 2, "sw-W1");
    qv4711halsim_setIdentity(kPath, "sw-W1", "W1", "1.0", "A", 1);
    // Besides the two devices found on the interface, one simulated head "{H}" is stored, so the
    // final item list holds three names.
    Configurations configs(tree, moduleEntry("IF", kPath), simulatedEntry("{H}", "rf0", 0x4E05, 0, "IF"), "");
    {
        OrvelItemFactory factory(*configs.main, *configs.heads, *configs.switches, nullptr, nullptr);
        vudevicpp::ItemCache cache(factory);
        // Fills the cache before any thread starts.
        cache.refresh();

        std::atomic<bool> done{false};
        // In each of 20 rounds the worker rediscovers the same two accessories, marks them
        // removed, refreshes, adds them back through the factory and marks them added, so the
        // hosts meet items in every stage of that churn.
        std::thread worker([&] {
            for (int round = 0; round < 20; ++round) {
                AccessoryMap found;
                factory.discoverConnectedAccessories(kPath, "IF", 0x4E04, found);
                std::vector<std::string> keys;
                for (const auto& entry : found) keys.push_back(entry.first);
                cache.markItemsRemoved(keys);
                cache.refresh();
                factory.addAccessories(found);
                cache.markItemsAdded(keys);
            }
            // Host loops run until this is set, which happens only after the last round.
            done = true;
        });
        std::vector<std::thread> hosts;
        for (int h = 0; h < 3; ++h) {
            hosts.emplace_back([&] {
                const auto changes = newBag();
                // Each host builds its own bag holding only a time stamp, so no bag is shared
                // between threads.
                changes.setTimestamp(0x1015000, qv::cmn::AbsTime(1, 0));
                while (!done) {
                    // Each pass refreshes the cache itself, racing the worker's refresh and its
                    // add and remove calls.
                    cache.refresh();
                    for (const auto& item : cache.getItems()) {
                        (*item)->refresh();
                        (*item)->fillPropertyBag({0x102E000, 0x10A0000, 0x1015000, 0x1200C000, 0x1011000});
                        std::set<std::uint32_t> accepted;
                        std::string message;
                        (*item)->validateChanges(changes.get(), {0x1015000}, accepted, message);
                        bagOf(*item->get());
                    }
                }
            });
        }
        // The worker is joined first because hosts stop only once it has set done.
        worker.join();
        for (auto& host : hosts) host.join();
        // The last round re-added both accessories, so this refresh lists both found items and the
        // simulated head.
        cache.refresh();
        std::vector<std::string> names;
        cache.getItemNames(names);
        EXPECT_EQ(names, (std::vector<std::string>{"IF/2/1/W1", "IF/2/S1", "{H}"}));
    }
    // This check runs after the block closes, when the cache and factory are gone, so no device
    // session may outlive them.
    EXPECT_EQ(qv4711halsim_openSessions(), 0u);
}

}  // namespace
