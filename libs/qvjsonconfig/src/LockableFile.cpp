#include <fcntl.h>
#include <qvapal/status.h>
#include <qvcmn/osdep/system.h>
#include <qverr/exception.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvkzl/errors.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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

constexpr const char kResourceNotFoundName[] = "nQVAPALS100::tStatus::kResourceNotFound";
constexpr const char* kEndOfDataName = qvkzl::names::kEndOfData;

const qverr::SourceLocation kOpenFailed = {kLockableFileSource, 88, kComponent, kResourceNotFoundName};
const qverr::SourceLocation kCreateFailed = {kLockableFileSource, 110, kComponent, kResourceNotFoundName};
const qverr::SourceLocation kWriteFailed = {kLockableFileHeader, 185, kComponent, kEndOfDataName};
const qverr::SourceLocation kTruncateFailed = {kLockableFileHeader, 199, kComponent, kEndOfDataName};
const qverr::SourceLocation kFsyncFailed = {kLockableFileHeader, 204, kComponent, kEndOfDataName};
const qverr::SourceLocation kReadFailed = {kLockableFileHeader, 240, kComponent, kEndOfDataName};

constexpr const char kOpenComment[] = "Failed to open file";
constexpr const char kWriteComment[] = "Failed to write file";
constexpr const char kFsyncComment[] = "Failed to fsync file";
constexpr const char kReadComment[] = "Failed to read file";

// Attempts after the first when a file has to be created, and the pause
// after each failed attempt.
constexpr unsigned kCreateRetries = 5;
constexpr std::uint32_t kCreatePauseMilliseconds = 10;

// Bytes handed to the system per write call.
constexpr std::size_t kWriteChunk = 4096;

// How often the outermost lock follows a path that keeps being replaced
// before it settles for the file it holds.
constexpr int kFollowAttempts = 8;

std::atomic<FileStepHook> gStepHook{nullptr};
std::atomic<void*> gStepContext{nullptr};

// 0 to go ahead with `step`, or the errno value a test seam asks for.
int injectedFailure(FileStep step) noexcept {
    const FileStepHook hook = gStepHook.load();
    return hook != nullptr ? hook(step, gStepContext.load()) : 0;
}

[[noreturn]] void throwEndOfData(const qverr::SourceLocation& site, const char* comment, int errorNumber) {
    throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData), site,
                     FileFailure{comment, nullptr, errorNumber, true});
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

// Replaces the content of the open file in place: reserve the room a longer
// text needs, write, truncate, sync. Throws the matching failure.
void rewriteInPlace(int descriptor, const char* data, std::size_t length) {
    // Reserve the room a longer text needs before overwriting anything: when
    // the disk is full or the file-size limit is reached, the old content
    // stays as it was.
    off_t oldSize = -1;
    struct stat info;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) oldSize = info.st_size;
    const bool grows =
        oldSize >= 0 && static_cast<std::uintmax_t>(length) > static_cast<std::uintmax_t>(oldSize);
    if (grows) {
        int result;
        do {
            result = posix_fallocate(descriptor, 0, static_cast<off_t>(length));
        } while (result == EINTR);
        if (result != 0) {
            // An emulated reservation may have extended the file before it
            // failed.
            if (ftruncate(descriptor, oldSize) != 0) {
            }
            throwEndOfData(kWriteFailed, kWriteComment, result);
        }
    }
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
    }
}

