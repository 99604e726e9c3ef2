#include <fcntl.h>
#include <qvapal/status.h>
#include <qvcmn/osdep/system.h>
#include <qverr/exception.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonconfig/afaWrappers/SideFile.h>
#include <qvkzl/errors.h>
#include <qvsdbg/qvsdbg.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "raise.h"

namespace {

using qvjsonconfig::detail::FileFailure;
using qvjsonconfig::detail::kComponent;
using qvjsonconfig::detail::kLockableFileHeader;
using qvjsonconfig::detail::kLockableFileSource;
using qvjsonconfig::detail::throwFileFailure;
using qvjsonconfig::testing::FileStep;
using qvjsonconfig::testing::FileStepHook;
namespace sidefile = qvjsonconfig::sidefile;

constexpr const char kResourceNotFoundName[] = "nQVAPALS100::tStatus::kResourceNotFound";
constexpr const char* kEndOfDataName = qvkzl::names::kEndOfData;

const qverr::SourceLocation kOpenFailed = {kLockableFileSource, 88, kComponent, kResourceNotFoundName};
const qverr::SourceLocation kCreateFailed = {kLockableFileSource, 110, kComponent, kResourceNotFoundName};
const qverr::SourceLocation kWriteFailed = {kLockableFileHeader, 185, kComponent, kEndOfDataName};
const qverr::SourceLocation kTruncateFailed = {kLockableFileHeader, 199, kComponent, kEndOfDataName};
const qverr::SourceLocation kFsyncFailed = {kLockableFileHeader, 204, kComponent, kEndOfDataName};
const qverr::SourceLocation kReadFailed = {kLockableFileHeader, 240, kComponent, kEndOfDataName};
const qverr::SourceLocation kFollowFailed = {kLockableFileSource, 150, kComponent,
                                             "qvapalerr_operationTimedOut"};

constexpr const char kOpenComment[] = "Failed to open file";
constexpr const char kWriteComment[] = "Failed to write file";
constexpr const char kFsyncComment[] = "Failed to fsync file";
constexpr const char kReadComment[] = "Failed to read file";
constexpr const char kReplacedComment[] = "File was replaced by another file; reload it and save again";
constexpr const char kUnsettledComment[] = "File kept being replaced while it was being locked";

constexpr std::int32_t kDebugLevel = QVSDBG_LEVEL_INFO;

// Attempts after the first when a file has to be created, and the pause
// after each failed attempt.
constexpr unsigned kCreateRetries = 5;
constexpr std::uint32_t kCreatePauseMilliseconds = 10;

// Bytes handed to the system per write call.
constexpr std::size_t kWriteChunk = 4096;

// How long the outermost lock follows a path that keeps being replaced,
// not counting the waits for the lock, before it gives up.
constexpr std::chrono::milliseconds kFollowTimeLimit{5000};

std::atomic<FileStepHook> gStepHook{nullptr};
std::atomic<void*> gStepContext{nullptr};
std::atomic<qvjsonconfig::testing::FollowHook> gFollowHook{nullptr};
std::atomic<void*> gFollowContext{nullptr};
std::atomic<std::int64_t> gFollowTimeLimitMs{0};

// 0 to go ahead with `step`, or the errno value a test seam asks for.
int injectedFailure(FileStep step) noexcept {
    const FileStepHook hook = gStepHook.load();
    return hook != nullptr ? hook(step, gStepContext.load()) : 0;
}

[[noreturn]] void throwEndOfData(const qverr::SourceLocation& site, const char* comment, int errorNumber,
                                 const char* path = nullptr) {
    throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData), site,
                     FileFailure{comment, path, errorNumber, true});
}

void pauseBeforeRetry() { qv::cmn::osdep::sleepMilliseconds(kCreatePauseMilliseconds); }

// Each returns 0 or the errno value of the failure.

