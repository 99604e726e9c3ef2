/*
 * Keeps a configuration as two cJSON trees, a stored document whose devices member holds one
 * object per device and a runtime object with a member of the same token, plus entries_, which
 * maps each token to a shared DeviceEntry pointing at those two objects. addEntry links a new pair
 * into both trees and the map, while removeEntry and takeLoadedEntry unlink it; the trees own the
 * objects and entries only point into them. When aliasIndex_ is set, every addition and removal is
 * passed on to that AliasIndex, which builds itself lazily and hands out free numbered aliases.
 * The free query functions at the end read entries through entries().
 */
#include <qvcmn/unicode.h>
#include <qverr/exception.h>
#include <qvjsonconfig/ConfigurationData.h>
#include <qvjsonconfig/ConfigurationHelper.h>
#include <qvjsonconfig/jsonAccess.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvkzl/errors.h>

#include <boost/make_shared.hpp>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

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

// The returned object belongs to the ConfigurationData trees, not to the entry; an unknown kind
// yields null, which the getters below turn into a type-mismatch error.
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
    // The non-const overload changes nothing, so casting away const here only avoids writing the
    // switch twice.
    return const_cast<DeviceEntry*>(this)->attributes(kind);
}

bool DeviceEntry::equals(const DeviceEntry& other) const {
    if (this == &other) return true;
    // Compared as trees, member by member in order: the answer of comparing
    // their prints, without printing.
    return token_ == other.token_ && qvjsonlh::equalsInOrder(runtime_, other.runtime_) &&
           qvjsonlh::equalsInOrder(stored_, other.stored_);
}

// The member is looked up case-blind; when it is absent, requireObject still throws if the
// attributes are not an object, so only a well-formed object without the member gives nullopt.
std::optional<bool> DeviceEntry::getBool(const char* name, int kind) const {
    const cJSON* object = attributes(kind);
    // A kind that is neither 0 nor 1 has no attributes: TypeMismatch.
    if (object == nullptr) qvjsonlh::checkBool(nullptr);
    const cJSON* member = findMemberNoCase(object, name);
    if (member == nullptr) {
        qvjsonlh::requireObject(object);
        return std::nullopt;
    }
    return qvjsonlh::getBool(member);
}

// ---- ConfigurationData ---------------------------------------------------------

ConfigurationData::ConfigurationData() : stored_(defaultDocument()), runtime_(qvjsonlh::createObject()) {}

// Both trees are deep-copied first, and the entries are rebuilt to point into the copies, never
// into other's trees.
ConfigurationData::ConfigurationData(const ConfigurationData& other)
    : stored_(qvjsonlh::duplicate(other.stored_.get())), runtime_(qvjsonlh::duplicate(other.runtime_.get())) {
    cJSON* devices = qvjsonlh::getMember(stored_.get(), kDevicesKey);
    qvjsonlh::requireObject(devices);
    qvjsonlh::requireObject(runtime_.get());
    // Exact names: a case-blind match could bind the entry to another
    // device's runtime attributes. Indexed once (first member of each name),
    // so that copying stays linear in the number of devices.
    std::unordered_map<std::string_view, cJSON*> runtimeByToken;
    for (cJSON* runtime = runtime_.get()->child; runtime != nullptr; runtime = runtime->next) {
        if (runtime->string != nullptr) runtimeByToken.emplace(runtime->string, runtime);
    }
    // Stored members without a name are skipped, and of a repeated token only the first member
    // gets an entry, matching the first-occurrence runtime index above.
    for (cJSON* stored = devices->child; stored != nullptr; stored = stored->next) {
        const char* token = stored->string;
        if (token == nullptr) continue;
        const auto found = runtimeByToken.find(token);
        // A stored device with no runtime member of exactly its name makes the whole copy fail
        // rather than yield an entry with a null runtime object.
        if (found == runtimeByToken.end()) detail::throwObjectItemNotFound(kCopyRuntimeMissing);
        cJSON* runtime = found->second;
        if (entries_.count(token) != 0) continue;
        entries_.emplace(token, boost::make_shared<DeviceEntry>(token, stored, runtime));
    }
}

// Copy-and-swap: the copy is built before anything here changes, so a throwing copy leaves this
// object as it was.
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

// The entries are dropped before the trees they point into are replaced, so no entry of this
// object outlives its objects inside the map.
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

// The caller owns the returned object.
ConfigurationData* ConfigurationData::clone() const { return new ConfigurationData(*this); }

// For the stored kind this is the devices member, not the whole stored document; any kind other
// than the two yields null.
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

// Exact byte match on the token; "Cam" and "cam" are different entries.
DeviceEntry* ConfigurationData::findEntry(const std::string& token) {
    const auto found = entries_.find(token);
    return found != entries_.end() ? found->second.get() : nullptr;
}

const DeviceEntry* ConfigurationData::findEntry(const std::string& token) const {
    return const_cast<ConfigurationData*>(this)->findEntry(token);
}

// A null token finds nothing rather than throwing.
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

