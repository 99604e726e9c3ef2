#include <teshdataserver/ConfigDataProvider.h>

#include <teshdataserver/ConfigDataUtilities.h>

#include <caldatac/partition.h>
#include <caldatac/recordsGroup.h>
#include <qverr/exception.h>
#include <qvkzl/errors.h>
#include <qvkzl/raise.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

namespace TeshDataServer {
namespace {

constexpr const char kSourceFile[] = "DataServer/ConfigDataProvider";
constexpr std::int32_t kReadBinaryLine = 118;
constexpr std::int32_t kDowncastLine = 311;
constexpr std::int32_t kRedirectLoopLine = 327;

// What a stored partition reports when nothing is stored in it.
constexpr std::int32_t kPartitionEmpty = static_cast<std::int32_t>(0xBFFA9174u);
// The record type of redirect records.
constexpr ConfigDataType kRedirectType = ConfigDataType{73};

template <class AddUsages>
[[noreturn]] void raiseSoftwareFault(std::int32_t line, const char* elaboration, AddUsages&& addUsages) {
    const qverr::SourceLocation location{kSourceFile, line, qvapal::kComponentName,
                                         qvkzl::names::kErrorSoftwareFault};
    qvkzl::raiseWithElaboration(qvkzl::kErrorSoftwareFault, location, elaboration,
                                std::forward<AddUsages>(addUsages));
}

std::string nameOf(const qvapal::tBasicString& text) { return std::string(text.view()); }

}  // namespace

std::int16_t classifyPartitionType(std::uint32_t id) noexcept {
    const std::uint32_t low = id & 0xFFFFu;
    switch (low) {
        case 16:
            return 16;
        case 80: case 96: case 112: case 128: case 144: case 148: case 160: case 176: case 192: case 208:
            return static_cast<std::int16_t>(low);
        case 0xFFFF:
            return -1;
        default:
            return low <= 64 ? 1 : 0;
    }
}

const char* locationName(std::int32_t location) noexcept {
    switch (location) {
        case 0: return "Flash";
        case 1: return "File";
        case 2: return "Static";
        case 3: return "Kernel";
        case 4: return "Any";
        default: return "Unknown";
    }
}

namespace detail {

void throwCouldNotDowncast() {
    raiseSoftwareFault(kDowncastLine, "could not downcast data", [](qvkzl::OrderedDataBuilder&) {});
}

}  // namespace detail

ConfigDataIdentity ConfigDataIdentity::of(const ConfigData& record) {
    return ConfigDataIdentity{record.key, record.type, record.dataInstance, record.priority};
}

// ---------------------------------------------------------------------------
// ConfigDataProvider

std::size_t ConfigDataProvider::IndexHash::operator()(const IndexKey& k) const noexcept {
    const std::uint32_t uid = static_cast<std::uint32_t>(k.key.uid.reserved) << 24 |
                              static_cast<std::uint32_t>(k.key.uid.type) << 8 | k.key.uid.instance;
    return uid ^ static_cast<std::uint32_t>(k.type);
}

ConfigDataProvider::ConfigDataProvider(bool acceptAnyDescriptor, std::uint32_t partitionId,
                                       PartitionLocation location, iBytestreamAccessor& accessor)
    : accessor_(accessor),
      partitionId_(partitionId),
      partitionClass_(classifyPartitionType(partitionId)),
      partitionIndex_(partitionIdHigh(partitionId)),
      acceptAnyDescriptor_(acceptAnyDescriptor),
      location_(std::move(location)) {
    // A lookup by key and type touches about one bucket.
    recordIndex_.max_load_factor(0.125f);
}

ConfigDataProvider::~ConfigDataProvider() = default;

void ConfigDataProvider::readBinary() {
    raiseSoftwareFault(kReadBinaryLine, "Unexpected call, Could not read partition in binary format.",
                       [this](qvkzl::OrderedDataBuilder& builder) {
                           builder.addStringUsage("Partition Location", locationName(location_.location))
                               .addStringUsage("Device Descriptor", location_.deviceDescriptor.c_str());
                       });
}

void ConfigDataProvider::onRecordsChanged() {}

void ConfigDataProvider::clearRecords() {
    records_.clear();
    recordIndex_.clear();
    onRecordsChanged();
}

void ConfigDataProvider::insertRecord(const std::shared_ptr<ConfigData>& record) {
    const ConfigDataIdentity identity = ConfigDataIdentity::of(*record);
    const auto inserted = records_.insert({identity, record});
    if (inserted.second) {
        recordIndex_.insert({IndexKey{record->key, record->type}, record});
    } else {
        // The same identity again (a reload, or two equal entries): the
        // later record replaces the kept one in both maps.
        inserted.first->second = record;
        const auto range = recordIndex_.equal_range(IndexKey{record->key, record->type});
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second->dataInstance == record->dataInstance && it->second->priority == record->priority) {
                it->second = record;
                break;
            }
        }
    }
    onRecordsChanged();
}

