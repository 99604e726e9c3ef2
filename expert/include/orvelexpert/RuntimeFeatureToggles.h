// The feature toggles of the expert's device items: one settings accessor
// and one toggle set over the file
// "/var/local/tavrix/systemsettings/qvorvelvudeviexpert_features.ini".
// Construction reads no file; the first query does, once.
#ifndef ORVELEXPERT_RUNTIMEFEATURETOGGLES_H
#define ORVELEXPERT_RUNTIMEFEATURETOGGLES_H

#include <runtimetoggles/RuntimeToggles.h>

namespace OrvelVudEVIExpert {

class RuntimeFeatureToggles {
public:
    // `baseDirectory` stands for "/var/local" (tests name a scratch
    // directory). Throws qverr::Exception when the accessor or the toggle
    // set cannot be set up.
    RuntimeFeatureToggles();
    explicit RuntimeFeatureToggles(const char* baseDirectory);
    RuntimeFeatureToggles(const RuntimeFeatureToggles&) = delete;
    RuntimeFeatureToggles& operator=(const RuntimeFeatureToggles&) = delete;

    // Whether the item offers the second LO association. A toggle that
    // cannot be read is off; the first answer holds for this object's life.
    bool isQuintaMorrowSupportEnabled();

private:
    // Both members report through one status, checked once they stand.
    RuntimeFeatureToggles(const char* baseDirectory, qvapal::tStatus&& status);

    // Declaration order matters: the toggle set goes before its accessor.
    runtime_toggles::SystemSettingsAccessor accessor_;
    runtime_toggles::RuntimeToggles<bool, bool, 6> toggles_;
};

}  // namespace OrvelVudEVIExpert

#endif