// A null token is reported as not found, with an empty token in the error.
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
    // From here both objects are freed by these owners on every early throw, including the three
    // checks below.
    qvjsonlh::CppJson runtimeOwner(runtime);

    // For example, a token "ab" followed by a NUL and "c" would be linked as "ab" and then
    // removeEntry's exact-name fallback would miss it.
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

    // The map entry goes in first, and each failing step below takes back exactly what the steps
    // before it did, so a failed add leaves map and trees unchanged.
    const auto inserted =
        entries_.emplace(token, boost::make_shared<DeviceEntry>(token, stored, runtime)).first;
    try {
        qvjsonlh::addMember(devices, token.c_str(), stored);
    } catch (...) {
        entries_.erase(inserted);
        throw;
    }
    // Once linked into the devices object, the stored object is owned by the stored tree.
    storedOwner.release();
    try {
        qvjsonlh::addMember(runtime_.get(), token.c_str(), runtime);
    } catch (...) {
        // The stored object is taken back out of the devices object; runtimeOwner still frees the
        // runtime object.
        deleteMember(devices, stored);
        entries_.erase(inserted);
        throw;
    }
    runtimeOwner.release();
    // The alias index hears of the entry only after both links have succeeded.
    if (aliasIndex_ != nullptr) aliasIndex_->add(*inserted->second);
}

void ConfigurationData::removeEntry(const std::string& token) {
    const auto found = entries_.find(token);
    if (found == entries_.end())
        detail::throwWithToken(qvkzl::kErrorDeviceEntryNotFound, kRemoveNotFound, token);
    // This copy keeps the entry alive after erase, since its two pointers are still needed below.
    const boost::shared_ptr<DeviceEntry> entry = found->second;
    if (aliasIndex_ != nullptr) aliasIndex_->remove(*entry);
    entries_.erase(found);

    // Remove exactly the two objects the entry stands for; a member found by
    // a case-blind name could belong to another entry, which would then
    // point at freed memory.
    cJSON* devices = findMemberNoCase(stored_.get(), kDevicesKey);
    struct Place {
        cJSON* object;
        cJSON* member;
    };
    for (const Place& place : {Place{devices, entry->attributes(kStoredAttributes)},
                               Place{runtime_.get(), entry->attributes(kRuntimeAttributes)}}) {
        if (place.object == nullptr) continue;
        // The entry's own object, or else (when the caller replaced it) the
        // member of exactly the token's name.
        if (!deleteMember(place.object, place.member)) {
            // Falls back to the member named exactly by the token when the entry's own object is
            // no longer in that place.
            deleteMember(place.object, findMemberExact(place.object, token.c_str()));
        }
    }
}

// The detached stored object is freed here; takeLoadedEntry alone hands it to the caller.
void ConfigurationData::removeLoadedEntry(const std::string& token) { cJSON_Delete(takeLoadedEntry(token)); }

cJSON* ConfigurationData::takeLoadedEntry(const std::string& token) {
    const auto found = entries_.find(token);
    if (found == entries_.end()) {
        detail::throwWithToken(qvkzl::kErrorDeviceEntryNotFound, kRemoveNotFound, token);
    }
    const boost::shared_ptr<DeviceEntry> entry = found->second;
    if (aliasIndex_ != nullptr) aliasIndex_->remove(*entry);
    entries_.erase(found);
    deleteKnownMember(runtime_.get(), entry->attributes(kRuntimeAttributes));
    // The runtime object is freed, but the stored object is only detached and returned, so the
    // caller owns it and can link it elsewhere.
    return cJSON_DetachItemViaPointer(findMemberNoCase(stored_.get(), kDevicesKey),
                                      entry->attributes(kStoredAttributes));
}

// ---- AliasIndex ------------------------------------------------------------------

namespace {

constexpr char kAliasKey[] = "alias";

// The entry's stored "alias" when it is a string; null when it has none;
// throws nothing, and reports a value of another type through `isString`.
const char* storedAlias(const DeviceEntry& entry, bool& isString) noexcept {
    const cJSON* member = findMemberNoCase(entry.attributes(kStoredAttributes), kAliasKey);
    // An absent alias counts as a string, so only a present value of another type (say the number
    // 5) sets isString to false.
    isString = member == nullptr || (member->type == cJSON_String && member->valuestring != nullptr);
    return member != nullptr && isString ? member->valuestring : nullptr;
}

// The lower-case form of an ASCII text, or false for any other text.
bool asciiLowerCase(const std::string& text, std::string& lower) {
    // lower is meaningful only when true is returned; on false it holds a partly folded copy.
    lower = text;
    for (char& c : lower) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return true;
}

}  // namespace

// ASCII aliases are kept folded to lower case with a count of holders, others as exact text; for
// example "Cam" and "cam" both land on the key "cam".
bool AliasIndex::contains(const std::string& alias) const {
    std::string lower;
    if (asciiLowerCase(alias, lower)) {
        if (asciiAliases_.count(lower) != 0) return true;
        return !otherAliases_.empty() && otherAliases_.count(alias) != 0;
    }
    // Some other characters fold to ASCII ones (the ligature U+FB02 to
    // "fl"): a text that is not ASCII is compared with every ASCII alias.
    // Numbered aliases of an ASCII base never come here.
    if (otherAliases_.count(alias) != 0) return true;
    for (const auto& item : asciiAliases_) {
        if (qv::cmn::compareUtf8NoCase(alias, item.first) == 0) return true;
    }
    return false;
}

