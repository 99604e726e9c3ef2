// A configuration transaction over 1,000 devices (lock, read, parse, version
// check, rebuild every entry through the provider with all devices present,
// compare with what was read, write when changed) against the floor of
// cJSON_Parse plus cJSON_Print of the same text.
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qvjsonconfig::AttributeProviderInterface;
using qvjsonconfig::Configuration;
using qvjsonconfig::ConfigurationData;
using qvjsonconfig::DeviceIteratorInterface;

// The count drives the stored file, the iterator's end and the token of the edited entry (kDevices
// / 2, index 500).
constexpr int kDevices = 1000;

// Chassis is 1 + index / 17 and slot is 2 + index % 17, so each index gets its own token; index 20
// gives ".../PXI2/5". The iterator and the stored file both use this function, so every stored
// entry has a matching device.
std::string tokenOf(int index) {
    char token[96];
    std::snprintf(token, sizeof token, "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/PXI%d/%d",
                  1 + index / 17, 2 + index % 17);
    return token;
}

// Index 0 gives "03211000" and index 999 gives "032113E7"; the eight digits plus the terminator
// fit the 16-byte buffer.
std::string serialOf(int index) {
    char serial[16];
    std::snprintf(serial, sizeof serial, "0321%04X", 0x1000 + index);
    return serial;
}

// The stored attributes a present IF module is written with.
cJSON* storedAttributes(int index) {
    char text[64];
    cJSON* entry = qvjsonlh::createObject();
    qvjsonlh::addMember(entry, "serial_number", qvjsonlh::createString(serialOf(index)));
    qvjsonlh::addMember(entry, "simulated", qvjsonlh::createBool(false));
    qvjsonlh::addMember(entry, "debug_session_configuration", qvjsonlh::createUInt32(1));
    qvjsonlh::addMember(entry, "debug_session_server_is_out_of_process", qvjsonlh::createBool(false));
    qvjsonlh::addMember(entry, "device_id", qvjsonlh::createUInt32(0x3D91));
    qvjsonlh::addMember(entry, "subsystem_id", qvjsonlh::createUInt32(0x4E04));
    for (const char* key :
         {"associated_lo", "associated_lo2", "associated_baseband", "refclk_source", "associated_aux"}) {
        qvjsonlh::addMember(entry, key, qvjsonlh::createString("<Not Specified>"));
    }
    // Both hexadecimal fields grow with the index, so no two entries share a uuid.
    std::snprintf(text, sizeof text, "{%08x-1d2c-4b3a-8f00-%012x}", 0x5a5a0000u + index, 0xabc000u + index);
    qvjsonlh::addMember(entry, "uuid", qvjsonlh::createString(text));
    // The alias names the same chassis and slot as the token; index 500 gives "PXI30Slot9".
    std::snprintf(text, sizeof text, "PXI%dSlot%d", 1 + index / 17, 2 + index % 17);
    qvjsonlh::addMember(entry, "alias", qvjsonlh::createString(text));
    qvjsonlh::addMember(entry, "pxi_chassis_number", qvjsonlh::createInt32(1 + index / 17));
    qvjsonlh::addMember(entry, "pxi_slot_number", qvjsonlh::createInt32(2 + index % 17));
    return entry;
}

// The document is built once, printed formatted, and then kept by ScratchFile::text().
std::string configurationText() {
    qvjsonlh::CppJson document(qvjsonlh::parseOrThrow(R"({"version": 1, "oldest_compatible_version": 1})"));
    cJSON* devices = qvjsonlh::createObject();
    qvjsonlh::addMember(document.get(), "devices", devices);
    for (int i = 0; i < kDevices; ++i) qvjsonlh::addMember(devices, tokenOf(i).c_str(), storedAttributes(i));
    return qvjsonlh::printFormatted(document.get());
}

// Positions run from 0 to kDevices - 1 and next() only moves forward. Each transaction needs a
// fresh instance, because one pass leaves it at its end.
class Devices final : public DeviceIteratorInterface {
  public:
    void busProperty(const char*, std::string& value) const override { value.clear(); }
    // The same number is returned for every bus key; position 250 gives 0x10 + 50 = 0x42.
    void busProperty(const char*, std::uint32_t& value) const override { value = 0x10 + position_ % 200; }
    // This matches serialOf of the same index, so the provider writes back the serial that is
    // already stored and the entry stays equal to what was read.
    void deviceProperty(const char*, std::string& value) const override { value = serialOf(position_); }
    void deviceProperty(const char*, std::uint32_t& value) const override { value = 0; }
    std::string interfacePath() const override { return "/dev/qv/qv" + std::to_string(position_); }
    std::string token() const override { return tokenOf(position_); }
    std::string deviceName() const override { return "qv" + std::to_string(position_); }
    DeviceIteratorInterface& next() override {
        ++position_;
        return *this;
    }
    bool atEnd() const override { return position_ >= kDevices; }

  private:
    int position_ = 0;
};

