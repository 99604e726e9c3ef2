// The calibration-information accessor over the stand-in hardware library's
// partition store.
#include <calinfoaccessor/CalibrationInfoAccessor.h>

#include <qvkzl/errors.h>
#include <qvsdbg/qvsdbg.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>
#include <vudevicpp/hresultexception.h>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "standinDevice.h"

namespace {

using namespace standin;
using CalInfoAccessor::CalibrationInfoAccessor;
using CalInfoAccessor::kCalibrationInfoPartitionId;
using CalInfoAccessor::MasterCredential;
using qv::cmn::AbsTime;

// The digest expected when no partition is hashed at all, as NoMatchingAccessorHashesNothing
// shows; a device without any accessor gives the empty string instead.
constexpr char kEmptyInputDigest[] = "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU";
const AbsTime kCalibrated(3800000000, 7);
const AbsTime kDue(3900000000, 0);

// A calibration-info partition with the given credential, a default interval of 12 and kDue; these
// are the values getCalibrationTime reports back.
pb::Bytes calibrationPartition(const std::string& credential, AbsTime time = kCalibrated, std::int32_t interval = 12) {
    return pb::calibrationInfoPartition(kCalibrationInfoPartitionId, credential, time, interval, kDue);
}

// A partition with one JSON text record of UID (1, 1), used where only its bytes matter.
pb::Bytes tablePartition(const std::string& text) {
    return pb::partitionBytes({pb::Group{pb::kJsonTextClass, {{CalDataC::Uid(1, 1), 0, pb::jsonText(text)}}}});
}

// SHA-256 over the parts in order, that is, over their concatenation, encoded in base64 like the
// accessor's digest.
std::string base64Sha256(const std::vector<pb::Bytes>& parts) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    for (const auto& part : parts) EVP_DigestUpdate(context, part.data(), part.size());
    unsigned char hash[32];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, hash, &length);
    EVP_MD_CTX_free(context);
    unsigned char text[45] = {};
    // 32 bytes make 11 base64 groups: 44 characters with one '=' of padding, plus the NUL that
    // EVP_EncodeBlock writes, hence 45. Keeping 43 characters drops the padding.
    EVP_EncodeBlock(text, hash, 32);
    return std::string(reinterpret_cast<char*>(text), 43);
}

class AccessorTest : public StandinTest {
protected:
    // One calibration accessor of location 0 and the empty descriptor.
    void addFlashAccessor() { qv4711halsim_addAccessor(kDevice, 0, ""); }

    // Builds a fresh accessor over new sessions on each call, sharing cache_. out starts as
    // "unset" so that a cleared digest can be told from an untouched one.
    std::string digest() {
        Sessions sessions(deviceBinding_, dataAccessBinding_);
        CalibrationInfoAccessor accessor(*sessions.dataAccessProxy, cache_, MasterCredential());
        std::string out = "unset";
        accessor.computeCalibrationDigest(kCalibrationInfoPartitionId, out, "", 0);
        return out;
    }

    // Runs `use` on an accessor over fresh sessions, as an item does per
    // request.
    template <class Use>
    auto withAccessor(Use&& use, const MasterCredential& master = MasterCredential()) {
        // The sessions are declared first, so the accessor that uses their proxy is destroyed
        // before them.
        Sessions sessions(deviceBinding_, dataAccessBinding_);
        CalibrationInfoAccessor accessor(*sessions.dataAccessProxy, cache_, master);
        return use(accessor);
    }

    // Shared by every accessor in a test, so change counts seen in one session decide whether a
    // later session reads the partition again.
    CalInfoAccessor::PartitionChangeCache cache_;
};

TEST(LoadTimeIdentifiers, HaveTheirValues) {
    EXPECT_EQ(CalInfoAccessor::kZeroUid, CalDataC::Uid(0, 0));
    EXPECT_EQ(CalInfoAccessor::kAllOnesUid, CalDataC::Uid(0xFFFF, 0xFF));
    EXPECT_EQ(CalInfoAccessor::kCalibrationInfoUid, CalDataC::Uid(0, 3));
}

