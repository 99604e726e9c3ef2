// The calibration information of a device: calibration time, the stored
// due date, the calibration interval, the credential that guards changes to
// calibration data, and the calibration digest over all calibration
// partitions.
//
// The accessor works on whole partitions through an open data-access
// session: it lists the partitions of the accessors with the requested
// location and device descriptor, reads a partition, parses its directory,
// finds the group "Calibration Info.dqclass" (handled only while it holds
// fewer than 3 entries) and the entry of the wanted instance (1: the
// calibration record; 3: the due date), changes the record, writes the
// partition back whole. An item builds one accessor per request over the
// session it opened for it; only the item's PartitionChangeCache outlives
// the accessor.
//
// The digest is SHA-256 over the listed partitions of classes 136..154 in
// listing order (the calibration-information partition re-serialised with
// its credential emptied, every other one as stored), in standard Base64
// without the final "=": 43 characters, or empty when a partition cannot be
// read. The credential therefore never changes the digest.
//
// Errors: what the session and the codec throw passes on, except that a
// partition reported empty (0xBFFA9174) reads as no bytes. The setters
// throw vudevicpp::FailException when the partition is not listed (they
// touch no other partition) and return false when the partition holds no
// usable calibration group. checkCalibrationCredential throws
// vudevicpp::FailException when the stored credential cannot be reached.
// No credential, given, stored or master, is put into an error or a debug
// line, and every buffer that held a stored or a new one (partition bytes,
// parsed entries, records, written bytes) is wiped before it is freed.
//
// One thread at a time; the change cache is the item's and shared by its
// accessors, also one thread at a time.
#ifndef CALINFOACCESSOR_CALIBRATIONINFOACCESSOR_H
#define CALINFOACCESSOR_CALIBRATIONINFOACCESSOR_H

#include <calinfoaccessor/MasterCredential.h>

#include <caldatac/partition.h>
#include <caldatac/recordsGroup.h>
#include <dataaccesshal/DataAccessHALProxy.h>
#include <qvcmn/abstime.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace CalInfoAccessor {

// The calibration-information partition: class 144, index 1.
constexpr std::uint32_t kCalibrationInfoPartitionId = 65680;
// Classes (id & 0xFFFF) the digest covers, both ends included.
constexpr std::uint32_t kDigestFirstClass = 136;
constexpr std::uint32_t kDigestLastClass = 154;
// Location of the accessors holding calibration information ("Flash").
constexpr std::int32_t kFlashLocation = 0;
// Stored class name of calibration-information records.
constexpr char kCalibrationInfoClassName[] = "Calibration Info.dqclass";
// Entry instances inside the calibration-information group.
constexpr std::uint8_t kCalibrationRecordInstance = 1;
constexpr std::uint8_t kDueDateInstance = 3;

// Identifiers built at load time: none (0, 0), all bits set (0xFFFF, 0xFF),
// and (0, 3), the one entry of a calibration-information partition created
// by a setter.
extern const CalDataC::Uid kZeroUid;
extern const CalDataC::Uid kAllOnesUid;
extern const CalDataC::Uid kCalibrationInfoUid;

// Last change count read per partition id, kept by the item.
using PartitionChangeCache = std::unordered_map<std::uint32_t, std::uint32_t>;

// One listed partition: the accessor (as the data-access functions number
// it) and the partition id.
struct PartitionRef {
    std::uint64_t accessorId = 0;
    std::uint32_t partitionId = 0;
};

class CalibrationInfoAccessor {
public:
    // The master credential is read from its standard location when a check
    // first needs it.
    CalibrationInfoAccessor(dataaccesshal::DataAccessHALInterface& proxy, PartitionChangeCache& changeCache);
    // With the master credential given.
    CalibrationInfoAccessor(dataaccesshal::DataAccessHALInterface& proxy, PartitionChangeCache& changeCache,
                            const MasterCredential& master);

    CalibrationInfoAccessor(const CalibrationInfoAccessor&) = delete;
    CalibrationInfoAccessor& operator=(const CalibrationInfoAccessor&) = delete;

    // Appends the partitions of the matching accessors in the library's
    // order. False when the library reports no accessor at all.
    bool listPartitions(std::vector<PartitionRef>& out, const std::string& deviceDescriptor, std::int32_t location);

