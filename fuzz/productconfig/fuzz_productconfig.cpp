// A hand-edited device configuration as the expert reaches it: loaded with
// the product's attribute providers (in the product's order, with the PXI
// alias factory and no PXI query library), then checked with the policy,
// renamed and saved, and compared with change detection.
//
// Input: the file text up to the first NUL, then bytes that choose the
// present devices, the policy candidate and the rename.
//
// Checked: a failed load leaves the file as it was; detection finds no
// change between a configuration and its copy; policy answers and their
// throwing forms agree; a refused rename changes nothing, an accepted one
// changes exactly the renamed entry (and the one that gave its alias up),
// leaves no two aliases equal ignoring case where there were none, and
// survives save and reload; a saved configuration loads again unchanged.
#include <cjson/cJSON.h>
#include <qverr/exception.h>
#include <qvjsonconfig/AliasFactory.h>
#include <qvjsonconfig/AttributeProviders.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/ConfigurationData.h>
#include <qvjsonconfig/ConfigurationHelper.h>
#include <qvjsonconfig/SimplePolicy.h>
#include <qvjsonconfig/SimpleRenamer.h>
#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvsdbg/qvsdbg.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <support/FuzzScratch.h>
#include <support/ScratchConfigFile.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzzsupport::check;
using namespace qvjsonconfig;

struct FakeDevice {
    std::string token;
    std::string serial;
    std::uint32_t seed;
};

// Present devices; their properties follow from a seed.
class Devices final : public DeviceIteratorInterface {
  public:
    explicit Devices(const std::vector<FakeDevice>& devices) : devices_(devices) {}
    void busProperty(const char* name, std::string& value) const override { value = name; }
    void busProperty(const char* name, std::uint32_t& value) const override {
        value = current().seed * 2654435761u + static_cast<std::uint32_t>(std::strlen(name));
    }
    void deviceProperty(const char*, std::string& value) const override { value = current().serial; }
    void deviceProperty(const char*, std::uint32_t& value) const override { value = current().seed; }
    std::string interfacePath() const override { return "/dev/qv/" + std::to_string(position_); }
    std::string token() const override { return current().token; }
    std::string deviceName() const override { return "qv" + std::to_string(position_); }
    DeviceIteratorInterface& next() override {
        ++position_;
        return *this;
    }
    bool atEnd() const override { return position_ >= devices_.size(); }

  private:
    const FakeDevice& current() const { return devices_.at(position_); }
    const std::vector<FakeDevice>& devices_;
    std::size_t position_ = 0;
};

// The product's attribute provider: its children in the product's order.
class ProductProvider final : public CompositeAttributeProvider {
  public:
    ProductProvider() {
        addProvider(serial_);
        addProvider(simulated_);
        addProvider(interfacePath_);
        addProvider(debugSession_);
        addProvider(pci_);
        for (auto& association : associations_) addProvider(association);
        addProvider(uuid_);
        addProvider(alias_);
        addProvider(pxi_);
        addProvider(token_);
    }

  private:
    SerialNumberAttributeProvider serial_;
    IsSimulatedAndIsPresentAttributeProvider simulated_;
    InterfacePathAttributeProvider interfacePath_;
    DebugSessionAttributeProvider debugSession_;
    PCIAttributeProvider pci_;
    GenericFileBackedAttributeProvider<std::string> associations_[5] = {
        {"associated_lo", "<Not Specified>"},       {"associated_lo2", "<Not Specified>"},
        {"associated_baseband", "<Not Specified>"}, {"refclk_source", "<Not Specified>"},
        {"associated_aux", "<Not Specified>"}};
    UUIDAttributeProvider uuid_;
    PXIAliasFactory aliasFactory_{nullptr, "qv-orvel"};
    AliasAttributeProvider alias_{aliasFactory_};
    PXIAttributeProvider pxi_{nullptr};
    DeviceMatchingTokenAttributeProvider token_;
};

std::string gPath;
LockableFile* gFile = nullptr;

bool noChanges(const ConfigurationData& before, const ConfigurationData& after) {
    return SynchronizedConfiguration::detectChanges(before, after).empty();
}

// Stored aliases, or nothing when one is not a string.
bool aliases(const ConfigurationData& data, std::vector<std::string>& out) {
    try {
        out = collectAttributeValues("alias", kStoredAttributes, data);
        return true;
    } catch (const qverr::Exception&) {
        return false;
    }
}

bool caseBlindDuplicates(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (containsNoCase(names[i], std::vector<std::string>(names.begin() + i + 1, names.end()))) return true;
    }
    return false;
}

