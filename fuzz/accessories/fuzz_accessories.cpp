// Accessory discovery over connected-device records taken from the input:
// whatever the library reports (product identifiers, ports, descriptors
// without a NUL, serial numbers with any bytes, failing serial reads), the
// discovery never throws, closes its session, and stages only heads and RF
// switches under keys made from their own fields, each switch hanging on the
// IF module or on a staged radio head with its parent's product and port.
#include <orvelexpert/OrvelItemFactory.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <haldynlib/LibBinding.h>
#include <orvelexpert/nUtils.h>
#include <qv4711halsim.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Prints the failing line and condition, then aborts so the fuzzer records a crash; the
// do-while(0) makes the macro a single statement that stays correct in an unbraced if/else.
#define CHECK(cond)                                                             \
    do {                                                                        \
        if (!(cond)) {                                                          \
            __builtin_printf("check failed at line %d: %s\n", __LINE__, #cond); \
            std::abort();                                                       \
        }                                                                       \
    } while (0)

// The one interface path given to every simulated device and to discovery, and later required in
// each record's interfacePath.
constexpr char kPath[] = "/dev/qv/fuzz";
// Known product identifiers to pick from; the last shares its low 32 bits with the first, so it
// differs from it only above bit 31.
constexpr std::uint64_t kProducts[] = {0x4E05, 0x4E06, 0x4E07, 0x4E09, 0x4E0A, 0x4E04, 0x1234,
                                       0x100004E05ull};

// Loads the library once, on the first call, through a static initialized by the lambda; the load
// status is dropped.
void* library() {
    static void* handle = [] {
        qverr::Status status;
        return haldynlib::loadLibrary(status);
    }();
    return handle;
}

// Half the time one of the eight listed identifiers (index 0 to 7), otherwise any 64-bit value.
std::uint64_t product(FuzzedDataProvider& input) {
    return input.ConsumeBool() ? kProducts[input.ConsumeIntegralInRange<std::size_t>(0, 7)]
                               : input.ConsumeIntegral<std::uint64_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once from the shared handle and reused by every run.
    static const haldynlib::LibBinding<rfplatdynlib::RFPlat> binding(library());
    FuzzedDataProvider input(data, size);
    // Clears devices and failures staged by the previous input so runs stay independent.
    qv4711halsim_reset();
    // The item name may be empty, in which case every key must start with just "/".
    const std::string itemName = input.ConsumeBool() ? "IF" : input.ConsumeRandomLengthString(16);
    const std::uint32_t moduleId = input.ConsumeIntegral<std::uint32_t>();
    // Zero devices is allowed: discovery must then still close its session.
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 12);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t id = product(input);
        const std::uint64_t parent = product(input);
        const auto port = input.ConsumeIntegral<std::uint8_t>();
        const auto parentPort = input.ConsumeIntegral<std::uint8_t>();
        // Descriptors may fill the whole field: the stand-in copies 128 bytes at most.
        const std::string descriptor = input.ConsumeRandomLengthString(140);
        const std::string serial = input.ConsumeRandomLengthString(24);
        qv4711halsim_addConnectedDevice(kPath, id, parent, port, parentPort, descriptor.c_str());
        // Serial bytes are keyed by the first 128 descriptor bytes, as the stored descriptor
        // holds, and passed with their size so NUL bytes survive.
        qv4711halsim_setSerialBytes(kPath, descriptor.substr(0, 128).c_str(), serial.data(), serial.size());
        // Roughly one device in sixteen has its serial read fail.
        if (input.ConsumeIntegralInRange<int>(0, 15) == 0) {
            qv4711halsim_failSerialNumber(kPath, descriptor.substr(0, 128).c_str(), -52008);
        }
    }
    // Roughly one run in sixteen has the device listing fail once.
    if (input.ConsumeIntegralInRange<int>(0, 15) == 0) qv4711halsim_failNext("rfplat_getConnectedDevices", -52008, 1, 0);

    OrvelVudEVIExpert::AccessoryMap found;
    OrvelVudEVIExpert::OrvelItemFactory::discoverConnectedAccessories(binding, kPath, itemName, moduleId, found);
    // Sessions must be closed on failing input too.
    CHECK(qv4711halsim_openSessions() == 0);

    for (const auto& entry : found) {
        const OrvelVudEVIExpert::AccessoryRecord& record = entry.second;
        const std::string prefix = itemName + "/";
        CHECK(entry.first.compare(0, prefix.size(), prefix) == 0);
        CHECK(record.ifModuleName == itemName && record.interfacePath == kPath);
        CHECK(record.descriptor.size() <= 128);
        // Heads are recognized on the low 32 bits; a head on port 3 with serial "X" under "IF"
        // must have the key "IF/3/X".
        if (nUtils::isHeadId(static_cast<std::uint32_t>(record.productId))) {
            CHECK(entry.first == prefix + std::to_string(static_cast<int>(record.port)) + "/" + record.serialNumber);
            CHECK(record.parentName == itemName && record.parentProductId == moduleId);
        } else {
            CHECK(record.productId == OrvelVudEVIExpert::kRfSwitchProductId);
            // Switches whose parent has kHeadHidingSwitchesId must hang directly on the IF module.
            CHECK(record.parentProductId != OrvelVudEVIExpert::kHeadHidingSwitchesId ||
                  record.parentName == itemName);
            // For example parentPort 2, port 5 and serial "S" give "IF/2/5/S".
            CHECK(entry.first == prefix + std::to_string(static_cast<int>(record.parentPort)) + "/" +
                                     std::to_string(static_cast<int>(record.port)) + "/" + record.serialNumber);
            // A switch on a head must find that head staged under its parentName, with matching
            // product and port.
            if (record.parentName != itemName) {
                const auto parent = found.find(record.parentName);
                CHECK(parent != found.end());
                CHECK(nUtils::isHeadId(static_cast<std::uint32_t>(parent->second.productId)));
                CHECK(parent->second.productId == record.parentProductId);
                CHECK(parent->second.port == record.parentPort);
            }
        }
    }
    return 0;
}
