/*
 * Reads and writes calibration-information records kept in device partitions through a data-access
 * proxy. Partitions are listed per matching accessor, read whole and parsed, and the record of one
 * instance is looked up in the calibration group; the setters change a time or credential and
 * write the whole partition back. A change-count cache, shared by reference, lets
 * getCalibrationTime answer only when a partition changed since its last successful read. A
 * credential check tries the master credential first, loaded at most once, then the stored one.
 * Every buffer that may hold a credential is wiped when its scope ends, also when an exception
 * passes.
 */
#include <calinfoaccessor/CalibrationInfoAccessor.h>
#include <calinfoaccessor/WipedText.h>

#include <qverr/exception.h>
#include <vudevicpp/hresultexception.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <limits>
#include <memory>

#include "partitionAccess.h"

namespace CalInfoAccessor {

const CalDataC::Uid kZeroUid(0, 0);
const CalDataC::Uid kAllOnesUid(0xFFFF, 0xFF);
const CalDataC::Uid kCalibrationInfoUid(0, 3);

namespace {

// kSourceFile and the three line constants make up the location reported by the exceptions raised
// here; the numbers are reported values, not positions in this file.
constexpr char kSourceFile[] = "source/shared/VudEviUtilities/CalibrationInfoAccessor/CalibrationInfoAccessor";
constexpr std::int32_t kCredentialUnreachableLine = 560;
constexpr std::int32_t kPartitionNotListedLine = 470;
constexpr std::int32_t kPartitionTooLargeLine = 221;
// Base64 of a SHA-256: 44 characters, the last one "=".
constexpr std::size_t kEncodedDigestLength = 44;

// Raises vudevicpp::FailException with kSourceFile and the given reported line; used when a
// partition is not listed or a stored credential cannot be reached.
[[noreturn]] void throwFail(std::int32_t line) {
    throw vudevicpp::FailException(vudevicpp::ErrorLocation{kSourceFile, line, qvapal::kComponentName});
}

// Accessor ids are accessor pointers held as 64-bit integers (see listPartitions); this turns one
// back into the pointer the proxy takes.
void* accessorOf(std::uint64_t accessorId) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(accessorId)); }

// The calibration group is known by its class name alone; findCalibrationInfo uses only the first
// such group, while storeCalibrationInfo may go on to later ones.
bool isCalibrationGroup(const CalDataC::ConfigDataGroupElement& group) {
    return group.className.view() == kCalibrationInfoClassName;
}

// What may hold a stored credential: the whole partition's bytes, the
// entries of the parsed partition, a calibration record.
void wipe(std::vector<std::uint8_t>& bytes) noexcept { detail::wipe(bytes); }
void wipe(CalDataC::CalibrationInfo& record) noexcept { detail::wipe(record.credential); }
// Only entry bytes are wiped; class names and uids hold no credential.
void wipe(CalDataC::Partition& partition) noexcept {
    for (auto& group : partition.groups) {
        for (auto& entry : group.entries) detail::wipe(entry.bytes);
    }
}

// Wipes its object when the scope ends; declared right after the object, so
// it runs before the object is freed, also when an exception passes.
template <class T>
class WipedOnExit {
public:
    explicit WipedOnExit(T& object) noexcept : object_(object) {}
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;
    ~WipedOnExit() { wipe(object_); }

private:
    T& object_;
};

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

}  // namespace

WipedText::~WipedText() {
    // Growing to the capacity (never a new block) zeroes what lies beyond
    // the size; the cleanse covers the rest.
    text.resize(text.capacity());
    OPENSSL_cleanse(&text[0], text.size());
}

// Without a given master credential, master() loads it from the standard file on first use. The
// change cache is held by reference and must outlive the accessor.
CalibrationInfoAccessor::CalibrationInfoAccessor(dataaccesshal::DataAccessHALInterface& proxy,
                                                 PartitionChangeCache& changeCache)
    : proxy_(proxy), changeCache_(changeCache) {}