// With no accessor at all, the readers return false or an empty digest, while the credential check
// and the setter throw.
TEST_F(AccessorTest, ADeviceWithoutAccessors) {
    EXPECT_EQ(digest(), "");
    withAccessor([](CalibrationInfoAccessor& a) {
        std::vector<CalInfoAccessor::PartitionRef> refs;
        EXPECT_FALSE(a.listPartitions(refs, "", 0));
        AbsTime time;
        std::int32_t interval = 0;
        EXPECT_FALSE(a.getCalibrationTime(kCalibrationInfoPartitionId, time, interval, "", 0));
        EXPECT_THROW(a.checkCalibrationCredential(kCalibrationInfoPartitionId, "ABCD", "", 0),
                     vudevicpp::FailException);
        EXPECT_THROW(a.setCalibrationTime(kCalibrationInfoPartitionId, kCalibrated, "", 0), vudevicpp::FailException);
        return 0;
    });
}

// Accessors exist, but none has location 0 and the empty descriptor. The digest is therefore taken
// over no bytes, unlike the empty string of a device without accessors.
TEST_F(AccessorTest, NoMatchingAccessorHashesNothing) {
    qv4711halsim_addAccessor(kDevice, 1, "");
    qv4711halsim_addAccessor(kDevice, 0, "head");
    store(0, 0x00010088, tablePartition("a"));
    store(1, 0x00010088, tablePartition("b"));
    EXPECT_EQ(digest(), kEmptyInputDigest);
}

// By the comments below, a partition's class is its low byte: 0x0001009A is 154 and 0x00010087 is
// 135. Classes 136 to 154 are hashed; 135 and 155 are not.
TEST_F(AccessorTest, DigestCoversClasses136To154InListingOrder) {
    addFlashAccessor();
    addFlashAccessor();
    const pb::Bytes first = tablePartition("154");
    const pb::Bytes second = tablePartition("136");
    // Stored with an empty credential and current revision bytes, the
    // calibration partition is hashed as stored.
    const pb::Bytes calibration = calibrationPartition("");
    store(0, 0x0001009A, first);                      // class 154
    store(0, kCalibrationInfoPartitionId, calibration);  // class 144
    store(0, 0x0001009B, tablePartition("155"));
    store(1, 0x00010087, tablePartition("135"));
    store(1, 0x00020088, second);  // class 136, listed after the first accessor's
    // The hashed input is the calibration partition, then the first accessor's class 154, then the
    // second accessor's class 136.
    const std::string expected = base64Sha256({calibration, first, second});
    EXPECT_EQ(digest(), expected);
    // 43 characters: the unpadded base64 form that base64Sha256 produces.
    EXPECT_EQ(expected.size(), 43u);

    // Outside the range nothing counts.
    store(0, 0x0001009B, tablePartition("changed"));
    store(1, 0x00010087, tablePartition("changed"));
    EXPECT_EQ(digest(), expected);
    // The credential does not count; the calibration time does.
    store(0, kCalibrationInfoPartitionId, calibrationPartition("WXYZ"));
    EXPECT_EQ(digest(), expected);
    // A different calibration time changes the digest.
    store(0, kCalibrationInfoPartitionId, calibrationPartition("", AbsTime(1, 0)));
    EXPECT_NE(digest(), expected);
    EXPECT_EQ(digest().size(), 43u);
    // Every other byte counts.
    store(0, kCalibrationInfoPartitionId, calibration);
    // With the calibration partition restored, changing the class-136 text from "136" to "137"
    // changes the digest.
    store(1, 0x00020088, tablePartition("137"));
    EXPECT_NE(digest(), expected);
}

TEST_F(AccessorTest, AnEmptyOrUnusableCalibrationPartitionGivesNoDigest) {
    addFlashAccessor();
    // Only an empty class-136 partition and no calibration partition are stored: no digest.
    store(0, 0x00010088, {});
    EXPECT_EQ(digest(), "");

    store(0, 0x00010088, tablePartition("a"));
    // A partition at the calibration id whose only group is a JSON text group, not the calibration
    // group, also gives no digest.
    store(0, kCalibrationInfoPartitionId, tablePartition("no calibration group"));
    EXPECT_EQ(digest(), "");
}