int truncateFile(int descriptor, off_t length) {
    if (const int injected = injectedFailure(FileStep::kTruncate)) return injected;
    while (ftruncate(descriptor, length) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int syncDescriptor(int descriptor) {
    if (const int injected = injectedFailure(FileStep::kSync)) return injected;
    while (fsync(descriptor) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Makes the entries of `directory` (a created, renamed or removed side file)
// durable.
int syncDirectory(const std::string& directory) {
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    const int result = syncDescriptor(descriptor);
    ::close(descriptor);
    return result;
}

// Writes all of [data, data + length) from the start of the file, in chunks.
int writeFromStart(int descriptor, const char* data, std::size_t length) {
    if (::lseek(descriptor, 0, SEEK_SET) < 0 && errno != ESPIPE) return errno;
    std::size_t done = 0;
    while (done < length) {
        if (const int injected = injectedFailure(FileStep::kWrite)) return injected;
        const std::size_t chunk = std::min(kWriteChunk, length - done);
        const ssize_t written = ::write(descriptor, data + done, chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

// Reads the whole file from its start into `text`, whose room is reused
// when it suffices; the file's size, when known, sizes the text up front so
// that one read call usually does. 0 (`text` holds the content) or the
// errno value (`text` is emptied).
int readFromStart(int descriptor, std::string& text) {
    struct stat info;
    std::size_t size = 4096;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0) {
        // One byte more, so that the end of the file shows without growing.
        size = static_cast<std::size_t>(info.st_size) + 1;
    }
    if (::lseek(descriptor, 0, SEEK_SET) < 0 && errno != ESPIPE) {
        const int error = errno;
        text.clear();
        return error;
    }
    text.resize(size);
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) text.resize(text.size() * 2);
        const ssize_t count = ::read(descriptor, &text[used], text.size() - used);
        if (count < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            text.clear();
            return error;
        }
        if (count == 0) break;
        used += static_cast<std::size_t>(count);
    }
    text.resize(used);
    return 0;
}

// Whether a file of `length` bytes exceeds this process's file-size limit.
// Looked at before writing, because crossing the limit also raises
// SIGXFSZ, which kills a host that has not changed its default.
bool beyondFileSizeLimit(std::size_t length) noexcept {
    struct rlimit limit;
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           static_cast<std::uintmax_t>(length) > static_cast<std::uintmax_t>(limit.rlim_cur);
}

// Reserves the room a text of `length` bytes needs before anything is
// overwritten, so that a full disk or the file-size limit leaves the old
// content as it was. 0 or the errno value.
int reserveRoom(int descriptor, std::size_t length) {
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    const off_t oldSize = info.st_size;
    if (static_cast<std::uintmax_t>(length) <= static_cast<std::uintmax_t>(oldSize)) return 0;
    if (const int injected = injectedFailure(FileStep::kReserve)) return injected;
    if (beyondFileSizeLimit(length)) return EFBIG;
    int result;
    do {
        result = posix_fallocate(descriptor, 0, static_cast<off_t>(length));
    } while (result == EINTR);
    if (result != 0) {
        // An emulated reservation may have extended the file before it
        // failed.
        if (ftruncate(descriptor, oldSize) != 0) {
            // Ignored: the reservation's own failure is what the caller hears of.
        }
    }
    return result;
}

// Replaces the content of the open file in place: reserve the room a longer
// text needs, write, truncate, sync. Throws the matching failure.
void rewriteInPlace(int descriptor, const char* data, std::size_t length) {
    if (const int error = reserveRoom(descriptor, length)) throwEndOfData(kWriteFailed, kWriteComment, error);
    if (const int error = writeFromStart(descriptor, data, length)) {
        throwEndOfData(kWriteFailed, kWriteComment, error);
    }
    if (const int error = truncateFile(descriptor, static_cast<off_t>(length))) {
        throwEndOfData(kTruncateFailed, "Failed to truncate file", error);
    }
    if (const int error = syncDescriptor(descriptor)) throwEndOfData(kFsyncFailed, kFsyncComment, error);
}

void removeQuietly(const std::string& path) noexcept {
    if (::unlink(path.c_str()) != 0) {
        // Ignored: a side file left behind is checked and discarded at the next lock.
    }
}

// Renames a complete side file into place without replacing anything under
// its name: that can only be another holder's side file (or something
// planted), never this holder's. 0 or the errno value.
int renameWithoutReplacing(const std::string& from, const std::string& to) noexcept {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // A file system without the flag: no one else writes side files while
    // the path names the file this process holds locked.
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Removes the side file `path` only while that name still holds the very
// file `expected` (a side file this process wrote or judged): once the path
// was replaced, the name belongs to the side file of the new file's holder.
// 0, or the errno value of a removal that failed.
int removeIfSame(const std::string& path, const struct stat& expected) noexcept {
    struct stat now;
    if (::lstat(path.c_str(), &now) != 0 || !sameFile(now, expected)) return 0;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

// Errors of a side file's name that mean this directory cannot take it
// (read-only, not ours, or something else under the name): the save goes
// in place instead.
bool cannotHoldSideFile(int error) noexcept {
    return error == EACCES || error == EPERM || error == EROFS || error == EEXIST || error == EISDIR ||
           error == ENOTEMPTY || error == ENAMETOOLONG;
}

const char* errorText(int error, char* buffer, std::size_t size) noexcept {
    // The GNU strerror_r returns the text, which may not be in `buffer`.
    return strerror_r(error, buffer, size);
}

// Says that a side file this process may not judge or remove stays where it
// is, and whose it is, so that its owner or an administrator can finish
// the restore.
void leaveSideFile(const std::string& side, uid_t owner, const std::string& path, const char* why) {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    qvsdbg_printMessage(
        kDebugLevel, &site,
        "Left side file %s of user %lld in place (%s); %s is kept as it is until that user or an "
        "administrator locks it.",
        side.c_str(), static_cast<long long>(owner), why, path.c_str());
}

}  // namespace

namespace qvjsonconfig {
namespace testing {

void setFileStepHook(FileStepHook hook, void* context) noexcept {
    gStepContext.store(context);
    gStepHook.store(hook);
}

void setFollowHook(FollowHook hook, void* context) noexcept {
    gFollowContext.store(context);
    gFollowHook.store(hook);
}

void setFollowTimeLimit(std::chrono::milliseconds limit) noexcept { gFollowTimeLimitMs.store(limit.count()); }

}  // namespace testing
}  // namespace qvjsonconfig

LockableFile::LockableFile(const char* path, bool create)
    : path_(path != nullptr ? path : ""),
      stream_(openFile(path, create)),
      lockDepth_(0),
      restorePending_(false),
      sideFileLeft_(false) {
    try {
        fileLock_ = std::make_unique<qvafa::FileLock>(stream_);
    } catch (...) {
        std::fclose(stream_);
        throw;
    }
    nQVAPALS100::tStatus status;
    mutex_.create(status);
    if (status.isFatal()) {
        std::fclose(stream_);
        qverr::throwIfError(status);
    }
}

LockableFile::~LockableFile() {
    // Closing the descriptor also drops a whole-file lock still held.
    mutex_.destroy();
    std::fclose(stream_);
}

std::FILE* LockableFile::openFile(const char* path, bool create) {
    std::FILE* stream = nullptr;
    if (path != nullptr) {
        stream = std::fopen(path, "r+be");
        if (stream == nullptr && create) stream = openCreating(path, kCreateRetries);
    }
    if (stream == nullptr) {
        throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kResourceNotFound), kOpenFailed,
                         FileFailure{kOpenComment, path != nullptr ? path : "", 0, false});
    }
    return stream;
}

std::FILE* LockableFile::openCreating(const char* path, unsigned retries) {
    int lastError = 0;
    for (unsigned attempt = 0; attempt <= retries; ++attempt) {
        createFile(path);
        std::FILE* stream = std::fopen(path, "r+be");
        if (stream != nullptr) return stream;
        lastError = errno;
        pauseBeforeRetry();
    }
    throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kResourceNotFound), kCreateFailed,
                     FileFailure{kOpenComment, path, lastError, true});
}

void LockableFile::createFile(const char* path) {
    // O_EXCL: when two processes create the file at once, one wins and the
    // other simply opens the winner's file.
    const int descriptor = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) return;
    // Other processes of other users write the file too: the umask must not
    // narrow its permissions.
    if (fchmod(descriptor, 0666) != 0) {
        // Ignored: the file is usable as created; other users then fail to open it, and say so.
    }
    if (fsync(descriptor) != 0) {
        // Ignored: an empty new file holds nothing to lose; the first save syncs it.
    }
    // Not retried on EINTR: Linux releases the descriptor in any case.
    ::close(descriptor);
}

