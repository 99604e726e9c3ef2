// The expert object over the stand-in libraries, each subject beside a floor
// measured in the same run; every subject reports its time per iteration
// divided by the floor's as a counter "x_<floor>":
//   - Initialize + Uninitialize (constructing and destroying the expert)
//     against creating and joining as many plain threads as the expert
//     starts (x_threads);
//   - getItemProperties of fast tags on 1, 8 and 32 items against a bag
//     clone plus a map lookup per item (x_clone_lookup);
//   - listing and filling 100 and 1,000 simulated radio heads, and as many
//     simulated IF modules (a refresh that rebuilds every item, then every
//     bag) against one bag clone per item (x_clone); "per_item_us" shows
//     whether the cost grows linearly.
#include <orvelexpert/ConfigurationSources.h>
#include <orvelexpert/OrvelVudEVIExpert.h>

#include <qvsysq/stdpath_util.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/propertybag.h>
#include <vudevicpp/propertybaghandle.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kExpertThreads = 11;
constexpr char kParent[] = "SIM:1";
constexpr std::uint32_t kFastTags[] = {0x1006000, 0x1004000, 0x100A000, 0x101F000};

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A scratch shared-state directory with the expert's directories and
// configuration files; `heads` simulated radio heads behind one simulated
// IF module, and `modules` further simulated IF modules.
class Scratch {
  public:
    explicit Scratch(int heads, int modules = 0) {
        // The shared-state directory lies in the relocated root (see the
        // relocated main); the expert's directories in it are made afresh
        // for every scratch tree. Nothing is touched outside that root.
        const char* relocatedRoot = std::getenv("QVRELOCATIONS_STANDIN_ROOT");
        root_ = qvsysq::getSharedStateDir();
        if (relocatedRoot == nullptr || *relocatedRoot == '\0' || root_.rfind(relocatedRoot, 0) != 0)
            throw std::runtime_error("the shared-state directory is not relocated");
        scratch_ = std::string(relocatedRoot) + "/scratch";
        std::filesystem::remove_all(OrvelVudEVIExpert::mainDirectory(root_));
        std::filesystem::remove_all(scratch_);
        locations_.driverRoot = scratch_ + "/driver/";
        locations_.deviceDirectory = scratch_ + "/dev/qv";
        std::filesystem::create_directories(OrvelVudEVIExpert::headDirectory(root_));
        std::filesystem::create_directories(OrvelVudEVIExpert::switchDirectory(root_));
        std::filesystem::create_directories(locations_.driverRoot);
        std::filesystem::create_directories(locations_.deviceDirectory);
        std::string modulesText = std::string("\"") + kParent + "\": " + moduleEntry("SimIF");
        for (int i = 0; i < modules; ++i)
            modulesText += ",\"SIM:" + std::to_string(i + 2) + "\": " + moduleEntry("bench" + std::to_string(i));
        write(OrvelVudEVIExpert::productConfigurationFile(root_), modulesText);
        std::string entries;
        for (int i = 0; i < heads; ++i) {
            if (i != 0) entries += ",";
            entries += "\"{00000000-0000-4000-8000-" + std::to_string(100000000000 + i) + R"(}": {"simulated": true, "parentItemName": ")" +
                       kParent + R"(", "pxi_slot_number": )" + std::to_string(i) + R"(, "alias": "rf)" +
                       std::to_string(i) + R"(", "subsystem_id": 19973})";
        }
        write(OrvelVudEVIExpert::simulatedHeadFile(root_), entries);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(OrvelVudEVIExpert::mainDirectory(root_), ignored);
        std::filesystem::remove_all(scratch_, ignored);
    }
    const OrvelVudEVIExpert::ExpertLocations& locations() const { return locations_; }

  private:
    static std::string moduleEntry(const std::string& alias) {
        return R"({"simulated": true, "alias": ")" + alias + R"(", "device_id": 15761, "subsystem_id": 19972})";
    }
    static void write(const std::string& path, const std::string& devices) {
        std::ofstream(path) << R"({"version": 1, "oldest_compatible_version": 1, "devices": {)" << devices << "}}";
    }

    std::string root_;     // the relocated shared-state directory
    std::string scratch_;  // driver and device trees
    OrvelVudEVIExpert::ExpertLocations locations_;
};

struct Running {
    explicit Running(const Scratch& scratch) : expert(&sink, scratch.locations()) {}
    vudevicpp::SyncNotificationHandler sink{nullptr};
    OrvelVudEVIExpert::OrvelVudEVIExpert expert;
};

