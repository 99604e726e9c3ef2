// Fixtures of the policy, renamer, alias and attribute-provider tests: data
// built from JSON texts, and present devices with PCI bus properties.
#ifndef QVJSONCONFIG_TESTS_POLICYTESTSUPPORT_H
#define QVJSONCONFIG_TESTS_POLICYTESTSUPPORT_H

#include <cjson/cJSON.h>
#include <qverr/exception.h>
#include <qvjsonconfig/ConfigurationData.h>
#include <qvjsonconfig/DeviceIterator.h>
#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace qvjsonconfig {
namespace test {

// Adds an entry whose attributes are the given JSON texts.
inline void addDevice(ConfigurationData& data, const std::string& token, const std::string& stored,
                      const std::string& runtime = "{}") {
    qvjsonlh::CppJson storedTree(stored);
    qvjsonlh::CppJson runtimeTree(runtime);
    data.addEntry(token, storedTree.release(), runtimeTree.release());
}

// Unformatted print of a JSON item.
inline std::string compact(const cJSON* item) {
    char* text = cJSON_PrintUnformatted(item);
    std::string result = text != nullptr ? text : "<null>";
    cJSON_free(text);
    return result;
}

// The whole stored document and runtime object, unformatted.
inline std::string snapshot(ConfigurationData& data) {
    return compact(data.document()) + compact(data.document(kRuntimeAttributes));
}

// A present PCI device.
struct PciDevice {
    std::string token;
    std::string name;  // the driver's name (device matching token)
    std::string interfacePath;
    std::map<std::string, std::uint32_t> bus;       // 32-bit bus properties
    std::map<std::string, std::string> properties;  // text device properties, terminator included
};

// A device at PCI {bus, device, function} with link widths 4 and 8.
inline PciDevice pciDevice(const std::string& token, std::uint32_t bus, std::uint32_t device = 0,
                           std::uint32_t function = 0) {
    PciDevice d;
    d.token = token;
    d.name = "qv-" + std::to_string(bus);
    d.interfacePath = "/proc/driver/qv/qv-" + std::to_string(bus) + "/deviceInterfaces/drover_qv4711k";
    d.bus = {{"pciDeviceID", 0x3D91},     {"pciSubsystemID", 0x4E04},      {"pciBusNumber", bus},
             {"pciDeviceNumber", device}, {"pciFunctionNumber", function}, {"pcieLinkWidth", 4},
             {"pcieMaxLinkWidth", 8}};
    d.properties = {{"serialNumber", std::string("SN-") + std::to_string(bus) + '\0'}};
    return d;
}

// Iterates over the devices given; a property the device lacks throws
// -52006 as the driver's iterator does. Text properties drop their last byte
// (the terminator), as the driver's iterator does.
class PciIterator final : public DeviceIteratorInterface {
  public:
    explicit PciIterator(std::vector<PciDevice> devices) : devices_(std::move(devices)) {}

    void busProperty(const char* name, std::string&) const override { notFound(name); }
    void busProperty(const char* name, std::uint32_t& value) const override {
        const auto found = current().bus.find(name);
        if (found == current().bus.end()) notFound(name);
        value = found->second;
    }
    void deviceProperty(const char* name, std::string& value) const override {
        const auto found = current().properties.find(name);
        if (found == current().properties.end()) notFound(name);
        value = found->second;
        if (!value.empty()) value.pop_back();
    }
    void deviceProperty(const char* name, std::uint32_t&) const override { notFound(name); }
    std::string interfacePath() const override { return current().interfacePath; }
    std::string token() const override { return current().token; }
    std::string deviceName() const override { return current().name; }
    DeviceIteratorInterface& next() override {
        ++position_;
        return *this;
    }
    bool atEnd() const override { return position_ >= devices_.size(); }

  private:
    const PciDevice& current() const {
        if (atEnd()) throw std::logic_error("iterator at its end");
        return devices_[position_];
    }
    [[noreturn]] static void notFound(const char*) {
        static const qverr::SourceLocation site = {"PciIterator", 1, "qvorvelvudeviexpert", nullptr};
        throw qverr::Exception(-52006, site);
    }

    std::vector<PciDevice> devices_;
    std::size_t position_ = 0;
};

}  // namespace test
}  // namespace qvjsonconfig

#endif
