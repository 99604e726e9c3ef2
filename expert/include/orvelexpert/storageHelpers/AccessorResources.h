// What IF-module items need to know of the modules they are associated with
// but that are not items of this expert: LO source modules from the
// acquisition driver's storage library (through the device cache), baseband
// modules from the FPGA-I/O expert "qv-zarp-vudevi" of the same host.
//
// The expert object owns one AccessorResources:
//     init(itemCache, handler, 0x4E01)   early in its construction; never throws
//     start()                            last step of its construction; the
//                                        expert discards what it throws
//     ...                                items call getDeviceInfoByUuid,
//                                        getDeviceInfoByAlias and getDevices
//     teardown()                         before the item cache is destroyed;
//                                        no foreign notification arrives after it
//
// When the FPGA-I/O expert reports a change that may concern a baseband
// module, every IF-module item of the item cache is invalidated whole and
// named changed, once per notification, to the item cache and the handler.
//
// No lock of its own: the FPGA-I/O expert session is set only by start and
// cleared only by teardown, while no item operation runs.
#ifndef ORVELEXPERT_STORAGEHELPERS_ACCESSORRESOURCES_H
#define ORVELEXPERT_STORAGEHELPERS_ACCESSORRESOURCES_H

#include <orvelexpert/storageHelpers/DAQInfoCache.h>
#include <vudeviaccessor/cqvcomptr.h>
#include <vudeviaccessor/expertloader.h>
#include <vudeviaccessor/notificationmanager.h>
#include <vudevicpp/itemcache.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/propertybaghandle.h>

#include <cstdint>
#include <optional>
#include <string>

namespace OrvelVudEVIExpert {

// The registry name of the FPGA-I/O expert.
constexpr char kFpgaIoExpertName[] = "qv-zarp-vudevi";
// The product id of the LO source modules the device cache keeps.
constexpr std::uint32_t kLOSourceProductId = 0x4E01;

// What is known of one associated module.
struct DeviceInfo {
    std::string alias;
    std::uint32_t productId = 0;
    bool present = false;
    // The storage library's identifier in its text form
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", or the FPGA-I/O expert's item
    // name.
    std::string identifier;
};

class AccessorResources : public VudEVIAccessor::VudEVIAccessorCacheNotifier {
  public:
    AccessorResources() = default;
    // Tears down what is left. Virtual: the resources are deleted through
    // this class, which has virtual functions of its notifier base.
    virtual ~AccessorResources();
    AccessorResources(const AccessorResources&) = delete;
    AccessorResources& operator=(const AccessorResources&) = delete;

    // Binds the storage library for the device cache of productId and
    // borrows the item cache and handler, which must outlive teardown.
    // storageLibraryFile is the production library unless a test names
    // another build of it. Returns the binding's status code. Never throws.
    std::int32_t init(vudevicpp::ItemCacheInterface& itemCache, vudevicpp::NotificationHandler& handler,
                      std::uint32_t productId, const char* storageLibraryFile = kStorageLibraryName) noexcept;

    // In order: registers the storage observer (FailException without the
    // library: nothing below is done), fills the device cache, loads the
    // FPGA-I/O expert through its registry file (a negative result thrown as
    // an int; no registry file ends start without error), and registers
    // this object as its notification sink (E_OUTOFMEMORY thrown as an int
    // when the sink cannot be made, a negative registration result as an
    // int). Whatever was set up before a failure stays until teardown.
    void start();

    // Unregisters from and releases the FPGA-I/O expert, releases the
    // storage observer and closes the storage library. Never throws.
    void teardown() noexcept;

    // The module whose identifier has this text form: from the device cache
    // (recorded changes not applied), otherwise the FPGA-I/O expert's item
    // of that name; nothing without either. The FPGA-I/O expert's failures
    // pass: ItemNotExistException for a name it does not have,
    // FailException, HResultException for a bag that cannot be read.
    std::optional<DeviceInfo> getDeviceInfoByUuid(const std::string& identifier);
    // The module with this alias (exact bytes). An alias that both the
    // device cache and an FPGA-I/O expert item carry is ambiguous: the empty
    // DeviceInfo, which matches no module. Failures as above.
    std::optional<DeviceInfo> getDeviceInfoByAlias(const std::string& alias);
    // The device cache's devices, recorded changes applied (LO candidates).
    DAQDeviceMap getDevices() { return cache_.getDevices(); }

    // The FPGA-I/O expert's notification: each name is looked at on its
    // own; a baseband module (product id 0x4E02), or a name the FPGA-I/O
    // expert no longer has (a removed module may have been a baseband one),
    // invalidates and names changed every IF-module item, once per call.
    // Runs on the FPGA-I/O expert's thread; lets nothing escape.
    void namesChanged(const VudEVIAccessor::ItemNameList& names) noexcept;
    void notify(const VudEVIAccessor::ItemNameList& names) override { namesChanged(names); }

    // Whether a session with the FPGA-I/O expert exists.
    bool hasFpgaIoExpert() const noexcept { return static_cast<bool>(queryInterface_); }
    // The FPGA-I/O expert, or null without a session (IF-module items list
    // their baseband candidates from it).
    IkzSysExpert* fpgaIoExpert() const noexcept { return queryInterface_.get(); }

  private:
    typedef CQVComObject<VudEVIAccessor::VudEVINotificationManager> NotificationManager;

    // The FPGA-I/O expert's bag of the named item; a null handle without a
    // session or for a null bag.
    vudevicpp::PropertyBagHandle fpgaItemBag(const std::string& name) const;
    std::optional<DeviceInfo> fpgaItemByName(const std::string& name) const;
    std::optional<DeviceInfo> fpgaItemByAlias(const std::string& alias) const;
    void invalidateIFModules();

    CQVComPtr<IkzSysExpert> queryInterface_;
    DAQInfoCache cache_;
    VudEVIAccessor::ExpertPtr loadedExpert_;
    NotificationManager* notificationManager_ = nullptr;
    vudevicpp::ItemCacheInterface* itemCache_ = nullptr;
    vudevicpp::NotificationHandler* handler_ = nullptr;
};

}  // namespace OrvelVudEVIExpert

#endif  // ORVELEXPERT_STORAGEHELPERS_ACCESSORRESOURCES_H
