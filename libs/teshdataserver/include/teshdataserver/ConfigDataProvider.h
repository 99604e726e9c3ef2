// Loading the records of one calibration partition on demand.
//
// A provider reads its partition through an `iBytestreamAccessor` (the
// byte-level access to the partitions of one device accessor), parses the
// partition's directory, and turns the entries a request names into typed
// records (ConfigDataUtilities.h), which it keeps. A request asks for the
// records of one key and one record type:
//   1. when the partition's change count moved since the last read, the
//      kept records are made anew from the partition, and those whose
//      entries have left it are dropped;
//   2. the kept records of that key and type are parsed and returned in
//      identity order (data instance, then priority);
//   3. none kept: the partition is read for this request and step 2 runs
//      again;
//   4. still none: redirect records ("Redirect.dqclass") of the key name
//      other keys holding the records; the last pair naming a class of the
//      requested type decides.
// A change count is taken only once its read was parsed: after a failed
// read or parse (an error, a newer revision, a corrupt directory) the
// request fails and the next one reads again, never serving the records of
// an older read as current.
// A redirect chain that comes back to a key and type it is resolving raises
// kErrorSoftwareFault "redirect records form a loop" instead of recursing.
// Within one request each key is resolved once: a key reached again (named
// by several pairs, or through two other keys) gives what it gave the first
// time and is no loop, so a request costs time in proportion to the keys and
// pairs it reaches, not to the paths through them.
//
// Each matching directory entry gives one record per read of the partition;
// of two equal entries (same key, type, data instance and priority) the
// later one wins. Records handed out stay valid through their shared
// pointers after a reload replaced them.
//
// Threads: none inside. A provider, its accessor and the records it hands
// out are used by one thread at a time (ConfigData.h).
#ifndef TESHDATASERVER_CONFIGDATAPROVIDER_H
#define TESHDATASERVER_CONFIGDATAPROVIDER_H

#include <teshdataserver/CalDataStructWrapper.h>
#include <teshdataserver/ConfigData.h>

#include <caldatac/partition.h>
#include <qvapal/basicString.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TeshDataServer {

// ---------------------------------------------------------------------------
// Partition ids: the class in the low 16 bits, an index in the high 16 bits
// (65680 = 0x00010090 is class 144, index 1).

constexpr std::uint16_t partitionIdHigh(std::uint32_t id) noexcept { return static_cast<std::uint16_t>(id >> 16); }

// The kind of partition the low 16 bits name: 16 stays 16; 0..64 otherwise
// give 1; 80, 96, 112, 128, 144, 148, 160, 176, 192 and 208 stay as they
// are; 0xFFFF gives -1; anything else 0.
std::int16_t classifyPartitionType(std::uint32_t id) noexcept;

// Where the partitions of an accessor live. Location numbers: 0 "Flash",
// 1 "File", 2 "Static", 3 "Kernel", 4 "Any".
struct PartitionLocation {
    std::int32_t location = 0;
    std::string deviceDescriptor;
};

// "Flash", "File", "Static", "Kernel", "Any", or "Unknown" for any other
// number.
const char* locationName(std::int32_t location) noexcept;

// What a provider reports about its partition; the first three members are
// the header fields of a stored partition.
struct PartitionDescription {
    std::uint32_t partitionId = 0;
    qvapal::tBasicString partitionPath;
    qvapal::tBasicString deviceDescriptor;
    std::int32_t reserved0 = 0;
    std::int32_t reserved1 = 0;
};

// The byte-level access to the partitions of one device accessor.
class iBytestreamAccessor {
public:
    virtual ~iBytestreamAccessor() = default;

    virtual std::vector<std::uint32_t> getPartitionList() = 0;
    virtual const PartitionLocation& getLocation() const = 0;
    virtual std::string getPartitionPath(std::uint32_t partitionId) = 0;
    // The partition's current change count; reads no data.
    virtual std::uint32_t getPartitionChangeCount(std::uint32_t partitionId) = 0;
    // Replaces `bytes` by the partition's whole content and `*changeCount`
    // by the count of this read; returns the byte count, 0 when nothing is
    // stored.
    virtual std::uint64_t readPartition(std::uint32_t partitionId, qvapal::tBasicString& bytes,
                                        std::uint32_t* changeCount) = 0;
    virtual void writePartition(std::uint32_t partitionId, const void* data, std::uint64_t size, std::int32_t mode,
                                std::uint32_t* changeCount) = 0;
    virtual void deletePartition(std::uint32_t partitionId, void* argument) = 0;

protected:
    iBytestreamAccessor() = default;
    iBytestreamAccessor(const iBytestreamAccessor&) = default;
    iBytestreamAccessor& operator=(const iBytestreamAccessor&) = default;
};

// At most one kept record per identity. Ordered by key, then type (signed),
// then data instance, then priority.
struct ConfigDataIdentity {
    ConfigDataKey key;
    ConfigDataType type = kNoConfigDataType;
    std::uint16_t dataInstance = 0;
    std::uint16_t priority = 0;

    static ConfigDataIdentity of(const ConfigData& record);

    friend bool operator<(const ConfigDataIdentity& a, const ConfigDataIdentity& b) noexcept {
        if (a.key != b.key) return a.key < b.key;
        if (a.type != b.type) return a.type < b.type;
        if (a.dataInstance != b.dataInstance) return a.dataInstance < b.dataInstance;
        return a.priority < b.priority;
    }
};

