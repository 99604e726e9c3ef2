// The IF-module item: construction, refresh, renaming, validating and
// applying changes, reset, self-test, self-calibration, deletion, firmware and
// the creation of simulated modules. Its other concepts have files of their
// own (see t471XItemInternal.h).
#include "t471XItemInternal.h"

#include <orvelexpert/ConfigurationSources.h>
#include <orvelexpert/FirmwareUpdate.h>
#include <orvelexpert/RFFwUpdateRuntimeFeatureToggles.h>
#include <orvelexpert/SimAccessoryConfiguration.h>
#include <orvelexpert/SimulatedAccessories.h>
#include <orvelexpert/nUtils.h>
#include <orvelexpert/simZARPPluginClient.h>

#include <qvapal/deviceInterface.h>
#include <qvapal/status.h>
#include <qvcmn/guid.h>
#include <qvcmn/unicode.h>
#include <qverr/exception.h>
#include <qvjsonconfig/AliasFactory.h>
#include <qvjsonconfig/SimplePolicy.h>
#include <qvjsonconfig/SimpleRenamer.h>
#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvxlator/statusDescription.h>
#include <rocout/RoCoSession.h>
#include <selfcalhal/SelfCalHALProxy.h>
#include <vudevicpp/guidtext.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/propertybag.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <iterator>
#include <regex>
#include <utility>

namespace OrvelVudEVIExpert {

// These eight names are the accepted reference clocks. refresh publishes them joined with commas,
// and validateChanges rejects any requested clock that is not an exact, case-sensitive match for
// one of them.
const char* const kReferenceClockNames[8] = {"<Not Specified>", "OnboardClock", "RefIn", "RefIn2",
                                             "PXI_Clk",         "PXI_ClkMaster", "ClkIn", "None"};

using namespace t471XItemDetail;

namespace {

// Interface type the constructor searches for, together with the matching token, when it reads the
// PCIe rates.
constexpr char kDriverType[] = "drover_qv4711k";

// loSupported_ is false only for this product id, so validateChanges then leaves a requested LO
// tag unaccepted.
constexpr std::uint32_t kNoLOProductId = 0x4E04;

constexpr std::uint32_t kCalibrationPartition = CalInfoAccessor::kCalibrationInfoPartitionId;
// Context id passed to getContext before building a self-calibration proxy, in both selfTest and
// selfCalibrate.
constexpr std::uint32_t kSelfCalibrationContext = 24;

// Sizes the string to the UTF-8 length computed for the wide text, then converts into that buffer
// in one pass.
std::string utf8OfWide(const qv::cmn::WideString& wide) {
    std::string text(qv::cmn::utf8LengthOfWide(wide.c_str()), '\0');
    qv::cmn::wideToUtf8(wide.c_str(), wide.c_str() + wide.size(), &text[0], &text[0] + text.size());
    return text;
}

// A UTF-8 text of n bytes yields at most n wide code units, so n + 1 leaves room for a terminator.
// The buffer is then cut to the converted length, and the parse starts from a zeroed GUID.
GUID guidOfText(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const std::size_t length = qv::cmn::utf8ToWide(text.data(), text.data() + text.size(), &wide[0],
                                                    &wide[0] + wide.size());
    wide.resize(length);
    GUID guid{};
    qvStringToGuid(wide.c_str(), &guid);
    return guid;
}

// Raw stored and runtime attribute objects of an entry; refresh reads them member by member.
const cJSON* stored(const qvjsonconfig::DeviceEntry& entry) {
    return entry.attributes(qvjsonconfig::kStoredAttributes);
}
const cJSON* runtime(const qvjsonconfig::DeviceEntry& entry) {
    return entry.attributes(qvjsonconfig::kRuntimeAttributes);
}

// Editing over the configuration sources.
class SourcesEdit final : public MainConfigurationEdit {
  public:
    explicit SourcesEdit(qvjsonconfig::UpdateableInterface* observer)
        : configuration_(sources_.file(), sources_.iteratorFactory(), sources_.attributeProvider(), observer) {}
    qvjsonconfig::Configuration& configuration() override { return configuration_; }
    qvjsonconfig::AttributeProviderInterface& attributeProvider() override { return sources_.attributeProvider(); }

