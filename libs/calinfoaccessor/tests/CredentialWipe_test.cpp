// No stored or new calibration credential is left in memory the accessor
// gives back: every heap block freed while an operation runs is searched for
// it (the allocation probe replaces the global operator new and delete of this
// test program).
#include <calinfoaccessor/CalibrationInfoAccessor.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <qvtestsupport/AllocationProbe.h>
#include "standinDevice.h"

using qvtestsupport::FreedBlockWatch;

namespace {

using namespace standin;
using CalInfoAccessor::CalibrationInfoAccessor;
using CalInfoAccessor::kCalibrationInfoPartitionId;
using CalInfoAccessor::MasterCredential;
using qv::cmn::AbsTime;

// Long enough never to turn up by chance; the new one has the stored one's
// length, so that a write keeps the stand-in's partition in its block (the
// device's own memory is not the accessor's to wipe).
const std::string kStored = "stored-credential-7Qx2Lw9Z";
const std::string kNew = "another-credential-4Ht8Kp3";

class CredentialWipeTest : public StandinTest {};

TEST_F(CredentialWipeTest, NoFreedBlockHoldsTheStoredOrTheNewCredential) {
    // Given and compared texts are the test's own, made before the watch.
    const std::string wrong = "not-the-credential-at-all";
    const std::vector<std::string> watched = {kStored, kNew};
    const char* const newCredential = kNew.c_str();
    const struct {
        const char* what;
        std::function<void(CalibrationInfoAccessor&)> run;
    } cases[] = {
        {"a check of the stored credential",
         [&](CalibrationInfoAccessor& a) {
             EXPECT_TRUE(a.checkCalibrationCredential(kCalibrationInfoPartitionId, kStored, "", 0));
         }},
        {"a check of another credential",
         [&](CalibrationInfoAccessor& a) {
             EXPECT_FALSE(a.checkCalibrationCredential(kCalibrationInfoPartitionId, wrong, "", 0));
         }},
        {"a calibration-time read",
         [](CalibrationInfoAccessor& a) {
             AbsTime time;
             std::int32_t interval = 0;
             EXPECT_TRUE(a.getCalibrationTime(kCalibrationInfoPartitionId, time, interval, "", 0));
         }},
        {"a due-date read",
         [](CalibrationInfoAccessor& a) {
             AbsTime time;
             EXPECT_TRUE(a.getCalibrationInfoTime(time, "", 0));
         }},
        {"a digest",
         [](CalibrationInfoAccessor& a) {
             std::string digest;
             a.computeCalibrationDigest(kCalibrationInfoPartitionId, digest, "", 0);
             EXPECT_EQ(digest.size(), 43u);
         }},
        {"a calibration-time write",
         [](CalibrationInfoAccessor& a) {
             EXPECT_TRUE(a.setCalibrationTime(kCalibrationInfoPartitionId, AbsTime(3800000100, 0), "", 0));
         }},
        {"a due-date write",
         [](CalibrationInfoAccessor& a) { EXPECT_TRUE(a.setCalibrationInfoTime(AbsTime(3900000100, 0), "", 0)); }},
        {"a new credential",
         [&](CalibrationInfoAccessor& a) {
             EXPECT_TRUE(a.setCalibrationCredential(kCalibrationInfoPartitionId, newCredential, "", 0));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qv4711halsim_reset();
        qv4711halsim_addAccessor(kDevice, 0, "");
        // A second calibration partition, so that the digest reads more
        // than the one holding the credential.
        store(0, 0x00010088, pb::partitionBytes({pb::Group{pb::kJsonTextClass,
                                                           {{CalDataC::Uid(1, 1), 0, pb::jsonText("table")}}}}));
        store(0, kCalibrationInfoPartitionId,
              pb::calibrationInfoPartition(kCalibrationInfoPartitionId, kStored, AbsTime(3800000000, 7), 12,
                                           AbsTime(3900000000, 0)));
        CalInfoAccessor::PartitionChangeCache cache;
        Sessions sessions(deviceBinding_, dataAccessBinding_);
        std::size_t holding = 0;
        std::size_t searched = 0;
        {
            const FreedBlockWatch watch(watched);
            {
                CalibrationInfoAccessor accessor(*sessions.dataAccessProxy, cache, MasterCredential());
                c.run(accessor);
            }
            holding = watch.blocksHolding();
            searched = watch.blocksSearched();
        }
        EXPECT_GT(searched, 0u) << "the watch saw no block freed";
        EXPECT_EQ(holding, 0u);
    }
}

}  // namespace
