// The in-memory form of a device-configuration document.
//
// ConfigurationData holds the stored document (what the file contains), a
// runtime object with the attributes recomputed at every load (never
// written), and a map from device token to DeviceEntry. Every attribute set
// is addressed by a kind: 0 runtime, 1 stored.
//
// Tokens are compared byte for byte wherever entries are kept and looked
// up, including inside the two documents, so tokens that differ only in
// letter case are distinct devices.
//
// Entry pointers and the JSON objects they point at stay valid while the
// data object lives and the entry is not removed.
#ifndef QVJSONCONFIG_CONFIGURATIONDATA_H
#define QVJSONCONFIG_CONFIGURATIONDATA_H

#include <cjson/cJSON.h>
#include <qvjsonconfig/AliasUniquifier.h>
#include <qvjsonlh/CppJson.h>

#include <boost/shared_ptr.hpp>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

namespace qvjsonconfig {

// Attribute kinds.
constexpr int kRuntimeAttributes = 0;
constexpr int kStoredAttributes = 1;

class DeviceEntry {
  public:
    // The entry owns neither object.
    DeviceEntry(std::string token, cJSON* stored, cJSON* runtime);

    const std::string& token() const noexcept { return token_; }

    // Kind 0: the runtime attributes; kind 1: the stored attributes; any
    // other kind: null.
    cJSON* attributes(int kind) noexcept;
    const cJSON* attributes(int kind) const noexcept;

    // Same token (bytes), and runtime and stored attributes that print
    // alike: the same members in the same order with equal values (compared
    // as trees, qvjsonlh::equalsInOrder). Member order therefore matters.
    bool equals(const DeviceEntry& other) const;
    bool operator==(const DeviceEntry& other) const { return equals(other); }
    bool operator!=(const DeviceEntry& other) const { return !equals(other); }

    // The boolean member `name` (matched ignoring ASCII case) of the
    // attributes of `kind`: empty when there is no such member, -52004 when
    // it is not true or false (or the kind is neither 0 nor 1).
    std::optional<bool> getBool(const char* name, int kind) const;

  private:
    std::string token_;
    cJSON* stored_;
    cJSON* runtime_;
};

class Configuration;
class ConfigurationData;

// The stored aliases of a data object's entries, told apart as aliases are
// (AliasLess: case-blind), together with how far numbered aliases of each
// base name are known to be taken. A configuration attaches one to its data
// while it loads, and the data keeps it current as entries are added and
// removed, so that numbering many new devices takes time in proportion to
// their number instead of scanning every entry for every device. It is
// built from the data at the first question, so a load that makes no alias
// pays nothing for it.
class AliasIndex {
  public:
    explicit AliasIndex(const ConfigurationData& data) : data_(data) {}

    // The first of `base` followed by 1, 2, 3, ... (in decimal) that no
    // entry holds; empty when some entry's "alias" is not a string or the
    // index could not follow a change: callers then look through the entries
    // themselves (which reports such an alias).
    std::optional<std::string> firstFreeNumbered(const std::string& base);

    // Called by the data for every entry added or removed.
    void add(const DeviceEntry& entry);
    void remove(const DeviceEntry& entry) noexcept;

  private:
    struct Numbering {
        unsigned next = 1;         // every number below is taken, or in `freed`
        std::set<unsigned> freed;  // numbers below `next` whose alias went away
    };

    void insert(const DeviceEntry& entry);
    bool contains(const std::string& alias) const;

    const ConfigurationData& data_;
    bool built_ = false;
    bool usable_ = true;
    // ASCII aliases by their lower-case form (for them the same as case
    // folding), with their counts; all others ordered by AliasLess.
    std::unordered_map<std::string, unsigned> asciiAliases_;
    std::multiset<std::string, AliasLess> otherAliases_;
    std::map<std::string, Numbering> numbering_;
};

class ConfigurationData {
  public:
    // Ordered by byte comparison of the tokens.
    using EntryMap = std::map<std::string, boost::shared_ptr<DeviceEntry>>;

