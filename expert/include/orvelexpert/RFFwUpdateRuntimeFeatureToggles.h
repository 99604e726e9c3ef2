// The feature toggle of privileged firmware-update access, over the same
// settings file as the items' toggles. Construction reads no file.
#ifndef ORVELEXPERT_RFFWUPDATERUNTIMEFEATURETOGGLES_H
#define ORVELEXPERT_RFFWUPDATERUNTIMEFEATURETOGGLES_H

#include <runtimetoggles/RuntimeToggles.h>

namespace rffwupdate {

class RFFwUpdateRuntimeFeatureTogglesInterface {
public:
    virtual ~RFFwUpdateRuntimeFeatureTogglesInterface() = default;
    virtual bool isPrivilegedFwUpdateAccessEnabled() = 0;
};

class RFFwUpdateRuntimeFeatureToggles final : public RFFwUpdateRuntimeFeatureTogglesInterface {
public:
    // `baseDirectory` stands for "/var/local". Throws qverr::Exception when
    // the accessor or the toggle set cannot be set up.
    RFFwUpdateRuntimeFeatureToggles();
    explicit RFFwUpdateRuntimeFeatureToggles(const char* baseDirectory);
    RFFwUpdateRuntimeFeatureToggles(const RFFwUpdateRuntimeFeatureToggles&) = delete;
    RFFwUpdateRuntimeFeatureToggles& operator=(const RFFwUpdateRuntimeFeatureToggles&) = delete;

    // A toggle that cannot be read is off.
    bool isPrivilegedFwUpdateAccessEnabled() override;

private:
    // Both members report through one status, checked once they stand.
    RFFwUpdateRuntimeFeatureToggles(const char* baseDirectory, qvapal::tStatus&& status);

    runtime_toggles::SystemSettingsAccessor accessor_;
    runtime_toggles::RuntimeToggles<bool, bool, 6> toggles_;
};

}  // namespace rffwupdate

#endif
