// Loads arbitrary text as a device-configuration file.
//
// Whatever the text, loading must not crash or leak; a load that fails must
// leave the file exactly as it was; a load that succeeds must leave the
// printed document in the file, and that file must load again.
#include <cjson/cJSON.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvsdbg/qvsdbg.h>

#include <support/FuzzScratch.h>
#include <support/ScratchConfigFile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

using qvjsonconfig::AttributeProviderInterface;
using qvjsonconfig::Configuration;
using qvjsonconfig::ConfigurationData;
using qvjsonconfig::DeviceIteratorInterface;

// Present devices; two of them differ only in the case of their tokens.
const std::vector<std::string> kTokens = {"dev", "Dev", "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/S"};

class Devices final : public DeviceIteratorInterface {
  public:
    void busProperty(const char*, std::string& value) const override { value = "bus"; }
    void busProperty(const char*, std::uint32_t& value) const override { value = 7; }
    void deviceProperty(const char*, std::string& value) const override { value = "SN-" + token(); }
    void deviceProperty(const char*, std::uint32_t& value) const override { value = 9; }
    std::string interfacePath() const override { return "/dev/qv/" + std::to_string(position_); }
    std::string token() const override { return kTokens.at(position_); }
    std::string deviceName() const override { return "qv" + std::to_string(position_); }
    DeviceIteratorInterface& next() override {
        ++position_;
        return *this;
    }
    bool atEnd() const override { return position_ >= kTokens.size(); }

  private:
    std::size_t position_ = 0;
};

// Fills attributes the way the product's providers do: defaults where
// missing, refreshed values for present devices, presence at run time.
class Provider final : public AttributeProviderInterface {
  public:
    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override {
        if (device != nullptr) {
            std::string serial;
            device->deviceProperty("serialNumber", serial);
            if (cJSON_GetObjectItem(stored, "serial_number") != nullptr) {
                qvjsonlh::replaceStringMember(stored, "serial_number", serial);
            } else {
                qvjsonlh::addMember(stored, "serial_number", qvjsonlh::createString(serial));
            }
        }
        if (cJSON_GetObjectItem(stored, "simulated") == nullptr) {
            qvjsonlh::addMember(stored, "simulated", qvjsonlh::createBool(false));
        }
        // Reads what the product reads of other entries.
        (void)qvjsonconfig::collectAttributeValues("alias", qvjsonconfig::kStoredAttributes, data);
        const bool simulated = cJSON_IsTrue(cJSON_GetObjectItem(stored, "simulated"));
        qvjsonlh::addMember(runtime, "is_present", qvjsonlh::createBool(device != nullptr || simulated));
    }
};

std::string gPath;
LockableFile* gFile = nullptr;

std::string fileContent() { return fuzzsupport::readFile(gPath); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Failed loads print a line each; they are the point here.
    qvsdbg_settings()->threshold = INT32_MAX;
    const fuzzsupport::ScratchConfigFile& scratch = fuzzsupport::scratchConfigFile("fuzz_jsonconfig", "qvorvel.config");
    gPath = scratch.path;
    gFile = scratch.file;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::writeFile(gPath, data, size);
    const std::string before(reinterpret_cast<const char*>(data), size);
    Provider provider;
    std::string written;
    try {
        Devices devices;
        Configuration configuration(*gFile, devices, provider);
        written = qvjsonlh::printFormatted(configuration.data().document());
        // A copy must rebuild every entry.
        ConfigurationData copy(configuration.data());
        if (copy.entries().size() != configuration.data().entries().size()) std::abort();
    } catch (const std::exception&) {
        if (fileContent() != before) {
            std::fprintf(stderr, "a failed load changed the file\n");
            std::abort();
        }
        return 0;
    }
    const std::string after = fileContent();
    // What the file holds is the document, unless the text already held an
    // equal document and was left alone.
    if (after != written && after != before) {
        std::fprintf(stderr, "the file holds neither its old text nor the document\n");
        std::abort();
    }
    try {
        Devices devices;
        Configuration again(*gFile, devices, provider);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "a written configuration does not load again: %s\n", error.what());
        std::abort();
    }
    return 0;
}
