// Associations of the IF-module item with an LO source module, a second LO
// and a baseband module: the configuration keeps each one's alias; the item
// follows the associated module by its identifier across renames and lists
// the modules a host may choose from.
#include "t471XItemInternal.h"

#include <orvelexpert/storageHelpers/AccessorResources.h>

#include <qvjsonlh/cJSONUtils.h>
#include <qvsdbg/qvsdbg.h>
#include <vudevicpp/propertybag.h>
#include <vudeviaccessor/deviceinformation.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace OrvelVudEVIExpert {

using namespace t471XItemDetail;

namespace {

// Placeholder that heads every candidate list and marks an association that is not set;
// resolveAssociation hands it back unchanged when it is the stored value.
constexpr char kNotSpecifiedText[] = "<Not Specified>";

constexpr std::uint32_t kLOProductId = 0x4E01;
constexpr std::uint32_t kBasebandProductId = 0x4E02;

// Only "associated_lo" (and only when LO is supported) and "associated_baseband" are checked; any
// other attribute, "associated_lo2" included, is refused, so its alias lookup never binds an
// identifier.
bool acceptsProductId(const char* attribute, bool loSupported, std::uint32_t productId) {
    if (std::strcmp(attribute, "associated_lo") == 0) return loSupported && productId == kLOProductId;
    if (std::strcmp(attribute, "associated_baseband") == 0) return productId == kBasebandProductId;
    return false;
}

}  // namespace

// Builds the text shown to hosts, e.g. name "BB1", present false, product 0x4E02 gives `Not
// Present: QV PXIe-6230: "BB1"`; any product id other than the two known ones gives "Unsupported
// Model".
std::string formatAssociationText(const std::string& name, bool present, std::uint32_t productId) {
    const char* model = productId == kLOProductId         ? "QV PXIe-6415"
                        : productId == kBasebandProductId ? "QV PXIe-6230"
                                                          : "Unsupported Model";
    return std::string(present ? "" : "Not Present: ") + model + ": \"" + name + "\"";
}

// Reverses formatAssociationText: takes the text between the first and last quote, so `QV
// PXIe-6415: "LO1"` gives LO1; with no quote the whole text comes back, and with a single quote
// everything after it.
std::string extractQuotedName(const std::string& text) {
    const std::size_t first = text.find('"');
    if (first == std::string::npos) return text;
    const std::size_t last = text.rfind('"');
    if (last == first) return text.substr(first + 1);
    return text.substr(first + 1, last - first - 1);
}

// {"a","b"} gives "a,b"; an empty list gives an empty string.
std::string joinWithCommas(const std::vector<std::string>& list) {
    std::string joined;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i != 0) joined += ',';
        joined += list[i];
    }
    return joined;
}

// The edit opened here is released when the function returns, after the save.
void t471XItem::writeStoredAttribute(const char* attribute, const std::string& value) {
    const auto edit = openEditing_(&mainConfiguration_);
    qvjsonconfig::DeviceEntry& entry = edit->configuration().data().getEntry(token_);
    qvjsonlh::replaceStringMember(entry.attributes(qvjsonconfig::kStoredAttributes), attribute, value);
    edit->configuration().save();
}

// Returns an empty string for an unknown attribute, or when a remembered identifier no longer
// resolves; callers replace empty with the placeholder.
std::string t471XItem::resolveAssociation(const qvjsonconfig::DeviceEntry& entry, const char* attribute) {
    Association* record = std::strcmp(attribute, "associated_lo") == 0         ? &lo_
                          : std::strcmp(attribute, "associated_lo2") == 0      ? &lo2_
                          : std::strcmp(attribute, "associated_baseband") == 0 ? &baseband_
                                                                               : nullptr;
    if (record == nullptr) return std::string();
    const std::string value = qvjsonconfig::getEntryString(entry, attribute, qvjsonconfig::kStoredAttributes);
    if (value == kNotSpecifiedText) return value;
    std::string result;
    // The identifier path runs only while the stored value still equals the remembered name, so an
    // edit by the host to another alias falls through to the alias lookup below.
    if (!record->uuid.empty() && value == record->name) {
        const std::optional<DeviceInfo> found =
            accessorResources_ != nullptr ? accessorResources_->getDeviceInfoByUuid(record->uuid) : std::nullopt;
        if (found) {
            result = formatAssociationText(found->alias, found->present, found->productId);
            record->name = found->alias;
            // The associated module was renamed: follow it.
            if (found->alias != value) writeStoredAttribute(attribute, found->alias);
        } else {
            // The remembered module is gone: the record is forgotten and the result stays empty.
            record->uuid.clear();
            record->name.clear();
        }
        return result;
    }
    // Binds by alias and keeps the identifier, so a later rename of that module is followed by the
    // identifier path.
    const std::optional<DeviceInfo> found =
        accessorResources_ != nullptr ? accessorResources_->getDeviceInfoByAlias(value) : std::nullopt;
    if (found && acceptsProductId(attribute, loSupported_, found->productId)) {
        record->uuid = found->identifier;
        record->name = found->alias;
        return formatAssociationText(found->alias, found->present, found->productId);
    }
    // Clearing the name keeps the next call off the identifier path for any non-empty stored
    // value, though the identifier itself is kept.
    record->name.clear();
    return "Not Present: \"" + value + "\"";
}