CalibrationInfoAccessor::CalibrationInfoAccessor(dataaccesshal::DataAccessHALInterface& proxy,
                                                 PartitionChangeCache& changeCache, const MasterCredential& master)
    : proxy_(proxy), changeCache_(changeCache), master_(master) {}

// Loads at most once per accessor: a failed lookup still stores a not-configured credential, so
// the file is not read again.
const MasterCredential& CalibrationInfoAccessor::master() {
    if (!master_) master_ = MasterCredential::fromStandardLocation();
    return *master_;
}

// Appends to out, never clears it: one PartitionRef per partition id of each matching accessor,
// with the accessor pointer's value as its id. The result is whatever visitMatchingAccessors
// returns.
bool CalibrationInfoAccessor::listPartitions(std::vector<PartitionRef>& out, const std::string& deviceDescriptor,
                                             std::int32_t location) {
    return detail::visitMatchingAccessors(
        proxy_, location, deviceDescriptor, [&](void* accessor, const std::vector<std::uint32_t>& ids) {
            const auto accessorId = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(accessor));
            for (std::uint32_t id : ids) out.push_back(PartitionRef{accessorId, id});
            return false;
        });
}

// The first listed reference with that id wins. A failed listing and an unlisted id both give
// nullopt, which the setters and the credential check turn into FailException.
std::optional<PartitionRef> CalibrationInfoAccessor::findListed(std::uint32_t partitionId,
                                                                const std::string& deviceDescriptor,
                                                                std::int32_t location) {
    std::vector<PartitionRef> refs;
    if (!listPartitions(refs, deviceDescriptor, location)) return std::nullopt;
    for (const PartitionRef& ref : refs) {
        if (ref.partitionId == partitionId) return ref;
    }
    return std::nullopt;
}

std::uint32_t CalibrationInfoAccessor::readPartitionChangeCount(std::uint64_t accessorId, std::uint32_t partitionId) {
    std::uint64_t size = 0;
    std::uint32_t changeCount = 0;
    // A null buffer asks only for the size and change count; the size is dropped.
    proxy_.readPartition(accessorOf(accessorId), partitionId, nullptr, &size, &changeCount);
    return changeCount;
}

// A partition never cached counts as changed; otherwise the current count is compared with the
// cached one, e.g. cached 7 and now 7 gives false, now 8 gives true.
bool CalibrationInfoAccessor::hasPartitionChanged(std::uint64_t accessorId, std::uint32_t partitionId) {
    const auto cached = changeCache_.find(partitionId);
    if (cached == changeCache_.end()) return true;
    return readPartitionChangeCount(accessorId, partitionId) != cached->second;
}

// A zero return and the kPartitionEmpty error both leave out empty, which callers take as nothing
// stored; any other qverr::Exception passes on.
void CalibrationInfoAccessor::readPartitionBytes(std::uint64_t accessorId, std::uint32_t partitionId,
                                                 std::vector<std::uint8_t>& out, std::uint32_t& changeCount) {
    bool sized = false;
    try {
        if (detail::readWholePartition(proxy_, accessorOf(accessorId), partitionId, out, &changeCount, sized) == 0) {
            out.clear();
        }
    } catch (const qverr::Exception& error) {
        if (error.code() != detail::kPartitionEmpty) throw;
        out.clear();
    }
}

// False only when nothing is stored, with out untouched. bytes is wiped as the function leaves,
// after deserialize has taken what it needs from it.
bool CalibrationInfoAccessor::readPartition(std::uint64_t accessorId, std::uint32_t partitionId,
                                            CalDataC::Partition& out, std::uint32_t& changeCount) {
    std::vector<std::uint8_t> bytes;
    const WipedOnExit<std::vector<std::uint8_t>> wipeBytes(bytes);
    readPartitionBytes(accessorId, partitionId, bytes, changeCount);
    if (bytes.empty()) return false;
    tArrayReader source(bytes.data(), bytes.size());
    tDataReader reader(source, true);
    out.deserialize(reader);
    return true;
}