    std::uint32_t readPartitionChangeCount(std::uint64_t accessorId, std::uint32_t partitionId);
    // True when the cache has no count for the partition (without asking
    // the device) or the device's count differs from it.
    bool hasPartitionChanged(std::uint64_t accessorId, std::uint32_t partitionId);
    // The whole partition; empty when nothing is stored.
    void readPartitionBytes(std::uint64_t accessorId, std::uint32_t partitionId, std::vector<std::uint8_t>& out,
                            std::uint32_t& changeCount);
    // False for an empty partition; true once parsed (a parse failure
    // throws).
    bool readPartition(std::uint64_t accessorId, std::uint32_t partitionId, CalDataC::Partition& out,
                       std::uint32_t& changeCount);
    bool readPartitionNoCount(std::uint64_t accessorId, std::uint32_t partitionId, CalDataC::Partition& out);
    void serializePartition(const CalDataC::Partition& partition, std::vector<std::uint8_t>& out);
    // Writes with flag 1 and the change count of the preceding read.
    void writePartitionBytes(std::uint64_t accessorId, std::uint32_t partitionId,
                             const std::vector<std::uint8_t>& bytes, std::uint32_t& changeCount);

    // The record of the entry with `instance` in the first calibration
    // group. False without such a group or when it holds 3 or more entries;
    // a group without that instance throws kErrorCalDataTruncated.
    bool findCalibrationInfo(const CalDataC::Partition& partition, CalDataC::CalibrationInfo& out,
                             std::uint8_t instance);
    // Stores the record into the first entry with `instance` of the
    // calibration groups (those of 3 or more entries stop the search).
    bool storeCalibrationInfo(const CalDataC::CalibrationInfo& record, CalDataC::Partition& partition,
                              std::uint8_t instance);
    // A new partition 65680 with one calibration group holding `record`
    // (revision 2, 2, 2, empty credential, value 0, interval 0, the time as
    // set) as its one entry kCalibrationInfoUid.
    void createCalibrationInfoPartition(CalDataC::CalibrationInfo& record, CalDataC::Partition& out);

    // `digest` becomes the 43-character digest, or empty (see above).
    void computeCalibrationDigest(std::uint32_t partitionId, std::string& digest, const std::string& deviceDescriptor,
                                  std::int32_t location);

    // Time and interval of the calibration record; false when the partition
    // is not listed, has not changed since this cache last read it, or
    // holds no calibration record. A read updates the cache.
    bool getCalibrationTime(std::uint32_t partitionId, qv::cmn::AbsTime& time, std::int32_t& intervalMonths,
                            const std::string& deviceDescriptor, std::int32_t location);
    // The due date (instance 3); the cache is neither used nor changed.
    bool getCalibrationTimeOf(std::uint32_t partitionId, qv::cmn::AbsTime& time, const std::string& deviceDescriptor,
                              std::int32_t location);
    bool getCalibrationInfoTime(qv::cmn::AbsTime& time, const std::string& deviceDescriptor, std::int32_t location);

    // Stores the time into the record of `instance`; an empty partition
    // gets a new calibration partition (whose one entry has instance 3).
    // True when the partition was written.
    bool setCalibrationTimeFor(const qv::cmn::AbsTime& time, std::uint32_t partitionId,
                               const std::string& deviceDescriptor, std::int32_t location, std::uint8_t instance);
    bool setCalibrationTime(std::uint32_t partitionId, const qv::cmn::AbsTime& time,
                            const std::string& deviceDescriptor, std::int32_t location);
    bool setCalibrationInfoTime(const qv::cmn::AbsTime& time, const std::string& deviceDescriptor,
                                std::int32_t location);
    // Stores the credential (up to its NUL) into the calibration record; an
    // empty partition is not created. True when the partition was written.
    bool setCalibrationCredential(std::uint32_t partitionId, const char* credential,
                                  const std::string& deviceDescriptor, std::int32_t location);
    // True for the master credential (without touching the device) and for
    // the stored credential.
    bool checkCalibrationCredential(std::uint32_t partitionId, const std::string& credential,
                                    const std::string& deviceDescriptor, std::int32_t location);

private:
    // The first listed partition of that id; none when the library has no
    // accessor or does not list it.
    std::optional<PartitionRef> findListed(std::uint32_t partitionId, const std::string& deviceDescriptor,
                                           std::int32_t location);
    const MasterCredential& master();

    dataaccesshal::DataAccessHALInterface& proxy_;
    PartitionChangeCache& changeCache_;
    std::optional<MasterCredential> master_;
};

}  // namespace CalInfoAccessor

#endif
