// Change detection of a synchronized configuration over 1,000 devices: the
// consumer's reload (search the present devices, lock, read, parse, rebuild
// every entry through the product's providers, copy) plus the comparison
// with the snapshot; the comparison alone; and the whole path from a signal
// to the reported change.
#include <benchmark/benchmark.h>
#include <qvjsonconfig/APALDeviceIterator.h>
#include <qvjsonconfig/AliasFactory.h>
#include <qvjsonconfig/AttributeProviders.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <qvjsonlh/cJSONUtils.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qvjsonconfig;

constexpr int kDevices = 1000;
constexpr const char kType[] = "drover_qv4711k";

std::string slotPathOf(int index) { return "PXI" + std::to_string(1 + index / 17) + "/" + std::to_string(2 + index % 17); }

std::string tokenOf(int index) { return "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/" + slotPathOf(index); }

std::string serialOf(int index) {
    char serial[16];
    std::snprintf(serial, sizeof serial, "0321%04X", 0x1000 + index);
    return serial;
}

// The product's providers of the main configuration, without a PXI query
// library.
class ProductProviders final : public CompositeAttributeProvider {
  public:
    ProductProviders() {
        for (AttributeProviderInterface* provider : std::initializer_list<AttributeProviderInterface*>{
                 &serialNumber_, &presence_, &interfacePath_, &debugSession_, &pci_, &lo_, &lo2_, &baseband_,
                 &refclk_, &aux_, &uuid_, &alias_, &pxi_, &matchingToken_}) {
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
    PXIAliasFactory aliasFactory_{nullptr, "qv-orvel"};
    AliasAttributeProvider alias_{aliasFactory_};
    PXIAttributeProvider pxi_{nullptr};
    DeviceMatchingTokenAttributeProvider matchingToken_;
};

// The present devices, in memory; device `absent` (or none) is missing.
class Devices final : public DeviceIteratorInterface {
  public:
    explicit Devices(int absent, int count = kDevices) : absent_(absent), count_(count) { skipAbsent(); }

    void busProperty(const char* name, std::string& value) const override {
        value = std::string(name) == "pciSlotPath" ? slotPathOf(position_) : std::string();
    }
    void busProperty(const char* name, std::uint32_t& value) const override {
        const std::string property(name);
        value = property == "pciDeviceID" ? 0x3D91 : property == "pciSubsystemID" ? 0x4E04 : 0x10 + position_ % 200;
    }
    void deviceProperty(const char*, std::string& value) const override { value = serialOf(position_); }
    void deviceProperty(const char*, std::uint32_t& value) const override { value = 0; }
    std::string interfacePath() const override { return "/dev/qv/qv" + std::to_string(position_) + "\\" + kType; }
    std::string token() const override { return tokenOf(position_); }
    std::string deviceName() const override { return "qv" + std::to_string(position_); }
    DeviceIteratorInterface& next() override {
        ++position_;
        skipAbsent();
        return *this;
    }
    bool atEnd() const override { return position_ >= count_; }

  private:
    void skipAbsent() {
        if (position_ == absent_) ++position_;
    }
    int position_ = 0;
    int absent_;
    int count_;
};

class InMemoryDevices final : public DeviceIteratorFactoryInterface {
  public:
    explicit InMemoryDevices(int count = kDevices) : count_(count) {}
    DeviceIteratorInterface* createIterator() const override { return new Devices(absent.load(), count_); }
    std::atomic<int> absent{-1};

  private:
    int count_;
};

// A scratch directory under `base` (or /tmp when `base` cannot be
// written), removed with everything in it.
class Scratch {
  public:
    explicit Scratch(const std::string& base = "/tmp") {
        std::string pattern = (::access(base.c_str(), W_OK) == 0 ? base : "/tmp") + "/bench_syncconfig-XXXXXX";
        std::vector<char> dir(pattern.begin(), pattern.end());
        dir.push_back('\0');
        if (mkdtemp(dir.data()) == nullptr) std::abort();
        dir_ = dir.data();
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

  private:
    std::string dir_;
};

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string le32(std::uint32_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                       static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
}

// A driver tree of 1,000 IF modules as the driver publishes them.
void buildDriverTree(const std::string& root) {
    for (int i = 0; i < kDevices; ++i) {
        const std::string device = root + "/qv" + std::to_string(i);
        const std::string interface = device + "/deviceInterfaces/" + kType + "\\0";
        std::filesystem::create_directories(interface);
        std::filesystem::create_directories(device + "/busProperties");
        std::filesystem::create_directories(device + "/deviceProperties");
        writeBytes(interface + "/interfacePath", "/dev/qv/qv" + std::to_string(i) + "\\" + kType + "\\0");
        const std::pair<const char*, std::uint32_t> values[] = {
            {"pciVendorID", 0x7F3A}, {"pciDeviceID", 0x3D91},           {"pciSubsystemVendorID", 0x7F3A},
            {"pciSubsystemID", 0x4E04}, {"pciBusNumber", 0x10u + i % 200}, {"pciDeviceNumber", 0},
            {"pciFunctionNumber", 0}, {"pcieLinkWidth", 4},              {"pcieMaxLinkWidth", 8}};
        for (const auto& [name, value] : values) writeBytes(device + "/busProperties/" + name, le32(value));
        writeBytes(device + "/busProperties/pciRevision", std::string(1, '\x01'));
        writeBytes(device + "/busProperties/pciSlotPath", slotPathOf(i) + std::string(1, '\0'));
        writeBytes(device + "/deviceProperties/serialNumber", serialOf(i) + std::string(1, '\0'));
    }
}

// One reload as the consumer makes it, and its comparison with `snapshot`.
std::unique_ptr<ConfigurationData> reloadAndDiff(LockableFile& file, const DeviceIteratorFactoryInterface& devices,
                                                 AttributeProviderInterface& provider,
                                                 const ConfigurationData& snapshot, ChangeMap& changes) {
    std::unique_ptr<ConfigurationData> fresh;
    {
        Configuration configuration(file, &devices, provider);
        fresh.reset(configuration.data().clone());
    }
    changes = SynchronizedConfiguration::detectChanges(snapshot, *fresh);
    return fresh;
}

// Steady state: every device present and unchanged, nothing written.
void BM_ReloadAndDiff_InMemoryDevices(benchmark::State& state) {
    Scratch scratch;
    LockableFile file(scratch.path("qvorvel.config").c_str(), true);
    InMemoryDevices devices;
    ProductProviders provider;
    ChangeMap changes;
    std::unique_ptr<ConfigurationData> snapshot = reloadAndDiff(file, devices, provider, ConfigurationData(), changes);
    for (auto _ : state) {
        snapshot = reloadAndDiff(file, devices, provider, *snapshot, changes);
        if (!changes.empty()) state.SkipWithError("an unchanged reload reported changes");
    }
    state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_ReloadAndDiff_InMemoryDevices)->Unit(benchmark::kMillisecond);

// The same with the devices read from a driver tree through the PCI
// iterator (a search plus about 13 property files per device).
void BM_ReloadAndDiff_DriverTree(benchmark::State& state) {
    Scratch scratch;
    buildDriverTree(scratch.path("driver"));
    LockableFile file(scratch.path("qvorvel.config").c_str(), true);
    const internal::APALDeviceIteratorFactoryPCI devices(kType, scratch.path("driver").c_str());
    ProductProviders provider;
    ChangeMap changes;
    std::unique_ptr<ConfigurationData> snapshot = reloadAndDiff(file, devices, provider, ConfigurationData(), changes);
    if (snapshot->entries().size() != static_cast<std::size_t>(kDevices)) state.SkipWithError("devices missing");
    for (auto _ : state) {
        snapshot = reloadAndDiff(file, devices, provider, *snapshot, changes);
        if (!changes.empty()) state.SkipWithError("an unchanged reload reported changes");
    }
    state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_ReloadAndDiff_DriverTree)->Unit(benchmark::kMillisecond);

// The data of all devices, and of all devices but one that left.
struct BeforeAndAfter {
    std::unique_ptr<ConfigurationData> before;
    std::unique_ptr<ConfigurationData> after;
};

BeforeAndAfter departureOfOneDevice() {
    Scratch scratch;
    LockableFile file(scratch.path("qvorvel.config").c_str(), true);
    InMemoryDevices devices;
    ProductProviders provider;
    ChangeMap changes;
    BeforeAndAfter data;
    data.before = reloadAndDiff(file, devices, provider, ConfigurationData(), changes);
    devices.absent = kDevices / 2;
    data.after = reloadAndDiff(file, devices, provider, *data.before, changes);
    return data;
}

// The comparison alone, with one device that left.
void BM_DetectChanges(benchmark::State& state) {
    const BeforeAndAfter data = departureOfOneDevice();
    ChangeMap changes;
    for (auto _ : state) {
        changes = SynchronizedConfiguration::detectChanges(*data.before, *data.after);
        benchmark::DoNotOptimize(changes);
    }
    if (changes.size() != 1) state.SkipWithError("the departure was not found");
    state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_DetectChanges)->Unit(benchmark::kMicrosecond);

// The floor of the comparison: deep equality with exact member names of the
// same two data sets (stored documents and runtime objects).
void BM_EqualsExactNamesFloor(benchmark::State& state) {
    const BeforeAndAfter data = departureOfOneDevice();
    for (auto _ : state) {
        const bool stored = qvjsonlh::equalsExactNames(data.before->document(), data.after->document());
        const bool runtime = qvjsonlh::equalsExactNames(data.before->document(kRuntimeAttributes),
                                                        data.after->document(kRuntimeAttributes));
        benchmark::DoNotOptimize(stored);
        benchmark::DoNotOptimize(runtime);
    }
    state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_EqualsExactNamesFloor)->Unit(benchmark::kMicrosecond);

// The first start with many new devices and no PXI query library: every
// device is given the first free numbered alias, and the file is written.
// Compare the times for 100 and 1,000 devices (linear: about 10x). The file
// lives on a memory file system where there is one, so that the disk's
// syncs, the same for both counts, do not hide how the code scales.
void BM_FirstStartNewDevices(benchmark::State& state) {
    Scratch scratch("/dev/shm");
    LockableFile file(scratch.path("qvorvel.config").c_str(), true);
    const InMemoryDevices devices(static_cast<int>(state.range(0)));
    ProductProviders provider;
    for (auto _ : state) {
        state.PauseTiming();
        file.write(nullptr, nullptr);
        // A first start begins with a settled heap: the allocator's tidying
        // of the previous iteration's thousands of freed nodes is not
        // charged to this one.
        malloc_trim(0);
        state.ResumeTiming();
        Configuration configuration(file, &devices, provider);
        benchmark::DoNotOptimize(configuration.data().entries().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FirstStartNewDevices)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A device leaves or returns, the change is signalled and the consumer
// reports it: reload, comparison, snapshot swap and the written file.
void BM_SignalToReportedChange(benchmark::State& state) {
    Scratch scratch;
    LockableFile file(scratch.path("qvorvel.config").c_str(), true);
    InMemoryDevices devices;
    ProductProviders provider;
    SynchronizedConfiguration config(file, &devices, provider);
    ChangeMap changes;
    for (auto _ : state) {
        devices.absent = devices.absent.load() < 0 ? kDevices / 2 : -1;
        config.signalChange();
        if (!config.waitForChange(changes) || changes.size() != 1) state.SkipWithError("no single change reported");
    }
    state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_SignalToReportedChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
