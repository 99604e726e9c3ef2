#include <fcntl.h>
#include <qvapal/status.h>
#include <qvcmn/osdep/system.h>
#include <qverr/exception.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvkzl/errors.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <stdexcept>

#include "raise.h"

namespace {

using qvjsonconfig::detail::FileFailure;
using qvjsonconfig::detail::kComponent;
using qvjsonconfig::detail::kLockableFileHeader;
using qvjsonconfig::detail::kLockableFileSource;
using qvjsonconfig::detail::throwFileFailure;

constexpr const char kResourceNotFoundName[] = "nQVAPALS100::tStatus::kResourceNotFound";
constexpr const char* kEndOfDataName = qvkzl::names::kEndOfData;

const qverr::SourceLocation kOpenFailed = {kLockableFileSource, 88, kComponent, kResourceNotFoundName};
const qverr::SourceLocation kCreateFailed = {kLockableFileSource, 110, kComponent, kResourceNotFoundName};
const qverr::SourceLocation kWriteFailed = {kLockableFileHeader, 185, kComponent, kEndOfDataName};
const qverr::SourceLocation kTruncateFailed = {kLockableFileHeader, 199, kComponent, kEndOfDataName};
const qverr::SourceLocation kFsyncFailed = {kLockableFileHeader, 204, kComponent, kEndOfDataName};
const qverr::SourceLocation kFlushFailed = {kLockableFileHeader, 209, kComponent, kEndOfDataName};
const qverr::SourceLocation kReadFailed = {kLockableFileHeader, 240, kComponent, kEndOfDataName};

constexpr const char kOpenComment[] = "Failed to open file";

// Attempts after the first when a file has to be created, and the pause
// after each failed attempt.
constexpr unsigned kCreateRetries = 5;
constexpr std::uint32_t kCreatePauseMilliseconds = 10;

// Block size of `read`.
constexpr std::size_t kReadBlock = 4096;

[[noreturn]] void throwEndOfData(const qverr::SourceLocation& site, const char* comment, int errorNumber) {
    throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData), site,
                     FileFailure{comment, nullptr, errorNumber, true});
}

void pauseBeforeRetry() { qv::cmn::osdep::sleepMilliseconds(kCreatePauseMilliseconds); }

int truncateFile(int descriptor, off_t length) {
    int result;
    do {
        result = ftruncate(descriptor, length);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

LockableFile::LockableFile(const char* path, bool create)
    : stream_(openFile(path, create)), fileLock_(stream_), lockDepth_(0) {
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

void LockableFile::lock() {
    mutex_.lock();
    if (lockDepth_ == 0) {
        try {
            fileLock_.lock();
        } catch (...) {
            mutex_.unlock();
            throw;
        }
    }
    ++lockDepth_;
}

void LockableFile::unlock() {
    if (lockDepth_ == 0) return;  // not locked: nothing to release
    if (--lockDepth_ == 0) fileLock_.unlock();
    mutex_.unlock();
}

void LockableFile::read(std::string& text) {
    std::rewind(stream_);
    std::string content;
    char block[kReadBlock];
    for (;;) {
        const std::size_t count = std::fread(block, 1, sizeof block, stream_);
        content.append(block, count);
        if (count < sizeof block) break;
    }
    if (std::ferror(stream_)) {
        const int error = errno;
        std::clearerr(stream_);
        throwEndOfData(kReadFailed, "Failed to read file", error);
    }
    text.swap(content);
}

void LockableFile::discardBufferedOutput() {
    // Bytes a failed write left in the stream's buffer must not reach the
    // file later (at the next flush or at close).
    __fpurge(stream_);
    std::clearerr(stream_);
}

void LockableFile::write(const char* begin, const char* end) {
    if (end < begin || (begin == nullptr && end != nullptr)) {
        throw std::invalid_argument("LockableFile::write: invalid range");
    }
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const int fd = descriptor();
    std::rewind(stream_);

    // Reserve the room a longer text needs before overwriting anything: when
    // the disk is full or the file-size limit is reached, the old content
    // stays as it was.
    off_t oldSize = -1;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) oldSize = info.st_size;
    const bool grows =
        oldSize >= 0 && static_cast<std::uintmax_t>(length) > static_cast<std::uintmax_t>(oldSize);
    if (grows) {
        int result;
        do {
            result = posix_fallocate(fd, 0, static_cast<off_t>(length));
        } while (result == EINTR);
        if (result != 0) {
            // An emulated reservation may have extended the file before it
            // failed.
            truncateFile(fd, oldSize);
            throwEndOfData(kWriteFailed, "Failed to write file", result);
        }
    }

    auto fail = [&](const qverr::SourceLocation& site, const char* comment, int error) {
        discardBufferedOutput();
        throwEndOfData(site, comment, error);
    };

    errno = 0;
    if (length > 0 && std::fwrite(begin, 1, length, stream_) != length) {
        fail(kWriteFailed, "Failed to write file", errno);
    }
    // Checked before truncating: a flush that failed part-way must not be
    // followed by cutting the file to a length that was never written.
    if (std::fflush(stream_) != 0) fail(kFlushFailed, "Failed to flush file", errno);
    if (truncateFile(fd, static_cast<off_t>(length)) != 0) {
        fail(kTruncateFailed, "Failed to truncate file", errno);
    }
    int synced;
    do {
        synced = fsync(fd);
    } while (synced != 0 && errno == EINTR);
    if (synced != 0) fail(kFsyncFailed, "Failed to fsync file", errno);
    if (std::ferror(stream_)) fail(kFlushFailed, "Failed to flush file", errno);
}
