// LockableFile itself: opening and creating the file, the lock and its
// following of a file renamed over the path, reads, and saves through the
// side file or in place. What lies under the side file's name is dealt with
// in SideName.cpp, the path followed to the directory that holds the file in
// HeldDirectory.cpp, and the system calls beneath them in FileSteps.cpp.
#include <fcntl.h>
#include <qvapal/status.h>
#include <qvcmn/osdep/system.h>
#include <qverr/exception.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonconfig/afaWrappers/SideFile.h>
#include <qvsdbg/qvsdbg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "FileSteps.h"
#include "HeldDirectory.h"
#include "SideName.h"
#include "UserDatabase.h"
#include "raise.h"

namespace {

using qvjsonconfig::detail::accessAclOf;
using qvjsonconfig::detail::beyondFileSizeLimit;
using qvjsonconfig::detail::cannotHoldSideFile;
using qvjsonconfig::detail::errorText;
using qvjsonconfig::detail::failedOn;
using qvjsonconfig::detail::FileFailure;
using qvjsonconfig::detail::generationOf;
using qvjsonconfig::detail::HeldDirectory;
using qvjsonconfig::detail::injectedFailure;
using qvjsonconfig::detail::kComponent;
using qvjsonconfig::detail::kDebugLevel;
using qvjsonconfig::detail::kLockableFileSource;
using qvjsonconfig::detail::kReadComment;
using qvjsonconfig::detail::kReadFailed;
using qvjsonconfig::detail::kWriteComment;
using qvjsonconfig::detail::kWriteFailed;
using qvjsonconfig::detail::readFromStart;
using qvjsonconfig::detail::reserveRoom;
using qvjsonconfig::detail::rewriteInPlace;
using qvjsonconfig::detail::sameFile;
using qvjsonconfig::detail::throwEndOfData;
using qvjsonconfig::detail::throwFileFailure;
using qvjsonconfig::detail::trustedWriter;
using qvjsonconfig::testing::FileStep;
namespace sidefile = qvjsonconfig::sidefile;

constexpr const char kResourceNotFoundName[] = "nQVAPALS100::tStatus::kResourceNotFound";

const qverr::SourceLocation kOpenFailed = {kLockableFileSource, 88, kComponent, kResourceNotFoundName};
const qverr::SourceLocation kCreateFailed = {kLockableFileSource, 110, kComponent, kResourceNotFoundName};
const qverr::SourceLocation kFollowFailed = {kLockableFileSource, 150, kComponent,
                                             "qvapalerr_operationTimedOut"};

constexpr const char kOpenComment[] = "Failed to open file";
constexpr const char kReplacedComment[] = "File was replaced by another file; reload it and save again";
constexpr const char kUnsettledComment[] = "File kept being replaced while it was being locked";

// Attempts after the first when a file has to be created, and the pause
// after each failed attempt.
constexpr unsigned kCreateRetries = 5;
constexpr std::uint32_t kCreatePauseMilliseconds = 10;

// How long the outermost lock follows a path that keeps being replaced,
// not counting the waits for the lock, before it gives up.
constexpr std::chrono::milliseconds kFollowTimeLimit{5000};

std::atomic<qvjsonconfig::testing::FollowHook> gFollowHook{nullptr};
std::atomic<void*> gFollowContext{nullptr};
std::atomic<std::int64_t> gFollowTimeLimitMs{0};

void pauseBeforeRetry() { qv::cmn::osdep::sleepMilliseconds(kCreatePauseMilliseconds); }

}  // namespace

