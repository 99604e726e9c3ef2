#include <qvzarp/codes.h>
#include <simzarpplugin/simdevicelist.h>

#include <stdexcept>

#include "raisesites.h"

namespace simZARPplugin {

namespace {

// The id is the record's position added to its base; computed unsigned so
// that a base near the top of the range wraps instead of overflowing.
std::int32_t deviceId(std::int32_t idBase, std::size_t position) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(idBase) +
                                     static_cast<std::uint32_t>(position));
}

// Session kinds a simulated device offers; all of them get the same session.
constexpr std::uint32_t kLastSessionKind = 2;

}  // namespace

SimDevice::SimDevice(const SimDeviceInfo& record, std::size_t position)
    : name_(record.token),
      id_(deviceId(record.idBase, position)),
      alias_(record.alias),
      productId_(record.productId),
      modelName_(record.modelName),
      uuid_(record.uuid) {}

SimDevice::~SimDevice() = default;

std::int32_t SimDevice::getInterfaceVersion() { return 0; }
const char* SimDevice::getName() { return name_.c_str(); }
std::int32_t SimDevice::getId() { return id_; }
void SimDevice::setDeviceNumber(std::int32_t number) { deviceNumber_ = number; }
std::int32_t SimDevice::getDeviceNumber() { return deviceNumber_; }
std::int32_t SimDevice::isSimulated() { return 1; }
const char* SimDevice::getAlias() { return alias_.c_str(); }
const char* SimDevice::getDisplayAlias() { return alias_.c_str(); }

void SimDevice::setAlias(const char* alias, std::uint32_t, void*, nQVAPALS100::tStatus& status) {
    try {
        if (!alias) throw std::invalid_argument("null alias");
        alias_ = alias;
    } catch (...) {
        mapCurrentException(status, sites::kSetAlias);
    }
}

qvzarp::IFpgaSession180* SimDevice::openSession(std::uint32_t kind, nQVAPALS100::tStatus& status) {
    if (status.isFatal()) return nullptr;
    if (kind > kLastSessionKind) {
        raiseAt(status, qvzarp::kErrorUnsupportedSessionKind, sites::kSessionKind);
        return nullptr;
    }
    try {
        return new SimFpgaSession(SimDeviceIdentity{deviceNumber_, modelName_, productId_, uuid_});
    } catch (...) {
        mapCurrentException(status, sites::kOpenSession);
        return nullptr;
    }
}

}  // namespace simZARPplugin