// Refreshes the serial number of a present device and builds the runtime
// attributes, as the product's provider chain does.
class Provider final : public AttributeProviderInterface {
  public:
    // A null device gets absent defaults: is_present false, empty strings, zero bus numbers and
    // link widths of -1.
    void provide(const DeviceIteratorInterface* device, const ConfigurationData&, cJSON* stored,
                 cJSON* runtime) override {
        std::string text;
        std::uint32_t value = 0;
        if (device != nullptr) {
            device->deviceProperty("serialNumber", text);
            qvjsonlh::replaceStringMember(stored, "serial_number", text);
        }
        qvjsonlh::addMember(runtime, "is_present", qvjsonlh::createBool(device != nullptr));
        qvjsonlh::addMember(runtime, "interface_path",
                            qvjsonlh::createString(device != nullptr ? device->interfacePath() : ""));
        // `value` is set only when a device is present; otherwise a 0 is written in its place.
        for (const char* key : {"pci_bus", "pci_device", "pci_function"}) {
            if (device != nullptr) device->busProperty(key, value);
            qvjsonlh::addMember(runtime, key, qvjsonlh::createUInt32(device != nullptr ? value : 0));
        }
        for (const char* key : {"pci_link_width", "pci_max_link_width"}) {
            qvjsonlh::addMember(runtime, key, qvjsonlh::createInt32(device != nullptr ? 4 : -1));
        }
        qvjsonlh::addMember(runtime, "device_matching_token",
                            qvjsonlh::createString(device != nullptr ? device->deviceName() : ""));
    }
};

// A configuration file in a scratch directory under `base`, holding the
// 1,000 devices. Under /dev/shm (a memory file system, when there is one)
// disk syncs cost nothing and the code's own cost shows; under /tmp the
// price of a durable save on this machine's disk is included.
class ScratchFile {
  public:
    explicit ScratchFile(const std::string& base = "/tmp") {
        // If `base` cannot be written to (for example, when /dev/shm is missing), the scratch
        // directory goes under /tmp instead. mkdtemp rewrites the trailing XXXXXX in place, so the
        // pattern is copied into a writable buffer with a terminator.
        std::string pattern = (::access(base.c_str(), W_OK) == 0 ? base : "/tmp") + "/bench_jsonconfig-XXXXXX";
        std::vector<char> dir(pattern.begin(), pattern.end());
        dir.push_back('\0');
        if (mkdtemp(dir.data()) == nullptr) std::abort();
        dir_ = dir.data();
        path_ = dir_ + "/qvorvel.config";
        std::ofstream(path_, std::ios::binary) << text();
    }
    ~ScratchFile() {
        ::unlink(path_.c_str());
        ::rmdir(dir_.c_str());
    }
    const char* path() const { return path_.c_str(); }
    // The text is built on the first call and then shared by every benchmark, both for the file
    // contents and for the byte counts.
    static const std::string& text() {
        static const std::string text = configurationText();
        return text;
    }

  private:
    std::string dir_;
    std::string path_;
};

// The steady state: every device present and unchanged, nothing written.
void BM_ConfigurationLoadUnchanged(benchmark::State& state) {
    ScratchFile scratch;
    // The file object is opened once, outside the loop, so only the transactions themselves are
    // timed.
    LockableFile file(scratch.path(), false);
    Provider provider;
    for (auto _ : state) {
        Devices devices;
        Configuration configuration(file, devices, provider);
        // The entry count is consumed so that the construction, which performs the whole
        // transaction, cannot be dropped.
        benchmark::DoNotOptimize(configuration.data().entries().size());
    }
    // Counting the configuration text's size makes the throughput comparable with
    // BM_CJsonParsePrint.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ScratchFile::text().size()));
}
BENCHMARK(BM_ConfigurationLoadUnchanged)->Unit(benchmark::kMillisecond);

// A rename: load, change one alias, save (print, write through the side
// file, truncate, sync).
void BM_ConfigurationLoadEditSave(benchmark::State& state, const char* base) {
    ScratchFile scratch(base);
    LockableFile file(scratch.path(), false);
    Provider provider;
    const std::string token = tokenOf(kDevices / 2);
    bool flip = false;
    for (auto _ : state) {
        Devices devices;
        Configuration configuration(file, devices, provider);
        cJSON* stored = configuration.data().getEntry(token).attributes(qvjsonconfig::kStoredAttributes);
        // The alias alternates between "renamed" and "PXI30Slot12" (the original was PXI30Slot9),
        // so each save finds a change: first PXI30Slot9 to renamed, then renamed to PXI30Slot12,
        // and so on.
        qvjsonlh::replaceStringMember(stored, "alias", (flip = !flip) ? "renamed" : "PXI30Slot12");
        configuration.save();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ScratchFile::text().size()));
}
BENCHMARK_CAPTURE(BM_ConfigurationLoadEditSave, Disk, "/tmp")->Unit(benchmark::kMillisecond);
// This runs the same transaction on a memory file system, where the sync costs nothing.
BENCHMARK_CAPTURE(BM_ConfigurationLoadEditSave, MemoryFileSystem, "/dev/shm")->Unit(benchmark::kMillisecond);

// The floor: parsing and printing the same text with cJSON alone.
void BM_CJsonParsePrint(benchmark::State& state) {
    const std::string& text = ScratchFile::text();
    for (auto _ : state) {
        cJSON* tree = cJSON_Parse(text.c_str());
        // cJSON_Print allocates the text with cJSON's allocator, so it is released with cJSON_free
        // before the tree is deleted.
        char* printed = cJSON_Print(tree);
        benchmark::DoNotOptimize(printed);
        cJSON_free(printed);
        cJSON_Delete(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CJsonParsePrint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
