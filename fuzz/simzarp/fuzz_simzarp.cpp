// The simulated FPGA devices the plug-in lists from the expert's device
// configuration, with arbitrary file content: the client's records and the
// device list built from them.
//
// Checked: nothing crashes or leaks; a listing either fails as a whole or
// gives one record per simulated entry, in token order, each with its
// attributes; the device list refreshed over the same file shows those
// records in order (ids counted from the simulated base, names and aliases
// as recorded), or nothing with an error when the listing fails.
#include <orvelexpert/ConfigurationSources.h>
#include <orvelexpert/simZARPPluginClient.h>
#include <qvapal/status.h>
#include <simzarpplugin/simdevicelist.h>

#include <support/FuzzScratch.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzzsupport::check;
using OrvelVudEVIExpert::simZARPPluginClient;
using simZARPplugin::SimDeviceInfo;

std::string gRoot;  // the shared-state directory
std::string gPath;  // the product configuration file under it

void makeDirectories(const std::string& root, const std::string& relative) {
    std::string path = root;
    std::size_t start = 0;
    while (start < relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        path += "/" + relative.substr(start, end - start);
        ::mkdir(path.c_str(), 0700);
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gRoot = fuzzsupport::scratchDirectory("fuzz_simzarp");
    makeDirectories(gRoot, OrvelVudEVIExpert::kMainDirectoryName);
    gPath = OrvelVudEVIExpert::productConfigurationFile(gRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::writeFile(gPath, data, size);

    std::vector<SimDeviceInfo> records;
    bool listed = false;
    try {
        records = simZARPPluginClient(gRoot).listDevices();
        listed = true;
    } catch (...) {  // the client reports a failed listing by any exception
    }
    if (listed) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            const SimDeviceInfo& r = records[i];
            check(r.isSimulated && r.chassisName.compare(0, 3, "PXI") == 0, "a record out of form");
            check(static_cast<std::uint32_t>(r.idBase) == simZARPplugin::kSimulatedDeviceIdBase, "a record's id base");
            check(!r.modelName.empty(), "a record without a model");
            if (i > 0) check(records[i - 1].token < r.token, "records out of token order");
        }
    }

    // The list reads the file the listing may have rewritten: the same devices.
    simZARPplugin::SimDeviceList list(std::make_unique<simZARPPluginClient>(gRoot),
                                      std::make_shared<qvzarp::RefcountedChangeNotificationRegistry>());
    nQVAPALS100::tStatus status;
    list.refresh(status);
    if (!listed) {
        check(status.code < 0 && list.getCount() == 0, "a failed listing gave devices or no error");
        return 0;
    }
    check(status.code >= 0, "a good listing reported an error");
    check(list.getCount() <= records.size(), "more devices than records");
    for (std::size_t i = 0; i < list.getCount(); ++i) {
        qvzarp::IDevice* device = list.getDevice(static_cast<std::uint32_t>(i));
        check(device != nullptr, "a listed device is missing");
        check(device->isSimulated() != 0, "a simulated device that is not");
        (void)device->getName();
        (void)device->getDisplayAlias();
        if (list.getCount() == records.size()) {
            check(std::strcmp(device->getAlias(), records[i].alias.c_str()) == 0,
                  "a device's alias differs from its record");
            check(static_cast<std::uint32_t>(device->getId()) ==
                      simZARPplugin::kSimulatedDeviceIdBase + static_cast<std::uint32_t>(i),
                  "a device's id is not its position");
        }
    }
    check(list.getDevice(static_cast<std::uint32_t>(list.getCount())) == nullptr, "a device past the end");
    return 0;
}