CalDataC::Partition ConfigDataProvider::readPartition(std::uint32_t& readCount) {
    qvapal::tBasicString bytes;
    std::uint64_t size = 0;
    try {
        size = accessor_.readPartition(partitionId_, bytes, &readCount);
    } catch (const qverr::Exception& error) {
        if (error.code() != kPartitionEmpty) throw;
        bytes.erase(0, bytes.length());
        size = 0;
    }
    if (size == 0) {
        // Known to hold nothing: no record of it is current any more.
        bytes.erase(0, bytes.length());
        clearRecords();
    }

    // Nothing stored fails here as truncated data.
    CalDataC::Partition partition;
    tDataReader reader(bytes.c_str(), bytes.length(), true);
    partition.deserialize(reader);
    partition.header.id = partitionId_;
    return partition;
}

ConfigDataList ConfigDataProvider::createRecords(CalDataC::Partition& partition,
                                                 const std::vector<ConfigDataRequest>& requests) {
    // An entry gives its bytes to the record made from it, so each entry is
    // taken at most once per read: requests that match the same entries (the
    // entries are matched on UID type, instance and record type only) are
    // handled once.
    ConfigDataList created;
    std::set<std::tuple<std::uint16_t, std::uint8_t, std::int32_t>> handled;
    const ConfigDataUtilities utilities;
    for (const ConfigDataRequest& request : requests) {
        if (!handled.emplace(request.key.uid.type, request.key.uid.instance, request.type).second) continue;
        for (CalDataC::ConfigDataGroupElement& group : partition.groups) {
            const std::string className = nameOf(group.className);
            if (utilities.getConfigDataType(className, false) != request.type) continue;
            for (CalDataC::ConfigData& entry : group.entries) {
                if (entry.uid.type != request.key.uid.type || entry.uid.instance != request.key.uid.instance) {
                    continue;
                }
                if (auto record = utilities.createConfigData(className, entry, false)) {
                    created.push_back(std::move(record));
                }
            }
        }
    }
    return created;
}

std::vector<ConfigDataRequest> ConfigDataProvider::keptRequests() const {
    std::vector<ConfigDataRequest> requests;
    requests.reserve(records_.size());
    for (const auto& kept : records_) {
        const ConfigDataKey& key = kept.first.key;
        const ConfigDataType type = kept.first.type;
        // Records of one key and type are neighbours in identity order.
        if (!requests.empty() && requests.back().type == type && requests.back().key == key) continue;
        requests.push_back(ConfigDataRequest{key, type});
    }
    return requests;
}

void ConfigDataProvider::loadPartition(const std::vector<ConfigDataRequest>& requests, std::uint32_t& changeCount,
                                       bool rebuild) {
    std::uint32_t readCount = changeCount;
    CalDataC::Partition partition = readPartition(readCount);
    // The kept records came from the read of `changeCount`: when this read
    // is of another, they are made again from it as well, so that none of
    // an older read is served under the new count.
    if (readCount != changeCount) rebuild = true;
    if (rebuild) {
        std::vector<ConfigDataRequest> all = keptRequests();
        all.insert(all.end(), requests.begin(), requests.end());
        const ConfigDataList created = createRecords(partition, all);
        // Rebuilt from scratch: a record whose entry has left the partition
        // goes with it.
        clearRecords();
        for (const auto& record : created) insertRecord(record);
    } else {
        for (const auto& record : createRecords(partition, requests)) insertRecord(record);
    }
    // Only now that the partition was read and parsed: a failed load leaves
    // the count as it was, so that the next request tries again.
    changeCount = readCount;
}

void ConfigDataProvider::reloadRecords(std::uint32_t& changeCount) { loadPartition({}, changeCount, true); }

// ---------------------------------------------------------------------------
// Finding records, and following redirect records
//
// One findRecords call resolves each key it reaches once; a key reached
// again (named twice, or through two other keys) gives what it gave the
// first time. That is what following it again would give: within the call
// the index does not change and a record parsed stays parsed, and a key
// whose resolution ended without a failure reaches no key of the chain
// being followed (such a key reaches it back, so the key would have met
// itself on its chain). The answer and the failure are therefore those of
// following every path, as was done before, in time linear in the keys and
// pairs instead of in the paths: a redirect record naming the next key N
// times, d keys deep, cost N^d look-ups.
//
// `current` stands for the one list the answer used to be built in, which
// every key reached emptied and then filled with its own records, or left
// as the last pair of the type of its redirect records left it. It points
// at a list kept here, so that a key reached again costs no copy; the
// caller's list takes that list over at the end, or when a failure passes,
// so it holds what it held before in either case.
struct ConfigDataProvider::Resolution {
    struct Key {
        ConfigDataList own;               // its own records, parsed, in identity order
        ConfigDataList* gives = nullptr;  // what it gives; null while it is being resolved
    };
    // Every key of the call, with the call's type.
    std::unordered_map<IndexKey, Key, IndexHash> keys;
    ConfigDataList none;
    ConfigDataList* current = &none;
};

