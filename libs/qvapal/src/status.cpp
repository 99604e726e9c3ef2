/*
 * Stores error codes in a status record under precedence rules, and maps errno values to platform
 * codes. setCode asks codeTakes whether the offered code replaces the current one. Only for a
 * full-size record does it also store the component, the file path (shortened when too long) and
 * the line, and clear the extension list. merge routes another record's fields through setCode, so
 * it obeys the same precedence, and then copies that record's extension words. setCodeFromErrno
 * chains the errno lookup into setCode with this layer's component name.
 */
#include <qvapal/status.h>

#include <cerrno>
#include <cstring>

namespace qvapal {
namespace {

// Copies at most `capacity - 1` characters of `text` and fills the rest of
// the field with NUL, so a stored field never carries stale bytes.
void copyField(char* field, std::size_t capacity, const char* text) noexcept {
    std::size_t n = 0;
    if (text != nullptr) {
        // n never exceeds capacity - 1, so the memset below always writes at least one NUL when
        // capacity is nonzero.
        while (n + 1 < capacity && text[n] != '\0') {
            field[n] = text[n];
            ++n;
        }
    }
    std::memset(field + n, 0, capacity - n);
}

// A path longer than the field keeps its head and its tail (the file name),
// joined by "..".
void copyFile(char* field, const char* path) noexcept {
    constexpr std::size_t kMaxText = tStatus::kFileSize - 1;  // 100
    constexpr std::size_t kKeep = (kMaxText - 2) / 2;         // 49
    const std::size_t length = path != nullptr ? std::strlen(path) : 0;
    if (length <= kMaxText) {
        copyField(field, tStatus::kFileSize, path);
        return;
    }
    // For a 150-character path: the first 49 characters, then "..", then the last 49, filling
    // positions 0 to 99, with the NUL at 100.
    std::memcpy(field, path, kKeep);
    field[kKeep] = '.';
    field[kKeep + 1] = '.';
    std::memcpy(field + kKeep + 2, path + length - kKeep, kKeep);
    field[kMaxText] = '\0';
}

// Zero never replaces anything, any nonzero code fills an empty record, a negative code overrides
// a positive one, and a negative code already held is never replaced; so current 7 with offered -3
// takes, while current -3 with offered -9 does not.
bool codeTakes(std::int64_t current, std::int64_t offered) noexcept {
    if (offered == 0) return false;
    if (current == 0) return true;
    if (current > 0) return offered < 0;
    return false;
}

constexpr int kErrnoTableSize = 131;

struct ErrnoTable {
    std::int32_t code[kErrnoTableSize];
};

// Every slot but 0 starts as the generic OS-fault code; the entries then overwrite their own errno
// slots, so several errno values can share one platform code.
constexpr ErrnoTable buildErrnoTable() {
    ErrnoTable t{};
    t.code[0] = 0;
    for (int i = 1; i < kErrnoTableSize; ++i) t.code[i] = qvapalerr_osFault;
    struct Entry {
        int errnum;
        std::int32_t code;
    };
    constexpr Entry entries[] = {
        {ENOMEM, qvapalerr_memoryFull},
        {ENFILE, qvapalerr_memoryFull},
        {EMFILE, qvapalerr_memoryFull},
        {ENOTTY, qvapalerr_operationNotSupported},
        {ENOTSUP, qvapalerr_operationNotSupported},
        {EINVAL, qvapalerr_invalidParameter},
        {ENOENT, qvapalerr_resourceNotFound},
        {ESRCH, qvapalerr_resourceNotFound},
        {ENXIO, qvapalerr_resourceNotFound},
        {EBADF, qvapalerr_resourceNotFound},
        {ENODEV, qvapalerr_resourceNotFound},
        {ETIMEDOUT, qvapalerr_operationTimedOut},
        {EALREADY, qvapalerr_operationInProgress},
        {EINPROGRESS, qvapalerr_operationInProgress},
        {ENOSPC, qvapalerr_endOfData},
        {EOVERFLOW, qvapalerr_endOfData},
        {EEXIST, qvapalerr_objectNameCollision},
        {EADDRINUSE, qvapalerr_objectNameCollision},
        {EOWNERDEAD, qvapalerr_lockOwnerDied},
        {EDEADLK, qvapalerr_deadlock},
        {ENOLCK, qvapalerr_deadlock},
        {ENOBUFS, qvapalerr_bufferTooSmall},
        {EIDRM, qvapalerr_identifierRemoved},
        {ECONNABORTED, qvapalerr_connectionAborted},
        {EIO, qvapalerr_ioError},
        {EPIPE, qvapalerr_ioError},
        {EBADMSG, qvapalerr_ioError},
        {EINTR, qvapalerr_interrupted},
        {ECONNRESET, qvapalerr_interrupted},
        {EPERM, qvapalerr_accessDenied},
        {EACCES, qvapalerr_accessDenied},
        {EROFS, qvapalerr_accessDenied},
        {EBUSY, qvapalerr_resourceBusy},
    };
    for (const Entry& e : entries) t.code[e.errnum] = e.code;
    return t;
}

constexpr ErrnoTable kErrnoTable = buildErrnoTable();

// Each entry indexes the table directly, so every listed errno must be a valid index; the
// assertion pins the size to one past EOWNERDEAD.
static_assert(EOWNERDEAD == kErrnoTableSize - 1, "the table covers the Linux x86-64 error numbers");

}  // namespace

bool tStatus::setCode(std::int64_t newCode, const char* componentName, const char* sourceFile,
                      std::uint64_t sourceLine) noexcept {
    if (!codeTakes(code, newCode)) return false;
    code = newCode;
    // A record that is not full size carries only the code, so it stops here.
    if (!isFullSize()) return true;
    copyField(component, kComponentSize, componentName);
    copyFile(file, sourceFile);
    line = sourceLine;
    extension[0] = 0;
    return true;
}

void tStatus::merge(const tStatus& other) noexcept {
    const bool otherFull = other.isFullSize();
    // Copies first: `other` may be this very record.
    char otherComponent[kComponentSize] = {};
    char otherFile[kFileSize] = {};
    std::uint64_t otherLine = 0;
    std::uintptr_t otherExtension[kExtensionCount] = {};
    if (otherFull) {
        std::memcpy(otherComponent, other.component, kComponentSize - 1);
        std::memcpy(otherFile, other.file, kFileSize - 1);
        otherLine = other.line;
        std::memcpy(otherExtension, other.extension, sizeof otherExtension);
    }
    if (!setCode(other.code, otherComponent, otherFile, otherLine)) return;
    if (!otherFull || !isFullSize()) return;
    // Extension words are copied up to and including the first zero, which ends the list; slots
    // after it keep their old contents.
    for (std::size_t i = 0; i < kExtensionCount; ++i) {
        extension[i] = otherExtension[i];
        if (otherExtension[i] == 0) break;
    }
}

std::int64_t platformCodeFromErrno(int errorNumber) noexcept {
    // Negative or out-of-range numbers get the OS-fault code, as any unlisted errno does.
    if (errorNumber < 0 || errorNumber >= kErrnoTableSize) return qvapalerr_osFault;
    return kErrnoTable.code[errorNumber];
}

bool setCodeFromErrno(tStatus& status, int errorNumber, const char* sourceFile,
                      std::uint64_t sourceLine) noexcept {
    return status.setCode(platformCodeFromErrno(errorNumber), kComponentName, sourceFile, sourceLine);
}

}  // namespace qvapal