  private:
    // Must stay declared before configuration_. Members are built in declaration order, and
    // configuration_'s constructor reads the file, iterator factory and attribute provider from
    // sources_.
    ConfigurationSources sources_;
    qvjsonconfig::Configuration configuration_;
};

}  // namespace

// Default opener: each call builds fresh configuration sources. The edit lasts until the returned
// pointer is destroyed, which is why callers save inside a scope around it.
std::unique_ptr<MainConfigurationEdit> openMainConfigurationForEditing(qvjsonconfig::UpdateableInterface* observer) {
    return std::make_unique<SourcesEdit>(observer);
}

// For names starting with "PCI:" or "USB:", the first dash becomes a slash, so "PCI:3-0" gives
// "PCI:3/0"; other names come back unchanged. The prefix test is case-sensitive and is also well
// defined on names shorter than four characters.
std::string deviceTokenOfItemName(const std::string& itemName) {
    std::string token = itemName;
    if (token.compare(0, 4, "PCI:") == 0 || token.compare(0, 4, "USB:") == 0) {
        const std::size_t dash = token.find('-');
        if (dash != std::string::npos) token[dash] = '/';
    }
    return token;
}

// ---- construction -----------------------------------------------------------------

namespace {

// Keeps only the accessories whose IF-module name equals this item's name; without an accessory
// map the result is empty.
AccessoryMap ownAccessories(const IFModuleItemArguments& arguments) {
    AccessoryMap own;
    if (arguments.accessories == nullptr) return own;
    for (const auto& accessory : *arguments.accessories) {
        if (accessory.second.ifModuleName == arguments.name) own.insert(accessory);
    }
    return own;
}

// Keys come out in the map's iteration order.
std::vector<std::string> keysOf(const AccessoryMap& accessories) {
    std::vector<std::string> keys;
    for (const auto& accessory : accessories) keys.push_back(accessory.first);
    return keys;
}

// The driver's rate index of one bus property; -1 when it has none.
std::int32_t readRate(const qvapal::tDeviceInterfaceIterator& iterator, const char* name) {
    // An exception either from reading the property or from mapping its value to an index gives
    // -1.
    try {
        return nUtils::pcieRateIndex(nUtils::readBusPropertyU32(iterator, name));
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

// Requires a non-null main configuration, since it is dereferenced into a reference member. A
// token given in the arguments wins; an empty one is derived from the item name.
t471XItem::t471XItem(const IFModuleItemArguments& arguments, MainConfigurationOpener openEditing)
    : name_(arguments.name),
      token_(arguments.token.empty() ? deviceTokenOfItemName(arguments.name) : arguments.token),
      productId_(arguments.subsystemId),
      debugConfigurationPath_(arguments.debugConfigurationPath),
      openEditing_(std::move(openEditing)),
      mainConfiguration_(*arguments.mainConfiguration),
      accessorResources_(arguments.accessorResources),
      loSupported_(arguments.subsystemId != kNoLOProductId),
      platform_(arguments.library),
      selfCalibration_(arguments.library),
      dataAccess_(arguments.library),
      device_(arguments.library),
      bag_(newPropertyBag()),
      present_(arguments.present) {
    const AccessoryMap own = ownAccessories(arguments);
    {
        // The snapshot lives only for this block, and simulated_ and matchingToken_ keep the
        // values read from it.
        const auto data = mainConfiguration_.snapshot();
        const qvjsonconfig::DeviceEntry& entry = data->getEntry(token_);
        simulated_ = qvjsonconfig::getEntryBool(entry, "simulated", qvjsonconfig::kStoredAttributes);
        matchingToken_ = qvjsonconfig::getEntryString(entry, "device_matching_token", qvjsonconfig::kRuntimeAttributes);
    }
    // The same description feeds both the calibration accessor and the accessory tracker.
    const std::string description = describeIFModule(arguments.interfacePath, name_, productId_, own);
    calibrationV2_ = std::make_unique<CalInfoAccessor::CalibrationInfoAccessorV2>(device_, dataAccess_, description,
                                                                                 arguments.interfacePath);
    // The PCIe rates are read only when there is an interface path and a matching token, the
    // search succeeds and at least one interface is found. Otherwise both rate members keep the
    // values they already had.
    if (!arguments.interfacePath.empty() && !matchingToken_.empty()) {
        qvapal::tDeviceInterfaceIterator interfaces;
        qvapal::tStatus status;
        interfaces.findForDevice(qvapal::tInterfaceType(kDriverType), qvapal::tDeviceName(matchingToken_.c_str()),
                                 status);
        if (status.code >= 0 && !interfaces.atEnd()) {
            maxPcieRate_ = readRate(interfaces, "pcieMaxTransferRate");
            currentPcieRate_ = readRate(interfaces, "pcieTransferRate");
        }
    }
    tracker_ = std::make_shared<AccessoryTracker>(name_, productId_, arguments.services, arguments.library,
                                                  arguments.interfacePath, description, keysOf(own));
    tracker_->openHeadNotificationSession();
    // A simulated module gets variant 2 without any hardware query; a failed part-number query
    // gives -1.
    if (simulated_) {
        variant_ = 2;
    } else {
        try {
            variant_ = static_cast<std::int32_t>(openPlatformSession()->getModulePartNumber("", 1));
        } catch (const std::exception&) {
            variant_ = -1;
        }
    }
}

// Each call opens a new platform proxy; callers keep it only for the duration of their call.
std::unique_ptr<rfplat::RFPlatProxy> t471XItem::openPlatformSession() const {
    return newRFPlatProxy(platform_, interfacePath().c_str(), "");
}

// The data-access proxy is built over the device proxy, which must outlive it. Keeping both in one
// object ties their lifetimes together.
std::unique_ptr<t471XItem::DataSessions> t471XItem::openDataSessions() const {
    auto sessions = std::make_unique<DataSessions>();
    sessions->device = newDeviceHALProxy(device_, deviceDescription().c_str(), "none");
    sessions->dataAccess = newDataAccessHALProxy(dataAccess_, *sessions->device, interfacePath().c_str());
    return sessions;
}

// ---- identity and refresh -------------------------------------------------------------

void t471XItem::invalidate() {
    // Taking itemMutex_ keeps this from clearing fresh_ in the middle of a refresh, which sets the
    // flag at its end under the same lock.
    std::lock_guard<std::mutex> lock(itemMutex_);
    fresh_.store(false);
}

void t471XItem::invalidateAll() {
    // Clears both freshness flags under candidateMutex_, not under itemMutex_.
    std::lock_guard<std::mutex> lock(candidateMutex_);
    fresh_.store(false);
    candidatesFresh_.store(false);
}

IkzSysPropertyBag4* t471XItem::getPropertyBag() {
    std::lock_guard<std::mutex> lock(itemMutex_);
    // Hands back bag_.clone() with one reference added, for the caller to release.
    return bag_.clone().addRef();
}

void t471XItem::refresh() {
    // Rebuilds the whole bag from one configuration snapshot and returns at once while fresh_ is
    // set. fresh_ is set only after every property is written, so an exception midway makes the
    // next call try again.
    std::lock_guard<std::mutex> lock(itemMutex_);
    if (fresh_.load()) return;
    const vudevicpp::PropertyBagHandle& bag = bag_;
    const auto data = mainConfiguration_.snapshot();
    const qvjsonconfig::DeviceEntry& entry = data->getEntry(token_);
    const bool present = qvjsonconfig::getEntryBool(entry, "is_present", qvjsonconfig::kRuntimeAttributes);
    const std::string path = qvjsonconfig::getEntryString(entry, "interface_path", qvjsonconfig::kRuntimeAttributes);
    // The tracker gets the path even when the module is absent.
    tracker_->setInterfacePath(path);

    // When the entry is absent, the library name and both path properties are written as empty
    // strings.
    bag.setInt(kTagPresent, present ? 1 : 0);
    bag.setString(0x16002000, present ? "libqv4711hal.so" : "");
    bag.setString(0x16003000, present ? path : std::string());
    bag.setString(0x1070000, present ? path : std::string());
    // The head notification session is ensured only on the change from absent to present; present_
    // then records this refresh's value.
    if (present && !present_) tracker_->ensureHeadNotificationSession();
    present_ = present;

    bag.setString(kTagName, name_);
    bag.setUInt(kTagProductId, productId_);
    bag.setInt(0x12020000, variant_);
    writeSharedIdentity(bag);
    bag.setUInt(0x1002000, 1);
    bag.setBool(0x1054000, true);
    bag.setUInt(0x107A000, 0);
    bag.setInt(0x1048000, 2);
    bag.setInt(0x1079000, currentPcieRate_);
    bag.setInt(0x1078000, maxPcieRate_);
    bag.setUInt(0x1026000, 13);
    bag.setString(0x1027000, name_);
    bag.setBool(0x1020000, true);
    bag.setBool(0x1010000, true);
    bag.setBool(0x1014000, true);
    bag.setBool(0x106B000, true);
    bag.setUInt(0x1085000, 1);
    bag.setUInt(0x1086000, 3);

    const cJSON* storedAttributes = stored(entry);
    const cJSON* runtimeAttributes = runtime(entry);
    bag.setString(kTagAlias, qvjsonlh::getString(qvjsonlh::getMember(storedAttributes, "alias")));
    bag.setBool(kTagSimulated, qvjsonlh::getBool(qvjsonlh::getMember(storedAttributes, "simulated")));
    bag.setString(kTagModel, nUtils::modelNameFromProductId(productId_));
    bag.setString(0x1007000, qvjsonlh::getString(qvjsonlh::getMember(storedAttributes, "serial_number")));
    // 24 bytes hold "PXI" plus any 32-bit int with its sign and terminator; chassis 3 gives
    // "PXI3".
    char chassis[24];
    std::snprintf(chassis, sizeof chassis, "PXI%d", qvjsonlh::getInt32Member(storedAttributes, "pxi_chassis_number"));
    bag.setString(kTagChassis, chassis);
    bag.setInt(kTagSlot, qvjsonlh::getInt32Member(storedAttributes, "pxi_slot_number"));
    // SetGuid is called on the raw bag interface, so its result code is checked here and turned
    // into an exception.
    vudevicpp::throwIfFailed(
        bag->SetGuid(0x1022000, guidOfText(qvjsonlh::getString(qvjsonlh::getMember(storedAttributes, "uuid")))),
        vudevicpp::PropertyBagHandle::location(vudevicpp::PropertyBagHandle::kLineSet));
    bag.setUInt(0x1018000, qvjsonlh::getUInt32Member(runtimeAttributes, "pci_bus"));
    bag.setUInt(0x1019000, qvjsonlh::getUInt32Member(runtimeAttributes, "pci_device"));
    bag.setUInt(0x101A000, qvjsonlh::getUInt32Member(runtimeAttributes, "pci_function"));
    bag.setInt(0x1030000, qvjsonlh::getInt32Member(runtimeAttributes, "pci_link_width"));
    bag.setInt(0x1031000, qvjsonlh::getInt32Member(runtimeAttributes, "pci_max_link_width"));
    // Publishes whether the removal policy would allow deleting this entry.
    bag.setBool(0x1072000, qvjsonconfig::SimplePolicy(1).canRemove(entry));

    setAssociationProperties(bag, entry);

    std::vector<std::string> clocks(std::begin(kReferenceClockNames), std::end(kReferenceClockNames));
    bag.setString(kTagReferenceClocks, joinWithCommas(clocks));
    bag.setString(kTagReferenceClock, qvjsonlh::getString(qvjsonlh::getMember(storedAttributes, "refclk_source")));
    bag.setString(kTagAux, qvjsonlh::getString(qvjsonlh::getMember(storedAttributes, "associated_aux")));

    setDebugProperties();

    // A simulated module, or a failed revision query, reports revision "C".
    std::string revision = "C";
    if (!simulated_) {
        try {
            revision = openPlatformSession()->getModuleRev(nullptr);
        } catch (const std::exception&) {
            revision = "C";
        }
    }
    bag.setString(0x1075000, revision);
    // Runs under the item mutex already held by this method, which updateFirmwareRevision
    // requires.
    updateFirmwareRevision();

    bag.setList(vudevicpp::bagtags::kDoubleList1067, std::vector<double>{88.0});
    bag.setList(vudevicpp::bagtags::kDoubleList1066, std::vector<double>{0.0});
    // Set last, so a refresh that threw partway leaves the item stale.
    fresh_.store(true);
}

// Under the item mutex.
void t471XItem::updateFirmwareRevision() {
    // A simulated module is skipped. A failed query leaves the previous firmware revision in the
    // bag, so it never makes refresh fail.
    if (simulated_) return;
    try {
        bag_.setString(kTagFirmwareRevision, openPlatformSession()->getFirmwareRev("", ""));
    } catch (const std::exception&) {
    }
}

// ---- rename and changes -------------------------------------------------------

void t471XItem::rename(const std::string& newName, std::uint32_t flags, std::string& newItemName) {
    {
        // The edit is scoped so the configuration is saved and released before the notification.
        // Bit 0 of flags goes to the renamer. newItemName is set only when the renamer returns
        // another entry; otherwise it is left untouched.
        const auto edit = openEditing_(&mainConfiguration_);
        qvjsonconfig::SimpleRenamer renamer(edit->configuration().data());
        const qvjsonconfig::DeviceEntry* other = renamer.rename(token_, newName.c_str(), (flags & 1u) != 0);
        edit->configuration().save();
        if (other != nullptr) newItemName = itemNameOfToken(other->token());
    }
    if (simulated_) simZARPPluginClient::notifyDevicesChanged();
}

bool t471XItem::checkCredential(IkzSysPropertyBag4* changes) {
    // Checks the credential carried in the change bag against the calibration partition in flash,
    // over freshly opened data sessions. changeCache_ is shared with the writes in applyChanges.
    const CalInfoAccessor::WipedText credential = changeCredential(changes);
    const auto sessions = openDataSessions();
    CalInfoAccessor::CalibrationInfoAccessor accessor(*sessions->dataAccess, changeCache_);
    return accessor.checkCalibrationCredential(kCalibrationPartition, credential.text, "", kFlash);
}

void t471XItem::validateChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& changedTags,
                                std::set<std::uint32_t>& acceptedTags, std::string&) {
    // Tags with no case here are never accepted. For each calibration tag present, the credential
    // is checked again.
    std::lock_guard<std::mutex> lock(calibrationMutex_);
    const vudevicpp::PropertyBagHandle bag(changes);
    for (std::uint32_t tag : changedTags) {
        switch (tag) {
            case kTagLastCalibration:
            case kTagCalibrationDue:
            case kTagCredential:
            case kTagNewCredential: {
                // A simulated module accepts calibration tags without any check. On hardware, an
                // exception during the check leaves the tag unaccepted without throwing, while a
                // failed check throws.
                if (simulated_) {
                    acceptedTags.insert(tag);
                    break;
                }
                bool passed = false;
                try {
                    passed = checkCredential(changes);
                } catch (const std::exception&) {
                    break;
                }
                if (!passed) throw vudevicpp::InvCalCredentialsException(at(810));
                acceptedTags.insert(tag);
                break;
            }
            case kTagDebugValid:
            case kTagDebugOutOfProcess:
            case kTagBaseband:
            case kTagLO2:
            case kTagAux:
                acceptedTags.insert(tag);
                break;
            case kTagDebugConfiguration:
                // Only 0 and 1 are accepted.
                if (bag.getUInt(tag) > 1) throw vudevicpp::ValidationValueException(at(824));
                acceptedTags.insert(tag);
                break;
            case kTagLO:
                // Without LO support the tag is left unaccepted rather than rejected.
                if (loSupported_) acceptedTags.insert(tag);
                break;
            case kTagReferenceClock: {
                // Exact, case-sensitive comparison against the eight names above.
                const std::string clock = bag.getString(tag);
                if (std::find(std::begin(kReferenceClockNames), std::end(kReferenceClockNames), clock) ==
                    std::end(kReferenceClockNames)) {
                    throw vudevicpp::ValidationValueException(at(764));
                }
                acceptedTags.insert(tag);
                break;
            }
            default:
                break;
        }
    }
}

void t471XItem::applyChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& changedTags, bool&,
                             std::string&) {
    // Works in three phases. Under calibrationMutex_ it writes calibration values to flash and
    // collects attribute updates. Outside the lock it saves those updates to the configuration,
    // then writes the debug settings. The first calibration failure is rethrown only at the end,
    // so later tags still take effect.
    const vudevicpp::PropertyBagHandle bag(changes);
    // Each pair holds the new value and the name of the stored attribute it replaces.
    std::vector<std::pair<std::string, const char*>> attributes;
    bool debugChanged = false;
    std::exception_ptr firstFailure;
    {
        std::lock_guard<std::mutex> lock(calibrationMutex_);
        // Ensures the credential is checked at most once per call, however many calibration tags
        // change.
        bool credentialChecked = false;
        for (std::uint32_t tag : changedTags) {
            switch (tag) {
                case kTagLastCalibration:
                case kTagCalibrationDue:
                // kTagCredential has no case here, so applying it alone stores nothing.
                case kTagNewCredential: {
                    // A simulated module has no flash to write.
                    if (simulated_) break;
                    try {
                        // Applying alone must not bypass the credential that validation asks for.
                        if (!credentialChecked) {
                            if (!checkCredential(changes)) throw vudevicpp::InvCalCredentialsException(at(810));
                            credentialChecked = true;
                        }
                        // Each calibration tag opens its own data sessions, which close again when
                        // the tag is done.
                        const auto sessions = openDataSessions();
                        CalInfoAccessor::CalibrationInfoAccessor accessor(*sessions->dataAccess, changeCache_);
                        bool written = false;
                        if (tag == kTagLastCalibration) {
                            written = accessor.setCalibrationTime(kCalibrationPartition, readTimestamp(changes, tag),
                                                                  "", kFlash);
                        } else if (tag == kTagCalibrationDue) {
                            written = accessor.setCalibrationInfoTime(readTimestamp(changes, tag), "", kFlash);
                        } else {
                            // A new credential tag writes the credential itself; the other two
                            // tags write a timestamp read from the change bag.
                            const CalInfoAccessor::WipedText credential{bag.getSecretString(tag)};
                            written = accessor.setCalibrationCredential(kCalibrationPartition,
                                                                        credential.text.c_str(), "", kFlash);
                        }
                        // No usable calibration group, or a credential for an empty
                        // partition: nothing was stored.
                        if (!written) throw vudevicpp::FailException(at(__LINE__));
                    } catch (const vudevicpp::InvCalCredentialsException&) {
                        // A wrong credential ends the whole apply at once, before any attribute or
                        // debug change is saved.
                        throw;
                    } catch (const std::exception&) {
                        // Reported after the remaining tags were processed.
                        if (!firstFailure) firstFailure = std::current_exception();
                    }
                    break;
                }
                case kTagLO:
                    attributes.emplace_back(extractQuotedName(bag.getString(tag)), "associated_lo");
                    break;
                case kTagBaseband:
                    attributes.emplace_back(extractQuotedName(bag.getString(tag)), "associated_baseband");
                    break;
                case kTagLO2:
                    attributes.emplace_back(extractQuotedName(bag.getString(tag)), "associated_lo2");
                    break;
                case kTagReferenceClock:
                    attributes.emplace_back(bag.getString(tag), "refclk_source");
                    break;
                case kTagAux:
                    attributes.emplace_back(bag.getString(tag), "associated_aux");
                    break;
                case kTagDebugValid:
                case kTagDebugConfiguration:
                case kTagDebugOutOfProcess:
                    debugChanged = true;
                    break;
                default:
                    break;
            }
        }
    }
    if (!attributes.empty()) {
        const auto edit = openEditing_(&mainConfiguration_);
        qvjsonconfig::DeviceEntry& entry = edit->configuration().data().getEntry(token_);
        for (const auto& attribute : attributes) {
            // An empty value leaves the stored attribute as it was, and the configuration is saved
            // after each replacement.
            if (attribute.first.empty()) continue;
            qvjsonlh::replaceStringMember(entry.attributes(qvjsonconfig::kStoredAttributes), attribute.second,
                                          attribute.first);
            edit->configuration().save();
        }
    }
    if (debugChanged) {
        const bool written = writeDebugSettings(bag);
        // With the store's file lock released: refresh takes that lock under
        // the item mutex.
        if (written) invalidate();
    }
    // Only the first failure is reported; any later ones are dropped.
    if (firstFailure) std::rethrow_exception(firstFailure);
}

// ---- reset, self-test, self-calibration -------------------------------------------

void t471XItem::reset(std::int32_t mode, bool& result, std::string&) {
    // A simulated module returns at once, and only mode 0 is accepted.
    result = false;
    if (simulated_) return;
    if (mode != 0) throw vudevicpp::InvalidModeException(at(1006));
    std::string alias;
    {
        // The alias is copied under the lock, and the lock is released before the slow reset.
        std::lock_guard<std::mutex> lock(itemMutex_);
        alias = bag_.getString(kTagAlias);
    }
    // The platform reset runs first, followed by the route session's initiate and complete calls
    // for the same alias.
    const auto platform = openPlatformSession();
    platform->resetDevice();
    rocout::RoCoSession routes;
    routes.initiateDeviceReset(alias.c_str());
    routes.completeDeviceReset(alias.c_str());
}

void t471XItem::runPlatformSelfTest() { openPlatformSession()->selfTest("if"); }

// Mode 0 runs only the platform self-test. Mode 1 adds the intermediate self-test and, on success,
// writes the localized description of status code 1 into message. Any other mode throws.
void t471XItem::selfTest(std::int32_t mode, std::string& message) {
    if (simulated_) return;
    if (mode == 0) {
        runPlatformSelfTest();
        return;
    }
    if (mode != 1) throw vudevicpp::InvalidModeException(at(1054));
    runPlatformSelfTest();
    const std::string description = deviceDescription();
    const auto device = newDeviceHALProxy(device_, description.c_str(), "none");
    void* context = device->getContext(kSelfCalibrationContext, 0);
    selfcalhal::SelfCalHALProxy selfCalibration(selfCalibration_.table, description.c_str(), context);
    qverr::Status status;
    selfCalibration.intermediateSelfTestDevice(&status);
    // A negative code becomes a qverr::Exception that carries the merged status.
    if (status.code < 0) {
        qverr::Exception failure;
        failure.status().mergeMove(status);
        throw failure;
    }
    status.setCode(1);
    // The language index comes from the item's stored locale id.
    qvkzl::getStatusDescription(status, nUtils::languageIndexFromLcid(static_cast<std::uint32_t>(localeId_.load()), 0),
                                2, message);
}

void t471XItem::selfCalibrate(std::string&) {
    // A simulated module returns at once; on hardware the proxy is built the same way as in
    // selfTest.
    if (simulated_) return;
    const std::string description = deviceDescription();
    const auto device = newDeviceHALProxy(device_, description.c_str(), "none");
    void* context = device->getContext(kSelfCalibrationContext, 0);
    selfcalhal::SelfCalHALProxy selfCalibration(selfCalibration_.table, description.c_str(), context);
    selfCalibration.standaloneSelfCalibrate();
}

// ---- deletion ---------------------------------------------------------------------

void t471XItem::removeFromConfiguration() {
    {
        // Saved and released before the notification, and before the debug settings are removed.
        const auto edit = openEditing_(&mainConfiguration_);
        edit->configuration().data().removeEntry(token_);
        edit->configuration().save();
    }
    if (simulated_) simZARPPluginClient::notifyDevicesChanged();
    removeDebugSettings();
}

void t471XItem::deleteItem(std::int32_t mode, bool& dependentsDeleted, std::string&) {
    std::set<std::string> dependents;
    // Dependents are loaded for every mode, including mode 2, which ignores them.
    loadSimulatedAccessories(name_, kSimulatedHeadModel, dependents);
    // Mode -1 only checks for dependents. Mode 0 refuses when dependents exist, then removes the
    // item. Mode 1 first deletes the dependents' switches and heads. Mode 2 removes the item
    // regardless.
    switch (mode) {
        case -1:
            if (!dependents.empty()) throw vudevicpp::NameHasDependenciesException(at(1098));
            break;
        case 0:
            if (!dependents.empty()) throw vudevicpp::NameHasDependenciesException(at(1146));
            removeFromConfiguration();
            break;
        case 1:
            if (!dependents.empty()) {
                {
                    // Switches whose parentItemName is one of the dependent heads go first. Their
                    // tokens are collected before any removal, so the entries are not changed
                    // while being iterated.
                    const auto switches = SimAccessoryConfiguration::open(kSimulatedSwitchModel, nullptr);
                    std::vector<std::string> collected;
                    for (const auto& entry : switches->data().entries()) {
                        const std::string parent =
                            qvjsonconfig::getEntryString(*entry.second, "parentItemName", qvjsonconfig::kStoredAttributes);
                        if (dependents.count(parent) != 0) collected.push_back(entry.first);
                    }
                    for (const std::string& token : collected) {
                        switches->data().removeEntry(token);
                        // dependentsDeleted is set only when an entry is removed; otherwise the
                        // caller's value stays.
                        dependentsDeleted = true;
                    }
                    switches->save();
                }
                const auto heads = SimAccessoryConfiguration::open(kSimulatedHeadModel, nullptr);
                for (const std::string& token : dependents) {
                    heads->data().removeEntry(token);
                    dependentsDeleted = true;
                }
                heads->save();
            }
            removeFromConfiguration();
            break;
        case 2:
            removeFromConfiguration();
            break;
        default:
            throw vudevicpp::InvalidModeException(at(1155));
    }
}

// ---- firmware -------------------------------------------------------------------------

std::string t471XItem::firmwareOp8(bool, std::int32_t, const std::string&, std::uint32_t, IkzSysBinaryImage*) {
    {
        // The firmware revision in the bag is refreshed before reporting the operation as not
        // implemented.
        std::lock_guard<std::mutex> lock(itemMutex_);
        updateFirmwareRevision();
    }
    throw vudevicpp::NotImplException(FirmwareUpdate::location(100));
}

void t471XItem::updateFirmwareFromImage(const std::string&, bool, const std::string&, IkzSysBinaryImage*, bool&) {
    // Sets up a property-bag snapshot, the feature toggles and a proxy stub, then always throws
    // not implemented.
    const vudevicpp::PropertyBagHandle bag = vudevicpp::PropertyBagHandle::attach(getPropertyBag());
    rffwupdate::RFFwUpdateRuntimeFeatureToggles toggles;
    FirmwareUpdate::RFFwUpdateProxyStub stub;
    throw vudevicpp::NotImplException(FirmwareUpdate::location(106));
}

void t471XItem::getFirmwareStatus(std::int32_t&, std::int32_t&, std::string&) {
    throw vudevicpp::NotImplException(FirmwareUpdate::location(112));
}

void t471XItem::firmwareOp5(const std::string&, bool, const std::string&, bool&) {
    throw vudevicpp::NotImplException(FirmwareUpdate::location(118));
}

void t471XItem::firmwareOp6(const std::string&) { throw vudevicpp::NotImplException(FirmwareUpdate::location(124)); }

// ---- creation of simulated modules ------------------------------------------------

bool t471XItem::isIFModulePropertyBag(IkzSysPropertyBag4* request) {
    // A bag without a model tag is never an IF-module request.
    if (!hasTag(request, kTagModel)) return false;
    return nUtils::isIFModuleModel(vudevicpp::PropertyBagHandle(request).getString(kTagModel).c_str());
}

void t471XItem::validatePXIChassisName(IkzSysPropertyBag4* request, std::set<std::uint32_t>& examined) {
    // Matches "PXI" followed by a number at least 1 with no leading zero: PXI1 and PXI12 pass,
    // while PXI0, PXI01 and pxi1 fail.
    static const std::regex kChassisPattern("^PXI([1-9][0-9]*)$", std::regex::ECMAScript);
    const vudevicpp::PropertyBagHandle bag(request);
    const std::string model = bag.getString(kTagModel);
    // All three tags are recorded as examined before the check, even when it then throws.
    examined.insert(kTagModel);
    const bool matched = std::regex_match(bag.getString(kTagChassis), kChassisPattern);
    examined.insert(kTagChassis);
    const std::int32_t slot = bag.getInt(kTagSlot);
    examined.insert(kTagSlot);
    // Slot 1 is rejected and slot 2 accepted; the model must also be an IF-module model.
    if (!(slot > 1 && nUtils::isIFModuleModel(model.c_str()) && matched)) {
        throw vudevicpp::ValidationValueException(at(1588));
    }
}

std::string t471XItem::createSimulatedItem(qvjsonconfig::SynchronizedConfiguration& mainConfiguration,
                                           IkzSysPropertyBag4* request, const MainConfigurationOpener& openEditing) {
    const vudevicpp::PropertyBagHandle bag(request);
    const std::uint32_t productId = nUtils::productIdFromModelName(bag.getString(kTagModel).c_str());
    qv::cmn::WideString wide;
    // A freshly generated GUID, in text form, becomes both the entry token and the returned name.
    qv::cmn::Guid::generate().toString(wide);
    const std::string name = utf8OfWide(wide);

    const std::string chassisText = bag.getString(kTagChassis);
    // The chassis number is the text after the last 'I', so "PXI7" gives 7; with no 'I' it is -1.
    // std::stoi throws when no digits follow.
    const std::size_t lastI = chassisText.rfind('I');
    const std::int32_t chassis = lastI == std::string::npos ? -1 : std::stoi(chassisText.substr(lastI + 1));
    const std::int32_t slot = bag.getInt(kTagSlot);

    qvjsonlh::CppJson storedAttributes(qvjsonlh::createObject());
    qvjsonlh::addMember(storedAttributes.get(), "serial_number", qvjsonlh::createString(""));
    qvjsonlh::addMember(storedAttributes.get(), "simulated", qvjsonlh::createBool(bag.getBool(kTagSimulated)));
    qvjsonlh::addMember(storedAttributes.get(), "device_id", qvjsonlh::createUInt32(0x3D91));
    qvjsonlh::addMember(storedAttributes.get(), "subsystem_id", qvjsonlh::createUInt32(productId));
    qvjsonlh::addMember(storedAttributes.get(), "pxi_chassis_number", qvjsonlh::createInt32(chassis));
    qvjsonlh::addMember(storedAttributes.get(), "pxi_slot_number", qvjsonlh::createInt32(slot));
    qvjsonlh::CppJson runtimeAttributes(qvjsonlh::createObject());
    qvjsonlh::addMember(runtimeAttributes.get(), "is_present", qvjsonlh::createBool(true));

    {
        const auto edit = openEditing(&mainConfiguration);
        qvjsonconfig::ConfigurationData& data = edit->configuration().data();
        // A requested alias wins. When it is missing or empty, the factory builds one from the
        // chassis and slot, checked against the current data.
        std::string alias = hasTag(request, kTagAlias) ? bag.getString(kTagAlias) : std::string();
        if (alias.empty()) alias = qvjsonconfig::PXIAliasFactory::makePXIAlias(qvjsonconfig::PXIChassisNumber(chassis),
                                                                          qvjsonconfig::PXISlotNumber(slot), data);
        qvjsonlh::addMember(storedAttributes.get(), "alias", qvjsonlh::createString(alias));
        // A collision throws before anything is added or saved.
        if (!qvjsonconfig::SimplePolicy(1).canAdd(name, storedAttributes.get(), runtimeAttributes.get(), data)) {
            throw vudevicpp::NameCollisionException(at(1649));
        }
        // The provider fills in the attributes first. release then hands both objects to the data,
        // so the CppJson wrappers no longer free them.
        edit->attributeProvider().provide(nullptr, data, storedAttributes.get(), runtimeAttributes.get());
        data.addEntry(name, storedAttributes.release(), runtimeAttributes.release());
        edit->configuration().save();
    }
    // Sent after the edit is released, so any listener sees the saved entry.
    simZARPPluginClient::notifyDevicesChanged();
    return name;
}

}  // namespace OrvelVudEVIExpert
