// The items of a radio head (t836XItem) and an RF switch (t9047Item). Both
// are thin: each holds one OrvelItemAccessory and forwards most operations
// to it; they write their identity once (the first refresh), choose a
// head's port calibration references, copy the bag out, and answer the
// firmware operations as not implemented.
//
// The item mutex guards refresh, invalidate, the bag copy and the firmware
// revision update; it is never held together with the accessory's
// calibration mutex (fills run without it).
#ifndef ORVELEXPERT_ACCESSORYITEMS_H
#define ORVELEXPERT_ACCESSORYITEMS_H

#include <orvelexpert/AccessoryRecord.h>
#include <orvelexpert/OrvelItemAccessory.h>
#include <orvelexpert/RuntimeFeatureToggles.h>

#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <vudevicpp/item.h>
#include <vudevicpp/propertybaghandle.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace OrvelVudEVIExpert {

// What the two accessory items share.
class OrvelAccessoryItem : public vudevicpp::Item {
  public:
    ~OrvelAccessoryItem() override;

    std::int32_t getAttributeUpdateMode(std::uint32_t tag) override;
    void invalidate() override;
    void refresh() override;
    bool fillPropertyBag(const std::vector<std::uint32_t>& tags) override;
    IkzSysPropertyBag4* getPropertyBag() override;
    std::string getName() override;
    void setLocale(std::int32_t localeId) override;
    void rename(const std::string& newName, std::uint32_t flags, std::string& newItemName) override;
    void validateChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& changedTags,
                         std::set<std::uint32_t>& acceptedTags, std::string& message) override;
    void applyChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& changedTags, bool& result,
                      std::string& message) override;
    void reset(std::int32_t mode, bool& result, std::string& message) override;
    void selfTest(std::int32_t mode, std::string& message) override;
    void selfCalibrate(std::string& message) override;
    std::string firmwareOp8(bool flag, std::int32_t value, const std::string& text, std::uint32_t flags,
                            IkzSysBinaryImage* image) override;
    void updateFirmwareFromImage(const std::string& text, bool flag, const std::string& text2,
                                 IkzSysBinaryImage* image, bool& result) override;
    void firmwareOp5(const std::string& text, bool flag, const std::string& text2, bool& result) override;
    void firmwareOp6(const std::string& text) override;
    void getFirmwareStatus(std::int32_t& firstValue, std::int32_t& secondValue, std::string& message) override;
    void deleteItem(std::int32_t mode, bool& dependentsDeleted, std::string& message) override;
    void getExportableTags(std::set<std::uint32_t>& tags) override;

    bool isFilled() const noexcept { return filled_.load(); }

    // Checks the parent (0x100A000) and port (0x100B000) of a create request
    // against the parent's configuration.
    static void validateNewItem(IkzSysPropertyBag4* request,
                                const qvjsonconfig::SynchronizedConfigurationInterface& parentConfiguration,
                                std::set<std::uint32_t>& accepted);

  protected:
    // `model` is the product table's name; `head` whether it is a radio head.
    OrvelAccessoryItem(const std::string& name, const AccessoryRecord& record,
                       qvjsonconfig::SynchronizedConfiguration& configuration, const char* model, bool head);

    // The dependent model deleteItem looks up, or null.
    virtual const char* dependentModel() const noexcept = 0;

    const std::string itemName_;
    const std::string resourceName_;
    const std::uint32_t productId_;
    const std::int32_t port_;
    const std::string serialNumber_;
    const std::string parentItemName_;
    const std::string modelName_;
    const bool head_;
    OrvelItemAccessory accessory_;
    vudevicpp::PropertyBagHandle bag_;
    std::mutex itemMutex_;
    std::atomic<bool> filled_{false};
    RuntimeFeatureToggles toggles_;
};

class t836XItem final : public OrvelAccessoryItem {
  public:
    t836XItem(const std::string& name, const AccessoryRecord& record,
              qvjsonconfig::SynchronizedConfiguration& headConfiguration, std::int32_t attachedSwitches);

    // The switches staged under this head when it was created.
    std::int32_t attachedSwitchCount() const noexcept { return attachedSwitches_; }

    // Calibration, temperature and port calibration attributes.
    bool fillPropertyBag(const std::vector<std::uint32_t>& tags) override;

    // The RF In and RF Out references of the head's port calibration.
    static void portReferences(std::int32_t port, std::uint32_t productId, std::int32_t attachedSwitches,
                               std::int32_t variant, CalibrationInfoAccessorV2::DataRef& rfIn,
                               CalibrationInfoAccessorV2::DataRef& rfOut) noexcept;

    // Whether the bag's model (0x1006000) is the simulated radio head.
    static bool isRadioHeadPropertyBag(IkzSysPropertyBag4* bag);
    static std::string createSimulated(qvjsonconfig::SynchronizedConfiguration& observer,
                                       IkzSysPropertyBag4* request,
                                       const qvjsonconfig::SynchronizedConfigurationInterface& naming,
                                       std::string& alias);

  private:
    const char* dependentModel() const noexcept override;

    const std::int32_t attachedSwitches_;
};

class t9047Item final : public OrvelAccessoryItem {
  public:
    t9047Item(const std::string& name, const AccessoryRecord& record,
              qvjsonconfig::SynchronizedConfiguration& switchConfiguration);

    static bool isRFSwitchPropertyBag(IkzSysPropertyBag4* bag);
    static std::string createSimulated(qvjsonconfig::SynchronizedConfiguration& observer,
                                       IkzSysPropertyBag4* request,
                                       const qvjsonconfig::SynchronizedConfigurationInterface& naming,
                                       std::string& alias);

  private:
    const char* dependentModel() const noexcept override { return nullptr; }
};

}  // namespace OrvelVudEVIExpert

#endif
