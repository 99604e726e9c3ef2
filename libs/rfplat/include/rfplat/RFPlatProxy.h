// A session on one IF module through the platform functions of the platform
// hardware library.
//
// The constructor opens the session (rfplat_open), the destructor closes it
// (rfplat_close). Every operation first tests that the functions it calls are
// bound and then judges their results by the conventions of
// <haldynlib/ProxyErrors.h>: a missing function throws -52006, an error is
// thrown as qverr::Exception, a warning never reaches the caller. After an
// exception the session stays open and the proxy usable.
//
// A proxy belongs to the thread that made it; several proxies on one module
// are separate library sessions.
#ifndef RFPLAT_RFPLATPROXY_H
#define RFPLAT_RFPLATPROXY_H

#include <haldynlib/LibBinding.h>
#include <rfplat/RFPlat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rfplat {

// One device attached to an IF module, as rfplat_getConnectedDevices fills
// it (152 bytes, host byte order).
struct ConnectedDeviceRecord {
    std::uint64_t productId;        // of the connected device
    std::uint64_t parentProductId;  // of the device it hangs on (users take the low 32 bits)
    std::uint8_t port;
    std::uint8_t parentPort;        // for an RF switch: the IF-module port of its radio head
    std::uint8_t reserved[6];
    char descriptor[128];           // device descriptor text, ends at the first NUL within the field
};
static_assert(sizeof(ConnectedDeviceRecord) == 152, "the library fills 152-byte records");
static_assert(offsetof(ConnectedDeviceRecord, port) == 16 && offsetof(ConnectedDeviceRecord, descriptor) == 24,
              "field offsets of the library's record");

// Flash and firmware operations; their declarations come first in the slot
// order of RFPlatInterface.
class FlashInterface {
public:
    virtual ~FlashInterface() = default;

    // The serial number of `device` (null: the module itself), up to the
    // first NUL of a 128-byte buffer. A non-empty `descriptor` needs
    // rfplat_getSerialNumber2; without it -52005 is thrown.
    virtual std::string getSerialNumber(const char* device, const char* descriptor) = 0;
    // The firmware revision; a non-empty `component` needs
    // rfplat_getFirmwareRev2, without it -52005 is thrown.
    virtual std::string getFirmwareRev(const char* component, const char* device) = 0;
    virtual void programFirmwareRevisions(void* p1, void* p2, std::uint32_t u1, std::uint32_t u2) = 0;
    virtual std::string getOldestCompatibleFirmwareRev(void* p1, void* p2) = 0;
    // The flash devices of the module; an empty list is -52003.
    virtual std::vector<std::string> getFlashDevices() = 0;
    virtual void getFlashDeviceInfo(void* p1, void* p2, void* p3, void* p4) = 0;
    virtual void getPartitionList(void* p1, void* p2, void* p3) = 0;
    virtual void readPartitionTable(void* p1, std::uint32_t u, std::uint8_t flag, void* p2) = 0;
    virtual void readPartition(std::uint32_t u, void* p1, void* p2, void* p3, void* p4) = 0;
    virtual void writePartition(std::uint32_t u1, void* p1, std::uint32_t u2, std::uint8_t flag, void* p2,
                                void* p3) = 0;
    virtual void deletePartition(std::uint32_t u, void* p1, void* p2) = 0;
};

class RFPlatInterface : public FlashInterface {
public:
    virtual std::string getModuleRev(const char* device) = 0;
    virtual void checkInitializationStatus(void* p) = 0;
    virtual double getTemperature(const char* sensor, std::uint32_t channel) = 0;
    virtual double getModulePowerConsumption() = 0;
    virtual std::uint32_t getModulePartNumber(const char* name, std::uint32_t selector) = 0;
    virtual std::string getModuleAssemblyNumber(const char* device) = 0;
    virtual void resetDevice() = 0;
    virtual std::vector<std::string> getAvailablePorts() = 0;
    // The attached devices in the library's order. A failing fetch is tried
    // again, up to 100 times; a failing count query is thrown at once.
    virtual std::vector<ConnectedDeviceRecord> getConnectedDevices() = 0;
    // selfTest with an empty target.
    virtual void selfTest() = 0;
    virtual void selfTest(const char* target) = 0;
    virtual std::uint32_t getDriverInterfaceVersion() = 0;
    virtual std::uint32_t getTarnVariant(void* p) = 0;
    virtual void reserveDeviceForFirmwareUpdate() = 0;
    virtual void unreserveDeviceAfterFirmwareUpdate() = 0;
    virtual std::string getDriverAttribute(void* p, std::uint32_t attribute) = 0;
};

class RFPlatProxy final : public RFPlatInterface {
public:
    // Opens a session on `descriptor` (the module's device interface path)
    // with `options`. Throws -52006 without calling anything when
    // rfplat_open or rfplat_close is missing, and the open's error; then no
    // session exists. `table` must outlive the proxy.
    RFPlatProxy(const rfplatdynlib::RFPlatInterface& table, const char* descriptor, const char* options);
    // Closes the session; the result is ignored and nothing is thrown.
    ~RFPlatProxy() override;
    RFPlatProxy(const RFPlatProxy&) = delete;
    RFPlatProxy& operator=(const RFPlatProxy&) = delete;

    std::string getSerialNumber(const char* device, const char* descriptor) override;
    std::string getFirmwareRev(const char* component, const char* device) override;
    void programFirmwareRevisions(void* p1, void* p2, std::uint32_t u1, std::uint32_t u2) override;
    std::string getOldestCompatibleFirmwareRev(void* p1, void* p2) override;
    std::vector<std::string> getFlashDevices() override;
    void getFlashDeviceInfo(void* p1, void* p2, void* p3, void* p4) override;
    void getPartitionList(void* p1, void* p2, void* p3) override;
    void readPartitionTable(void* p1, std::uint32_t u, std::uint8_t flag, void* p2) override;
    void readPartition(std::uint32_t u, void* p1, void* p2, void* p3, void* p4) override;
    void writePartition(std::uint32_t u1, void* p1, std::uint32_t u2, std::uint8_t flag, void* p2,
                        void* p3) override;
    void deletePartition(std::uint32_t u, void* p1, void* p2) override;

    std::string getModuleRev(const char* device) override;
    void checkInitializationStatus(void* p) override;
    double getTemperature(const char* sensor, std::uint32_t channel) override;
    double getModulePowerConsumption() override;
    std::uint32_t getModulePartNumber(const char* name, std::uint32_t selector) override;
    std::string getModuleAssemblyNumber(const char* device) override;
    void resetDevice() override;
    std::vector<std::string> getAvailablePorts() override;
    std::vector<ConnectedDeviceRecord> getConnectedDevices() override;
    void selfTest() override;
    void selfTest(const char* target) override;
    std::uint32_t getDriverInterfaceVersion() override;
    std::uint32_t getTarnVariant(void* p) override;
    void reserveDeviceForFirmwareUpdate() override;
    void unreserveDeviceAfterFirmwareUpdate() override;
    std::string getDriverAttribute(void* p, std::uint32_t attribute) override;

private:
    const rfplatdynlib::RFPlatInterface* table_;
    void* handle_ = nullptr;
};

}  // namespace rfplat

namespace OrvelVudEVIExpert {

// A platform session on `binding`'s table; the binding must outlive it.
std::unique_ptr<rfplat::RFPlatProxy> newRFPlatProxy(const haldynlib::LibBinding<rfplatdynlib::RFPlat>& binding,
                                                    const char* interfacePath, const char* options);

}  // namespace OrvelVudEVIExpert

#endif