TEST_F(AccessorTest, TheChangeCacheSkipsUnchangedPartitions) {
    addFlashAccessor();
    store(0, kCalibrationInfoPartitionId, calibrationPartition("ABCD"));
    const auto read = [&](AbsTime& time, std::int32_t& interval) {
        return withAccessor([&](CalibrationInfoAccessor& a) {
            return a.getCalibrationTime(kCalibrationInfoPartitionId, time, interval, "", 0);
        });
    };
    AbsTime time;
    std::int32_t interval = 0;
    ASSERT_TRUE(read(time, interval));
    EXPECT_EQ(time, kCalibrated);
    EXPECT_EQ(interval, 12);
    // After the first read, the cache holds change count 1 for the partition.
    EXPECT_EQ(cache_.at(kCalibrationInfoPartitionId), 1u);

    // Unchanged: one change-count query, no read of the data.
    qv4711halsim_failNext("da_readPartition", -77, 1, 1);
    const std::uint32_t before = qv4711halsim_callCount("da_readPartition");
    EXPECT_FALSE(read(time, interval));
    EXPECT_EQ(qv4711halsim_callCount("da_readPartition") - before, 1u);
    qv4711halsim_reset();

    // A write moves the count: read again.
    addFlashAccessor();
    store(0, kCalibrationInfoPartitionId, calibrationPartition("ABCD"));
    // The second store moves the change count away from the cached one, so the new time and the
    // interval of 24 are read.
    store(0, kCalibrationInfoPartitionId, calibrationPartition("ABCD", kDue, 24));
    EXPECT_TRUE(read(time, interval));
    EXPECT_EQ(time, kDue);
    EXPECT_EQ(interval, 24);
}

TEST_F(AccessorTest, PartitionsThatChangeWhileTheyAreRead) {
    addFlashAccessor();
    store(0, kCalibrationInfoPartitionId, calibrationPartition("ABCD"));
    withAccessor([&](CalibrationInfoAccessor& a) {
        const std::uint64_t accessorId = [&] {
            std::vector<CalInfoAccessor::PartitionRef> refs;
            a.listPartitions(refs, "", 0);
            // readPartitionBytes needs an accessor id, taken here from the listing.
            return refs.at(0).accessorId;
        }();
        std::vector<std::uint8_t> bytes = {1, 2, 3};
        std::uint32_t changeCount = 0;
        // Emptied after the size query: no bytes, no error.
        qv4711halsim_failNext("da_readPartition", QV4711HALSIM_PARTITION_EMPTY, 1, 1);
        a.readPartitionBytes(accessorId, kCalibrationInfoPartitionId, bytes, changeCount);
        EXPECT_TRUE(bytes.empty());
        // Rewritten larger after the size query: the whole new content.
        const pb::Bytes larger = calibrationPartition("ABCD", kDue, 36);
        qv4711halsim_changeAfterSizeQuery(kDevice, 0, kCalibrationInfoPartitionId, larger.data(), larger.size(), 1,
                                          0);
        // The size query sees these 8 bytes, then the content becomes larger. The first read does
        // not fit, so readWholePartition starts over with the larger size.
        store(0, kCalibrationInfoPartitionId, pb::Bytes(8, 0));
        a.readPartitionBytes(accessorId, kCalibrationInfoPartitionId, bytes, changeCount);
        EXPECT_EQ(bytes, larger);
        AbsTime time;
        std::int32_t interval = 0;
        // The getter sees the new content too: interval 36 instead of 12.
        EXPECT_TRUE(a.getCalibrationTime(kCalibrationInfoPartitionId, time, interval, "", 0));
        EXPECT_EQ(interval, 36);
        return 0;
    });
}

