// Deep equality of device configurations: qvjsonlh::equals against
// cJSON_Compare on the same documents. The configuration code compares the
// document it is about to write with the one last written, so this runs
// once per save.
#include <qvjsonlh/cJSONUtils.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kDevices = 50;

// One device entry with the members a present IF module is written with.
cJSON* deviceEntry(int index) {
    char text[64];
    cJSON* entry = qvjsonlh::createObject();
    std::snprintf(text, sizeof text, "0321%04X", 0x1000 + index);
    qvjsonlh::addMember(entry, "serial_number", qvjsonlh::createString(text));
    qvjsonlh::addMember(entry, "simulated", qvjsonlh::createBool(index % 7 == 0));
    qvjsonlh::addMember(entry, "debug_session_configuration", qvjsonlh::createUInt32(1));
    qvjsonlh::addMember(entry, "debug_session_server_is_out_of_process", qvjsonlh::createBool(false));
    qvjsonlh::addMember(entry, "device_id", qvjsonlh::createUInt32(0x4711));
    qvjsonlh::addMember(entry, "subsystem_id", qvjsonlh::createUInt32(0x4711));
    for (const char* key : {"associated_lo", "associated_lo2", "associated_baseband", "refclk_source",
                            "associated_aux"}) {
        qvjsonlh::addMember(entry, key, qvjsonlh::createString("<Not Specified>"));
    }
    std::snprintf(text, sizeof text, "{%08x-1d2c-4b3a-8f00-%012x}", 0x5a5a0000u + index, 0xabc000u + index);
    qvjsonlh::addMember(entry, "uuid", qvjsonlh::createString(text));
    std::snprintf(text, sizeof text, "PXI%dSlot%d", 1 + index / 17, 2 + index % 17);
    qvjsonlh::addMember(entry, "alias", qvjsonlh::createString(text));
    qvjsonlh::addMember(entry, "pxi_chassis_number", qvjsonlh::createInt32(1 + index / 17));
    qvjsonlh::addMember(entry, "pxi_slot_number", qvjsonlh::createInt32(2 + index % 17));
    return entry;
}

// The printed form of a configuration with kDevices entries; `variant`
// 1 changes the last device's alias, 2 lists the devices in reverse order.
std::string configuration(int variant) {
    qvjsonlh::CppJson doc(qvjsonlh::createObject());
    qvjsonlh::addMember(doc.get(), "version", qvjsonlh::createUInt32(1));
    qvjsonlh::addMember(doc.get(), "oldest_compatible_version", qvjsonlh::createUInt32(1));
    cJSON* devices = qvjsonlh::createObject();
    qvjsonlh::addMember(doc.get(), "devices", devices);
    for (int i = 0; i < kDevices; ++i) {
        const int index = variant == 2 ? kDevices - 1 - i : i;
        char token[96];
        std::snprintf(token, sizeof token, "PCI:VEN_0000&DEV_4711&SUBSYS_47110000&REV_00:0000:%02x:00.0",
                      0x10 + index);
        cJSON* entry = deviceEntry(index);
        if (variant == 1 && index == kDevices - 1) qvjsonlh::replaceStringMember(entry, "alias", "renamed");
        qvjsonlh::addMember(devices, token, entry);
    }
    return qvjsonlh::printFormatted(doc.get());
}

const char* scenarioName(int variant) {
    return variant == 0 ? "identical" : variant == 1 ? "last_alias_changed" : "devices_reordered";
}

void BM_QvjsonlhEquals(benchmark::State& state) {
    const int variant = static_cast<int>(state.range(0));
    qvjsonlh::CppJson a(configuration(0));
    qvjsonlh::CppJson b(configuration(variant));
    bool equal = false;
    for (auto _ : state) {
        equal = qvjsonlh::equals(a.get(), b.get());
        benchmark::DoNotOptimize(equal);
    }
    state.SetLabel(std::string(scenarioName(variant)) + (equal ? " (equal)" : " (different)"));
}

void BM_CJSONCompare(benchmark::State& state) {
    const int variant = static_cast<int>(state.range(0));
    qvjsonlh::CppJson a(configuration(0));
    qvjsonlh::CppJson b(configuration(variant));
    // Case-blind, as member lookup of the helpers.
    bool equal = false;
    for (auto _ : state) {
        equal = cJSON_Compare(a.get(), b.get(), 0) != 0;
        benchmark::DoNotOptimize(equal);
    }
    state.SetLabel(std::string(scenarioName(variant)) + (equal ? " (equal)" : " (different)"));
}

BENCHMARK(BM_QvjsonlhEquals)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_CJSONCompare)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