    // The default document, an empty runtime object, no entries.
    ConfigurationData();
    // Deep copies; the entries of the copy point into the copy.
    ConfigurationData(const ConfigurationData& other);
    ConfigurationData& operator=(const ConfigurationData& other);
    ConfigurationData(ConfigurationData&& other) noexcept;
    ConfigurationData& operator=(ConfigurationData&& other) noexcept;
    ~ConfigurationData();

    // A new deep copy on the heap, owned by the caller.
    ConfigurationData* clone() const;

    // The whole stored document.
    cJSON* document() noexcept { return stored_.get(); }
    const cJSON* document() const noexcept { return stored_.get(); }
    // Kind 0: the runtime object; kind 1: the stored document's "devices"
    // (-52006 when the document has none); any other kind: null.
    cJSON* document(int kind);
    const cJSON* document(int kind) const;

    const EntryMap& entries() const noexcept { return entries_; }

    // The entry of `token`, or null.
    DeviceEntry* findEntry(const char* token);
    const DeviceEntry* findEntry(const char* token) const;
    DeviceEntry* findEntry(const std::string& token);
    const DeviceEntry* findEntry(const std::string& token) const;

    // The entry of `token`; qvkzl::kErrorDeviceEntryNotFound with the token
    // as "kUsageTypeToken" when there is none.
    DeviceEntry& getEntry(const char* token);
    const DeviceEntry& getEntry(const char* token) const;
    DeviceEntry& getEntry(const std::string& token);
    const DeviceEntry& getEntry(const std::string& token) const;

    // Adds an entry and appends `stored` to "devices" and `runtime` to the
    // runtime object, each under `token`. Takes ownership of both objects in
    // every outcome. A token already present fails with -52013
    // (qvapalerr_objectNameCollision, token as "kUsageTypeToken"), a token
    // holding a NUL byte with -52005; a failure leaves the data unchanged.
    void addEntry(const std::string& token, cJSON* stored, cJSON* runtime);

    // Removes the entry of `token` and its two objects;
    // qvkzl::kErrorDeviceEntryNotFound (token as "kUsageTypeToken") when
    // there is none, leaving the data unchanged.
    void removeEntry(const std::string& token);

    void swap(ConfigurationData& other) noexcept;

    // The alias index a loading configuration attached, or null. Not
    // carried over by copies, moves or swaps.
    AliasIndex* aliasIndex() const noexcept { return aliasIndex_; }

  private:
    friend class Configuration;

    // Removes an entry this data made during the current load, whose two
    // objects nobody else has touched: they are unlinked directly instead of
    // being searched for.
    void removeLoadedEntry(const std::string& token);
    // The same, handing the entry's stored object (detached, still named by
    // the token) to the caller instead of deleting it.
    cJSON* takeLoadedEntry(const std::string& token);

    qvjsonlh::CppJson stored_;
    qvjsonlh::CppJson runtime_;
    EntryMap entries_;
    AliasIndex* aliasIndex_ = nullptr;
};

// ---- Queries over entries and data -----------------------------------------

// The string (or true/false) member `name` of the entry's attributes of
// `kind`, matched ignoring ASCII case: -52006 when missing, -52004 when of
// another type or when the kind is neither 0 nor 1.
std::string getEntryString(const DeviceEntry& entry, const char* name, int kind);
bool getEntryBool(const DeviceEntry& entry, const char* name, int kind);

// Whether the data holds an entry for `token` (byte comparison).
bool hasToken(const std::string& token, const ConfigurationData& data);

// In token order, the string value of member `name` (matched ignoring ASCII
// case) of every entry whose attributes of `kind` have one; -52004 when such
// a member is not a string.
std::vector<std::string> collectAttributeValues(const char* name, int kind, const ConfigurationData& data);

// The first entry, in token order, whose string attribute `name` of `kind`
// equals `value` under qv::cmn::compareUtf8NoCase, or null. Every entry up to
// the match must have the attribute (-52006 otherwise).
DeviceEntry* findEntryByAttribute(const char* name, const std::string& value, int kind,
                                  ConfigurationData& data);
const DeviceEntry* findEntryByAttribute(const char* name, const std::string& value, int kind,
                                        const ConfigurationData& data);

}  // namespace qvjsonconfig

#endif
