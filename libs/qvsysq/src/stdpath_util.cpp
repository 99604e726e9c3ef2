/*
 * Keeps a process-wide table of standard directories, starting from the nineteen rows of kRows,
 * and answers the getters and relocatePath from it. StandardDirectories first copies each row as
 * both default and current. It then asks the relocation library, when that library loads and
 * exports its function, to replace current for each name. The first failure stays in buildStatus_,
 * which every later lookup merges and throws. The table is built once, through a function-local
 * static that kBuiltAtLoad forces at load, and is only read afterwards. readWholeFile and
 * readShareDir read the share-directory pointer file and fall back to the default directory when
 * it cannot be read.
 */
#include <qvsysq/stdpath_util.h>

#include <qvapal/memory.h>
#include <qvapal/status.h>
#include <qvdynlib/dynload.h>
#include <qverr/exception.h>
#include <qverr/systemError.h>
#include <qverr/json.h>
#include <qvhtl/err/Allocator.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include <dlfcn.h>

namespace qvsysq {

namespace {

constexpr char kSourceFile[] = "stdpath_util";

// These are the sites readWholeFile reports for an open failure and a short read; its other raise
// sites use QVSYSQ_SITE.
const qverr::SourceLocation kOpenSite = {kSourceFile, 224, qvapal::kComponentName, "qvapalerr_resourceNotFound"};
const qverr::SourceLocation kShortReadSite = {kSourceFile, 249, qvapal::kComponentName, "qvapalerr_osFault"};

// The raise sites of this file's own design carry their real line.
#define QVSYSQ_SITE(errorConstant) \
    (qverr::SourceLocation{kSourceFile, __LINE__, qvapal::kComponentName, errorConstant})

// One built-in directory, with its name and default, copied into an Entry when the table is built.
struct Row {
    const char* name;
    const char* defaultDir;
};

// Order matters. Relocation asks for the names in this order, and a negative answer stops the
// rest. relocatePath also prefers the earlier row on a tie, for example lib64dir over nativelibdir
// for "/usr/lib64".
constexpr Row kRows[] = {
    {"prefixdir", "/usr"},
    {"execprefixdir", "/usr"},
    {"bindir", "/usr/bin"},
    {"sbindir", "/usr/sbin"},
    {"libdir", "/usr/lib"},
    {"lib32dir", "/usr/lib"},  // not /usr/lib32: 32-bit libraries live with the others here
    {"lib64dir", "/usr/lib64"},
    {"nativelibdir", "/usr/lib64"},
    {"multiarchlibdir", "/usr/lib/x86_64-linux-gnu"},
    {"libexecdir", "/usr/libexec"},
    {"sharedstatedir", "/var/lib"},
    {"datarootdir", "/usr/share"},
    {"datadir", "/usr/share"},
    {"sysconfdir", "/etc"},
    {"localstatedir", "/var"},
    {"runstatedir", "/var/run"},
    {"includedir", "/usr/include"},
    {"docdir", "/usr/share/doc"},
    {"initddir", "/etc/init.d"},
};

using RelocateFunction = int (*)(const char* name, char* buffer, int bufferSize);

// current starts equal to defaultDir and changes only on a positive relocation answer;
// relocatePath matches on defaultDir and substitutes current.
struct Entry {
    qvhtl::BasicString name;
    qvhtl::BasicString defaultDir;
    qvhtl::BasicString current;
};

// Checking the length first means a stored name matches only when it is exactly those `length`
// bytes, not when it merely begins with them.
bool sameBytes(const qvhtl::BasicString& s, const char* p, std::size_t length) noexcept {
    return s.length() == length && std::memcmp(s.c_str(), p, length) == 0;
}

// The process-wide table. Written only by its constructor; read without
// locks afterwards.
class StandardDirectories {
public:
    // Every failure goes to buildStatus_ instead of throwing, so construction always completes,
    // possibly with a partial table.
    StandardDirectories() noexcept {
        for (const Row& row : kRows) {
            // A failed add stops the filling: buildStatus_ holds the error and the later rows are
            // missing.
            if (!add(row.name, row.defaultDir, row.defaultDir)) break;
        }
        // The load status is never merged into buildStatus_, so a missing library or symbol leaves
        // the defaults in place with no error.
        qverr::Status loadStatus;  // a missing library or symbol is reported nowhere
        void* library = qvdynlib::load(kRelocationLibrary, RTLD_NOW | RTLD_GLOBAL, loadStatus);
        if (library == nullptr) return;
        relocate_ = reinterpret_cast<RelocateFunction>(qvdynlib::getSymbol(library, kRelocationFunction, loadStatus));
        if (relocate_ != nullptr) {
            // After a negative answer or any other failure, relocateOne returns at once for the
            // remaining names, so they keep their defaults.
            for (const Row& row : kRows) relocateOne(row.name);
        }
        qvdynlib::close(library);
    }