TEST_F(AccessorTest, SetThenGetTimesAndCredential) {
    addFlashAccessor();
    store(0, kCalibrationInfoPartitionId, calibrationPartition("ABCD"));
    const AbsTime newTime(3950000000, 42);
    const AbsTime newDue(3990000000, 0);
    withAccessor([&](CalibrationInfoAccessor& a) {
        EXPECT_TRUE(a.setCalibrationTime(kCalibrationInfoPartitionId, newTime, "", 0));
        EXPECT_TRUE(a.setCalibrationInfoTime(newDue, "", 0));
        EXPECT_TRUE(a.setCalibrationCredential(kCalibrationInfoPartitionId, "QRST", "", 0));
        // The last write, the credential's, was made with flag 1.
        EXPECT_EQ(qv4711halsim_lastWriteFlag(), 1);
        return 0;
    });
    withAccessor([&](CalibrationInfoAccessor& a) {
        AbsTime time;
        std::int32_t interval = 0;
        EXPECT_TRUE(a.getCalibrationTime(kCalibrationInfoPartitionId, time, interval, "", 0));
        EXPECT_EQ(time, newTime);
        // The interval was not set and keeps the 12 that calibrationPartition stored.
        EXPECT_EQ(interval, 12);
        EXPECT_TRUE(a.getCalibrationInfoTime(time, "", 0));
        EXPECT_EQ(time, newDue);
        EXPECT_TRUE(a.checkCalibrationCredential(kCalibrationInfoPartitionId, "QRST", "", 0));
        EXPECT_FALSE(a.checkCalibrationCredential(kCalibrationInfoPartitionId, "ABCD", "", 0));
        // Credentials must match in full: a 3-letter prefix and a 5-letter extension are both
        // refused.
        EXPECT_FALSE(a.checkCalibrationCredential(kCalibrationInfoPartitionId, "QRS", "", 0));
        EXPECT_FALSE(a.checkCalibrationCredential(kCalibrationInfoPartitionId, "QRSTU", "", 0));
        return 0;
    });
}

TEST_F(AccessorTest, SettingATimeOnAnEmptyPartitionCreatesOneEntryOfInstanceThree) {
    addFlashAccessor();
    store(0, kCalibrationInfoPartitionId, {});
    withAccessor([&](CalibrationInfoAccessor& a) {
        EXPECT_TRUE(a.setCalibrationTime(kCalibrationInfoPartitionId, kCalibrated, "", 0));
        return 0;
    });
    // Setting a time on an empty partition writes a whole partition holding one calibration group.
    const pb::Bytes written = stored(0, kCalibrationInfoPartitionId);
    CalDataC::Partition partition;
    tDataReader reader(written.data(), written.size(), true);
    partition.deserialize(reader);
    EXPECT_EQ(partition.header.id, kCalibrationInfoPartitionId);
    ASSERT_EQ(partition.groups.size(), 1u);
    EXPECT_EQ(partition.groups[0].className.view(), "Calibration Info.dqclass");
    ASSERT_EQ(partition.groups[0].entries.size(), 1u);
    // The single entry has UID (0, 3), the value of kCalibrationInfoUid.
    EXPECT_EQ(partition.groups[0].entries[0].uid, CalDataC::Uid(0, 3));
    const auto& bytes = partition.groups[0].entries[0].bytes;
    CalDataC::CalibrationInfo record;
    tDataReader recordReader(bytes.c_str(), bytes.length(), true);
    record.deserialize(recordReader);
    EXPECT_EQ(record.calibrationTime, kCalibrated);
    // Fields the setter was not given are empty or zero, and revision and highest revision are
    // both 2.
    EXPECT_EQ(record.credential.length(), 0u);
    EXPECT_EQ(record.calibrationIntervalMonths, 0);
    EXPECT_EQ(record.calibrationValue, 0.0);
    EXPECT_EQ(record.revisionInfo.revision, 2);
    EXPECT_EQ(record.revisionInfo.highestRevision, 2);
}

TEST_F(AccessorTest, SettersThatCannotStoreWriteNothing) {
    addFlashAccessor();
    store(0, kCalibrationInfoPartitionId, {});
    store(0, 0x000100A0, tablePartition("no calibration group"));
    withAccessor([&](CalibrationInfoAccessor& a) {
        // An empty partition gets no new credential record.
        EXPECT_FALSE(a.setCalibrationCredential(kCalibrationInfoPartitionId, "ABCD", "", 0));
        // A non-empty partition without the calibration group is not given one, so the setter
        // returns false.
        EXPECT_FALSE(a.setCalibrationTime(0x000100A0, kCalibrated, "", 0));
        // A partition that is not listed: an error, and no other partition
        // is touched.
        EXPECT_THROW(a.setCalibrationTime(0x000200A0, kCalibrated, "", 0), vudevicpp::FailException);
        EXPECT_THROW(a.setCalibrationCredential(0x000200A0, "ABCD", "", 0), vudevicpp::FailException);
        // A descriptor that matches no accessor throws, just like an unlisted partition.
        EXPECT_THROW(a.setCalibrationTime(kCalibrationInfoPartitionId, kCalibrated, "other", 0),
                     vudevicpp::FailException);
        return 0;
    });
    // None of the calls above reached da_writePartition.
    EXPECT_EQ(qv4711halsim_callCount("da_writePartition"), 0u);
}