void ConfigDataProvider::takeRecords(const IndexKey& wanted, ConfigDataList& into) {
    const auto range = recordIndex_.equal_range(wanted);
    for (auto it = range.first; it != range.second; ++it) into.push_back(it->second);
    for (const auto& record : into) {
        if (!record->isDeserialized() && !record->keepsRawBytes()) record->deserialize();
    }
    std::sort(into.begin(), into.end(), [](const std::shared_ptr<ConfigData>& a, const std::shared_ptr<ConfigData>& b) {
        return ConfigDataIdentity::of(*a) < ConfigDataIdentity::of(*b);
    });
}

void ConfigDataProvider::findRecords(const ConfigDataRequest& request, ConfigDataList& out) {
    out.clear();
    const std::string& descriptor = request.key.deviceDescriptor;
    if (!descriptor.empty() && descriptor != location_.deviceDescriptor && partitionClass_ != -1 &&
        !acceptAnyDescriptor_) {
        return;
    }
    // Records are kept with an empty descriptor.
    const IndexKey wanted{ConfigDataKey(request.key.uid), request.type};
    takeRecords(wanted, out);
    if (!out.empty() || recordIndex_.find(IndexKey{wanted.key, kRedirectType}) == recordIndex_.end()) return;

    Resolution resolution;
    try {
        resolve(wanted, resolution);
    } catch (...) {
        out.swap(*resolution.current);
        throw;
    }
    out.swap(*resolution.current);
}

void ConfigDataProvider::resolve(const IndexKey& wanted, Resolution& resolution) {
    resolution.current = &resolution.none;
    const auto reached = resolution.keys.try_emplace(wanted);
    Resolution::Key& key = reached.first->second;
    if (!reached.second) {
        // Only a key that follows its redirect records is left unresolved
        // while other keys are resolved: this one is on the chain.
        if (key.gives == nullptr) {
            const std::string keyText = wanted.key.toString();
            raiseSoftwareFault(kRedirectLoopLine, "redirect records form a loop",
                               [&](qvkzl::OrderedDataBuilder& builder) {
                                   builder.addStringUsage("key", keyText.c_str())
                                       .addInt32Usage("DataType", static_cast<std::int32_t>(wanted.type));
                               });
        }
        resolution.current = key.gives;
        return;
    }
    resolution.current = &key.own;
    takeRecords(wanted, key.own);
    if (key.own.empty()) followRedirects(wanted, resolution);
    key.gives = resolution.current;
}

void ConfigDataProvider::followRedirects(const IndexKey& wanted, Resolution& resolution) {
    const auto range = recordIndex_.equal_range(IndexKey{wanted.key, kRedirectType});
    if (range.first == range.second) return;

    // Copied first: following a redirect never changes the index, but the
    // list keeps the records alive whatever a parse does.
    ConfigDataList redirects;
    for (auto it = range.first; it != range.second; ++it) redirects.push_back(it->second);

    const ConfigDataUtilities utilities;
    for (const auto& record : redirects) {
        if (!record->isDeserialized()) record->deserialize();
        const auto& redirect = recordObjectOf<CalDataC::Redirect>(record.get());
        for (const CalDataC::RedirectEntry& pair : redirect.entries) {
            if (utilities.getConfigDataType(nameOf(pair.className), true) != wanted.type) continue;
            resolve(IndexKey{ConfigDataKey(pair.uid), wanted.type}, resolution);
        }
    }
}

// ---------------------------------------------------------------------------
// SelectiveConfigDataProvider

SelectiveConfigDataProvider::SelectiveConfigDataProvider(bool acceptAnyDescriptor, std::uint32_t partitionId,
                                                         iBytestreamAccessor& accessor)
    : ConfigDataProvider(acceptAnyDescriptor, partitionId, accessor.getLocation(), accessor) {}

SelectiveConfigDataProvider::~SelectiveConfigDataProvider() = default;

void SelectiveConfigDataProvider::getConfigData(const ConfigDataRequest& request, ConfigDataList& out) {
    if (accessor_.getPartitionChangeCount(partitionId()) != changeCount_) reloadRecords(changeCount_);
    findRecords(request, out);
    if (!out.empty()) return;
    loadPartition({request}, changeCount_);
    findRecords(request, out);
}

void SelectiveConfigDataProvider::describePartition(PartitionDescription& out) {
    const std::string path = accessor_.getPartitionPath(partitionId());
    const PartitionLocation& location = accessor_.getLocation();
    out.partitionId = partitionId();
    // Both texts end at their first NUL.
    qvapal::tStatus status;
    out.partitionPath = qvapal::tBasicString(path.c_str(), status);
    out.deviceDescriptor = qvapal::tBasicString(location.deviceDescriptor.c_str(), status);
    qverr::throwIfError(status);
    out.reserved0 = 0;
    out.reserved1 = 0;
}

}  // namespace TeshDataServer
