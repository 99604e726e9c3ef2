// Entry points that only the test build of the plug-in library exports, so
// that a host test can drive what the expert's own threads would do.
#include <orvelexpert/exports.h>
#include <orvelexpert/simZARPPluginClient.h>

extern "C" QV_ORVEL_EXPORT void qvorveltest_notifyDevicesChanged() {
    OrvelVudEVIExpert::simZARPPluginClient::notifyDevicesChanged();
}

// Device lists made afterwards read the driver's tree at `root` (null: the
// driver's own tree again).
extern "C" QV_ORVEL_EXPORT void qvorveltest_setDriverRoot(const char* root) {
    OrvelVudEVIExpert::setDeviceListDriverRootForTesting(root);
}
