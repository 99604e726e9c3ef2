/*
 * Wraps one device session of a bound device HAL table. The constructor throws when the table
 * lacks open or close, then opens the session into handle_. The destructor closes the session
 * without looking at the result. getContext forwards one context request. Missing functions and
 * negative return codes become qverr::Exception through the ProxyErrors helpers. newDeviceHALProxy
 * builds a proxy over a binding's table, and that binding must outlive the proxy.
 */
#include <devicehal/DeviceHALProxy.h>

#include <haldynlib/ProxyErrors.h>

namespace devicehal {

namespace {
constexpr char kFile[] = "dep_mirror/deps/DeviceHALProxy/includes/DeviceHALProxy/DeviceHALProxy";
}  // namespace

DeviceHALProxy::DeviceHALProxy(const devicehaldynlib::DeviceHALInterface& table, const char* descriptor,
                               const char* options)
    : table_(&table) {
    if (!table_->has_device_open() || !table_->has_device_close()) haldynlib::throwMissingFunction(kFile, 17);
    // A throw here leaves no constructed object, so the destructor's close never runs for a failed
    // open.
    haldynlib::checkReturnCode(table_->device_open(descriptor, options, &handle_), kFile, 21);
}

DeviceHALProxy::~DeviceHALProxy() { table_->device_close(handle_); }

void* DeviceHALProxy::getContext(std::uint32_t contextId, std::uint8_t flag) {
    if (!table_->has_device_getContext()) haldynlib::throwMissingFunction(kFile, 36);
    void* context = nullptr;
    haldynlib::checkReturnCode(table_->device_getContext(handle_, contextId, flag, &context), kFile, 41);
    return context;
}

}  // namespace devicehal

namespace OrvelVudEVIExpert {

std::unique_ptr<devicehal::DeviceHALProxy> newDeviceHALProxy(
    const haldynlib::LibBinding<devicehaldynlib::DeviceHAL>& binding, const char* descriptor, const char* options) {
    return std::make_unique<devicehal::DeviceHALProxy>(binding.table, descriptor, options);
}

}  // namespace OrvelVudEVIExpert
