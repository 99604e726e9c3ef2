// The device list and devices the FPGA-driver host works with: the simulated
// devices a client (the expert) reports, each able to open sessions.
#ifndef SIMZARPPLUGIN_SIMDEVICELIST_H
#define SIMZARPPLUGIN_SIMDEVICELIST_H

#include <qvzarp/devicelist.h>
#include <simzarpplugin/changenotificationregistry.h>
#include <simzarpplugin/simfpgasession.h>
#include <simzarpplugin/simzarpplugin.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace simZARPplugin {

// One listed device. Its data are copied from a record when the list is
// refreshed; the host's device number and alias changes live only here.
class SimDevice final : public virtual qvzarp::IDevice {
  public:
    // `position` is the record's place in the listing, counted from 0.
    SimDevice(const SimDeviceInfo& record, std::size_t position);
    ~SimDevice() override;
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    std::int32_t getInterfaceVersion() override;
    const char* getName() override;
    std::int32_t getId() override;
    void setDeviceNumber(std::int32_t number) override;
    std::int32_t getDeviceNumber() override;
    std::int32_t isSimulated() override;
    const char* getAlias() override;
    const char* getDisplayAlias() override;
    void setAlias(const char* alias, std::uint32_t options, void* reserved,
                  nQVAPALS100::tStatus& status) override;
    qvzarp::IFpgaSession180* openSession(std::uint32_t kind, nQVAPALS100::tStatus& status) override;

  private:
    const std::string name_;
    const std::int32_t id_;
    std::string alias_;
    std::int32_t deviceNumber_ = -1;
    const std::uint32_t productId_;
    const std::string modelName_;
    const std::string uuid_;
};

// The list owns its client and its devices and shares the change registry.
// It has no lock: the host must not refresh or release it while another
// thread uses it or its devices.
class SimDeviceList final : public virtual qvzarp::IDeviceList {
  public:
    // A null registry makes registerCallback fail with -52003 and
    // unregisterCallback do nothing. Throws std::invalid_argument for a null
    // client.
    SimDeviceList(std::unique_ptr<iSimZARPPlugin> client,
                  std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> registry);
    ~SimDeviceList() override;
    SimDeviceList(const SimDeviceList&) = delete;
    SimDeviceList& operator=(const SimDeviceList&) = delete;

    std::int32_t getInterfaceVersion() override;
    bool hasChanged() override;
    // Rebuilds the devices from the client. Runs even when the status
    // already holds an error (that earlier error is what stays reported).
    // A failed listing leaves the list empty and the change still reported;
    // a record that cannot be made is skipped, its id left unused.
    void refresh(nQVAPALS100::tStatus& status) override;
    std::size_t getCount() override;
    qvzarp::IDevice* getDevice(std::uint32_t index) override;
    void release() override;
    void registerCallback(qvzarp::IChangeCallback* listener, nQVAPALS100::tStatus& status) override;
    void unregisterCallback(qvzarp::IChangeCallback* listener) override;

  private:
    std::vector<std::unique_ptr<SimDevice>> devices_;
    std::unique_ptr<iSimZARPPlugin> client_;
    std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> registry_;
};

}  // namespace simZARPplugin

#endif
