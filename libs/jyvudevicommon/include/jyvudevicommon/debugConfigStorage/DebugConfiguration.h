// Per-device debug-session settings, kept in a small JSON file of their own.
//
// The file holds one object:
//
//     {
//         "version": 1,
//         "devices": {
//             "<device name>": {
//                 "debugSessionConfiguration": 0,
//                 "ServerIsOutOfProcess": false
//             }
//         }
//     }
//
// written as cJSON's formatted print. "version", "devices" and the members of
// a device object are found ignoring ASCII case; device names are matched
// byte for byte.
//
// A DebugConfiguration is a short-lived transaction over one file:
//
//     DebugConfiguration store(file, factory);   // lock, read, check
//     store.getDevice(name, settings, false)->getServerIsOutOfProcess();
//     store.save();                              // written only when changed
//     // destruction unlocks
//
// The store holds the file's lock (LockableFile::lock) for its whole life, so
// stores over the same file in different threads or processes run one after
// the other. A store is used by one thread at a time.
//
// Stores are opened once per item refresh, so reading must not cost a parse
// and a print of every device each time. With the plain factory, entries
// are made when asked for, `save` decides "changed" by comparing only the
// devices handed out (unless devices were added or removed), and a store
// that ends without having changed its document hands the document back to
// a small process-wide cache together with the exact text it was parsed
// from; the next store whose file holds byte for byte that text (read under
// the lock, as always) takes it instead of parsing again. What is written,
// and when, is the same as with a fresh parse.
#ifndef JYVUDEVICOMMON_DEBUGCONFIGSTORAGE_DEBUGCONFIGURATION_H
#define JYVUDEVICOMMON_DEBUGCONFIGSTORAGE_DEBUGCONFIGURATION_H