bool isRegularFile(int descriptor) {
    struct stat info;
    return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

namespace qvjsonconfig {
namespace testing {

void setFileStepHook(FileStepHook hook, void* context) noexcept {
    gStepContext.store(context);
    gStepHook.store(hook);
}

}  // namespace testing
}  // namespace qvjsonconfig

LockableFile::LockableFile(const char* path, bool create)
    : path_(path != nullptr ? path : ""), stream_(openFile(path, create)), lockDepth_(0), restorePending_(false) {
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
    }
    if (fsync(descriptor) != 0) {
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
    for (int attempt = 0; attempt < kFollowAttempts; ++attempt) {
        struct stat atPath;
        struct stat held;
        // A path that names nothing (the file was deleted) leaves the file
        // held as it is.
        if (::stat(path_.c_str(), &atPath) != 0 || fstat(descriptor(), &held) != 0) return;
        if (atPath.st_dev == held.st_dev && atPath.st_ino == held.st_ino) return;

        // Lock the file the path names now before letting go of the old one,
        // then look again: it may have been replaced meanwhile.
        std::FILE* stream = openFile(path_.c_str(), false);
        std::unique_ptr<qvafa::FileLock> fileLock;
        try {
            fileLock = std::make_unique<qvafa::FileLock>(stream);
            fileLock->lock();
        } catch (...) {
            std::fclose(stream);
            throw;
        }
        fileLock_->unlock();
        std::fclose(stream_);
        stream_ = stream;
        fileLock_ = std::move(fileLock);
        restorePending_ = false;
    }
}

void LockableFile::finishInterruptedSave() {
    if (!isRegularFile(descriptor())) return;
    // A side file still being written when the save stopped never reached
    // the file: the file holds the old text.
    removeQuietly(partPath());

    const std::string side = sidePath();
    const int sideDescriptor = ::open(side.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (sideDescriptor < 0) {
        const int error = errno;
        if (error == ENOENT) {
            restorePending_ = false;
            return;
        }
        // Not a file a save made: discarded.
        if (error == ELOOP) {
            removeQuietly(side);
            return;
        }
        throwEndOfData(kReadFailed, kReadComment, error);
    }
    std::string text;
    const bool regular = isRegularFile(sideDescriptor);
    const int error = regular ? readFromStart(sideDescriptor, text) : 0;
    ::close(sideDescriptor);
    if (!regular) {
        removeQuietly(side);
        return;
    }
    if (error != 0) throwEndOfData(kReadFailed, kReadComment, error);

    // A complete side file: the rewrite of the file was interrupted.
    restorePending_ = true;
    rewriteInPlace(descriptor(), text.data(), text.size());
    restorePending_ = false;
    if (injectedFailure(FileStep::kRemove) == 0) removeQuietly(side);
    if (syncDirectory(directory()) != 0) {
    }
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
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::stat(path_.c_str(), &atPath) != 0 ||
        atPath.st_dev != info.st_dev || atPath.st_ino != info.st_ino) {
        // Devices and pipes cannot be replaced through a side file. Nor can a
        // file that no longer has the path (replaced or deleted while locked):
        // the side file belongs to the file the path names now.
        rewriteInPlace(fd, begin, length);
        return;
    }

    // 1. The complete new text in a side file, synced, then renamed into
    //    place: a side file under its final name is always complete.
    const std::string part = partPath();
    const std::string side = sidePath();
    const std::string folder = directory();
    removeQuietly(part);
    // O_EXCL and O_NOFOLLOW: never write through something planted under
    // the side file's name.
    const int partDescriptor = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (partDescriptor < 0) throwEndOfData(kWriteFailed, kWriteComment, errno);
    // Readable and removable by whoever may use the file itself.
    if (fchmod(partDescriptor, info.st_mode & 0777) != 0) {
    }
    int error = writeFromStart(partDescriptor, begin, length);
    const qverr::SourceLocation* site = &kWriteFailed;
    const char* comment = kWriteComment;
    if (error == 0) {
        error = syncDescriptor(partDescriptor);
        site = &kFsyncFailed;
        comment = kFsyncComment;
    }
    ::close(partDescriptor);
    if (error == 0) {
        error = injectedFailure(FileStep::kRename);
        if (error == 0 && ::rename(part.c_str(), side.c_str()) != 0) error = errno;
        site = &kWriteFailed;
        comment = kWriteComment;
    }
    if (error != 0) {
        removeQuietly(part);
        throwEndOfData(*site, comment, error);
    }
    if ((error = syncDirectory(folder)) != 0) {
        // Not known to be durable: the file is not touched.
        removeQuietly(side);
        throwEndOfData(kFsyncFailed, kFsyncComment, error);
    }

    // 2. The file rewritten in place. When this fails part-way, the side
    //    file stays and the next lock or read copies it back.
    restorePending_ = true;
    rewriteInPlace(fd, begin, length);
    restorePending_ = false;

    // 3. Done: the side file goes. Should that fail, or a crash undo the
    //    removal before the directory reaches the disk, copying it back
    //    later writes the same text again; so the removal is not synced.
    if (injectedFailure(FileStep::kRemove) == 0) removeQuietly(side);
}
