// A fake IF module of the stand-in hardware library, its accessors and
// partitions, and the sessions the items open on it.
#ifndef CALINFOACCESSOR_TESTS_STANDINDEVICE_H
#define CALINFOACCESSOR_TESTS_STANDINDEVICE_H

#include <calinfoaccessor/DataAccessAdapter.h>

#include <haldynlib/LibBinding.h>
#include <qv4711halsim.h>
#include <qverr/exception.h>
#include <qvtestsupport/ThrownCode.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "partitionBuilder.h"

namespace standin {

namespace pb = partitionbuilder;

// The device descriptor an IF-module item hands to its sessions.
constexpr char kDeviceText[] =
    R"({"deviceInterfacePath":"/dev/qv/if0","resourceName":"PXI1Slot2","pid":18193})";
// The key the stand-in files that device under.
constexpr char kDevice[] = "/dev/qv/if0";

inline void* loadLibrary() {
    qverr::Status status;
    void* library = haldynlib::loadLibrary(status);
    EXPECT_EQ(status.code, 0) << status.payload();
    return library;
}

inline std::string callLog() {
    std::vector<char> text(qv4711halsim_callLog(nullptr, 0) + 1);
    qv4711halsim_callLog(text.data(), text.size());
    return text.data();
}

inline void store(std::uint32_t accessor, std::uint32_t partitionId, const pb::Bytes& bytes) {
    qv4711halsim_setPartition(kDevice, accessor, partitionId, bytes.data(), bytes.size());
}

inline pb::Bytes stored(std::uint32_t accessor, std::uint32_t partitionId) {
    pb::Bytes bytes(qv4711halsim_getPartition(kDevice, accessor, partitionId, nullptr, 0));
    qv4711halsim_getPartition(kDevice, accessor, partitionId, bytes.data(), bytes.size());
    return bytes;
}

using qvtestsupport::thrownCode;

class StandinTest : public ::testing::Test {
protected:
    void SetUp() override { qv4711halsim_reset(); }
    void TearDown() override { EXPECT_EQ(qv4711halsim_openSessions(), 0u); }

    void* library_ = loadLibrary();
    CalInfoAccessor::DeviceBinding deviceBinding_{library_};
    CalInfoAccessor::DataAccessBinding dataAccessBinding_{library_};
    const std::string deviceText_ = kDeviceText;
};

// The sessions an item opens for one request.
struct Sessions {
    Sessions(const CalInfoAccessor::DeviceBinding& device, const CalInfoAccessor::DataAccessBinding& dataAccess)
        : deviceProxy(OrvelVudEVIExpert::newDeviceHALProxy(device, kDeviceText, "none")),
          dataAccessProxy(OrvelVudEVIExpert::newDataAccessHALProxy(dataAccess, *deviceProxy, kDeviceText)) {}

    std::unique_ptr<devicehal::DeviceHALProxy> deviceProxy;
    std::unique_ptr<dataaccesshal::DataAccessHALProxy> dataAccessProxy;
};

}  // namespace standin

#endif