#include <cjson/cJSON.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonlh/CppJson.h>

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace nQVJYVudEVICommon100 {

// The document version this software reads and writes.
constexpr std::int32_t kDebugConfigurationVersion = 1;

// Member names of the document.
constexpr char kVersionKey[] = "version";
constexpr char kDevicesKey[] = "devices";
constexpr char kDebugSessionConfigurationKey[] = "debugSessionConfiguration";
constexpr char kServerIsOutOfProcessKey[] = "ServerIsOutOfProcess";

// Settings given to a device entry.
struct DebugDeviceSettings {
    std::int32_t hasDebugSessionConfiguration = 0;  // carried for callers; the store does not read it
    std::uint32_t debugSessionConfiguration = 0;
    bool serverIsOutOfProcess = false;
};

// One device's settings: a view of the device's object inside the store's
// document. It is valid while the store lives and the device is not removed
// from it.
class DebugDeviceEntry {
  public:
    // `member` is the device's object in the document; not owned.
    DebugDeviceEntry(std::string name, cJSON* member);
    virtual ~DebugDeviceEntry();
    DebugDeviceEntry(const DebugDeviceEntry&) = delete;
    DebugDeviceEntry& operator=(const DebugDeviceEntry&) = delete;

    const std::string& name() const noexcept { return name_; }

    // The debug-session configuration number, truncated toward zero; empty
    // when the member is missing or not a number. A number outside the
    // signed 32-bit range throws the Boost numeric-overflow exceptions.
    std::optional<std::int32_t> getDebugSessionConfiguration() const;
    // Whether the debug server runs out of process; false when the member is
    // missing or not true/false.
    bool getServerIsOutOfProcess() const;

    // Replace the member's value in place, or add the member at the end when
    // the device has none. Throw std::bad_alloc; the entry is then unchanged.
    void setDebugSessionConfiguration(std::uint32_t value);
    void setServerIsOutOfProcess(bool value);

    // Both setters, in that order.
    void apply(const DebugDeviceSettings& settings);

  private:
    std::string name_;
    cJSON* member_;
};

// Makes the entries of a store and the object of a new device. A store does
// not own its factory.
class DebugDeviceEntryFactory {
  public:
    DebugDeviceEntryFactory() = default;
    virtual ~DebugDeviceEntryFactory();
    DebugDeviceEntryFactory(const DebugDeviceEntryFactory&) = delete;
    DebugDeviceEntryFactory& operator=(const DebugDeviceEntryFactory&) = delete;

    // A new entry over the device object `member` (not owned).
    virtual boost::shared_ptr<DebugDeviceEntry> create(const std::string& name, cJSON* member) const;
    // A new device object: {"debugSessionConfiguration": 0,
    // "ServerIsOutOfProcess": false}. Throws std::bad_alloc.
    virtual qvjsonlh::CppJson defaultJson() const;
};

class DebugConfiguration {
  public:
    // Locks `file` and reads it. An empty file stands for the new document
    // {"version": 1, "devices": {}}; anything else must parse and carry
    // version 1 with a "devices" object whose members are objects. Failures,
    // after the file was unlocked:
    //   -52012  the file cannot be read
    //   -52005  the text is not one JSON document ("jsonErrorsInvalidJSON"),
    //           bytes after it included, or holds a number too large for a
    //           double; the file is left as it is
    //   -52006  "version" or "devices" missing
    //   -52004  a member of the wrong type
    //   qvkzl::kErrorFileTooNewForSoftware  version above 1
    //   qvkzl::kErrorSoftwareTooNewForFile  version below 1 (read as a
    //           signed 32-bit number, so 2^31 and above count as below)
    //   the Boost numeric-overflow exceptions for a version outside 32 bits
    //   -52013  ("qvapalerr_objectNameCollision") a device named twice, or an
    //           object holding a member name twice ignoring ASCII case; the
    //           repeated name is the "kUsageTypeToken" usage
    // `file` and `factory` must outlive the store.
    DebugConfiguration(LockableFile& file, const DebugDeviceEntryFactory& factory);
    // Unlocks the file; does not save.
    virtual ~DebugConfiguration();
    DebugConfiguration(const DebugConfiguration&) = delete;
    DebugConfiguration& operator=(const DebugConfiguration&) = delete;

    // The entry of device `name`. A device the document does not hold is
    // added with the factory's new-device object and given `settings`; an
    // existing one is given them only with `overwrite`. Every caller asking
    // for the same name gets the same entry. A name holding a NUL byte
    // throws std::invalid_argument.
    boost::shared_ptr<DebugDeviceEntry> getDevice(const std::string& name, const DebugDeviceSettings& settings,
                                                  bool overwrite);

    // Removes the device `name` (exact bytes) and its object; a device that
    // is not there is ignored. Entries handed out for it must not be used
    // afterwards.
    void removeDevice(const std::string& name);

    // Writes the document when its formatted print differs from the text
    // last read or written; returns whether it wrote. A failed write
    // propagates and leaves the last text as it was, so the next save tries
    // again.
    bool save();

  protected:
    using EntryMap = std::map<std::string, boost::shared_ptr<DebugDeviceEntry>>;

    // The map entry of `name`; qvkzl::kErrorDeviceEntryNotFound with the
    // name as "kUsageTypeToken" when there is none.
    EntryMap::iterator findDevice(const std::string& name);

  private:
    void load();
    void checkVersion() const;
    void refuseRepeatedNames() const;
    void buildEntries();
    cJSON* devices() const;
    boost::shared_ptr<DebugDeviceEntry> makeTrackedEntry(const std::string& name, cJSON* member);
    bool documentUnchanged() const;

    // A device object as printed when its entry was made, to tell later
    // whether it was changed.
    struct Snapshot {
        cJSON* member;
        std::string printed;
    };

    LockableFile& file_;
    const DebugDeviceEntryFactory& factory_;
    qvjsonlh::CppJson document_;
    EntryMap entries_;  // names ordered byte for byte
    std::string lastText_;
    // Entries are made on demand and watched (the plain factory only, whose
    // entries are plain views); otherwise every device gets its entry at
    // load and `save` prints the whole document.
    bool lazyEntries_;
    std::map<std::string, Snapshot> snapshots_;
    // The document is what `lastText_` parses to, apart from the changes
    // made through watched entries.
    bool reusable_ = false;
    bool structureChanged_ = false;  // a device was added or removed
    // Whether `lastText_` is already the formatted print of its parse;
    // unknown until needed.
    std::optional<bool> printsAsLastText_;
};

}  // namespace nQVJYVudEVICommon100

#endif
