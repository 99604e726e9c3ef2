/*
 * Supplies a device iterator whose bus and device property queries give an empty string or zero
 * for any name. The factory heap-allocates a new iterator on each call.
 */
#include <orvelexpert/NullDeviceIterator.h>

namespace NullDeviceIterator {

void NullDeviceIterator::busProperty(const char*, std::string& value) const { value.clear(); }

void NullDeviceIterator::busProperty(const char*, std::uint32_t& value) const { value = 0; }

void NullDeviceIterator::deviceProperty(const char*, std::string& value) const { value.clear(); }

void NullDeviceIterator::deviceProperty(const char*, std::uint32_t& value) const { value = 0; }

qvjsonconfig::DeviceIteratorInterface* NullDeviceIteratorFactory::createIterator() const {
    return new NullDeviceIterator();
}

}  // namespace NullDeviceIterator