// The index is built on the first call from all current entries, which is why add ignores entries
// before that; once an alias of another type or a failure made it unusable, nullopt is returned
// for good.
std::optional<std::string> AliasIndex::firstFreeNumbered(const std::string& base) {
    if (!built_ && usable_) {
        built_ = true;
        for (const auto& item : data_.entries()) insert(*item.second);
    }
    if (!usable_) return std::nullopt;
    // operator[] creates the numbering of a new base on first use.
    Numbering& numbering = numbering_[base];
    // A number freed below the running one is the first free, once it is
    // found still free; those taken again meanwhile are dropped.
    while (!numbering.freed.empty()) {
        std::string candidate = base + std::to_string(*numbering.freed.begin());
        if (!contains(candidate)) return candidate;
        numbering.freed.erase(numbering.freed.begin());
    }
    // next is left at the number returned, not past it; for instance with next at 1 and "cam1",
    // "cam2" taken, base "cam" yields "cam3" and next stays 3 until that alias is added.
    for (;; ++numbering.next) {
        std::string candidate = base + std::to_string(numbering.next);
        if (!contains(candidate)) return candidate;
    }
}

void AliasIndex::add(const DeviceEntry& entry) {
    if (built_ && usable_) insert(entry);
}

void AliasIndex::insert(const DeviceEntry& entry) {
    bool isString = true;
    const char* alias = storedAlias(entry, isString);
    // A single non-string alias disables the index permanently, since its aliases could no longer
    // be compared.
    if (!isString) usable_ = false;
    if (alias == nullptr || !usable_) return;
    try {
        const std::string text(alias);
        std::string lower;
        if (asciiLowerCase(text, lower)) {
            ++asciiAliases_[lower];
        } else {
            otherAliases_.insert(text);
        }
    } catch (...) {
        // A failed insert leaves the index incomplete, so it is marked unusable before the error
        // goes on.
        usable_ = false;
        throw;
    }
}

void AliasIndex::remove(const DeviceEntry& entry) noexcept {
    bool isString = true;
    const char* text = storedAlias(entry, isString);
    // Before the build nothing was counted, so there is nothing to take back.
    if (text == nullptr || !built_ || !usable_) return;
    try {
        const std::string alias(text);
        std::string lower;
        if (asciiLowerCase(alias, lower)) {
            const auto found = asciiAliases_.find(lower);
            if (found == asciiAliases_.end()) return;
            if (--found->second == 0) asciiAliases_.erase(found);
        } else {
            const auto found = otherAliases_.find(alias);
            if (found == otherAliases_.end()) return;
            otherAliases_.erase(found);
        }
        // Another entry may hold the same alias in another case; its number is then still taken.
        if (contains(alias)) return;
        // No entry holds the alias any more: when it is one of the numbered
        // aliases below a running number, that number is free again. The
        // number is some tail of the alias's final digits (a base name may
        // end in digits itself).
        for (std::size_t start = trailingNumberStart(alias); start < alias.size(); ++start) {
            // Tails with a leading zero never came from std::to_string, and more than nine digits
            // might not fit an unsigned; for "cam12" the tails "12" (base "cam") and "2" (base
            // "cam1") are both tried.
            if (alias[start] == '0' || alias.size() - start > 9) continue;
            const auto number = static_cast<unsigned>(std::stoul(alias.substr(start)));
            for (auto& [base, numbering] : numbering_) {
                if (number < numbering.next &&
                    qv::cmn::compareUtf8NoCase(alias, base + std::to_string(number)) == 0) {
                    numbering.freed.insert(number);
                }
            }
        }
    } catch (...) {
        // Being noexcept, a failure here disables the index instead of throwing.
        usable_ = false;
    }
}

// ---- Queries ---------------------------------------------------------------------

namespace {

// Unlike DeviceEntry::getBool, the member is looked up through getMember, and an absent member is
// not turned into an empty answer here.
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

// Exact byte match on the token, as in findEntry.
bool hasToken(const std::string& token, const ConfigurationData& data) {
    return data.entries().count(token) != 0;
}

// Members are found case-blind; entries without the member are skipped, and one holding a
// non-string value goes to getString.
std::vector<std::string> collectAttributeValues(const char* name, int kind, const ConfigurationData& data) {
    std::vector<std::string> values;
    for (const auto& item : data.entries()) {
        const cJSON* member = findMemberNoCase(item.second->attributes(kind), name);
        if (member != nullptr) values.push_back(qvjsonlh::getString(member));
    }
    return values;
}

// Returns the first entry, in entries() order, whose value equals value case-blind under UTF-8
// folding, or null when none does.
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
    // The non-const overload changes nothing, so the cast only shares the search.
    return findEntryByAttribute(name, value, kind, const_cast<ConfigurationData&>(data));
}

}  // namespace qvjsonconfig
