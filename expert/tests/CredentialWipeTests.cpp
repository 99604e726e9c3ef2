// No credential of a calibration change, neither the stored one it is checked
// against nor the new one the IF module stores, is left in memory the items
// give back: every heap block freed while a change is validated or applied is
// searched for both, in UTF-8 and in the wide characters of the property bag
// (the allocation probe replaces the global operator new and delete of this
// program and wraps its free()).
#include "AccessoryCalibrationTestSupport.h"
#include "IFModuleTestSupport.h"

#include <orvelexpert/PropertyTags.h>

#include <qvtestsupport/AllocationProbe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace OrvelVudEVIExpert;
using qv::cmn::AbsTime;
using qvtestsupport::FreedBlockWatch;

// Too long for a short text's own buffer, so held on the heap, and never
// turning up by chance; in wide characters each just fits the watch. The new
// one has the stored one's length, so that writing it keeps the stand-in's
// partition in its block (the device's memory is not the items' to wipe).
const std::string kStored = "stored-cred-7Qx2";
const std::string kNew = "newer-cred-4Ht8K";
const std::wstring kStoredWide(kStored.begin(), kStored.end());
const std::wstring kNewWide(kNew.begin(), kNew.end());

std::string bytesOf(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// Made before any watch, as are all the texts the test gives or compares.
const std::vector<std::string> kWatched = {kStored, kNew, bytesOf(kStoredWide), bytesOf(kNewWide)};

constexpr HRESULT kRefused = vudevicpp::InvCalCredentialsException::kHResult;

// A change as the host hands it over: `credential`, the new credential and
// both calibration times. The texts go in as wide characters, so that no
// converted copy of the test's own is freed first: a block reused from it
// would still hold the credential.
vudevicpp::PropertyBagHandle change(const std::wstring& credential) {
    auto bag = orvelexperttest::newBag();
    EXPECT_EQ(bag->SetString(kTagCredential, credential.c_str()), S_OK);
    EXPECT_EQ(bag->SetString(kTagNewCredential, kNewWide.c_str()), S_OK);
    bag.setTimestamp(kTagLastCalibration, AbsTime(3'850'000'000, 0));
    bag.setTimestamp(kTagCalibrationDue, AbsTime(3'950'000'000, 0));
    return bag;
}

struct Case {
    const char* what;
    const std::wstring& credential;
    std::vector<std::uint32_t> tags;
    bool apply;
    HRESULT thrown;
};

struct Outcome {
    HRESULT thrown = 0;
    std::set<std::uint32_t> accepted;
    // Blocks freed meanwhile: searched, and holding a credential.
    std::size_t searched = 0;
    std::size_t holding = 0;
};

// Validates or applies the change of a case through the item, watching the
// blocks freed meanwhile.
Outcome run(vudevicpp::Item& item, const Case& c) {
    const auto changes = change(c.credential);
    Outcome outcome;
    bool result = false;
    std::string message;
    const std::function<void()> call = [&] {
        if (c.apply) {
            item.applyChanges(changes.get(), c.tags, result, message);
        } else {
            item.validateChanges(changes.get(), c.tags, outcome.accepted, message);
        }
    };
    const FreedBlockWatch watch(kWatched);
    outcome.thrown = orvelexperttest::thrownHResult(call);
    outcome.searched = watch.blocksSearched();
    outcome.holding = watch.blocksHolding();
    return outcome;
}

void expectNothingLeft(const Case& c, const Outcome& outcome) {
    EXPECT_EQ(outcome.thrown, c.thrown);
    if (!c.apply && c.thrown == 0) {
        EXPECT_EQ(outcome.accepted, std::set<std::uint32_t>(c.tags.begin(), c.tags.end()));
    }
    EXPECT_GT(outcome.searched, 0u) << "the watch saw no block freed";
    EXPECT_EQ(outcome.holding, 0u);
}

bool holds(const std::vector<std::uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class IFModuleCredentialWipeTest : public ifmoduletest::IFModuleCalibrationTest {};

TEST_F(IFModuleCredentialWipeTest, NoFreedBlockHoldsTheStoredOrTheNewCredential) {
    const Case cases[] = {
        {"validating with the stored credential", kStoredWide,
         {kTagLastCalibration, kTagCredential, kTagNewCredential}, false, 0},
        {"validating with another credential", kNewWide, {kTagLastCalibration, kTagNewCredential}, false, kRefused},
        {"applying a new credential", kStoredWide, {kTagLastCalibration, kTagNewCredential}, true, 0},
        {"applying with another credential", kNewWide, {kTagNewCredential}, true, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeCalibration(kStored, 3'800'000'000, 12, false);
        expectNothingLeft(c, run(*item_, c));
        // The new credential was stored only when it was applied.
        const bool written = c.apply && c.thrown == 0;
        EXPECT_EQ(holds(partition(), kNew), written);
        EXPECT_EQ(holds(partition(), kStored), !written);
    }
}

class AccessoryCredentialWipeTest : public accessorycalibrationtest::AccessoryCalibrationTest {};

TEST_F(AccessoryCredentialWipeTest, NoFreedBlockHoldsTheStoredOrTheNewCredential) {
    const Case cases[] = {
        {"validating with the stored credential", kStoredWide,
         {kTagLastCalibration, kTagCalibrationDue, kTagCredential}, false, 0},
        {"validating with another credential", kNewWide, {kTagLastCalibration, kTagCredential}, false, kRefused},
        {"applying with the stored credential", kStoredWide, {kTagLastCalibration, kTagCalibrationDue}, true, 0},
        {"applying with another credential", kNewWide, {kTagLastCalibration}, true, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The IF module's credential guards the accessory's changes.
        store(moduleFlash_, kCalibrationInfoPartitionId, accessorycalibrationtest::calibrationPartition(kStored));
        store(headFlash_, kCalibrationInfoPartitionId, accessorycalibrationtest::calibrationPartition("HEAD"));
        expectNothingLeft(c, run(*item_, c));
    }
}

}  // namespace
