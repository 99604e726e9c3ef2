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

void ConfigDataProvider::findRecords(const ConfigDataRequest& request, ConfigDataList& out) {
    ResolvingChain resolving;
    findRecords(request, out, resolving);
}

void ConfigDataProvider::findRecords(const ConfigDataRequest& request, ConfigDataList& out,
                                     ResolvingChain& resolving) {
    out.clear();
    const std::string& descriptor = request.key.deviceDescriptor;
    if (!descriptor.empty() && descriptor != location_.deviceDescriptor && partitionClass_ != -1 &&
        !acceptAnyDescriptor_) {
        return;
    }
    // Records are kept with an empty descriptor.
    const IndexKey wanted{ConfigDataKey(request.key.uid), request.type};
    const auto range = recordIndex_.equal_range(wanted);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    for (const auto& record : out) {
        if (!record->isDeserialized() && !record->keepsRawBytes()) record->deserialize();
    }
    if (!out.empty()) {
        std::sort(out.begin(), out.end(), [](const std::shared_ptr<ConfigData>& a, const std::shared_ptr<ConfigData>& b) {
            return ConfigDataIdentity::of(*a) < ConfigDataIdentity::of(*b);
        });
        return;
    }
    followRedirects(ConfigDataRequest{wanted.key, request.type}, out, resolving);
}

void ConfigDataProvider::followRedirects(const ConfigDataRequest& request, ConfigDataList& out,
                                         ResolvingChain& resolving) {
    const auto range = recordIndex_.equal_range(IndexKey{request.key, kRedirectType});
    if (range.first == range.second) return;

    const std::pair<UidKey, ConfigDataType> resolvingNow{request.key.uid, request.type};
    if (std::find(resolving.begin(), resolving.end(), resolvingNow) != resolving.end()) {
        const std::string keyText = request.key.toString();
        raiseSoftwareFault(kRedirectLoopLine, "redirect records form a loop",
                           [&](qvkzl::OrderedDataBuilder& builder) {
                               builder.addStringUsage("key", keyText.c_str())
                                   .addInt32Usage("DataType", static_cast<std::int32_t>(request.type));
                           });
    }
    resolving.push_back(resolvingNow);

    // Copied first: following a redirect never changes the index, but the
    // list keeps the records alive whatever a parse does.
    ConfigDataList redirects;
    for (auto it = range.first; it != range.second; ++it) redirects.push_back(it->second);

    const ConfigDataUtilities utilities;
    for (const auto& record : redirects) {
        if (!record->isDeserialized()) record->deserialize();
        const auto& redirect = recordObjectOf<CalDataC::Redirect>(record.get());
        for (const CalDataC::RedirectEntry& pair : redirect.entries) {
            if (utilities.getConfigDataType(nameOf(pair.className), true) != request.type) continue;
            findRecords(ConfigDataRequest{ConfigDataKey(pair.uid), request.type}, out, resolving);
        }
    }
    resolving.pop_back();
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