// Lists every device the accessor resources know, whatever its product id; only the first LO's
// candidates are filled here.
void t471XItem::listLOCandidates() {
    if (!loSupported_) return;
    std::vector<std::string> list{kNotSpecifiedText};
    if (accessorResources_ != nullptr) {
        for (const auto& device : accessorResources_->getDevices()) {
            list.push_back(formatAssociationText(device.second.alias, device.second.present, device.second.productId));
        }
    }
    lo_.candidates.swap(list);
}

// Runs once while candidatesFresh_ is set; an item whose property bag can't be read is logged and
// skipped, not fatal.
void t471XItem::listBasebandCandidates() {
    std::lock_guard<std::mutex> lock(candidateMutex_);
    if (candidatesFresh_.load()) return;
    std::vector<std::string> list{kNotSpecifiedText};
    IkzSysExpert* expert = accessorResources_ != nullptr ? accessorResources_->fpgaIoExpert() : nullptr;
    VudEVIAccessor::ItemNameList names;
    VudEVIAccessor::getItemNames(expert, names);
    for (const qv::cmn::WideString& name : names) {
        try {
            const CQVComPtr<IkzSysPropertyBag3> foreign = VudEVIAccessor::getItemPropertyBag(expert, name);
            const vudevicpp::PropertyBagHandle bag = vudevicpp::PropertyBagHandle::fromForeignBag(foreign.get());
            // Items without a product-id tag, or with another product, are not baseband
            // candidates.
            if (!hasTag(bag.get(), kTagProductId) || bag.getUInt(kTagProductId) != kBasebandProductId) continue;
            list.push_back(formatAssociationText(bag.getString(kTagAlias), bag.getInt(kTagPresent) != 0,
                                                 kBasebandProductId));
        } catch (const vudevicpp::HResultException&) {
            static const qvsdbg_CallSite site = {kUnit, 1295, "\n"};
            qvsdbg_printMessage(QVSDBG_LEVEL_INFO, &site, "Couldn't get property for ZARP item");
        }
    }
    // Swapped and flagged under candidateMutex_, so a reader copying the list never sees it half
    // built.
    basebandCandidates_.swap(list);
    candidatesFresh_.store(true);
}

void t471XItem::setAssociationProperties(const vudevicpp::PropertyBagHandle& bag,
                                         const qvjsonconfig::DeviceEntry& entry) {
    // A failed listing leaves the previous candidate lists in place.
    try {
        listLOCandidates();
        listBasebandCandidates();
    } catch (...) {
        // Candidates stay as they were.
    }
    std::string lo = resolveAssociation(entry, "associated_lo");
    std::string lo2 = resolveAssociation(entry, "associated_lo2");
    std::string bb = resolveAssociation(entry, "associated_baseband");
    if (bb.empty()) bb = kNotSpecifiedText;
    if (lo.empty()) lo = kNotSpecifiedText;
    // Takes a copy and appends the current value when it is missing, e.g. `Not Present: "X"` is
    // added to {"<Not Specified>"} so the host sees the selection among its choices.
    const auto withValue = [](std::vector<std::string> candidates, const std::string& value) {
        if (std::find(candidates.begin(), candidates.end(), value) == candidates.end()) candidates.push_back(value);
        return candidates;
    };
    // The second LO is resolved always, but exposed only while this toggle is enabled.
    if (toggles_.isQuintaMorrowSupportEnabled()) {
        if (lo2.empty()) lo2 = kNotSpecifiedText;
        bag.setString(kTagLO2, lo2);
        bag.setString(kTagLO2Candidates, joinWithCommas(withValue(lo2_.candidates, lo2)));
    }
    std::vector<std::string> basebandCandidates;
    {
        std::lock_guard<std::mutex> lock(candidateMutex_);
        // Copied under the lock because listBasebandCandidates swaps this list.
        basebandCandidates = withValue(basebandCandidates_, bb);
    }
    if (loSupported_) {
        bag.setString(kTagLO, lo);
        bag.setString(kTagLOCandidates, joinWithCommas(withValue(lo_.candidates, lo)));
    }
    bag.setString(kTagBaseband, bb);
    bag.setString(kTagBasebandCandidates, joinWithCommas(basebandCandidates));
    // The two tags get one pair of values with no baseband associated and another otherwise; the
    // second value here depends on productId_ (0x4E04 gives 20, 0x4E08 gives 22, anything else
    // 21).
    if (bb == kNotSpecifiedText) {
        bag.setUInt(0x1073000, 512);
        bag.setUInt(0x1200A000, productId_ == 0x4E04 ? 20 : productId_ == 0x4E08 ? 22 : 21);
    } else {
        bag.setUInt(0x1073000, 1);
        bag.setUInt(0x1200A000, 0);
    }
}

// Adds to the caller's set without clearing it; the LO tag is exported only when LO is supported.
void t471XItem::getExportableTags(std::set<std::uint32_t>& tags) {
    if (loSupported_) tags.insert(kTagLO);
    tags.insert({kTagLO2, kTagBaseband, kTagAlias, kTagReferenceClock, kTagAux});
}

}  // namespace OrvelVudEVIExpert
