// A device source without devices, for configurations that only hold what
// their file holds (the simulated-accessory configurations).
#ifndef ORVELEXPERT_NULLDEVICEITERATOR_H
#define ORVELEXPERT_NULLDEVICEITERATOR_H

#include <qvjsonconfig/DeviceIterator.h>

#include <cstdint>
#include <string>

namespace NullDeviceIterator {

// At its end from the start. Reads give empty texts and zero values.
class NullDeviceIterator final : public qvjsonconfig::DeviceIteratorInterface {
  public:
    void busProperty(const char* name, std::string& value) const override;
    void busProperty(const char* name, std::uint32_t& value) const override;
    void deviceProperty(const char* name, std::string& value) const override;
    void deviceProperty(const char* name, std::uint32_t& value) const override;
    std::string interfacePath() const override { return {}; }
    std::string token() const override { return {}; }
    std::string deviceName() const override { return {}; }
    // Moves nowhere.
    qvjsonconfig::DeviceIteratorInterface& next() override { return *this; }
    bool atEnd() const override { return true; }
};

class NullDeviceIteratorFactory final : public qvjsonconfig::DeviceIteratorFactoryInterface {
  public:
    // A new NullDeviceIterator, owned by the caller.
    qvjsonconfig::DeviceIteratorInterface* createIterator() const override;
};

}  // namespace NullDeviceIterator

#endif
