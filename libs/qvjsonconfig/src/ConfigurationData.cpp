#include <qvcmn/unicode.h>
#include <qverr/exception.h>
#include <qvjsonconfig/ConfigurationData.h>
#include <qvjsonconfig/ConfigurationHelper.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvkzl/errors.h>

#include <boost/make_shared.hpp>
#include <stdexcept>
#include <utility>

#include "jsonAccess.h"
#include "raise.h"

namespace qvjsonconfig {

namespace {

using detail::kComponent;
using detail::kConfigurationDataSource;

const qverr::SourceLocation kNameCollision = {kConfigurationDataSource, 37, kComponent,
                                              "qvapalerr_objectNameCollision"};
const qverr::SourceLocation kInvalidToken = {kConfigurationDataSource, 43, kComponent,
                                             "qvapalerr_invalidParameter"};
const qverr::SourceLocation kRemoveNotFound = {kConfigurationDataSource, 59, kComponent,
                                               qvkzl::names::kErrorDeviceEntryNotFound};
const qverr::SourceLocation kGetNotFoundString = {kConfigurationDataSource, 86, kComponent,
                                                  qvkzl::names::kErrorDeviceEntryNotFound};
const qverr::SourceLocation kGetNotFoundText = {kConfigurationDataSource, 94, kComponent,
                                                qvkzl::names::kErrorDeviceEntryNotFound};
const qverr::SourceLocation kCopyRuntimeMissing = {kConfigurationDataSource, 121, kComponent,
                                                   "jsonErrorsObjectItemNotFound"};

constexpr std::int32_t kObjectNameCollision = qvapalerr_objectNameCollision;
constexpr std::int32_t kInvalidParameter = qvapalerr_invalidParameter;

}  // namespace

// ---- DeviceEntry -------------------------------------------------------------

DeviceEntry::DeviceEntry(std::string token, cJSON* stored, cJSON* runtime)
    : token_(std::move(token)), stored_(stored), runtime_(runtime) {}

cJSON* DeviceEntry::attributes(int kind) noexcept {
    switch (kind) {
        case kRuntimeAttributes:
            return runtime_;
        case kStoredAttributes:
            return stored_;
        default:
            return nullptr;
    }
}

const cJSON* DeviceEntry::attributes(int kind) const noexcept {
    return const_cast<DeviceEntry*>(this)->attributes(kind);
}

bool DeviceEntry::equals(const DeviceEntry& other) const {
    if (this == &other) return true;
    return token_ == other.token_ &&
           qvjsonlh::printFormatted(runtime_) == qvjsonlh::printFormatted(other.runtime_) &&
           qvjsonlh::printFormatted(stored_) == qvjsonlh::printFormatted(other.stored_);
}

std::optional<bool> DeviceEntry::getBool(const char* name, int kind) const {
    const cJSON* object = attributes(kind);
    // A kind that is neither 0 nor 1 has no attributes: TypeMismatch.
    if (object == nullptr) qvjsonlh::checkBool(nullptr);
    const cJSON* member = detail::findMemberNoCase(object, name);
    if (member == nullptr) {
        qvjsonlh::requireObject(object);
        return std::nullopt;
    }
    return qvjsonlh::getBool(member);
}

// ---- ConfigurationData ---------------------------------------------------------

ConfigurationData::ConfigurationData() : stored_(defaultDocument()), runtime_(qvjsonlh::createObject()) {}

ConfigurationData::ConfigurationData(const ConfigurationData& other)
    : stored_(qvjsonlh::duplicate(other.stored_.get())), runtime_(qvjsonlh::duplicate(other.runtime_.get())) {
    cJSON* devices = qvjsonlh::getMember(stored_.get(), kDevicesKey);
    qvjsonlh::requireObject(devices);
    qvjsonlh::requireObject(runtime_.get());
    for (cJSON* stored = devices->child; stored != nullptr; stored = stored->next) {
        const char* token = stored->string;
        if (token == nullptr) continue;
        // Exact names: a case-blind match could bind the entry to another
        // device's runtime attributes.
        cJSON* runtime = detail::findMemberExact(runtime_.get(), token);
        if (runtime == nullptr) detail::throwObjectItemNotFound(kCopyRuntimeMissing);
        if (entries_.count(token) != 0) continue;
        entries_.emplace(token, boost::make_shared<DeviceEntry>(token, stored, runtime));
    }
}

ConfigurationData& ConfigurationData::operator=(const ConfigurationData& other) {
    if (this != &other) {
        ConfigurationData copy(other);
        swap(copy);
    }
    return *this;
}

ConfigurationData::ConfigurationData(ConfigurationData&& other) noexcept
    : stored_(std::move(other.stored_)),
      runtime_(std::move(other.runtime_)),
      entries_(std::move(other.entries_)) {}

ConfigurationData& ConfigurationData::operator=(ConfigurationData&& other) noexcept {
    if (this != &other) {
        entries_.clear();
        stored_ = std::move(other.stored_);
        runtime_ = std::move(other.runtime_);
        entries_ = std::move(other.entries_);
    }
    return *this;
}

ConfigurationData::~ConfigurationData() = default;

void ConfigurationData::swap(ConfigurationData& other) noexcept {
    std::swap(stored_, other.stored_);
    std::swap(runtime_, other.runtime_);
    entries_.swap(other.entries_);
}

ConfigurationData* ConfigurationData::clone() const { return new ConfigurationData(*this); }

cJSON* ConfigurationData::document(int kind) {
    switch (kind) {
        case kRuntimeAttributes:
            return runtime_.get();
        case kStoredAttributes:
            return qvjsonlh::getMember(stored_.get(), kDevicesKey);
        default:
            return nullptr;
    }
}

const cJSON* ConfigurationData::document(int kind) const {
    return const_cast<ConfigurationData*>(this)->document(kind);
}

DeviceEntry* ConfigurationData::findEntry(const std::string& token) {
    const auto found = entries_.find(token);
    return found != entries_.end() ? found->second.get() : nullptr;
}

const DeviceEntry* ConfigurationData::findEntry(const std::string& token) const {
    return const_cast<ConfigurationData*>(this)->findEntry(token);
}

DeviceEntry* ConfigurationData::findEntry(const char* token) {
    return token != nullptr ? findEntry(std::string(token)) : nullptr;
}

const DeviceEntry* ConfigurationData::findEntry(const char* token) const {
    return const_cast<ConfigurationData*>(this)->findEntry(token);
}

DeviceEntry& ConfigurationData::getEntry(const std::string& token) {
    DeviceEntry* entry = findEntry(token);
    if (entry == nullptr) detail::throwWithToken(qvkzl::kErrorDeviceEntryNotFound, kGetNotFoundString, token);
    return *entry;
}

const DeviceEntry& ConfigurationData::getEntry(const std::string& token) const {
    return const_cast<ConfigurationData*>(this)->getEntry(token);
}

DeviceEntry& ConfigurationData::getEntry(const char* token) {
    const std::string key = token != nullptr ? token : "";
    DeviceEntry* entry = token != nullptr ? findEntry(key) : nullptr;
    if (entry == nullptr) detail::throwWithToken(qvkzl::kErrorDeviceEntryNotFound, kGetNotFoundText, key);
    return *entry;
}

const DeviceEntry& ConfigurationData::getEntry(const char* token) const {
    return const_cast<ConfigurationData*>(this)->getEntry(token);
}

void ConfigurationData::addEntry(const std::string& token, cJSON* stored, cJSON* runtime) {
    // Owned from here on, whatever happens.
    qvjsonlh::CppJson storedOwner(stored);
    qvjsonlh::CppJson runtimeOwner(runtime);

    if (entries_.count(token) != 0) detail::throwWithToken(kObjectNameCollision, kNameCollision, token);
    // A member name ends at its first NUL: such a token could not be found
    // again in the document.
    if (token.find('\0') != std::string::npos)
        detail::throwWithToken(kInvalidParameter, kInvalidToken, token);
    if (stored == nullptr || runtime == nullptr) {
        throw std::invalid_argument("ConfigurationData::addEntry: null attribute object");
    }

    cJSON* devices = qvjsonlh::getMember(stored_.get(), kDevicesKey);
    qvjsonlh::requireObject(devices);
    qvjsonlh::requireObject(runtime_.get());

    const auto inserted =
        entries_.emplace(token, boost::make_shared<DeviceEntry>(token, stored, runtime)).first;
    try {
        qvjsonlh::addMember(devices, token.c_str(), stored);
    } catch (...) {
        entries_.erase(inserted);
        throw;
    }
    storedOwner.release();
    try {
        qvjsonlh::addMember(runtime_.get(), token.c_str(), runtime);
    } catch (...) {
        detail::deleteMember(devices, stored);
        entries_.erase(inserted);
        throw;
    }
    runtimeOwner.release();
}

void ConfigurationData::removeEntry(const std::string& token) {
    const auto found = entries_.find(token);
    if (found == entries_.end())
        detail::throwWithToken(qvkzl::kErrorDeviceEntryNotFound, kRemoveNotFound, token);
    const boost::shared_ptr<DeviceEntry> entry = found->second;
    entries_.erase(found);

    // Remove exactly the two objects the entry stands for; a member found by
    // a case-blind name could belong to another entry, which would then
    // point at freed memory.
    cJSON* devices = detail::findMemberNoCase(stored_.get(), kDevicesKey);
    struct Place {
        cJSON* object;
        cJSON* member;
    };
    for (const Place& place : {Place{devices, entry->attributes(kStoredAttributes)},
                               Place{runtime_.get(), entry->attributes(kRuntimeAttributes)}}) {
        if (place.object == nullptr) continue;
        // The entry's own object, or else (when the caller replaced it) the
        // member of exactly the token's name.
        if (!detail::deleteMember(place.object, place.member)) {
            detail::deleteMember(place.object, detail::findMemberExact(place.object, token.c_str()));
        }
    }
}

// ---- Queries ---------------------------------------------------------------------

namespace {

const cJSON* entryMember(const DeviceEntry& entry, const char* name, int kind) {
    const cJSON* object = entry.attributes(kind);
    // A kind that is neither 0 nor 1 has no attributes: TypeMismatch.
    if (object == nullptr) qvjsonlh::checkString(nullptr);
    return qvjsonlh::getMember(object, name);
}

}  // namespace

std::string getEntryString(const DeviceEntry& entry, const char* name, int kind) {
    return qvjsonlh::getString(entryMember(entry, name, kind));
}

bool getEntryBool(const DeviceEntry& entry, const char* name, int kind) {
    return qvjsonlh::getBool(entryMember(entry, name, kind));
}

bool hasToken(const std::string& token, const ConfigurationData& data) {
    return data.entries().count(token) != 0;
}

std::vector<std::string> collectAttributeValues(const char* name, int kind, const ConfigurationData& data) {
    std::vector<std::string> values;
    for (const auto& item : data.entries()) {
        const cJSON* member = detail::findMemberNoCase(item.second->attributes(kind), name);
        if (member != nullptr) values.push_back(qvjsonlh::getString(member));
    }
    return values;
}

DeviceEntry* findEntryByAttribute(const char* name, const std::string& value, int kind,
                                  ConfigurationData& data) {
    for (const auto& item : data.entries()) {
        if (qv::cmn::compareUtf8NoCase(getEntryString(*item.second, name, kind), value) == 0) {
            return item.second.get();
        }
    }
    return nullptr;
}

const DeviceEntry* findEntryByAttribute(const char* name, const std::string& value, int kind,
                                        const ConfigurationData& data) {
    return findEntryByAttribute(name, value, kind, const_cast<ConfigurationData&>(data));
}

}  // namespace qvjsonconfig