int LockableFile::descriptor() const { return fileno(stream_); }

std::string LockableFile::sidePath() const { return path_ + ".saving"; }

std::string LockableFile::partPath() const { return path_ + ".saving.part"; }

std::string LockableFile::directory() const {
    const std::string::size_type slash = path_.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path_.substr(0, slash);
}

void LockableFile::lock() {
    mutex_.lock();
    if (lockDepth_ == 0) {
        try {
            fileLock_->lock();
            followRename();
            finishInterruptedSave();
        } catch (...) {
            fileLock_->unlock();
            mutex_.unlock();
            throw;
        }
    }
    ++lockDepth_;
}

void LockableFile::unlock() {
    if (lockDepth_ == 0) return;  // not locked: nothing to release
    if (--lockDepth_ == 0) fileLock_->unlock();
    mutex_.unlock();
}

void LockableFile::followRename() {
    using Clock = std::chrono::steady_clock;
    const std::int64_t limitMs = gFollowTimeLimitMs.load();
    Clock::time_point deadline =
        Clock::now() + (limitMs > 0 ? std::chrono::milliseconds(limitMs) : kFollowTimeLimit);
    for (;;) {
        struct stat atPath;
        struct stat held;
        // A path that names nothing (the file was deleted) leaves the file
        // held as it is.
        if (::stat(path_.c_str(), &atPath) != 0 || fstat(descriptor(), &held) != 0) return;
        if (sameFile(atPath, held)) return;
        if (Clock::now() > deadline) {
            throwFileFailure(qvapalerr_operationTimedOut, kFollowFailed,
                             FileFailure{kUnsettledComment, path_.c_str(), 0, false});
        }

        // The held file is let go before the one the path names is locked,
        // so that no process ever holds two of these locks: a file that is
        // no longer at the path guards nothing.
        std::FILE* stream = openFile(path_.c_str(), false);
        auto fileLock = std::make_unique<qvafa::FileLock>(stream);
        fileLock_->unlock();
        const Clock::time_point waitStart = Clock::now();
        try {
            fileLock->lock();
        } catch (...) {
            std::fclose(stream);
            throw;
        }
        deadline += Clock::now() - waitStart;
        std::fclose(stream_);
        stream_ = stream;
        fileLock_ = std::move(fileLock);
        restorePending_ = false;
        if (const qvjsonconfig::testing::FollowHook hook = gFollowHook.load()) hook(gFollowContext.load());
    }
}