    ~StandardDirectories() { delete[] entries_; }

    StandardDirectories(const StandardDirectories&) = delete;
    StandardDirectories& operator=(const StandardDirectories&) = delete;

    const qverr::Status& buildStatus() const noexcept { return buildStatus_; }
    // begin and end let a range-for walk only the filled entries, in table order.
    const Entry* begin() const noexcept { return entries_; }
    const Entry* end() const noexcept { return entries_ + count_; }

    // A linear search by exact name returns nullptr for an unknown name, which lookup reports as
    // qvapalerr_osFault.
    const Entry* find(const char* name) const noexcept {
        const std::size_t length = std::strlen(name);
        for (const Entry& entry : *this) {
            if (sameBytes(entry.name, name, length)) return &entry;
        }
        return nullptr;
    }

private:
    Entry* findMutable(const char* name) noexcept {
        const std::size_t length = std::strlen(name);
        for (std::size_t i = 0; i < count_; ++i) {
            if (sameBytes(entries_[i].name, name, length)) return &entries_[i];
        }
        return nullptr;
    }

    // The first growth allocates one slot per row; later growth doubles, so 19 slots become 38 if
    // a twentieth name is added. Existing entries are moved into the new array. On failure the
    // function returns false with buildStatus_ set and leaves count_ unchanged.
    bool add(const char* name, const char* defaultDir, const char* current) noexcept {
        if (count_ == capacity_) {
            const std::size_t newCapacity = capacity_ == 0 ? sizeof kRows / sizeof kRows[0] : capacity_ * 2;
            Entry* grown = new (std::nothrow) Entry[newCapacity];
            if (grown == nullptr) {
                qvhtl::err::Allocator::raiseMemoryFull(buildStatus_);
                return false;
            }
            for (std::size_t i = 0; i < count_; ++i) grown[i] = std::move(entries_[i]);
            delete[] entries_;
            entries_ = grown;
            capacity_ = newCapacity;
        }
        Entry& entry = entries_[count_];
        entry.name.assign(name, buildStatus_);
        entry.defaultDir.assign(defaultDir, buildStatus_);
        entry.current.assign(current, buildStatus_);
        // count_ rises only when all three assignments succeeded, so a half-filled entry is never
        // inside the visible range.
        if (buildStatus_.isError()) return false;
        ++count_;
        return true;
    }

    void relocateOne(const char* name) noexcept {
        // Once anything has failed, including an earlier negative answer, no further names are
        // asked.
        if (buildStatus_.isError()) return;
        qvapal::tStatus allocation;
        char* buffer = static_cast<char*>(qvapal::allocateArrayNoThrow(kRelocationBufferSize, allocation));
        if (buffer == nullptr) {
            qverr::convertAPALStatus(allocation, buildStatus_);
            return;
        }
        // The buffer starts empty, so an answer that writes nothing still reads as an empty text.
        buffer[0] = '\0';
        const int answer = relocate_(name, buffer, kRelocationBufferSize);
        // The library promises a terminated text; a buffer filled to its end
        // must still not be read past it.
        buffer[kRelocationBufferSize - 1] = '\0';
        if (answer > 0) {
            // A name that the table lacks gets a new entry whose default and current are both the
            // answer.
            Entry* entry = findMutable(name);
            if (entry != nullptr) {
                entry->current.assign(buffer, buildStatus_);
            } else {
                add(name, buffer, buffer);
            }
        } else if (answer < 0) {
            // Every later lookup and every relocatePath call throws this code.
            buildStatus_.setCode(qvapalerr_resourceNotFound);
        }
        qvapal::releaseArray(buffer);
    }

