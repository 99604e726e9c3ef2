// Alias factories: the first name a present device receives.
//
// Every present device without an alias gets one when it is first loaded
// (AliasAttributeProvider). The alias must be unique within the
// configuration (compared case-blind) and should say where the module sits:
// the PXI factory names it after its chassis and slot ("PXI1Slot2"), and
// falls back to numbering a base name ("qv-orvel1", "qv-orvel2", ...) when
// the PXI location cannot be had: no PXI query library, a device outside
// every chassis, a chassis number below 1 or a slot number below 1.
//
// The aliases taken are the stored "alias" members of every entry of the
// data being loaded, the device's own previous entry included.
#ifndef QVJSONCONFIG_ALIASFACTORY_H
#define QVJSONCONFIG_ALIASFACTORY_H

#include <qvjsonconfig/ConfigurationData.h>
#include <qvjsonconfig/DeviceIterator.h>
#include <qvqpxi/QPXILibrary.h>

#include <cstdint>
#include <string>
#include <utility>

namespace qvjsonconfig {

class AliasFactoryInterface {
  public:
    virtual ~AliasFactoryInterface() = default;

    // The alias for the device the iterator is on, unique in `data`. Does
    // not change the data.
    virtual std::string makeAlias(const DeviceIteratorInterface& device,
                                  const ConfigurationData& data) const = 0;

  protected:
    AliasFactoryInterface() = default;
    AliasFactoryInterface(const AliasFactoryInterface&) = default;
    AliasFactoryInterface& operator=(const AliasFactoryInterface&) = default;
};

// Numbers a base name: the first of base1, base2, ... not taken.
class SimpleAliasFactory : public AliasFactoryInterface {
  public:
    explicit SimpleAliasFactory(std::string baseName) : baseName_(std::move(baseName)) {}
    SimpleAliasFactory(const SimpleAliasFactory&) = delete;
    SimpleAliasFactory& operator=(const SimpleAliasFactory&) = delete;

    // Ignores the device.
    std::string makeAlias(const DeviceIteratorInterface& device,
                          const ConfigurationData& data) const override;
    virtual std::string nextFreeAlias(const ConfigurationData& data) const;

  private:
    std::string baseName_;
};

// A PXI chassis and a slot number, kept apart so that they cannot be
// swapped by accident.
class PXIChassisNumber {
  public:
    constexpr explicit PXIChassisNumber(std::int32_t value) noexcept : value_(value) {}
    constexpr std::int32_t value() const noexcept { return value_; }

  private:
    std::int32_t value_;
};

class PXISlotNumber {
  public:
    constexpr explicit PXISlotNumber(std::int32_t value) noexcept : value_(value) {}
    constexpr std::int32_t value() const noexcept { return value_; }

  private:
    std::int32_t value_;
};

class PXIAliasFactory : public AliasFactoryInterface {
  public:
    // `library` (not owned, may be null) must outlive the factory. Each
    // alias opens and closes a session of its own.
    PXIAliasFactory(const qvqpxi::QPXILibrary* library, std::string baseName)
        : library_(library), fallback_(std::move(baseName)) {}
    PXIAliasFactory(const PXIAliasFactory&) = delete;
    PXIAliasFactory& operator=(const PXIAliasFactory&) = delete;

    // "PXI<chassis>Slot<slot>" made unique, or the fallback's numbered alias.
    // Failures of the PXI query library only select the fallback; failures
    // to read the device's PCI location, and aliases in the data that are
    // not strings (-52004), are thrown.
    std::string makeAlias(const DeviceIteratorInterface& device,
                          const ConfigurationData& data) const override;

    // "PXI<chassis>Slot<slot>" when no device holds it; otherwise the same
    // name followed by "_1", "_2", ... whichever is free first.
    static std::string makePXIAlias(PXIChassisNumber chassis, PXISlotNumber slot,
                                    const ConfigurationData& data);

  private:
    const qvqpxi::QPXILibrary* library_;
    SimpleAliasFactory fallback_;
};

}  // namespace qvjsonconfig

#endif