TEST_F(AccessorTest, CalibrationGroupsOfThreeOrMoreEntriesAreNotHandled) {
    addFlashAccessor();
    withAccessor([&](CalibrationInfoAccessor& a) {
        const pb::Bytes record = pb::calibrationInfo("ABCD", kCalibrated, 1);
        CalDataC::CalibrationInfo out;
        // Instance 1 missing from a group of two: an error, not false.
        CalDataC::Partition two = pb::partitionOf(
            {pb::Group{pb::kCalibrationInfoClass, {{CalDataC::Uid(0, 2), 0, record}, {CalDataC::Uid(0, 3), 0, record}}}});
        EXPECT_EQ(thrownCode([&] { a.findCalibrationInfo(two, out, 1); }), qvkzl::kErrorCalDataTruncated);
        // The UID type is not compared.
        EXPECT_TRUE(a.findCalibrationInfo(two, out, 2));
        CalDataC::Partition three = pb::partitionOf({pb::Group{
            pb::kCalibrationInfoClass,
            {{CalDataC::Uid(0, 1), 0, record}, {CalDataC::Uid(0, 2), 0, record}, {CalDataC::Uid(0, 3), 0, record}}}});
        // A group of three entries is not handled: both the lookup and the store return false
        // rather than throw.
        EXPECT_FALSE(a.findCalibrationInfo(three, out, 1));
        EXPECT_FALSE(a.storeCalibrationInfo(out, three, 1));
        // The first group of that name decides.
        CalDataC::Partition twoGroups = pb::partitionOf(
            {pb::Group{pb::kCalibrationInfoClass, {}},
             pb::Group{pb::kCalibrationInfoClass, {{CalDataC::Uid(0, 1), 0, record}}}});
        EXPECT_EQ(thrownCode([&] { a.findCalibrationInfo(twoGroups, out, 1); }), qvkzl::kErrorCalDataTruncated);
        // Storing into the first, empty group succeeds even though finding in it throws.
        EXPECT_TRUE(a.storeCalibrationInfo(out, twoGroups, 1));
        return 0;
    });
}

TEST_F(AccessorTest, StoredAndMasterCredentials) {
    addFlashAccessor();
    store(0, kCalibrationInfoPartitionId, calibrationPartition(""));
    const MasterCredential master = [] {
        // A master credential read the way the setting is read.
        qvtestsupport::ScratchDir dir("calinfo-master");
        const std::string path = dir.file("masterCalibrationCredential");
        qvtestsupport::writeFile(path, "MQRS\n", 0644);
        return MasterCredential::fromFile(path);
    }();
    // fromFile accepts only a root-owned file, so this credential is configured only when the
    // tests run as root.
    ASSERT_TRUE(master.configured()) << "the tests run as root";
    withAccessor(
        [&](CalibrationInfoAccessor& a) {
            // A stored empty credential accepts an empty one.
            EXPECT_TRUE(a.checkCalibrationCredential(kCalibrationInfoPartitionId, "", "", 0));
            EXPECT_FALSE(a.checkCalibrationCredential(kCalibrationInfoPartitionId, "ABCD", "", 0));
            EXPECT_TRUE(a.checkCalibrationCredential(kCalibrationInfoPartitionId, "MQRS", "", 0));
            // The master credential is compared byte for byte, so lower case is refused.
            EXPECT_FALSE(a.checkCalibrationCredential(kCalibrationInfoPartitionId, "mqrs", "", 0));
            return 0;
        },
        master);
    // The master credential is taken without reaching the device.
    store(0, kCalibrationInfoPartitionId, {});
    const std::uint32_t before = qv4711halsim_callCount("da_getAccessors");
    withAccessor(
        [&](CalibrationInfoAccessor& a) {
            EXPECT_TRUE(a.checkCalibrationCredential(kCalibrationInfoPartitionId, "MQRS", "", 0));
            EXPECT_THROW(a.checkCalibrationCredential(kCalibrationInfoPartitionId, "ABCD", "", 0),
                         vudevicpp::FailException);
            return 0;
        },
        master);
    // The accepted master check makes no getAccessors call; the refused one makes two, as a count
    // query followed by a fetch does.
    EXPECT_EQ(qv4711halsim_callCount("da_getAccessors") - before, 2u);  // the refused check only
}