// For callers that keep no cache; the change count is dropped.
bool CalibrationInfoAccessor::readPartitionNoCount(std::uint64_t accessorId, std::uint32_t partitionId,
                                                   CalDataC::Partition& out) {
    std::uint32_t changeCount = 0;
    return readPartition(accessorId, partitionId, out, changeCount);
}

// The old contents of out are wiped before being replaced, and the buffer wipes itself on release,
// so neither leaves a copy of a credential behind.
void CalibrationInfoAccessor::serializePartition(const CalDataC::Partition& partition,
                                                 std::vector<std::uint8_t>& out) {
    qvapal::tByteBuffer buffer;
    buffer.wipeOnRelease();
    tDataWriter writer(buffer, true);
    partition.serialize(writer);
    wipe(out);
    out.assign(buffer.data(), buffer.data() + buffer.length());
}

void CalibrationInfoAccessor::writePartitionBytes(std::uint64_t accessorId, std::uint32_t partitionId,
                                                  const std::vector<std::uint8_t>& bytes,
                                                  std::uint32_t& changeCount) {
    // The library takes a 32-bit size: a larger partition would be cut.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        const qverr::SourceLocation location{kSourceFile, kPartitionTooLargeLine, qvapal::kComponentName,
                                             "qvapalerr_invalidParameter"};
        throw qverr::Exception(qvapalerr_invalidParameter, location);
    }
    const auto size = static_cast<std::uint32_t>(bytes.size());
    proxy_.writePartition(accessorOf(accessorId), partitionId, 1, bytes.data(), size, &changeCount);
}

// Only the first calibration group is searched. No group, or one with three or more entries, gives
// false without parsing; otherwise a parse failure is whatever deserialize throws, and true
// follows a completed parse.
bool CalibrationInfoAccessor::findCalibrationInfo(const CalDataC::Partition& partition, CalDataC::CalibrationInfo& out,
                                                  std::uint8_t instance) {
    const CalDataC::ConfigDataGroupElement* group = nullptr;
    for (const auto& candidate : partition.groups) {
        if (isCalibrationGroup(candidate)) {
            group = &candidate;
            break;
        }
    }
    if (group == nullptr || group->entries.size() >= 3) return false;
    static const qvapal::tBasicString kNoBytes;
    const qvapal::tBasicString* bytes = &kNoBytes;
    for (const auto& entry : group->entries) {
        if (entry.uid.instance == instance) {
            bytes = &entry.bytes;
            break;
        }
    }
    // A missing instance parses no bytes and fails as truncated.
    tArrayReader source(bytes->c_str(), bytes->length());
    tDataReader reader(source, true);
    out.deserialize(reader);
    return true;
}

// Writes record over the entry of that instance; entries are never added, so an instance found in
// no calibration group gives false and leaves the partition as it was. A calibration group with
// three or more entries ends the search with false.
bool CalibrationInfoAccessor::storeCalibrationInfo(const CalDataC::CalibrationInfo& record,
                                                   CalDataC::Partition& partition, std::uint8_t instance) {
    for (auto& group : partition.groups) {
        if (!isCalibrationGroup(group)) continue;
        qvapal::tByteBuffer buffer;
        buffer.wipeOnRelease();
        tDataWriter writer(buffer, true);
        record.serialize(writer);
        if (group.entries.size() >= 3) return false;
        for (auto& entry : group.entries) {
            if (entry.uid.instance != instance) continue;
            // The old record goes: wiped before its block may be freed.
            detail::wipe(entry.bytes);
            entry.bytes.assign(reinterpret_cast<const char*>(buffer.data()), buffer.length());
            // A failed allocation is raised as an out-of-memory qverr error instead of leaving the
            // entry short.
            if (entry.bytes.allocationFailed()) {
                qvapal::tStatus status;
                status.setCode(qvapal::tStatus::kOutOfMemory, qvapal::kComponentName, kSourceFile, 0);
                qverr::throwIfError(status);
            }
            return true;
        }
    }
    return false;
}