using ConfigDataList = std::vector<std::shared_ptr<ConfigData>>;

namespace detail {
[[noreturn]] void throwCouldNotDowncast();
}  // namespace detail

// The record object of `record` when it is a typed record of class T;
// otherwise (also for null) kErrorSoftwareFault "could not downcast data".
// Read it only once the record is parsed.
template <class T>
const T& recordObjectOf(const ConfigData* record) {
    const auto* typed = dynamic_cast<const CalDataStructWrapper<T>*>(record);
    if (typed == nullptr) detail::throwCouldNotDowncast();
    return typed->calData;
}

class ConfigDataProvider {
public:
    virtual ~ConfigDataProvider();

    ConfigDataProvider(const ConfigDataProvider&) = delete;
    ConfigDataProvider& operator=(const ConfigDataProvider&) = delete;

    // Never supported: throws kErrorSoftwareFault "Unexpected call, Could
    // not read partition in binary format." with the usage elements
    // "Partition Location" (the location's name) and "Device Descriptor".
    virtual void readBinary();
    virtual void describePartition(PartitionDescription& out) = 0;

    std::uint32_t partitionId() const noexcept { return partitionId_; }
    std::int16_t partitionClass() const noexcept { return partitionClass_; }
    std::uint16_t partitionIndex() const noexcept { return partitionIndex_; }
    bool acceptsAnyDescriptor() const noexcept { return acceptAnyDescriptor_; }
    const PartitionLocation& location() const noexcept { return location_; }
    // Number of records kept now.
    std::size_t recordCount() const noexcept { return records_.size(); }

protected:
    // `accessor` is not owned and must outlive the provider.
    ConfigDataProvider(bool acceptAnyDescriptor, std::uint32_t partitionId, PartitionLocation location,
                       iBytestreamAccessor& accessor);

    // Called after every insert and every clear; does nothing here.
    virtual void onRecordsChanged();

    // The kept records of the request's key and type, parsed, in identity
    // order, following redirect records when there are none (see above).
    void findRecords(const ConfigDataRequest& request, ConfigDataList& out);
    // Reads the partition and creates the records the requests name. With
    // `rebuild`, or when the read's change count is not `changeCount`, every
    // kept record is made anew from this read and those whose entries are
    // gone are dropped. `changeCount` takes the read's count only once the
    // partition was read and parsed; whatever fails before leaves it (and
    // the kept records, unless the partition was found empty) as it was.
    void loadPartition(const std::vector<ConfigDataRequest>& requests, std::uint32_t& changeCount,
                       bool rebuild = false);
    // Loads every kept record again from the partition (see loadPartition).
    void reloadRecords(std::uint32_t& changeCount);
    void clearRecords();

    iBytestreamAccessor& accessor_;

private:
    struct IndexKey {
        ConfigDataKey key;
        ConfigDataType type;
        bool operator==(const IndexKey& other) const noexcept { return type == other.type && key == other.key; }
    };
    struct IndexHash {
        std::size_t operator()(const IndexKey& k) const noexcept;
    };
    // The keys one findRecords call reaches through redirect records, each
    // resolved once (ConfigDataProvider.cpp).
    struct Resolution;

    // Appends the kept records of `wanted` to `into`, parses them and puts
    // `into` in identity order.
    void takeRecords(const IndexKey& wanted, ConfigDataList& into);
    // Resolves `wanted` within `resolution`: its own records, or what its
    // redirect records lead to; a key reached again gives what it gave.
    void resolve(const IndexKey& wanted, Resolution& resolution);
    void followRedirects(const IndexKey& wanted, Resolution& resolution);
    void insertRecord(const std::shared_ptr<ConfigData>& record);
    // The whole partition, read and parsed; `readCount` takes the read's
    // count. Found empty, the kept records are dropped and the parse fails
    // as truncated.
    CalDataC::Partition readPartition(std::uint32_t& readCount);
    // The records of the requests, made from the partition's entries.
    ConfigDataList createRecords(CalDataC::Partition& partition, const std::vector<ConfigDataRequest>& requests);
    // One request per key and type kept.
    std::vector<ConfigDataRequest> keptRequests() const;

    std::uint32_t partitionId_;
    std::int16_t partitionClass_;
    std::uint16_t partitionIndex_;
    bool acceptAnyDescriptor_;
    PartitionLocation location_;
    std::map<ConfigDataIdentity, std::shared_ptr<ConfigData>> records_;
    std::unordered_multimap<IndexKey, std::shared_ptr<ConfigData>, IndexHash> recordIndex_;
};

class SelectiveConfigDataProvider final : public ConfigDataProvider {
public:
    // Takes the location from the accessor; change count 0. `accessor` is
    // not owned and must outlive the provider.
    SelectiveConfigDataProvider(bool acceptAnyDescriptor, std::uint32_t partitionId, iBytestreamAccessor& accessor);
    ~SelectiveConfigDataProvider() override;

    // Replaces `out` by the records of the request's key and type (see the
    // steps above). What the accessor, the codec, the registry and the
    // records' parsing throw passes on.
    void getConfigData(const ConfigDataRequest& request, ConfigDataList& out);

    // Partition id, the accessor's path of it, the location's descriptor.
    void describePartition(PartitionDescription& out) override;

    std::uint32_t changeCount() const noexcept { return changeCount_; }

private:
    std::uint32_t changeCount_ = 0;
};

}  // namespace TeshDataServer

#endif