void LockableFile::finishInterruptedSave() {
    sideFileLeft_ = false;
    struct stat held;
    struct stat atPath;
    if (fstat(descriptor(), &held) != 0 || !S_ISREG(held.st_mode)) return;
    // The side files belong to the holder of the file the path names; a
    // file replaced while it was held is left alone with them.
    if (::stat(path_.c_str(), &atPath) != 0 || !sameFile(held, atPath)) return;
    // A side file still being written when a save stopped never reached the
    // file, which holds the old text.
    removeQuietly(partPath());

    const std::string side = sidePath();
    // Never blocks (a FIFO under the name) and never follows a link.
    const int sideDescriptor =
        ::open(side.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (sideDescriptor < 0) {
        const int error = errno;
        restorePending_ = false;
        // A name too long for the directory holds nothing; saves go in place.
        if (error == ENOENT || error == ENAMETOOLONG) return;
        struct stat found;
        if (error == ELOOP && ::lstat(side.c_str(), &found) == 0) {
            discardSideFile(side, found, "a symbolic link");
        } else if ((error == EACCES || error == EPERM) && ::lstat(side.c_str(), &found) == 0) {
            // Maybe another user's interrupted save: only its owner or an
            // administrator can tell.
            sideFileLeft_ = true;
            leaveSideFile(side, found.st_uid, path_, "it cannot be read");
        } else if (error == ENXIO && ::lstat(side.c_str(), &found) == 0) {
            discardSideFile(side, found, "not a regular file");
        } else if (error != ELOOP && error != ENXIO && error != EACCES && error != EPERM) {
            throwEndOfData(kReadFailed, kReadComment, error, side.c_str());
        }
        return;
    }
    struct stat info;
    if (fstat(sideDescriptor, &info) != 0) {
        const int error = errno;
        ::close(sideDescriptor);
        throwEndOfData(kReadFailed, kReadComment, error, side.c_str());
    }
    const char* why = nullptr;
    struct stat folder;
    if (S_ISDIR(info.st_mode)) {
        // Cannot be removed here; saves go in place while it is there.
        ::close(sideDescriptor);
        restorePending_ = false;
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
    } else if (info.st_nlink != 1) {
        why = "a file with other links";
    } else if (::stat(directory().c_str(), &folder) != 0 ||
               !sidefile::writerCouldWriteFile(info, held, geteuid(), folder)) {
        // Copying it back would let its owner write a file it may not.
        ::close(sideDescriptor);
        restorePending_ = false;
        sideFileLeft_ = true;
        leaveSideFile(side, info.st_uid, path_, "its owner could not have written the file");
        return;
    }
    std::string content;
    const int error = why == nullptr ? readFromStart(sideDescriptor, content) : 0;
    ::close(sideDescriptor);
    if (error != 0) throwEndOfData(kReadFailed, kReadComment, error, side.c_str());

    sidefile::View view;
    if (why == nullptr) why = sidefile::defect(content, view);
    if (why == nullptr &&
        (view.file.device != sidefile::idOf(held).device || view.file.inode != sidefile::idOf(held).inode)) {
        why = "it belongs to another file";
    }
    if (why != nullptr) {
        restorePending_ = false;
        discardSideFile(side, info, why);
        return;
    }

    std::string current;
    if (const int readError = readFromStart(descriptor(), current)) {
        throwEndOfData(kReadFailed, kReadComment, readError);
    }
    switch (sidefile::judge(current, view)) {
        case sidefile::State::kFinished:
            break;
        case sidefile::State::kChanged:
            restorePending_ = false;
            discardSideFile(side, info, "the file was changed after the save that wrote it");
            return;
        case sidefile::State::kUntouched:
            // Untouched old text that cannot grow: the save did not happen.
            if (reserveRoom(descriptor(), view.length) != 0) {
                restorePending_ = false;
                discardSideFile(side, info, "no room for its text");
                return;
            }
            [[fallthrough]];
        case sidefile::State::kInterrupted:
            // The rewrite was interrupted: finish it.
            restorePending_ = true;
            rewriteInPlace(descriptor(), view.text, view.length);
            break;
    }
    restorePending_ = false;
    if (injectedFailure(FileStep::kRemove) == 0) {
        if (const int removeError = removeIfSame(side, info)) {
            // Another user's side file in a sticky directory: the file is
            // whole, and saves go in place until its owner removes it.
            sideFileLeft_ = true;
            char buffer[128];
            const std::string reason = std::string("restored; it cannot be removed: ") +
                                       errorText(removeError, buffer, sizeof buffer);
            leaveSideFile(side, info.st_uid, path_, reason.c_str());
        }
    }
    if (syncDirectory(directory()) != 0) {
        // Ignored: the restored file is synced; a side file that reappears is discarded again.
    }
}

void LockableFile::discardSideFile(const std::string& side, const struct stat& found, const char* why) {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    if (const int error = removeIfSame(side, found)) {
        // Another user's, in a sticky directory: saves go in place while it
        // is there.
        sideFileLeft_ = true;
        char buffer[128];
        const std::string reason =
            std::string(why) + "; it cannot be removed: " + errorText(error, buffer, sizeof buffer);
        leaveSideFile(side, found.st_uid, path_, reason.c_str());
        return;
    }
    qvsdbg_printMessage(kDebugLevel, &site, "Discarded side file %s (%s); %s is kept as it is.", side.c_str(),
                        why, path_.c_str());
}

void LockableFile::saveInPlace(const char* begin, std::size_t length, const char* why,
                               const std::string& name, int error) {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    char buffer[128];
    qvsdbg_printMessage(kDebugLevel, &site, "Saving %s in place, not crash-safe: %s %s: %s", path_.c_str(),
                        why, name.c_str(), errorText(error, buffer, sizeof buffer));
    rewriteInPlace(descriptor(), begin, length);
}

void LockableFile::read(std::string& text) {
    if (restorePending_) finishInterruptedSave();
    if (const int error = readFromStart(descriptor(), text)) throwEndOfData(kReadFailed, kReadComment, error);
}

void LockableFile::write(const char* begin, const char* end) {
    if (end < begin || (begin == nullptr && end != nullptr)) {
        throw std::invalid_argument("LockableFile::write: invalid range");
    }
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const int fd = descriptor();
    struct stat info;
    struct stat atPath;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::stat(path_.c_str(), &atPath) != 0) {
        // Devices and pipes cannot be replaced through a side file; nor can
        // a file whose path was removed, which is all its holder has.
        rewriteInPlace(fd, begin, length);
        return;
    }
    // Replaced without the lock: the text was made from a file no one will
    // read again. Refused, so that the caller reloads.
    if (!sameFile(info, atPath)) throwReplaced();
    // A save that failed part-way under this lock is finished first, so that
    // no side file of this holder's is left under the name.
    if (restorePending_) finishInterruptedSave();
    saveThroughSideFile(begin, length, info);
    // Checked again: an editor may have renamed its file over the path while
    // the save ran, and then the text went only to the file it replaced.
    if (replacedSince(info)) throwReplaced();
}

