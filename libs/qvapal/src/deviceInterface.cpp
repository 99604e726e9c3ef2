/*
 * Lists a driver tree's device interface directories of a given type with glob, then reads small
 * files beside each one. search builds a pattern under root_, matching any device or one named
 * device, runs glob and keeps only real directories. next, atEnd and currentEntry then walk the
 * kept entries in sorted order. The accessors derive paths from the current entry: its
 * interfacePath file, property files under the device directory two levels up, and the device name
 * between root_ and the deviceInterfaces component. Each new search, and the destructor, frees the
 * previous glob result.
 */
#include <qvapal/deviceInterface.h>

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace qvapal {
namespace {

constexpr const char kSite[] = "./dep_mirror/deps/qvapal/includes/qvapal/protons/enumeration/linuxU/tDeviceInterfaceIterator";
constexpr int kOpenAttempts = 10;
constexpr const char kInterfacesDir[] = "/deviceInterfaces/";

// Reports code on the status with kSite and the given location value, so each call site can be
// told apart.
void raise(tStatus& status, std::int64_t code, std::uint64_t line) noexcept {
    status.setCode(code, kComponentName, kSite, line);
}

// A name that goes into the search pattern must not widen it: no path
// separators, no parent references, no pattern characters.
bool safePatternName(const char* name) noexcept {
    // Example: "usb" passes, while "../x", "a/b" and "u*" are rejected; an empty name is rejected
    // too.
    if (name == nullptr || name[0] == '\0') return false;
    if (std::strstr(name, "..") != nullptr) return false;
    return std::strpbrk(name, "/*?[]\\") == nullptr;
}

// Appends `text` with every pattern character escaped, so a root directory
// is matched literally whatever its name.
bool appendEscaped(char* out, std::size_t capacity, std::size_t& used, const char* text) noexcept {
    for (const char* p = text; *p != '\0'; ++p) {
        const bool special = std::strchr("*?[]\\", *p) != nullptr;
        // Counting one byte beyond the write keeps room for the terminator. Text that will not fit
        // fails rather than being cut short.
        if (used + (special ? 2 : 1) >= capacity) return false;
        if (special) out[used++] = '\\';
        out[used++] = *p;
    }
    out[used] = '\0';
    return true;
}

bool appendText(char* out, std::size_t capacity, std::size_t& used, const char* text) noexcept {
    const std::size_t n = std::strlen(text);
    // Copies the terminator too, so out stays a C string after each step.
    if (used + n >= capacity) return false;
    std::memcpy(out + used, text, n + 1);
    used += n;
    return true;
}

bool isDirectory(const char* path) noexcept {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads at most kMaxFileBytes of a file. Returns the byte count, or -1
// with the status set.
long readSmallFile(const char* path, char* buffer, tStatus& status, std::uint64_t line) noexcept {
    int fd = -1;
    // The open is retried up to kOpenAttempts times whatever the error. Only one read is done, so
    // at most kMaxFileBytes come back, and the data is not NUL-terminated.
    for (int attempt = 0; attempt < kOpenAttempts && fd < 0; ++attempt) fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        raise(status, qvapalerr_resourceNotFound, line);
        return -1;
    }
    ssize_t n;
    do {
        n = read(fd, buffer, tDeviceInterfaceIterator::kMaxFileBytes);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n < 0) {
        raise(status, qvapalerr_ioError, line);
        return -1;
    }
    return static_cast<long>(n);
}

}  // namespace

constexpr const char tDeviceInterfaceIterator::kDriverRoot[];

struct tDeviceInterfaceIterator::tMatches {
    glob_t found{};
};

tDeviceInterfaceIterator::tDeviceInterfaceIterator(const char* root) noexcept {
    // A null root falls back to kDriverRoot. A missing trailing slash is added, so the pattern and
    // getDeviceName can put names right after root_.
    const char* text = root != nullptr ? root : kDriverRoot;
    const std::size_t n = std::strlen(text);
    root_.assign(text, n);
    if (n == 0 || text[n - 1] != '/') {
        tStatus ignored;  // a failure leaves the flag, which every search reports
        root_.append("/", ignored);
    }
}

tDeviceInterfaceIterator::~tDeviceInterfaceIterator() { release(); }

void tDeviceInterfaceIterator::release() noexcept {
    if (matches_ != nullptr) {
        globfree(&matches_->found);
        delete matches_;
        matches_ = nullptr;
    }
    count_ = 0;
    position_ = 0;
}

void tDeviceInterfaceIterator::findAll(tInterfaceType type, tStatus& status) noexcept {
    search(type.text, nullptr, status);
}

void tDeviceInterfaceIterator::findForDevice(tInterfaceType type, tDeviceName device, tStatus& status) noexcept {
    // Releasing first leaves the iterator at its end, so a rejected device name never exposes
    // entries of an earlier search.
    if (!safePatternName(device.text)) {
        release();
        raise(status, qvapalerr_invalidParameter, __LINE__);
        return;
    }
    search(type.text, device.text, status);
}

void tDeviceInterfaceIterator::search(const char* type, const char* device, tStatus& status) noexcept {
    // Released before any check, so every failure below leaves an empty iterator.
    release();
    if (status.isFatal()) return;
    if (!safePatternName(type)) {
        raise(status, qvapalerr_invalidParameter, __LINE__);
        return;
    }
    if (root_.allocationFailed()) {
        raise(status, qvapalerr_memoryFull, __LINE__);
        return;
    }
    // <root>/<device or *>/deviceInterfaces/<type>\*  (the doubled backslash
    // matches one literal backslash after the type name)
    char pattern[kMaxFileBytes];
    std::size_t used = 0;
    pattern[0] = '\0';
    const bool fits = appendEscaped(pattern, sizeof pattern, used, root_.c_str()) &&
                      appendText(pattern, sizeof pattern, used, device != nullptr ? device : "*") &&
                      appendText(pattern, sizeof pattern, used, "/deviceInterfaces/") &&
                      appendText(pattern, sizeof pattern, used, type) &&
                      appendText(pattern, sizeof pattern, used, "\\\\*");
    if (!fits) {
        raise(status, qvapalerr_bufferTooSmall, __LINE__);
        return;
    }
    matches_ = new (std::nothrow) tMatches;
    if (matches_ == nullptr) {
        raise(status, qvapalerr_memoryFull, __LINE__);
        return;
    }
    glob_t& found = matches_->found;
    // GLOB_NOMATCH ends the search with no entries and no error; other glob failures are reported.
    const int rc = glob(pattern, GLOB_ONLYDIR, nullptr, &found);
    if (rc != 0) {
        release();
        if (rc != GLOB_NOMATCH) raise(status, qvapalerr_softwareFaultAPALInternalUseOnly, __LINE__);
        return;
    }
    // GLOB_ONLYDIR is only a hint: keep the directories, in their sorted
    // order, at the front of the list (glob still frees every entry).
    for (std::size_t i = 0; i < found.gl_pathc; ++i) {
        char* path = found.gl_pathv[i];
        if (!isDirectory(path)) continue;
        // Shifts the entries from count_ up to i right by one and puts the directory at count_.
        // With [file A, dir B], B moves to slot 0, A moves to slot 1, and count_ becomes 1.
        for (std::size_t j = i; j > count_; --j) found.gl_pathv[j] = found.gl_pathv[j - 1];
        found.gl_pathv[count_++] = path;
    }
    position_ = 0;
}

void tDeviceInterfaceIterator::next() noexcept {
    // Stops at count_, so calling next at the end does nothing.
    if (position_ < count_) ++position_;
}

bool tDeviceInterfaceIterator::atEnd() const noexcept { return position_ >= count_; }

const char* tDeviceInterfaceIterator::currentEntry() const noexcept {
    return atEnd() ? nullptr : matches_->found.gl_pathv[position_];
}

void tDeviceInterfaceIterator::getInterfacePath(tInterfacePath& result, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    const char* entry = currentEntry();
    if (entry == nullptr) {
        raise(status, qvapalerr_resourceNotFound, __LINE__);
        return;
    }
    char path[kMaxFileBytes];
    // A return at or above the buffer size means snprintf truncated the path.
    if (std::snprintf(path, sizeof path, "%s/interfacePath", entry) >= static_cast<int>(sizeof path)) {
        raise(status, qvapalerr_bufferTooSmall, __LINE__);
        return;
    }
    char buffer[kMaxFileBytes];
    const long n = readSmallFile(path, buffer, status, __LINE__);
    if (n < 0) return;
    // Accepts up to 255 bytes, with the terminator written after them. length counts that
    // terminator, so 10 bytes read give length 11.
    if (n > 255) {
        raise(status, qvapalerr_bufferTooSmall, __LINE__);
        return;
    }
    std::memcpy(result.path, buffer, static_cast<std::size_t>(n));
    result.path[n] = '\0';
    result.length = static_cast<std::uint64_t>(n) + 1;
}

void tDeviceInterfaceIterator::getBusProperty(const char* name, void* destination, std::size_t capacity,
                                              std::size_t* count, tStatus& status) const noexcept {
    getProperty("busProperties", name, destination, capacity, count, status);
}

void tDeviceInterfaceIterator::getDeviceProperty(const char* name, void* destination, std::size_t capacity,
                                                 std::size_t* count, tStatus& status) const noexcept {
    getProperty("deviceProperties", name, destination, capacity, count, status);
}

void tDeviceInterfaceIterator::getProperty(const char* kind, const char* name, void* destination,
                                           std::size_t capacity, std::size_t* count,
                                           tStatus& status) const noexcept {
    if (status.isFatal()) return;
    const char* entry = currentEntry();
    if (entry == nullptr) {
        raise(status, qvapalerr_resourceNotFound, __LINE__);
        return;
    }
    // The device directory is the entry without its last two components
    // (the interface name and "deviceInterfaces").
    char path[kMaxFileBytes];
    std::size_t length = std::strlen(entry);
    // Example: /r/dev1/deviceInterfaces/usb drops usb, its slash, deviceInterfaces and its slash,
    // leaving /r/dev1. An entry with fewer components shrinks to length 0.
    for (int strip = 0; strip < 2; ++strip) {
        while (length > 0 && entry[length - 1] != '/') --length;
        if (length > 0) --length;  // the separator itself
    }
    // A null kind or name becomes empty text rather than being passed to snprintf.
    const int written = std::snprintf(path, sizeof path, "%.*s/%s/%s", static_cast<int>(length), entry,
                                      kind != nullptr ? kind : "", name != nullptr ? name : "");
    if (written < 0 || written >= static_cast<int>(sizeof path)) {
        raise(status, qvapalerr_bufferTooSmall, __LINE__);
        return;
    }
    char buffer[kMaxFileBytes];
    const long n = readSmallFile(path, buffer, status, __LINE__);
    if (n < 0) return;
    // count is set before the capacity check, so a null or too-small destination still learns the
    // file's size along with bufferTooSmall.
    if (count != nullptr) *count = static_cast<std::size_t>(n);
    if (destination == nullptr || capacity < static_cast<std::size_t>(n)) {
        raise(status, qvapalerr_bufferTooSmall, __LINE__);
        return;
    }
    std::memcpy(destination, buffer, static_cast<std::size_t>(n));
}

void tDeviceInterfaceIterator::getDeviceName(tBasicString& name, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    // The name is cleared first, so every error leaves it empty.
    name.erase(0, name.length());
    const char* entry = currentEntry();
    if (entry == nullptr) {
        raise(status, qvapalerr_resourceNotFound, __LINE__);
        return;
    }
    // Example: root /r/ and entry /r/dev1/deviceInterfaces/usb give dev1. Without a
    // deviceInterfaces component, the whole rest of the entry is taken.
    const char* start = std::strncmp(entry, root_.c_str(), root_.length()) == 0 ? entry + root_.length() : entry;
    const char* end = std::strstr(start, kInterfacesDir);
    const std::size_t n = end != nullptr ? static_cast<std::size_t>(end - start) : std::strlen(start);
    // Only a failure raised by this assign is reported, not one already flagged on name before the
    // call. An empty result is not an error.
    const bool hadFailed = name.allocationFailed();
    name.assign(start, n);
    if (n != 0 && (name.length() != n || (!hadFailed && name.allocationFailed()))) {
        raise(status, qvapalerr_memoryFull, __LINE__);
    }
}

}  // namespace qvapal
