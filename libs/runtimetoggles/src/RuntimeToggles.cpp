/*
 * Implements the settings accessor and the boolean toggle set. Every toggle operation takes the
 * accessor's mutex through Lock and works on state the accessor owns: the settings path, a cache
 * from path to parsed document, and a map binding each set to the document it reads. Each set also
 * keeps its own remembered answers in values_. A query runs isEnabled, then loadLocked (build the
 * path once, reuse or read the document, bind the set), then readValue, and finally remembers the
 * answer. clearLocked and the destructor remove cache and binding entries before destroying a
 * document, and the destructor destroys it only when no other set is bound to it.
 */
#include <runtimetoggles/RuntimeToggles.h>

namespace runtime_toggles {

namespace {

using qvapal::tStatus;

// Recorded as the source of every status raised here; the tests check a status's file field
// against this text.
constexpr const char kSource[] = "RuntimeToggles";

// Raise sites.
constexpr std::uint64_t kLineAccessorCreate = 307;
// Each constant is stored as the status's line by one or more raise calls below. kLineInvalidName
// and kLineLoad each serve several calls, and the tests compare against these values.
constexpr std::uint64_t kLineGivenStatus = 660;
constexpr std::uint64_t kLineAccessorStatusGiven = 662;
constexpr std::uint64_t kLineAccessorStatusOwn = 663;
constexpr std::uint64_t kLineEmptyValue = 1084;
constexpr std::uint64_t kLineNoValueKey = 1226;
constexpr std::uint64_t kLineNoDocument = 1229;
constexpr std::uint64_t kLineInvalidName = 1232;
constexpr std::uint64_t kLineLoad = 1278;
constexpr std::uint64_t kLineNoFileName = 1501;

// Stores the code under the platform component name, kSource and the site number. Whether an
// earlier code in the status survives is decided by setCode, and no caller uses the returned flag.
bool raise(tStatus& status, std::int64_t code, std::uint64_t line) noexcept {
    return status.setCode(code, qvapal::kComponentName, kSource, line);
}

// Holds the accessor's mutex for one scope.
class Lock {
public:
    // The handle is copied once, here. A disabled set never gets this far, because every operation
    // and the destructor return first when status_ is fatal. An operation that already holds the
    // lock may take it again, since the header requires a recursive mutex.
    explicit Lock(iSystemSettingsAccessor& accessor) noexcept : handle_(*accessor.getMutex()) {
        qvapal::quarks::lockMutex(handle_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { qvapal::quarks::unlockMutex(handle_); }

private:
    qvapal::quarks::tMutexHandle handle_;
};

// Empties the buffer first so that appendString writes from its start. The append's status is
// thrown away, so a text longer than size - 1 is cut silently rather than reported.
void copyText(char* buffer, std::size_t size, const char* text) noexcept {
    tStatus unused;
    buffer[0] = '\0';
    qvapal::quarks::appendString(buffer, text, size, unused);
}

}  // namespace

SystemSettingsAccessor::SystemSettingsAccessor(tStatus& status) noexcept {
    qvapal::quarks::createMutex(mutex_, status);
    if (status.isFatal()) raise(status_, status.code, kLineAccessorCreate);
}

SystemSettingsAccessor::~SystemSettingsAccessor() {
    // Normally the toggle sets took their documents with them; whatever is
    // left (a binding that could not be allocated) must not leak.
    iniCache_.eraseIf([](ini_document* document) {
        ini_destroy(document);
        return true;
    });
    // Bindings only point at documents the cache owned, which were all destroyed just above, so
    // clearing them frees nothing more.
    bindings_.clear();
    qvapal::quarks::destroyMutex(mutex_);
}

RuntimeToggles<bool, bool, 6>::RuntimeToggles(iSystemSettingsAccessor& accessor, const char* component,
                                              const char* fileName, const char* vendorDirectory,
                                              const char* baseDirectory, tStatus& status) noexcept
    : accessor_(&accessor) {
    // The texts are copied before any status check, so even a disabled set holds its cut copies.
    copyText(baseDirectory_, sizeof baseDirectory_, baseDirectory);
    copyText(component_, sizeof component_, component);
    copyText(fileName_, sizeof fileName_, fileName);
    copyText(vendorDirectory_, sizeof vendorDirectory_, vendorDirectory);
    // A fatal status from the caller is recorded only in status_, at site 660; the caller's status
    // is left as it came.
    if (status.isFatal()) {
        raise(status_, status.code, kLineGivenStatus);
    } else {
        const tStatus& accessorStatus = *accessor.getStatus();
        // A failed accessor is reported twice, to the caller at site 662 and to status_ at site
        // 663, so each side can tell where it was seen.
        if (accessorStatus.isFatal()) {
            raise(status, accessorStatus.code, kLineAccessorStatusGiven);
            raise(status_, accessorStatus.code, kLineAccessorStatusOwn);
        }
    }
}

RuntimeToggles<bool, bool, 6>::~RuntimeToggles() {
    // A disabled set never bound itself, so there is nothing to undo and the mutex is not touched.
    if (status_.isFatal()) return;
    Lock lock(*accessor_);
    Bindings& bindings = *accessor_->getBindings();
    ini_document** bound = bindings.find(this);
    if (bound == nullptr) return;
    ini_document* document = *bound;
    // The binding is removed before the check below so that this set's own entry is not counted as
    // another reader.
    bindings.erase(this);
    const auto isDocument = [document](ini_document* other) { return other == document; };
    if (!bindings.anyOf(isDocument)) {
        // The cache is keyed by path, so its entry is found by matching the document pointer. It
        // is removed before the document is destroyed, so no entry is left pointing at freed
        // memory.
        accessor_->getIniCache()->eraseIf(isDocument);
        ini_destroy(document);
    }
}

// Writes into the caller's buffer, up to kPathSize. With base "/var/local", vendor "tavrix",
// component "c" and file "f.ini", the result is "/var/local/tavrix/systemsettings/c_f.ini". An
// empty vendor drops "/tavrix", and an empty component gives ".../systemsettings_f.ini".
void RuntimeToggles<bool, bool, 6>::buildPath(char* path, tStatus& status) const noexcept {
    // Returns before touching the path, so the accessor's path stays empty and the next load tries
    // to build it again.
    if (fileName_[0] == '\0') {
        raise(status, qvapalerr_invalidParameter, kLineNoFileName);
        return;
    }
    tStatus unused;
    const auto append = [path, &unused](const char* text) {
        qvapal::quarks::appendString(path, text, kPathSize, unused);
    };
    path[0] = '\0';
    append(baseDirectory_);
    if (vendorDirectory_[0] != '\0') {
        append("/");
        append(vendorDirectory_);
    }
    append("/");
    append(kSettingsDirectory);
    if (component_[0] != '\0') {
        append("/");
        append(component_);
    }
    append("_");
    append(fileName_);
}

void RuntimeToggles<bool, bool, 6>::loadLocked(tStatus& status) noexcept {
    // The path lives in the accessor and is built by the first set that loads. Later sets on the
    // same accessor use it as it stands, whatever their own file name or directories.
    char* path = accessor_->getPath();
    if (path[0] == '\0') {
        buildPath(path, status);
        if (status.isFatal()) return;
    }
    IniCache& cache = *accessor_->getIniCache();
    ini_document* document = nullptr;
    if (ini_document** cached = cache.find(path)) {
        document = *cached;
    } else {
        // Both a failed allocation and a failed read report through site 1278.
        document = ini_create(0);
        if (document == nullptr) {
            raise(status, qvapalerr_memoryFull, kLineLoad);
            return;
        }
        const int result = ini_load(document, path);
        // Cached even when loading failed: a missing or broken file is read
        // once per accessor and then answers as an empty document.
        tStatus insertStatus;
        // A fresh status lets assign fail only for lack of memory, not because of anything the
        // caller's status already holds. On failure the document is destroyed because nothing else
        // refers to it.
        if (!cache.assign(path, document, insertStatus)) {
            ini_destroy(document);
            status.merge(insertStatus);
            return;
        }
        // The read error is raised only after the document is cached, so the caller sees it once.
        // Later queries find the cached document and report per missing key instead.
        if (result != INI_OK) raise(status, result, kLineLoad);
    }
    Bindings& bindings = *accessor_->getBindings();
    // A set is bound once. If binding fails, the document stays in the cache and is destroyed by
    // the accessor's destructor.
    if (bindings.find(this) == nullptr) {
        tStatus insertStatus;
        if (!bindings.assign(this, document, insertStatus)) status.merge(insertStatus);
    }
}

// The section is the component followed by the name, cut to kTextSize - 1 characters. With a
// 600-character component, the component alone fills 511 characters and the name adds nothing.
void RuntimeToggles<bool, bool, 6>::readValue(const char* name, bool* value, tStatus& status) noexcept {
    const char* path = accessor_->getPath();
    ini_document* const* document = accessor_->getIniCache()->find(path);
    char section[kTextSize] = {};
    // Name checks come after the path has been built and the file loaded, so a load error takes
    // precedence over an empty name.
    if (component_[0] == '\0' || name[0] == '\0') {
        raise(status, qvapalerr_invalidParameter, kLineInvalidName);
    } else if (document != nullptr) {
        tStatus unused;
        qvapal::quarks::appendString(section, component_, sizeof section, unused);
        qvapal::quarks::appendString(section, name, sizeof section, unused);
        if (ini_keyExists(*document, section, kValueKey) == 0) {
            raise(status, qvapalerr_resourceNotFound, kLineNoValueKey);
        }
    } else {
        raise(status, qvapalerr_softwareFaultAPALInternalUseOnly, kLineNoDocument);
    }
    // Every branch above that did not find the key has raised a fatal code, so from here on the
    // document is non-null and the section exists.
    if (status.isFatal()) return;

    int flag = 0;
    const int result = ini_getBool(*document, section, kValueKey, &flag);
    // Only a result of 1 gives the read flag. A result of 0 is raised at site 1084. Any other
    // result gives false without a status, which is how "yes" or "1" read as off.
    if (result == 1) {
        *value = flag != 0;
    } else {
        // Any text but "True" is off; an empty one is also reported.
        *value = false;
        if (result == 0) raise(status, qvapalerr_softwareFaultAPALInternalUseOnly, kLineEmptyValue);
    }
}

void RuntimeToggles<bool, bool, 6>::isEnabled(const char* name, const bool* defaultValue, bool* value,
                                              tStatus& status) noexcept {
    // A disabled set leaves value exactly as the caller initialised it.
    if (status_.isFatal()) return;
    if (value == nullptr) {
        raise(status, qvapalerr_invalidParameter, kLineInvalidName);
        return;
    }
    *value = defaultValue != nullptr && *defaultValue;
    // An earlier failure of the caller must not become this toggle's
    // remembered answer.
    if (status.isFatal()) return;
    // A null name is looked up and remembered as the empty name; readValue then raises it as
    // invalid.
    if (name == nullptr) name = "";

    Lock lock(*accessor_);
    // A remembered answer, whether read earlier or given by set, returns without touching the file
    // or any status.
    if (const bool* cached = values_.find(name)) {
        *value = *cached;
        return;
    }
    loadLocked(status);
    // When the load failed, readValue is skipped and value keeps the default. That default is
    // still remembered below, so the load error is reported only by this first query.
    if (status.isNotFatal() && accessor_->getPath()[0] != '\0') readValue(name, value, status);

    tStatus insertStatus;
    // The answer is remembered even when a status was raised above, which is what makes every
    // report happen once per name.
    if (!values_.assign(name, *value, insertStatus)) status.merge(insertStatus);
}

void RuntimeToggles<bool, bool, 6>::set(const char* name, const bool* value, tStatus& status) noexcept {
    // Unlike isEnabled, a null value here is rejected without writing anything.
    if (status_.isFatal() || status.isFatal()) return;
    if (value == nullptr) {
        raise(status, qvapalerr_invalidParameter, kLineInvalidName);
        return;
    }
    Lock lock(*accessor_);
    tStatus insertStatus;
    if (!values_.assign(name, *value, insertStatus)) status.merge(insertStatus);
}

// Only this set's answers are forgotten; other sets bound to the same document keep theirs.
void RuntimeToggles<bool, bool, 6>::clearLocked() noexcept {
    values_.clear();
    const char* path = accessor_->getPath();
    if (path[0] == '\0') return;
    IniCache& cache = *accessor_->getIniCache();
    ini_document** cached = cache.find(path);
    if (cached == nullptr) return;
    ini_document* document = *cached;
    // Every set's binding to the document is removed first, so their destructors later find none
    // and do not destroy it again.
    accessor_->getBindings()->eraseIf([document](ini_document* other) { return other == document; });
    // The accessor's path is kept, so the next load finds no cached document and reads the file
    // afresh.
    cache.erase(path);
    ini_destroy(document);
}

void RuntimeToggles<bool, bool, 6>::clear(tStatus& status) noexcept {
    if (status_.isFatal() || status.isFatal()) return;
    Lock lock(*accessor_);
    clearLocked();
}

void RuntimeToggles<bool, bool, 6>::load(tStatus& status) noexcept {
    if (status_.isFatal() || status.isFatal()) return;
    Lock lock(*accessor_);
    loadLocked(status);
}

void RuntimeToggles<bool, bool, 6>::reload(tStatus& status) noexcept {
    if (status_.isFatal() || status.isFatal()) return;
    Lock lock(*accessor_);
    clearLocked();
    // The load's outcome is collected in its own status and then merged into the caller's, so a
    // failed read such as a missing file reaches the caller.
    tStatus loadStatus;
    loadLocked(loadStatus);
    status.merge(loadStatus);
}

}  // namespace runtime_toggles