    RelocateFunction relocate_ = nullptr;  // used only while the table is built
    // An array of capacity_ slots whose first count_ are filled; it is freed in the destructor.
    Entry* entries_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
    // Holds the build's first failure for the rest of the process; lookup and relocatePath merge
    // it on every call.
    qverr::Status buildStatus_;
};

const StandardDirectories& table() {
    // A function-local static is initialised exactly once, even with concurrent first callers, and
    // is destroyed at process exit.
    static const StandardDirectories directories;
    return directories;
}

// The table is built when the library is loaded, not in the middle of the
// first caller's work.
[[maybe_unused]] const bool kBuiltAtLoad = (table(), true);

using qverr::throwIfError;

// The build status is merged first, so after a failed build every name throws, including names
// that were filled before the failure.
std::string lookup(const char* name) {
    const StandardDirectories& directories = table();
    qverr::Status status;
    status.merge(directories.buildStatus());
    std::string result;
    if (!status.isError()) {
        const Entry* entry = directories.find(name);
        if (entry != nullptr) {
            result.assign(entry->current.c_str(), entry->current.length());
        } else {
            // An unknown name is an error here, never an empty directory.
            status.setCode(qvapalerr_osFault);
        }
    }
    throwIfError(status);
    return result;
}

// Raises `code` at `site` and, when taken, adds
//   "internal_error": {"api": "errno", "code": error, "string": its text}
// and returns the cursor for the "qvsysq_debug" object that follows.
char* raiseWithErrno(qverr::Status& status, std::int32_t code, const qverr::SourceLocation& site, int error) noexcept {
    // When the code is not taken, nullptr comes back and no errno object is added.
    if (!status.setCodeAt(code, site)) return nullptr;
    return qverr::addErrnoError(status, error);
}

}  // namespace

std::string getPrefixDir() { return lookup("prefixdir"); }
std::string getExecPrefixDir() { return lookup("execprefixdir"); }
std::string getBinDir() { return lookup("bindir"); }
std::string getSbinDir() { return lookup("sbindir"); }
std::string getLibDir() { return lookup("libdir"); }
std::string getLib32Dir() { return lookup("lib32dir"); }
std::string getLib64Dir() { return lookup("lib64dir"); }
std::string getNativeLibDir() { return lookup("nativelibdir"); }
std::string getMultiarchLibDir() { return lookup("multiarchlibdir"); }
std::string getLibexecDir() { return lookup("libexecdir"); }
std::string getSharedStateDir() { return lookup("sharedstatedir"); }
std::string getDataRootDir() { return lookup("datarootdir"); }
std::string getDataDir() { return lookup("datadir"); }
std::string getSysconfDir() { return lookup("sysconfdir"); }
std::string getLocalStateDir() { return lookup("localstatedir"); }
std::string getRunStateDir() { return lookup("runstatedir"); }
std::string getIncludeDir() { return lookup("includedir"); }
std::string getDocDir() { return lookup("docdir"); }
std::string getInitdDir() { return lookup("initddir"); }

// Picks the entry whose default is the longest prefix of path. For "/usr/lib64/x.so" the prefixes
// "/usr", "/usr/lib" and "/usr/lib64" all match; lib64dir wins, and the result is its current
// directory followed by "/x.so".
std::string relocatePath(const std::string& path) {
    const StandardDirectories& directories = table();
    qverr::Status status;
    status.merge(directories.buildStatus());
    std::string result;
    if (!status.isError()) {
        const Entry* chosen = nullptr;
        for (const Entry& entry : directories) {
            const std::size_t length = entry.defaultDir.length();
            // Skipping empty defaults stops an entry with no default from matching every path.
            if (length == 0 || length > path.size()) continue;
            if (std::memcmp(path.data(), entry.defaultDir.c_str(), length) != 0) continue;
            // The strict '>' keeps the earlier row when two defaults have equal length.
            if (chosen == nullptr || length > chosen->defaultDir.length()) chosen = &entry;
        }
        // Allocation failures become qvapalerr_memoryFull in status, so they leave through
        // throwIfError like every other failure rather than as standard exceptions.
        try {
            if (chosen == nullptr) {
                result = path;
            } else {
                const std::size_t rest = chosen->defaultDir.length();
                result.reserve(chosen->current.length() + (path.size() - rest));
                result.assign(chosen->current.c_str(), chosen->current.length());
                result.append(path, rest, std::string::npos);
            }
        } catch (const std::bad_alloc&) {
            status.setCodeAt(qvapalerr_memoryFull, QVSYSQ_SITE("qvapalerr_memoryFull"));
        } catch (const std::length_error&) {
            status.setCodeAt(qvapalerr_memoryFull, QVSYSQ_SITE("qvapalerr_memoryFull"));
        }
    }
    throwIfError(status);
    return result;
}

qv::cmn::WideString relocatePathWide(const qv::cmn::WideString& path) {
    const qv::cmn::NarrowString narrow(path, qv::cmn::usAscii);
    const std::string relocated = relocatePath(std::string(narrow.c_str(), narrow.size()));
    return qv::cmn::WideString(relocated.data(), relocated.data() + relocated.size());
}

// Whatever the getter throws passes through unchanged, and no widening happens.
qv::cmn::WideString toWidePath(std::string (*getter)()) {
    const std::string path = getter();
    return qv::cmn::WideString(path.data(), path.data() + path.size());
}

qv::cmn::WideString getMultiarchLibDirWide() { return toWidePath(&getMultiarchLibDir); }

// Each virtual forwards to its free getter, so an override in a derived class changes only the
// calls made through the wrapper.
SysqWrapper_Linux::~SysqWrapper_Linux() = default;
std::string SysqWrapper_Linux::prefixdir() { return getPrefixDir(); }
std::string SysqWrapper_Linux::execprefixdir() { return getExecPrefixDir(); }
std::string SysqWrapper_Linux::bindir() { return getBinDir(); }
std::string SysqWrapper_Linux::sbindir() { return getSbinDir(); }
std::string SysqWrapper_Linux::libdir() { return getLibDir(); }
std::string SysqWrapper_Linux::lib32dir() { return getLib32Dir(); }
std::string SysqWrapper_Linux::lib64dir() { return getLib64Dir(); }
std::string SysqWrapper_Linux::nativelibdir() { return getNativeLibDir(); }
std::string SysqWrapper_Linux::multiarchlibdir() { return getMultiarchLibDir(); }
std::string SysqWrapper_Linux::libexecdir() { return getLibexecDir(); }
std::string SysqWrapper_Linux::sharedstatedir() { return getSharedStateDir(); }
std::string SysqWrapper_Linux::datarootdir() { return getDataRootDir(); }
std::string SysqWrapper_Linux::datadir() { return getDataDir(); }
std::string SysqWrapper_Linux::sysconfdir() { return getSysconfDir(); }
std::string SysqWrapper_Linux::localstatedir() { return getLocalStateDir(); }
std::string SysqWrapper_Linux::runstatedir() { return getRunStateDir(); }
std::string SysqWrapper_Linux::includedir() { return getIncludeDir(); }
std::string SysqWrapper_Linux::docdir() { return getDocDir(); }
std::string SysqWrapper_Linux::initddir() { return getInitdDir(); }

// The steps are: open, find the size by seeking to the end, allocate size + 1 bytes, then read.
// Each failure sets one code with its payload, closes the file if it was opened, and returns. A
// short read still leaves the buffer resized and partly filled.
void readWholeFile(const char* path, std::vector<char>& buffer, qverr::Status& status) {
    if (status.isError()) return;
    const qverr::json::Grower grower = status.grower();
    // "e": the descriptor must not leak into programs the host starts.
    std::FILE* file = path != nullptr ? std::fopen(path, "rbe") : nullptr;
    if (file == nullptr) {
        // A null path is reported as EINVAL with an empty filename and is never passed to fopen.
        const int error = path != nullptr ? errno : EINVAL;
        char* cursor = raiseWithErrno(status, qvapalerr_resourceNotFound, kOpenSite, error);
        cursor = qverr::json::beginObject(cursor, "qvsysq_debug", grower);
        cursor = qverr::json::addString(cursor, "desc", "error opening file", grower);
        cursor = qverr::json::addString(cursor, "filename", path != nullptr ? path : "", grower);
        qverr::json::endObject(cursor);
        return;
    }
    // A file without a size (a pipe, for instance) cannot be read whole.
    long end = -1;
    // Both the seek and the tell must succeed; if the seek fails, end stays at -1, and a failed
    // ftell returns -1.
    if (std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
    if (end < 0) {
        char* cursor = raiseWithErrno(status, qvapalerr_osFault, QVSYSQ_SITE("qvapalerr_osFault"), errno);
        cursor = qverr::json::beginObject(cursor, "qvsysq_debug", grower);
        cursor = qverr::json::addString(cursor, "desc", "could not determine the size of file", grower);
        cursor = qverr::json::addString(cursor, "filename", path, grower);
        qverr::json::endObject(cursor);
        std::fclose(file);
        return;
    }
    // The size probe left the position at the end, so reading starts only after the rewind.
    std::rewind(file);
    const std::size_t size = static_cast<std::size_t>(end);
    try {
        // The bytes are zeroed and one extra is added, so a 12-byte file gives a 13-byte buffer
        // whose last byte is NUL.
        buffer.assign(size + 1, '\0');
    } catch (const std::exception&) {
        if (status.setCodeAt(qvapalerr_memoryFull, QVSYSQ_SITE("qvapalerr_memoryFull"))) {
            // This payload gets no errno object, unlike the other failures; only the qvsysq_debug
            // object is written.
            char* cursor = status.payloadCursor(2);
            cursor = qverr::json::beginObject(cursor, "qvsysq_debug", grower);
            cursor = qverr::json::addString(cursor, "desc", "no memory for the content of file", grower);
            cursor = qverr::json::addUInt64(cursor, "fileSize", size, grower);
            cursor = qverr::json::addString(cursor, "filename", path, grower);
            qverr::json::endObject(cursor);
        }
        std::fclose(file);
        return;
    }
    // errno is cleared first, so a short read that sets no errno reports 0 rather than a stale
    // value.
    errno = 0;
    // At most size bytes are read; if the file grew after the probe, only its first size bytes are
    // kept.
    const std::size_t read = std::fread(buffer.data(), 1, size, file);
    if (read < size) {
        char* cursor = raiseWithErrno(status, qvapalerr_osFault, kShortReadSite, errno);
        cursor = qverr::json::beginObject(cursor, "qvsysq_debug", grower);
        cursor = qverr::json::addString(cursor, "desc", "didn't read full content of file", grower);
        cursor = qverr::json::addUInt64(cursor, "fileSize", size, grower);
        cursor = qverr::json::addUInt64(cursor, "fread_return", read, grower);
        cursor = qverr::json::addString(cursor, "filename", path, grower);
        qverr::json::endObject(cursor);
    }
    buffer[size] = '\0';
    std::fclose(file);
}

// readStatus is kept separate from the caller's status, so a read failure becomes the default
// directory without leaving an error behind.
void readShareDir(const char* pointerFile, qvhtl::BasicString& out, qverr::Status& status) {
    if (status.isError()) return;
    std::vector<char> content;
    qverr::Status readStatus;
    readWholeFile(pointerFile, content, readStatus);
    if (readStatus.isError()) {
        // A missing or unreadable pointer file is not an error.
        out.assign(kDefaultShareDir, status);
        return;
    }
    // The NUL that readWholeFile appended is part of the text until the
    // trailing trim removes it.
    const char* first = content.data();
    // For content "  /opt/share/\n" plus the appended NUL, the trailing loop removes the NUL, "\n"
    // and "/", and the leading loop removes two spaces, giving "/opt/share".
    const char* last = first + content.size();
    while (last != first) {
        const unsigned char c = static_cast<unsigned char>(last[-1]);
        // '/' is trimmed as well, so a file holding only "/" or "///" gives the empty text.
        if (c != '\0' && c != '/' && std::isspace(c) == 0) break;
        --last;
    }
    while (first != last && std::isspace(static_cast<unsigned char>(*first)) != 0) ++first;
    // Empty or all-blank content yields an empty out, not kDefaultShareDir.
    out.assign(first, last, status);
}

void getShareDir(qvhtl::BasicString& out, qverr::Status& status) { readShareDir(kSharePointerFile, out, status); }

}  // namespace qvsysq