// Debug lines printed while a scan runs.
std::string* gDebugLines = nullptr;
// Appends each debug line to the string gDebugLines points to, so that pointer must be set while
// output is routed here.
void collectDebugLine(const char* line) { *gDebugLines += line; }

TEST_F(AccessorTest, NoCredentialReachesAnErrorOrADebugLine) {
    std::string lines;
    gDebugLines = &lines;
    qvsdbg_Settings& settings = *qvsdbg_settings();
    const qvsdbg_Settings saved = settings;
    // Threshold 0 lets every debug message through to collectDebugLine; both settings are restored
    // from saved before the checks.
    settings.threshold = 0;
    settings.output = collectDebugLine;

    // The stored, the given and the master credential: none of them may appear in an exception
    // text, a payload or a debug line.
    const std::vector<std::string> secrets = {"ZQXW", "GVNK", "MQRS"};
    std::vector<std::string> reports;
    // Each scan uses fresh sessions and records the texts of whichever of the three exception
    // kinds is thrown; a scan that throws nothing adds no report.
    const auto scan = [&](const std::function<void(CalibrationInfoAccessor&)>& use, const MasterCredential& master) {
        try {
            Sessions sessions(deviceBinding_, dataAccessBinding_);
            CalibrationInfoAccessor accessor(*sessions.dataAccessProxy, cache_, master);
            use(accessor);
        } catch (const qverr::Exception& e) {
            reports.push_back(e.what());
            reports.push_back(e.status().payload());
        } catch (const vudevicpp::HResultException& e) {
            reports.push_back(e.what());
            reports.push_back(e.errorInfo() != nullptr ? e.errorInfo() : "");
        } catch (const std::exception& e) {
            reports.push_back(e.what());
        }
    };
    // A missing file yields an unconfigured credential without a report.
    const MasterCredential fromNowhere = MasterCredential::fromFile("/nonexistent/masterCalibrationCredential");
    const auto check = [](const std::string& given) {
        return [given](CalibrationInfoAccessor& a) {
            a.checkCalibrationCredential(kCalibrationInfoPartitionId, given, "", 0);
        };
    };

    scan(check("GVNK"), fromNowhere);  // no accessor
    addFlashAccessor();
    store(0, kCalibrationInfoPartitionId, calibrationPartition("ZQXW"));
    // The read of the stored partition is made to fail once.
    qv4711halsim_failNext("da_readPartition", -3, 1, 1);
    scan(check("GVNK"), fromNowhere);  // the read fails
    scan([](CalibrationInfoAccessor& a) { a.setCalibrationCredential(0x000200A0, "GVNK", "", 0); }, fromNowhere);
    pb::Bytes cut = calibrationPartition("ZQXW");
    // Cutting 9 bytes off the end truncates the record inside the calibration group.
    cut.resize(cut.size() - 9);
    store(0, kCalibrationInfoPartitionId, cut);  // truncated in the record
    scan(check("GVNK"), fromNowhere);
    scan([](CalibrationInfoAccessor& a) { a.setCalibrationCredential(kCalibrationInfoPartitionId, "GVNK", "", 0); },
         fromNowhere);
    store(0, kCalibrationInfoPartitionId, {0x02, 0x09, 0x09});  // a revision too new
    scan(check("GVNK"), fromNowhere);
    // The same check, with whatever credential the standard location yields.
    scan(check("GVNK"), MasterCredential::fromStandardLocation());
    settings = saved;
    gDebugLines = nullptr;

    // At least six texts must have been collected; every report and all debug output are then
    // searched for each secret.
    EXPECT_GE(reports.size(), 6u);
    for (const std::string& secret : secrets) {
        for (const std::string& report : reports) EXPECT_EQ(report.find(secret), std::string::npos) << report;
        EXPECT_EQ(lines.find(secret), std::string::npos) << lines;
    }
}

}  // namespace