// The names of the `count` items an expert over a scratch tree shows; false
// (and the benchmark skipped) when they are not all there.
bool listItems(benchmark::State& state, Running& running, int count, vudevicpp::TextList& names) {
    running.expert.getItemNames(names);
    if (static_cast<int>(names.size()) == count) return true;
    state.SkipWithError("the simulated devices did not become items");
    return false;
}

// A bag like an item's: 30 properties.
vudevicpp::PropertyBagHandle sampleBag() {
    vudevicpp::PropertyBagHandle bag = vudevicpp::PropertyBagHandle::attach(CkzDynamicPropertyBagObject::CreateInstance());
    for (std::uint32_t i = 0; i < 30; ++i) {
        if (i % 2 == 0)
            bag.setString(0x1001000 + (i << 12), "value " + std::to_string(i));
        else
            bag.setInt(0x1001000 + (i << 12), static_cast<std::int32_t>(i));
    }
    return bag;
}

// Seconds per repetition of `body`, the best of a few short runs.
template <class Body>
double floorSeconds(int repetitions, Body&& body) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < repetitions; ++i) body();
        best = std::min(best, seconds(Clock::now() - start) / repetitions);
    }
    return best;
}

void BM_PlainThreads(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int i = 0; i < kExpertThreads; ++i) threads.emplace_back([] {});
        for (std::thread& t : threads) t.join();
    }
}

void BM_InitializeUninitialize(benchmark::State& state) {
    Scratch scratch(0);
    { Running warm(scratch); }  // loads the libraries that stay loaded
    const double floor = floorSeconds(20, [] {
        std::vector<std::thread> threads;
        for (int i = 0; i < kExpertThreads; ++i) threads.emplace_back([] {});
        for (std::thread& t : threads) t.join();
    });
    const auto start = Clock::now();
    for (auto _ : state) {
        Running running(scratch);
        benchmark::DoNotOptimize(&running);
    }
    state.counters["x_threads"] = seconds(Clock::now() - start) / static_cast<double>(state.iterations()) / floor;
}

void BM_GetItemPropertiesFast(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Scratch scratch(count - 1);  // the heads' IF module is an item too
    Running running(scratch);
    vudevicpp::TextList names;
    if (!listItems(state, running, count, names)) return;
    const vudevicpp::PropertyTagList tags(std::begin(kFastTags), std::end(kFastTags));

    std::map<std::string, vudevicpp::PropertyBagHandle> bags;
    for (const std::string& name : names) bags.emplace(name, sampleBag());
    const double floor = floorSeconds(200, [&] {
        for (const std::string& name : names) benchmark::DoNotOptimize(bags.find(name)->second.clone());
    });

    const auto start = Clock::now();
    for (auto _ : state)
        for (const std::string& name : names) benchmark::DoNotOptimize(running.expert.getItemProperties(name, tags, true));
    state.counters["x_clone_lookup"] =
        seconds(Clock::now() - start) / static_cast<double>(state.iterations()) / floor;
}

// range(1): 0 radio heads, 1 IF modules.
void BM_ListAndFill(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool modules = state.range(1) != 0;
    Scratch scratch(modules ? 0 : count - 1, modules ? count - 1 : 0);
    Running running(scratch);
    vudevicpp::TextList names;
    if (!listItems(state, running, count, names)) return;
    const vudevicpp::PropertyBagHandle bag = sampleBag();
    const double floor = floorSeconds(5, [&] {
        for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(bag.clone());
    });

    const auto start = Clock::now();
    for (auto _ : state) {
        // Every item is rebuilt: the names are marked removed and added again.
        running.expert.itemCache().markItemsRemoved(names);
        running.expert.itemCache().markItemsAdded(names);
        vudevicpp::TextList listed;
        running.expert.getItemNames(listed);
        vudevicpp::PropertyBagList bags;
        running.expert.getAllItemBags(bags);
        benchmark::DoNotOptimize(bags.data());
    }
    const double perIteration = seconds(Clock::now() - start) / static_cast<double>(state.iterations());
    state.counters["x_clone"] = perIteration / floor;
    state.counters["per_item_us"] = perIteration / count * 1e6;
}

BENCHMARK(BM_PlainThreads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InitializeUninitialize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetItemPropertiesFast)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListAndFill)->Args({100, 0})->Args({1000, 0})->Args({100, 1})->Args({1000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
