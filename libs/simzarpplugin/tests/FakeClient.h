// A client standing in for the expert behind a device list.
#ifndef SIMZARPPLUGIN_TESTS_FAKECLIENT_H
#define SIMZARPPLUGIN_TESTS_FAKECLIENT_H

#include <simzarpplugin/simzarpplugin.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace simzarptest {

// State the test keeps after the list has taken the client over.
struct ClientState {
    // Starts true, so a new list reports a change before its first refresh.
    std::atomic<bool> changed{true};
    std::vector<simZARPplugin::SimDeviceInfo> records;
    // Runs inside listDevices before the records are returned; may throw.
    std::function<void()> duringListing;
    // Counted so tests can tell whether, and how often, the list asked for records.
    int listings = 0;
    // Set by the client's destructor, which shows that releasing the list deleted the client it
    // owns.
    bool destroyed = false;
};

// The test and the client share one ClientState through shared_ptr, so the test can steer and
// watch the client after the list owns it.
class FakeClient final : public simZARPplugin::iSimZARPPlugin {
  public:
    explicit FakeClient(std::shared_ptr<ClientState> state) : state_(std::move(state)) {}
    ~FakeClient() override { state_->destroyed = true; }

    bool devicesChanged() noexcept override { return state_->changed.load(); }
    std::vector<simZARPplugin::SimDeviceInfo> listDevices() override {
        ++state_->listings;
        // The hook runs before the records are copied out, so a throw from it returns nothing.
        if (state_->duringListing) state_->duringListing();
        return state_->records;
    }
    void clearChanged() noexcept override { state_->changed.store(false); }
    // exchange returns the old flag and clears it in one atomic step.
    bool takeChanged() noexcept override { return state_->changed.exchange(false); }
    void markChanged() noexcept override { state_->changed.store(true); }

  private:
    std::shared_ptr<ClientState> state_;
};

// Fields are derived from the token, for example "A" gives model "Model-A" and uuid "uuid-A", and
// the id base is the simulated base.
inline simZARPplugin::SimDeviceInfo record(const std::string& token, const std::string& alias,
                                           std::uint32_t productId = 0x7A1Bu) {
    simZARPplugin::SimDeviceInfo info;
    info.idBase = static_cast<std::int32_t>(simZARPplugin::kSimulatedDeviceIdBase);
    info.productId = productId;
    info.modelName = "Model-" + token;
    info.token = token;
    info.alias = alias;
    info.chassisName = "PXI1";
    info.slotNumber = 2;
    info.uuid = "uuid-" + token;
    info.serialNumber = "SN-" + token;
    return info;
}

}  // namespace simzarptest

#endif
