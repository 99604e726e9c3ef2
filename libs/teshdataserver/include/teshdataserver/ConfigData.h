// The stored-record base of every typed calibration record, and the key
// that identifies a record.
//
// A calibration partition keeps its records as directory entries, each a
// byte string under a component identifier. Once an entry has been taken
// out of its partition it becomes a `ConfigData`: its key, its record type
// number, its data instance and priority, and its stored bytes until they
// are parsed. `CalDataStructWrapper<T>` (CalDataStructWrapper.h) derives
// from it and adds the parsed record object. Records are created by the
// registry's creators (ConfigDataUtilities.h) and shared through
// `std::shared_ptr<ConfigData>`.
//
// Threads: a record has no lock. Different records may be used from
// different threads at the same time, but one record is used by one thread
// at a time: its first successful `deserialize` replaces the stored bytes by
// the parsed object, so any call that overlaps it (another `deserialize`, a
// `serialize`, a reader of the parsed object) races with it. Callers that
// can reach the records of one provider from several threads hold one lock
// around their record lookups and reads. Debug builds check `deserialize`
// and `serialize` for overlapping use of one record and abort with
// "calibration record used by two threads at once".
#ifndef TESHDATASERVER_CONFIGDATA_H
#define TESHDATASERVER_CONFIGDATA_H

#include <qvapal/basicString.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace CalDataC {
class Uid;
}

namespace TeshDataServer {

// Record type number. 0 names no type; the registered numbers belong to the
// stored format (ConfigDataRegistrationTable.h).
enum ConfigDataType : std::int32_t {};

constexpr ConfigDataType kNoConfigDataType = ConfigDataType{};

// The identity part of a record key. Compared as a whole; ordered by type,
// then instance, then the reserved byte.
struct UidKey {
    std::uint16_t type = 0;     // UID type
    std::uint8_t instance = 0;  // UID instance
    std::uint8_t reserved = 0;  // 0 whenever built from a stored identifier

    // The identifier's type and instance with the reserved byte 0.
    static UidKey fromUid(const CalDataC::Uid& uid) noexcept;

    friend bool operator==(const UidKey& a, const UidKey& b) noexcept {
        return a.type == b.type && a.instance == b.instance && a.reserved == b.reserved;
    }
    friend bool operator!=(const UidKey& a, const UidKey& b) noexcept { return !(a == b); }
    friend bool operator<(const UidKey& a, const UidKey& b) noexcept {
        if (a.type != b.type) return a.type < b.type;
        if (a.instance != b.instance) return a.instance < b.instance;
        return a.reserved < b.reserved;
    }
};

// The key of a stored record: its identity and the device-descriptor text
// (empty for every record built from a partition). Equal when both parts are
// equal; ordered by the identity, then by the descriptor bytes.
struct ConfigDataKey {
    UidKey uid;
    std::string deviceDescriptor;

    ConfigDataKey() noexcept = default;
    // Implicit on purpose: a UID part is a key with an empty descriptor, and
    // building it allocates nothing.
    ConfigDataKey(UidKey uid) noexcept : uid(uid) {}
    ConfigDataKey(UidKey uid, std::string deviceDescriptor) : uid(uid), deviceDescriptor(std::move(deviceDescriptor)) {}
    // The identifier's type and instance, reserved 0, empty descriptor.
    explicit ConfigDataKey(const CalDataC::Uid& uid) noexcept;

    // Type and instance, reserved 0, empty descriptor.
    static ConfigDataKey makeKey(std::uint16_t type, std::uint8_t instance) noexcept {
        return ConfigDataKey(UidKey{type, instance, 0});
    }

    // The key text of error reports:
    //   UID type 0x<type, lower-case hex> instance <instance>[ reserved: <reserved>]
    //   Device Descriptor "<descriptor>"
    // all on one line; the reserved part only when the byte is not 0.
    std::string toString() const;

    friend bool operator==(const ConfigDataKey& a, const ConfigDataKey& b) noexcept {
        return a.uid == b.uid && a.deviceDescriptor == b.deviceDescriptor;
    }
    friend bool operator!=(const ConfigDataKey& a, const ConfigDataKey& b) noexcept { return !(a == b); }
    friend bool operator<(const ConfigDataKey& a, const ConfigDataKey& b) noexcept {
        if (a.uid != b.uid) return a.uid < b.uid;
        return a.deviceDescriptor < b.deviceDescriptor;
    }
};

// A request for the records of one key and one record type.
struct ConfigDataRequest {
    ConfigDataKey key;
    ConfigDataType type = kNoConfigDataType;
};

// What `ConfigData::getValue` reports about a record.
struct ConfigDataDescription {
    std::uint16_t dataInstance = 0;
    std::uint16_t priority = 0;
    const char* value = nullptr;  // constant text
    UidKey uid;
    std::string deviceDescriptor;
};

class ConfigData {
public:
    virtual ~ConfigData();

    ConfigData(const ConfigData&) = delete;
    ConfigData& operator=(const ConfigData&) = delete;

    // Whether the record keeps its stored bytes and is never parsed. False
    // here; true only for the raw-byte record types.
    virtual bool keepsRawBytes() const noexcept;
    // Parses the stored bytes once; a parsed record returns at once.
    virtual void deserialize() = 0;
    // Replaces the content of `out` with the record's bytes: the parsed
    // object written anew, or the stored bytes unchanged when not parsed.
    virtual void serialize(qvapal::tBasicString& out) const = 0;
    // Data instance, priority, the key and the value text
    // "no value, see getConfigDataCluster".
    virtual void getValue(ConfigDataDescription& out) const;
    // True when the request's key and type equal the record's.
    virtual bool matchesKey(const ConfigDataRequest& request) const noexcept;

    bool isDeserialized() const noexcept { return parsed; }
    // The stored bytes; empty (no storage) once the record is parsed.
    const qvapal::tBasicString& storedBytes() const noexcept { return rawBytes; }

    ConfigDataKey key;
    ConfigDataType type;          // never 0
    std::uint16_t dataInstance;   // "Data Instance"
    std::uint16_t priority = 0;   // "Priority"; 0 for every record built here

protected:
    // Copies `length` bytes from `bytes` (not read when `length` is 0) into
    // the stored bytes. A failed allocation, or a length of SIZE_MAX, leaves
    // them empty with the allocation-failed flag set instead of throwing.
    // Type 0 throws kErrorSoftwareFault "data type is invalid".
    ConfigData(ConfigDataType type, const ConfigDataKey& key, std::uint16_t dataInstance, const char* bytes,
               std::size_t length);
    // Takes the storage, length and allocation-failed flag of `bytes` over,
    // leaving it empty without storage. Type 0 throws as above, with `bytes`
    // untouched.
    ConfigData(ConfigDataType type, const ConfigDataKey& key, std::uint16_t dataInstance,
               qvapal::tBasicString& bytes);

    // Marks one operation on the record for the debug-build check of
    // one-thread-at-a-time use. Does nothing in release builds.
    class UseGuard {
    public:
        explicit UseGuard(const ConfigData& record) noexcept;
        ~UseGuard();
        UseGuard(const UseGuard&) = delete;
        UseGuard& operator=(const UseGuard&) = delete;

    private:
        const ConfigData& record_;
    };

    bool parsed = false;
    qvapal::tBasicString rawBytes;

private:
    mutable std::atomic<bool> inUse_{false};
};

}  // namespace TeshDataServer

#endif