namespace qvjsonconfig {
namespace testing {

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
      sideName_(SideName::kFree),
      reusable_(-1),
      leftSaveOwner_(0) {
    try {
        directory_ = std::make_unique<HeldDirectory>();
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
    // Destroyed while locked (by its holder, unwinding from an exception,
    // say): every level is released, since a locked mutex cannot be
    // destroyed. Closing the descriptor would drop the whole-file lock too.
    if (lockDepth_ > 0) {
        fileLock_->unlock();
        for (; lockDepth_ > 0; --lockDepth_) mutex_.unlock();
    }
    releaseSideFile();
    directory_.reset();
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

LockableFile::Descriptor::~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

LockableFile::Descriptor& LockableFile::Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = other.release();
    }
    return *this;
}

int LockableFile::Descriptor::release() noexcept {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

std::string LockableFile::sideName() const { return directory_->name() + ".saving"; }

std::string LockableFile::sidePath() const { return directory_->shown(sideName()); }

std::string LockableFile::directory() const { return directory_->shownDirectory(); }

int LockableFile::heldDirectory() const { return directory_->descriptor(); }

void LockableFile::lock() {
    mutex_.lock();
    if (lockDepth_ == 0) {
        try {
            fileLock_->lock();
            followRename();
            finishInterruptedSave(true);
        } catch (...) {
            directory_->release();
            fileLock_->unlock();
            mutex_.unlock();
            throw;
        }
    }
    ++lockDepth_;
}

void LockableFile::unlock() {
    if (lockDepth_ == 0) return;  // not locked: nothing to release
    if (--lockDepth_ == 0) {
        // Another holder may change what lies under the side file's name.
        releaseSideFile();
        directory_->release();
        fileLock_->unlock();
    }
    mutex_.unlock();
}

void LockableFile::followRename() {
    using Clock = std::chrono::steady_clock;
    const std::int64_t limitMs = gFollowTimeLimitMs.load();
    Clock::time_point deadline =
        Clock::now() + (limitMs > 0 ? std::chrono::milliseconds(limitMs) : kFollowTimeLimit);
    for (;;) {
        struct stat held;
        int error = injectedFailure(FileStep::kFollow);
        if (error == 0 && fstat(descriptor(), &held) != 0) error = errno;
        // Whatever the reason, it tells nothing of the path.
        if (error != 0) HeldDirectory::cannotFollow(path_, "the file held cannot be looked at", error);
        // A path that names nothing (the file was deleted) leaves the file
        // held as it is; one that names it gives the side file's directory.
        if (directory_->take(path_, held)) return;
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

void LockableFile::saveInPlace(const char* begin, std::size_t length, const std::string& why) {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    qvsdbg_printMessage(kDebugLevel, &site, "Saving %s in place, not crash-safe: %s", path_.c_str(),
                        why.c_str());
    rewriteInPlace(descriptor(), begin, length);
}

void LockableFile::read(std::string& text) {
    text.clear();
    if (restorePending_) finishInterruptedSave();
    if (!unreadable_.empty()) {
        const std::string side = sidePath();
        throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData), kReadFailed,
                         FileFailure{unreadable_.c_str(), side.c_str(), 0, false});
    }
    if (const int error = readFromStart(descriptor(), text)) throwEndOfData(kReadFailed, kReadComment, error);
}

void LockableFile::write(const char* begin, const char* end) {
    if (end < begin || (begin == nullptr && end != nullptr)) {
        throw std::invalid_argument("LockableFile::write: invalid range");
    }
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const int fd = descriptor();
    struct stat info;
    if (fstat(fd, &info) != 0) throwEndOfData(kReadFailed, kReadComment, errno);
    struct stat atPath;
    if (!S_ISREG(info.st_mode) || HeldDirectory::lookAtPath(path_, atPath) != 0) {
        // Devices and pipes cannot be replaced through a side file; nor can
        // a file whose path names nothing now, which is all its holder has.
        // The path may name it again (a link on it made anew), leading to
        // the directory held: what the lock left under the side file's name
        // there guards this save as it guards any other, once a save of this
        // holder's that failed part-way under this lock is finished: its
        // side file could take this text for its own rewrite cut short.
        if (S_ISREG(info.st_mode)) {
            if (restorePending_) finishInterruptedSave();
            refuseBesideWhatTheLockLeft(begin, length);
        }
        rewriteInPlace(fd, begin, length);
        // It holds the text just saved, whatever lies beside it.
        unreadable_.clear();
        // A file that appeared at the path meanwhile is the one everyone reads.
        if (replacedSince(info)) throwReplaced();
        return;
    }
    // Replaced without the lock: the text was made from a file no one will
    // read again. Refused, so that the caller reloads.
    if (!sameFile(info, atPath)) throwReplaced();
    // A save that failed part-way under this lock is finished first, so that
    // no side file of this holder's is left under the name.
    if (restorePending_) finishInterruptedSave();
    if (!directory_->held()) {
        // Named now, but not in a directory when the lock followed the path.
        saveInPlace(begin, length, directory_->unfollowed());
    } else if (!directory_->stillNames(path_, info)) {
        // Its name in the directory held went since the lock (renamed away,
        // the path reaching it otherwise): no other holder would find a side
        // file beside that name.
        saveInPlace(begin, length,
                    "cannot find " + path_ + " in its directory: its name there has gone since the lock");
    } else {
        saveThroughSideFile(begin, length, info);
    }
    unreadable_.clear();
    // Checked again: an editor may have renamed its file over the path while
    // the save ran, and then the text went only to the file it replaced.
    if (replacedSince(info)) throwReplaced();
}

void LockableFile::refuseBesideWhatTheLockLeft(const char* begin, std::size_t length) const {
    if (sideName_ == SideName::kRefusing) refuseSave(refusal_);
    if (sideName_ == SideName::kLeft && !leftSave_.empty())
        refuseWhereUndone(begin, length, leftSave_, leftSaveOwner_, leftSaveFailure_);
}

bool LockableFile::replacedSince(const struct stat& held) const {
    struct stat atPath;
    return HeldDirectory::lookAtPath(path_, atPath) == 0 && !sameFile(held, atPath);
}

void LockableFile::throwReplaced() const {
    throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData), kWriteFailed,
                     FileFailure{kReplacedComment, path_.c_str(), 0, false});
}

void LockableFile::saveThroughSideFile(const char* begin, std::size_t length, const struct stat& info) {
    const int fd = descriptor();
    const std::string side = sidePath();
    if (sideName_ == SideName::kRefusing) refuseSave(refusal_);
    // Crossing the file-size limit would raise SIGXFSZ: refused before
    // anything is written.
    if (beyondFileSizeLimit(length)) throwEndOfData(kWriteFailed, kWriteComment, EFBIG);
    // Beside what a lock left under the name, a save goes in place: it
    // neither replaces nor writes through it.
    if (sideName_ == SideName::kLeft) {
        if (!leftSave_.empty()) refuseWhereUndone(begin, length, leftSave_, leftSaveOwner_, leftSaveFailure_);
        return saveInPlace(begin, length, failedOn("cannot replace", side, EEXIST));
    }
    // A side file no other process would trust is, after a crash, what a
    // plain rewrite leaves: so the save is one, and leaves nothing that
    // could later undo another user's save. So is one whose trust cannot be
    // told now, which no lock may rely on either.
    bool acl = false;
    if (const int error = accessAclOf(fd, acl))
        return saveInPlace(begin, length, failedOn("cannot read the ACL of", path_, error));
    const sidefile::Access access = sidefile::accessOf(info, acl);
    bool trusted = false;
    std::string why;
    if (const int error = trustedWriter(geteuid(), access, trusted, why)) {
        char buffer[128];
        return saveInPlace(
            begin, length,
            "the user or group database cannot tell whether user " + std::to_string(geteuid()) +
                " is a member of group " + std::to_string(access.group) + " of " + path_ +
                (why.empty() ? "" : " (" + why + ")") + ": " + errorText(error, buffer, sizeof buffer));
    }
    if (!trusted) {
        return saveInPlace(begin, length,
                           "no lock would apply a side file of user " + std::to_string(geteuid()) +
                               ", who may write " + path_ +
                               " only by its ACL or a group the group database "
                               "does not give it");
    }

    // The old text, whose pieces the side file vouches for.
    std::string old;
    if (const int error = readFromStart(fd, old)) throwEndOfData(kReadFailed, kReadComment, error);
    const std::string content = sidefile::compose(sidefile::idOf(info, generationOf(fd)), old, begin, length);
    old.clear();
    // The side file is longer than the text by its header: a text that just
    // fits the file-size limit still goes in place.
    if (beyondFileSizeLimit(content.size()))
        return saveInPlace(begin, length, failedOn("cannot write", side, EFBIG));

    // 1. The complete new text under the side file's name, synced: a side
    //    file under that name is always complete (or empty, and inert).
    Descriptor written;
    Failure failure;
    if (const int error = writeSideFile(content, info, access.acl, written, failure)) {
        if (error == EEXIST && replacedSince(info)) throwReplaced();
        if (error == EEXIST) refuseWhereUndoneByLateSideFile(begin, length, info);
        if (cannotHoldSideFile(error))
            return saveInPlace(begin, length, failedOn(failure.step, failure.name, error));
        throwEndOfData(kWriteFailed, kWriteComment, error, failure.name.c_str());
    }

    // 2. Room for a longer text, before anything of the file is touched: a
    //    save that cannot grow the file leaves it and no side file.
    if (const int error = reserveRoom(fd, length)) {
        retireSideFile(sideName(), written);
        throwEndOfData(kWriteFailed, kWriteComment, error);
    }

    // 3. The file rewritten in place. When this fails part-way, the side
    //    file stays and the next lock or read copies it back.
    restorePending_ = true;
    rewriteInPlace(fd, begin, length);
    restorePending_ = false;

    // 4. Done: this save's own side file goes. It is still open here, so
    //    that no other file under the name can have its inode number.
    //    Should the removal fail, or a crash undo it before the directory
    //    reaches the disk, the next lock finds the file already holding its
    //    text and only removes it; so the removal is not synced.
    if (injectedFailure(FileStep::kRemove) == 0) retireSideFile(sideName(), written);
}
