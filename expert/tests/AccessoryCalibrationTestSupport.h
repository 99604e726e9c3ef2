// Fixture of the calibration tests of found accessories: a radio head found
// on port 2 of the IF module at kPath, over the stand-in hardware library's
// partition store. The module's flash accessor (empty-named) holds the
// credential that guards changes, "ABCD"; the head's own, named by its
// resource name, holds its calibration times and the credential "HEAD"; the
// module's file accessor holds the port calibration records.
#ifndef ORVELEXPERT_TESTS_ACCESSORYCALIBRATIONTESTSUPPORT_H
#define ORVELEXPERT_TESTS_ACCESSORYCALIBRATIONTESTSUPPORT_H

#include <orvelexpert/AccessoryItems.h>

#include "AccessoryTestSupport.h"

#include "partitionBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace accessorycalibrationtest {

using namespace accessorytest;
using namespace OrvelVudEVIExpert;
namespace pb = partitionbuilder;
using qv::cmn::AbsTime;

constexpr char kPath[] = "/dev/qv/if0";
constexpr char kHead[] = "head";
const AbsTime kCalibrated(3800000000, 7);
const AbsTime kDue(3900000000, 0);

inline pb::Bytes calibrationPartition(const std::string& credential, AbsTime time = kCalibrated,
                                      std::int32_t interval = 12) {
    return pb::calibrationInfoPartition(kCalibrationInfoPartitionId, credential, time, interval, kDue);
}

inline AccessoryRecord foundHead() {
    AccessoryRecord record;
    record.descriptor = kHead;
    record.productId = 0x4E05;
    record.port = 2;
    record.serialNumber = "S1";
    record.parentName = "IF";
    record.parentProductId = 0x4E04;
    record.ifModuleName = "IF";
    record.interfacePath = kPath;
    return record;
}

class AccessoryCalibrationTest : public HardwareTest {
  protected:
    void SetUp() override {
        HardwareTest::SetUp();
        moduleFlash_ = qv4711halsim_addAccessor(kPath, 0, "");
        headFlash_ = qv4711halsim_addAccessor(kPath, 0, kHead);
        moduleFile_ = qv4711halsim_addAccessor(kPath, 1, "");
        store(moduleFlash_, kCalibrationInfoPartitionId, calibrationPartition("ABCD"));
        store(headFlash_, kCalibrationInfoPartitionId, calibrationPartition("HEAD"));
        configs_ = std::make_unique<Configurations>(tree_, "", "", "");
        item_ = std::make_unique<t836XItem>("IF/2/S1", foundHead(), *configs_->heads, 0);
        item_->refresh();
    }
    void TearDown() override {
        item_.reset();
        configs_.reset();
        HardwareTest::TearDown();
    }
    static void store(std::uint32_t accessor, std::uint32_t partition, const pb::Bytes& bytes) {
        qv4711halsim_setPartition(kPath, accessor, partition, bytes.data(), bytes.size());
    }
    vudevicpp::PropertyBagHandle changes(const char* credential) {
        auto bag = newBag();
        if (credential != nullptr) bag.setString(0x106D000, credential);
        bag.setTimestamp(0x1015000, AbsTime(4000000000, 0));
        bag.setTimestamp(0x1017000, AbsTime(4100000000, 0));
        return bag;
    }
    void apply(const vudevicpp::PropertyBagHandle& bag, const std::vector<std::uint32_t>& tags) {
        bool result = false;
        std::string message;
        item_->applyChanges(bag.get(), tags, result, message);
    }

    StateTree tree_;
    std::uint32_t moduleFlash_ = 0, headFlash_ = 0, moduleFile_ = 0;
    std::unique_ptr<Configurations> configs_;
    std::unique_ptr<t836XItem> item_;
};

}  // namespace accessorycalibrationtest

#endif  // ORVELEXPERT_TESTS_ACCESSORYCALIBRATIONTESTSUPPORT_H