void checkPolicy(const ConfigurationData& data, FuzzedDataProvider& input) {
    const SimplePolicy policy(input.ConsumeIntegralInRange<std::int32_t>(0, 1));
    for (const auto& item : data.entries()) {
        bool allowed = false;
        try {
            allowed = policy.canRemove(*item.second);
        } catch (const qverr::Exception&) {
            continue;  // a member the test needs is missing or mistyped
        }
        bool thrown = false;
        try {
            policy.remove(*item.second);
        } catch (const qverr::Exception&) {
            thrown = true;
        }
        check(allowed != thrown, "canRemove and remove disagree");
    }
    const std::string token = input.ConsumeRandomLengthString(48);
    qvjsonlh::CppJson stored(qvjsonlh::createObject());
    qvjsonlh::CppJson runtime(qvjsonlh::createObject());
    qvjsonlh::addMember(stored.get(), "simulated", qvjsonlh::createBool(input.ConsumeBool()));
    qvjsonlh::addMember(stored.get(), "alias", qvjsonlh::createString(input.ConsumeRandomLengthString(24)));
    qvjsonlh::addMember(runtime.get(), "is_present", qvjsonlh::createBool(input.ConsumeBool()));
    bool allowed = false;
    try {
        allowed = policy.canAdd(token, stored.get(), runtime.get(), data);
    } catch (const qverr::Exception&) {
        return;
    }
    bool thrown = false;
    try {
        policy.add(token, stored.get(), runtime.get(), data);
    } catch (const qverr::Exception&) {
        thrown = true;
    }
    check(allowed != thrown, "canAdd and add disagree");
}

// Renames one entry; returns whether the data changed.
bool checkRename(ConfigurationData& data, FuzzedDataProvider& input) {
    if (data.entries().empty()) return false;
    auto it = data.entries().begin();
    std::advance(it, input.ConsumeIntegralInRange<std::size_t>(0, data.entries().size() - 1));
    const std::string token = it->first;
    const std::string alias = input.ConsumeRandomLengthString(40).c_str();  // the renamer takes C text
    const bool resolve = input.ConsumeBool();

    std::vector<std::string> before;
    const bool readable = aliases(data, before);
    const ConfigurationData copy(data);
    DeviceEntry* displaced = nullptr;
    try {
        SimpleRenamer renamer(data);
        displaced = renamer.rename(token, alias.c_str(), resolve);
    } catch (const qverr::Exception&) {
        check(noChanges(copy, data), "a refused rename changed the data");
        return false;
    }
    check(getEntryString(data.getEntry(token), "alias", kStoredAttributes) == alias, "the new alias is not set");
    const ChangeMap changes = SynchronizedConfiguration::detectChanges(copy, data);
    check(changes.count(kDeviceAdded) == 0 && changes.count(kDeviceRemoved) == 0, "a rename added or removed");
    const auto changed = changes.find(kDeviceChanged);
    const std::size_t expected = displaced != nullptr ? 2 : 1;
    if (changed != changes.end()) {
        check(changed->second.size() <= expected, "a rename changed other entries");
    }
    std::vector<std::string> after;
    if (readable && !caseBlindDuplicates(before)) {
        check(aliases(data, after) && !caseBlindDuplicates(after), "a rename made two aliases equal");
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvsdbg_settings()->threshold = INT32_MAX;  // failed loads print a line each
    const fuzzsupport::ScratchConfigFile& scratch = fuzzsupport::scratchConfigFile("fuzz_productconfig", "qvorvel.config");
    gPath = scratch.path;
    gFile = scratch.file;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t textSize = strnlen(reinterpret_cast<const char*>(data), size);
    const std::string text(reinterpret_cast<const char*>(data), textSize);
    FuzzedDataProvider input(data + textSize, size - textSize);
    std::vector<FakeDevice> present;
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 3);
    const char* const tokens[] = {"PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/S", "dev", "Dev", "PCI:x"};
    for (std::size_t i = 0; i < count; ++i) {
        present.push_back({tokens[input.ConsumeIntegralInRange<std::size_t>(0, 3)],
                           input.ConsumeRandomLengthString(16), input.ConsumeIntegral<std::uint32_t>()});
    }

    fuzzsupport::writeFile(gPath, text.data(), text.size());
    ProductProvider provider;
    std::unique_ptr<ConfigurationData> loaded;
    try {
        Devices devices(present);
        Configuration configuration(*gFile, devices, provider);
        check(noChanges(configuration.data(), ConfigurationData(configuration.data())),
              "a copy differs from its source");
        checkPolicy(configuration.data(), input);
        if (checkRename(configuration.data(), input)) configuration.save();
        loaded.reset(configuration.data().clone());
    } catch (const std::exception&) {
        if (!loaded) check(fuzzsupport::readFile(gPath) == text, "a failed load changed the file");
        return 0;
    }

    try {
        Devices devices(present);
        Configuration again(*gFile, devices, provider);
        check(noChanges(*loaded, again.data()), "a saved configuration loads differently");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "a saved configuration does not load again: %s\n", error.what());
        std::abort();
    }
    return 0;
}
