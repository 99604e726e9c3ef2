// How the device configuration learns which devices are present.
//
// An iterator walks the present devices once, forward only; a factory makes
// a fresh iterator (a new search) each time the configuration loads. The
// reading operations read the device the iterator is on: check `atEnd`
// first. Failures are thrown (qverr::Exception).
#ifndef QVJSONCONFIG_DEVICEITERATOR_H
#define QVJSONCONFIG_DEVICEITERATOR_H

#include <cstdint>
#include <string>

namespace qvjsonconfig {

class DeviceIteratorInterface {
  public:
    virtual ~DeviceIteratorInterface() = default;

    // A bus property of the current device as text (the property's last
    // byte, its terminator, dropped) or as a value of at most 4 bytes.
    virtual void busProperty(const char* name, std::string& value) const = 0;
    virtual void busProperty(const char* name, std::uint32_t& value) const = 0;
    // The same for device properties.
    virtual void deviceProperty(const char* name, std::string& value) const = 0;
    virtual void deviceProperty(const char* name, std::uint32_t& value) const = 0;

    // The current device's interface path.
    virtual std::string interfacePath() const = 0;
    // The persistent key under which the configuration stores the device.
    virtual std::string token() const = 0;
    // The driver's name of the device.
    virtual std::string deviceName() const = 0;

    // Moves to the next device; returns the iterator itself.
    virtual DeviceIteratorInterface& next() = 0;
    virtual bool atEnd() const = 0;

  protected:
    DeviceIteratorInterface() = default;
    DeviceIteratorInterface(const DeviceIteratorInterface&) = default;
    DeviceIteratorInterface& operator=(const DeviceIteratorInterface&) = default;
};

class DeviceIteratorFactoryInterface {
  public:
    virtual ~DeviceIteratorFactoryInterface() = default;

    // A new iterator over the devices present now; the caller owns it.
    virtual DeviceIteratorInterface* createIterator() const = 0;

  protected:
    DeviceIteratorFactoryInterface() = default;
    DeviceIteratorFactoryInterface(const DeviceIteratorFactoryInterface&) = default;
    DeviceIteratorFactoryInterface& operator=(const DeviceIteratorFactoryInterface&) = default;
};

}  // namespace qvjsonconfig

#endif