// Replaces out with a fresh revision 2.2.2 partition holding one calibration group with a single
// entry under kCalibrationInfoUid. The caller's record is reset in place except calibrationTime,
// so the time set before the call is the one written.
void CalibrationInfoAccessor::createCalibrationInfoPartition(CalDataC::CalibrationInfo& record,
                                                             CalDataC::Partition& out) {
    out = CalDataC::Partition();
    out.revisionInfo = CalDataC::RevisionInfo(2, 2, 2);
    out.header.id = kCalibrationInfoPartitionId;

    record.revisionInfo = CalDataC::RevisionInfo(2, 2, 2);
    record.credential = qvapal::tBasicString();
    record.calibrationValue = 0.0;
    record.calibrationIntervalMonths = 0;

    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer, true);
    record.serialize(writer);

    CalDataC::ConfigData entry;
    entry.uid = kCalibrationInfoUid;
    entry.bytes.assign(reinterpret_cast<const char*>(buffer.data()), buffer.length());
    CalDataC::ConfigDataGroupElement group;
    group.className.assign(kCalibrationInfoClassName, std::strlen(kCalibrationInfoClassName));
    group.entries.push_back(std::move(entry));
    out.groups.push_back(std::move(group));
}

// digest is cleared first and is set only at the end, so every failure leaves it empty: digest
// setup, listing, a partition reading empty, or a missing record. Partitions are hashed in listing
// order, only those whose low 16 bits lie in kDigestFirstClass..kDigestLastClass, e.g. id
// 0x000100A0 has class 0x00A0.
void CalibrationInfoAccessor::computeCalibrationDigest(std::uint32_t partitionId, std::string& digest,
                                                       const std::string& deviceDescriptor, std::int32_t location) {
    digest.clear();
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (context == nullptr || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return;

    std::vector<PartitionRef> refs;
    if (!listPartitions(refs, deviceDescriptor, location)) return;
    std::vector<std::uint8_t> bytes;
    const WipedOnExit<std::vector<std::uint8_t>> wipeBytes(bytes);
    for (const PartitionRef& ref : refs) {
        const std::uint32_t partitionClass = ref.partitionId & 0xFFFFu;
        if (partitionClass < kDigestFirstClass || partitionClass > kDigestLastClass) continue;
        if (ref.partitionId == partitionId) {
            // Hashed as written back with an empty credential, so that the
            // credential never changes the digest.
            CalDataC::Partition partition;
            const WipedOnExit<CalDataC::Partition> wipePartition(partition);
            CalDataC::CalibrationInfo record;
            const WipedOnExit<CalDataC::CalibrationInfo> wipeRecord(record);
            if (!readPartitionNoCount(ref.accessorId, ref.partitionId, partition)) return;
            if (!findCalibrationInfo(partition, record, kCalibrationRecordInstance)) return;
            wipe(record);
            record.credential = qvapal::tBasicString();
            if (!storeCalibrationInfo(record, partition, kCalibrationRecordInstance)) return;
            // serializePartition wipes the bytes of the previous partition before reusing the
            // vector.
            serializePartition(partition, bytes);
        } else {
            std::uint32_t changeCount = 0;
            readPartitionBytes(ref.accessorId, ref.partitionId, bytes, changeCount);
            // An empty partition ends the whole digest rather than being skipped.
            if (bytes.empty()) return;
        }
        if (EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1) return;
    }

    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int hashLength = 0;
    if (EVP_DigestFinal_ex(context.get(), hash, &hashLength) != 1) return;
    // A 32-byte SHA-256 encodes to 44 Base64 characters; the extra byte takes the NUL that
    // EVP_EncodeBlock appends.
    unsigned char encoded[kEncodedDigestLength + 1] = {};
    const int written = EVP_EncodeBlock(encoded, hash, static_cast<int>(hashLength));
    if (written != static_cast<int>(kEncodedDigestLength)) return;
    // Keeps the first 43 characters, leaving out the final "=".
    digest.assign(reinterpret_cast<const char*>(encoded), kEncodedDigestLength - 1);
}

// False both on failure and when the change count equals the cached one, so a caller gets true
// once per change. The cache is updated only after the record was found, so a partition whose
// record is missing is read again next time.
bool CalibrationInfoAccessor::getCalibrationTime(std::uint32_t partitionId, qv::cmn::AbsTime& time,
                                                 std::int32_t& intervalMonths, const std::string& deviceDescriptor,
                                                 std::int32_t location) {
    const std::optional<PartitionRef> ref = findListed(partitionId, deviceDescriptor, location);
    if (!ref || !hasPartitionChanged(ref->accessorId, partitionId)) return false;
    CalDataC::Partition partition;
    const WipedOnExit<CalDataC::Partition> wipePartition(partition);
    std::uint32_t changeCount = 0;
    if (!readPartition(ref->accessorId, partitionId, partition, changeCount)) return false;
    CalDataC::CalibrationInfo record;
    const WipedOnExit<CalDataC::CalibrationInfo> wipeRecord(record);
    if (!findCalibrationInfo(partition, record, kCalibrationRecordInstance)) return false;
    changeCache_[partitionId] = changeCount;
    time = record.calibrationTime;
    intervalMonths = record.calibrationIntervalMonths;
    return true;
}

// Reads the kDueDateInstance record; neither checks nor updates the change cache.
bool CalibrationInfoAccessor::getCalibrationTimeOf(std::uint32_t partitionId, qv::cmn::AbsTime& time,
                                                   const std::string& deviceDescriptor, std::int32_t location) {
    const std::optional<PartitionRef> ref = findListed(partitionId, deviceDescriptor, location);
    if (!ref) return false;
    CalDataC::Partition partition;
    const WipedOnExit<CalDataC::Partition> wipePartition(partition);
    if (!readPartitionNoCount(ref->accessorId, partitionId, partition)) return false;
    CalDataC::CalibrationInfo record;
    const WipedOnExit<CalDataC::CalibrationInfo> wipeRecord(record);
    if (!findCalibrationInfo(partition, record, kDueDateInstance)) return false;
    time = record.calibrationTime;
    return true;
}

bool CalibrationInfoAccessor::getCalibrationInfoTime(qv::cmn::AbsTime& time, const std::string& deviceDescriptor,
                                                     std::int32_t location) {
    return getCalibrationTimeOf(kCalibrationInfoPartitionId, time, deviceDescriptor, location);
}

// An unlisted partition throws FailException. A listed partition reading empty gets a new
// calibration partition built around time; an existing one must already hold the instance,
// otherwise false and nothing is written.
bool CalibrationInfoAccessor::setCalibrationTimeFor(const qv::cmn::AbsTime& time, std::uint32_t partitionId,
                                                    const std::string& deviceDescriptor, std::int32_t location,
                                                    std::uint8_t instance) {
    const std::optional<PartitionRef> ref = findListed(partitionId, deviceDescriptor, location);
    if (!ref) throwFail(kPartitionNotListedLine);
    CalDataC::Partition partition;
    const WipedOnExit<CalDataC::Partition> wipePartition(partition);
    CalDataC::CalibrationInfo record;
    const WipedOnExit<CalDataC::CalibrationInfo> wipeRecord(record);
    std::uint32_t changeCount = 0;
    if (readPartition(ref->accessorId, partitionId, partition, changeCount)) {
        if (!findCalibrationInfo(partition, record, instance)) return false;
        record.calibrationTime = time;
        if (!storeCalibrationInfo(record, partition, instance)) return false;
    } else {
        record.calibrationTime = time;
        createCalibrationInfoPartition(record, partition);
    }
    std::vector<std::uint8_t> bytes;
    const WipedOnExit<std::vector<std::uint8_t>> wipeBytes(bytes);
    serializePartition(partition, bytes);
    writePartitionBytes(ref->accessorId, partitionId, bytes, changeCount);
    return true;
}

bool CalibrationInfoAccessor::setCalibrationTime(std::uint32_t partitionId, const qv::cmn::AbsTime& time,
                                                 const std::string& deviceDescriptor, std::int32_t location) {
    return setCalibrationTimeFor(time, partitionId, deviceDescriptor, location, kCalibrationRecordInstance);
}

bool CalibrationInfoAccessor::setCalibrationInfoTime(const qv::cmn::AbsTime& time, const std::string& deviceDescriptor,
                                                     std::int32_t location) {
    return setCalibrationTimeFor(time, kCalibrationInfoPartitionId, deviceDescriptor, location, kDueDateInstance);
}

// A null credential stores an empty one. Only an existing record of kCalibrationRecordInstance is
// changed; an empty partition gives false without writing.
bool CalibrationInfoAccessor::setCalibrationCredential(std::uint32_t partitionId, const char* credential,
                                                       const std::string& deviceDescriptor, std::int32_t location) {
    const std::optional<PartitionRef> ref = findListed(partitionId, deviceDescriptor, location);
    if (!ref) throwFail(kPartitionNotListedLine);
    CalDataC::Partition partition;
    const WipedOnExit<CalDataC::Partition> wipePartition(partition);
    CalDataC::CalibrationInfo record;
    const WipedOnExit<CalDataC::CalibrationInfo> wipeRecord(record);
    std::uint32_t changeCount = 0;
    if (!readPartition(ref->accessorId, partitionId, partition, changeCount)) return false;
    if (!findCalibrationInfo(partition, record, kCalibrationRecordInstance)) return false;
    const char* text = credential != nullptr ? credential : "";
    // The old credential is wiped before the new text replaces it.
    wipe(record);
    record.credential.assign(text, std::strlen(text));
    if (!storeCalibrationInfo(record, partition, kCalibrationRecordInstance)) return false;
    std::vector<std::uint8_t> bytes;
    const WipedOnExit<std::vector<std::uint8_t>> wipeBytes(bytes);
    serializePartition(partition, bytes);
    writePartitionBytes(ref->accessorId, partitionId, bytes, changeCount);
    return true;
}

// The master credential is tried first, so it is accepted even when the partition cannot be read.
// After it, an unlisted partition, an empty partition or a missing record throws FailException
// instead of returning false.
bool CalibrationInfoAccessor::checkCalibrationCredential(std::uint32_t partitionId, const std::string& credential,
                                                         const std::string& deviceDescriptor, std::int32_t location) {
    if (master().matches(credential)) return true;
    const std::optional<PartitionRef> ref = findListed(partitionId, deviceDescriptor, location);
    if (!ref) throwFail(kCredentialUnreachableLine);
    CalDataC::Partition partition;
    const WipedOnExit<CalDataC::Partition> wipePartition(partition);
    if (!readPartitionNoCount(ref->accessorId, partitionId, partition)) throwFail(kCredentialUnreachableLine);
    CalDataC::CalibrationInfo record;
    const WipedOnExit<CalDataC::CalibrationInfo> wipeRecord(record);
    if (!findCalibrationInfo(partition, record, kCalibrationRecordInstance)) throwFail(kCredentialUnreachableLine);
    // The stored credential is taken up to its first NUL, into a text wiped when the function
    // returns.
    const WipedText stored{record.credential.c_str()};
    return credentialsEqual(credential, stored.text);
}

}  // namespace CalInfoAccessor
