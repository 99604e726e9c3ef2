/*
 * Two toggle readers look up named boolean switches in features.ini under a vendor directory
 * inside a base directory, which defaults to runtime_toggles::kDefaultBaseDirectory. Each has one
 * query method. Both pass a single status through the construction of the accessor and the toggle
 * store, then throw if either step failed. The queries themselves never throw: any toggle that
 * cannot be read counts as off.
 */
#include <orvelexpert/RFFwUpdateRuntimeFeatureToggles.h>
#include <qvapal/status.h>
#include <orvelexpert/RuntimeFeatureToggles.h>

#include <qverr/exception.h>

namespace {

constexpr const char* kComponent = qvapal::kComponentName;
constexpr const char kFileName[] = "features.ini";
constexpr const char kVendorDirectory[] = "tavrix";

// The value starts out false and any read error is discarded, so an unreadable or missing toggle
// yields false, the same as the default passed in.
bool query(runtime_toggles::RuntimeToggles<bool, bool, 6>& toggles, const char* name) noexcept {
    const bool defaultValue = false;
    bool value = false;
    qvapal::tStatus ignored;  // a toggle that cannot be read is simply off
    toggles.isEnabled(name, &defaultValue, &value, ignored);
    return value;
}

}  // namespace

namespace OrvelVudEVIExpert {

RuntimeFeatureToggles::RuntimeFeatureToggles() : RuntimeFeatureToggles(runtime_toggles::kDefaultBaseDirectory) {}

// The delegating constructor keeps a temporary status alive for the whole member initialisation,
// so accessor_ and toggles_ can both report into it.
RuntimeFeatureToggles::RuntimeFeatureToggles(const char* baseDirectory)
    : RuntimeFeatureToggles(baseDirectory, qvapal::tStatus{}) {}

RuntimeFeatureToggles::RuntimeFeatureToggles(const char* baseDirectory, qvapal::tStatus&& status)
    : accessor_(status), toggles_(accessor_, kComponent, kFileName, kVendorDirectory, baseDirectory, status) {
    qverr::throwIfError(status);
}

bool RuntimeFeatureToggles::isQuintaMorrowSupportEnabled() { return query(toggles_, "QuintaMorrowSupportEnabled"); }

}  // namespace OrvelVudEVIExpert

namespace rffwupdate {

RFFwUpdateRuntimeFeatureToggles::RFFwUpdateRuntimeFeatureToggles()
    : RFFwUpdateRuntimeFeatureToggles(runtime_toggles::kDefaultBaseDirectory) {}

RFFwUpdateRuntimeFeatureToggles::RFFwUpdateRuntimeFeatureToggles(const char* baseDirectory)
    : RFFwUpdateRuntimeFeatureToggles(baseDirectory, qvapal::tStatus{}) {}

RFFwUpdateRuntimeFeatureToggles::RFFwUpdateRuntimeFeatureToggles(const char* baseDirectory,
                                                                 qvapal::tStatus&& status)
    : accessor_(status), toggles_(accessor_, kComponent, kFileName, kVendorDirectory, baseDirectory, status) {
    qverr::throwIfError(status);
}

bool RFFwUpdateRuntimeFeatureToggles::isPrivilegedFwUpdateAccessEnabled() {
    return query(toggles_, "_Permanent_PrivilegedFwUpdateAccessEnabled");
}

}  // namespace rffwupdate
