// Runtime feature toggles: named boolean switches read from a per-component
// INI settings file, so that behaviour can be switched on a system without
// a new build.
//
// A settings accessor knows where the settings file lies and keeps every
// file it parsed; toggle sets bound to an accessor answer whether a named
// toggle is on and remember every answer. The file is located, read and
// parsed on the first query, once per accessor; the first query of a name
// fixes its answer for the life of the toggle set (or until clear/reload).
//
// Settings file: <base>/<vendor>/systemsettings/<component>_<file name>,
// the base being "/var/local" unless a caller (a test) names another. A
// toggle N of component C is the key "Value" of the section "C" + "N" (no
// separator); its value is "True" or "False" in any letter case.
//
// Nothing here throws. Every operation reports through the platform status
// passed last, under the platform layer's precedence rules, and does nothing
// when that status already holds an error.
#ifndef RUNTIMETOGGLES_RUNTIMETOGGLES_H
#define RUNTIMETOGGLES_RUNTIMETOGGLES_H

#include <qvapal/quarks.h>
#include <qvapal/status.h>
#include <qvini/ini.h>
#include <runtimetoggles/OrderedMap.h>

#include <cstddef>

namespace runtime_toggles {

// Room of the settings-file path, NUL included.
constexpr std::size_t kPathSize = 4096;
// Room of the component, file name, vendor directory, toggle names and
// section names, NUL included.
constexpr std::size_t kTextSize = 512;

constexpr const char kDefaultBaseDirectory[] = "/var/local";
constexpr const char kSettingsDirectory[] = "systemsettings";
constexpr const char kValueKey[] = "Value";

// Settings-file path -> the parsed document of that file.
using IniCache = OrderedMap<TextKey<kPathSize>, ini_document*>;
// Toggle set (by address) -> the document it reads.
using Bindings = OrderedMap<AddressKey, ini_document*>;

// The state toggle sets share. Every member is guarded by the mutex, which
// is recursive so that an operation holding it can call another.
class iSystemSettingsAccessor {
public:
    virtual ~iSystemSettingsAccessor() = default;
    virtual qvapal::quarks::tMutexHandle* getMutex() noexcept = 0;
    virtual IniCache* getIniCache() noexcept = 0;
    virtual Bindings* getBindings() noexcept = 0;
    // kPathSize bytes; empty until the first load builds the path.
    virtual char* getPath() noexcept = 0;
    virtual qvapal::tStatus* getStatus() noexcept = 0;
};

class SystemSettingsAccessor final : public iSystemSettingsAccessor {
public:
    // Creates the mutex with `status`; a negative status (given or from the
    // mutex) is recorded as the accessor's own, which disables every toggle
    // set later bound to it.
    explicit SystemSettingsAccessor(qvapal::tStatus& status) noexcept;
    SystemSettingsAccessor(const SystemSettingsAccessor&) = delete;
    SystemSettingsAccessor& operator=(const SystemSettingsAccessor&) = delete;
    // Destroy the toggle sets bound to it first. Documents still cached are
    // destroyed here.
    ~SystemSettingsAccessor() override;

    qvapal::quarks::tMutexHandle* getMutex() noexcept override { return &mutex_; }
    IniCache* getIniCache() noexcept override { return &iniCache_; }
    Bindings* getBindings() noexcept override { return &bindings_; }
    char* getPath() noexcept override { return path_; }
    qvapal::tStatus* getStatus() noexcept override { return &status_; }

private:
    qvapal::quarks::tMutexHandle mutex_ = nullptr;
    IniCache iniCache_;
    Bindings bindings_;
    char path_[kPathSize] = {};
    qvapal::tStatus status_;
};

// A toggle set of values of type TValue with defaults of type TDefault.
// kRevision is the revision of the interface's operation slots: a caller
// built against another revision does not link. Only the boolean set of
// revision 6 exists.
template <typename TValue, typename TDefault, int kRevision>
class iRuntimeToggles;
template <typename TValue, typename TDefault, int kRevision>
class RuntimeToggles;

template <>
class iRuntimeToggles<bool, bool, 6> {
public:
    virtual ~iRuntimeToggles() = default;

    // Whether toggle `name` is on. `value` is set to the default (false for a
    // null default) and then to the cached or read answer. A missing file,
    // section or key gives the default with a status, once: the answer is
    // remembered either way. A value other than "True"/"False" reads as
    // false; an empty one as false with -52003.
    virtual void isEnabled(const char* name, const bool* defaultValue, bool* value,
                           qvapal::tStatus& status) noexcept = 0;
    // Replaces the remembered answer for `name`; the file is not consulted
    // for that name afterwards.
    virtual void set(const char* name, const bool* value, qvapal::tStatus& status) noexcept = 0;
    // clear, then load.
    virtual void reload(qvapal::tStatus& status) noexcept = 0;
    // Binds the set to the settings file's document, reading the file when
    // the accessor has no document for it yet.
    virtual void load(qvapal::tStatus& status) noexcept = 0;
    // Forgets all answers and drops the document (for every set bound to it).
    virtual void clear(qvapal::tStatus& status) noexcept = 0;
};

template <>
class RuntimeToggles<bool, bool, 6> final : public iRuntimeToggles<bool, bool, 6> {
public:
    // Texts longer than kTextSize - 1 (base directory: kPathSize - 1) are
    // cut. A negative given status, or an accessor whose construction failed,
    // leaves the set disabled: it then answers nothing and leaves out values
    // as the caller initialised them.
    RuntimeToggles(iSystemSettingsAccessor& accessor, const char* component, const char* fileName,
                   const char* vendorDirectory, qvapal::tStatus& status) noexcept
        : RuntimeToggles(accessor, component, fileName, vendorDirectory, kDefaultBaseDirectory, status) {}
    RuntimeToggles(iSystemSettingsAccessor& accessor, const char* component, const char* fileName,
                   const char* vendorDirectory, const char* baseDirectory, qvapal::tStatus& status) noexcept;
    RuntimeToggles(const RuntimeToggles&) = delete;
    RuntimeToggles& operator=(const RuntimeToggles&) = delete;
    // Drops the binding, and the document when no other set reads it.
    ~RuntimeToggles() override;

    void isEnabled(const char* name, const bool* defaultValue, bool* value,
                   qvapal::tStatus& status) noexcept override;
    void set(const char* name, const bool* value, qvapal::tStatus& status) noexcept override;
    void reload(qvapal::tStatus& status) noexcept override;
    void load(qvapal::tStatus& status) noexcept override;
    void clear(qvapal::tStatus& status) noexcept override;

    // Outcome of the initialisation; negative means disabled.
    const qvapal::tStatus& status() const noexcept { return status_; }

private:
    using ValueCache = OrderedMap<TextKey<kTextSize>, bool>;

    void loadLocked(qvapal::tStatus& status) noexcept;
    void clearLocked() noexcept;
    void buildPath(char* path, qvapal::tStatus& status) const noexcept;
    void readValue(const char* name, bool* value, qvapal::tStatus& status) noexcept;

    char component_[kTextSize] = {};
    char fileName_[kTextSize] = {};
    char vendorDirectory_[kTextSize] = {};
    // A copy, so that a caller's text need not outlive the set.
    char baseDirectory_[kPathSize] = {};
    iSystemSettingsAccessor* accessor_;
    ValueCache values_;
    qvapal::tStatus status_;
};

}  // namespace runtime_toggles

#endif