bool LockableFile::replacedSince(const struct stat& held) const {
    struct stat atPath;
    return ::stat(path_.c_str(), &atPath) == 0 && !sameFile(held, atPath);
}

void LockableFile::throwReplaced() const {
    throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData), kWriteFailed,
                     FileFailure{kReplacedComment, path_.c_str(), 0, false});
}

void LockableFile::saveThroughSideFile(const char* begin, std::size_t length, const struct stat& info) {
    const int fd = descriptor();
    const std::string part = partPath();
    const std::string side = sidePath();
    // A side file this process may not judge stays for its owner: neither
    // replaced nor removed.
    if (sideFileLeft_) return saveInPlace(begin, length, "cannot replace", side, EEXIST);

    // The old text, whose pieces the side file vouches for.
    std::string old;
    if (const int error = readFromStart(fd, old)) throwEndOfData(kReadFailed, kReadComment, error);
    const std::string content = sidefile::compose(sidefile::idOf(info), old, begin, length);
    old.clear();
    // The side file is longer than the text by its header: a text that just
    // fits the file-size limit still goes in place, where the reservation
    // keeps the old content should it not fit either.
    if (beyondFileSizeLimit(content.size())) return saveInPlace(begin, length, "cannot write", part, EFBIG);

    // 1. The complete new text in a side file, synced, then renamed into
    //    place: a side file under its final name is always complete. The
    //    lock removed a part left by a crash; whatever is there now is not
    //    this save's. O_EXCL and O_NOFOLLOW: never write through something
    //    planted under the side file's name.
    const int partDescriptor =
        ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (partDescriptor < 0) {
        const int error = errno;
        if (cannotHoldSideFile(error)) return saveInPlace(begin, length, "cannot create", part, error);
        throwEndOfData(kWriteFailed, kWriteComment, error, part.c_str());
    }
    // Readable and removable by whoever may use the file itself, and of the
    // file's group, so that another user who may write the file can judge
    // and restore it.
    if (fchown(partDescriptor, static_cast<uid_t>(-1), info.st_gid) != 0) {
        // Ignored: not in the file's group, this user writes the file as one of the others or its owner.
    }
    if (fchmod(partDescriptor, info.st_mode & 0777) != 0) {
        // Ignored: a side file left at 0600 is restored by its own user; another one cannot read it and
        // leaves it.
    }
    struct stat written;
    if (fstat(partDescriptor, &written) != 0) {
        const int error = errno;
        ::close(partDescriptor);
        // Made a moment ago with O_EXCL: the name holds it still.
        removeQuietly(part);
        throwEndOfData(kReadFailed, kReadComment, error, part.c_str());
    }
    int error = writeFromStart(partDescriptor, content.data(), content.size());
    const qverr::SourceLocation* site = &kWriteFailed;
    const char* comment = kWriteComment;
    const std::string* failed = &part;
    if (error == 0) {
        error = syncDescriptor(partDescriptor);
        site = &kFsyncFailed;
        comment = kFsyncComment;
    }
    ::close(partDescriptor);
    bool renaming = false;
    if (error == 0) {
        error = injectedFailure(FileStep::kRename);
        if (error == 0) error = renameWithoutReplacing(part, side);
        site = &kWriteFailed;
        comment = kWriteComment;
        failed = &side;
        renaming = true;
    }
    if (error != 0) {
        removeIfSame(part, written);
        // Whatever is under the side file's name now may be the side file of
        // the holder of a file renamed over the path meanwhile.
        if (renaming && error == EEXIST && replacedSince(info)) throwReplaced();
        if (renaming && cannotHoldSideFile(error))
            return saveInPlace(begin, length, "cannot replace", side, error);
        if (!renaming && error == EFBIG) return saveInPlace(begin, length, "cannot write", part, error);
        throwEndOfData(*site, comment, error, failed->c_str());
    }
    if ((error = syncDirectory(directory())) != 0) {
        // Not known to be durable: the file is not touched.
        removeIfSame(side, written);
        throwEndOfData(kFsyncFailed, kFsyncComment, error, side.c_str());
    }

    // 2. Room for a longer text, before anything of the file is touched: a
    //    save that cannot grow the file leaves it and no side file.
    if ((error = reserveRoom(fd, length)) != 0) {
        removeIfSame(side, written);
        throwEndOfData(kWriteFailed, kWriteComment, error);
    }

    // 3. The file rewritten in place. When this fails part-way, the side
    //    file stays and the next lock or read copies it back.
    restorePending_ = true;
    rewriteInPlace(fd, begin, length);
    restorePending_ = false;

    // 4. Done: this save's own side file goes (should the path have been
    //    replaced meanwhile, the name may hold another holder's). Should
    //    that fail, or a crash undo the removal before the directory reaches
    //    the disk, the next lock finds the file already holding its text and
    //    only removes it; so the removal is not synced.
    if (injectedFailure(FileStep::kRemove) == 0) removeIfSame(side, written);
}
