// What lies under the side file's name, as the lock that holds the file
// deals with it: the outermost lock looks at it and settles it (applies,
// removes, empties for reuse, leaves it, or refuses saves beside it), and a
// save writes, names and retires its own side file there. Apart from the
// lock and the save (LockableFile.cpp), which call on these, and from the
// side file's format and rules (SideFile.cpp), which these apply to what the
// system shows.
#include "SideName.h"

#include <fcntl.h>
#include <qvapal/status.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonconfig/afaWrappers/SideFile.h>
#include <qvsdbg/qvsdbg.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "FileSteps.h"
#include "HeldDirectory.h"
#include "UserDatabase.h"

namespace {

using qvjsonconfig::detail::accessAclAt;
using qvjsonconfig::detail::accessAclOf;
using qvjsonconfig::detail::beyondFileSizeLimit;
using qvjsonconfig::detail::createNamed;
using qvjsonconfig::detail::createUnnamed;
using qvjsonconfig::detail::emptyFile;
using qvjsonconfig::detail::errorText;
using qvjsonconfig::detail::FileFailure;
using qvjsonconfig::detail::generationOf;
using qvjsonconfig::detail::groupMapped;
using qvjsonconfig::detail::injectedFailure;
using qvjsonconfig::detail::kAclName;
using qvjsonconfig::detail::kDebugLevel;
using qvjsonconfig::detail::kFsyncFailed;
using qvjsonconfig::detail::kReadComment;
using qvjsonconfig::detail::kReadFailed;
using qvjsonconfig::detail::kWriteComment;
using qvjsonconfig::detail::kWriteFailed;
using qvjsonconfig::detail::linkUnnamed;
using qvjsonconfig::detail::lookAtName;
using qvjsonconfig::detail::ownerMapped;
using qvjsonconfig::detail::readFromStart;
using qvjsonconfig::detail::readHeader;
using qvjsonconfig::detail::removeIfSame;
using qvjsonconfig::detail::removeQuietly;
using qvjsonconfig::detail::renameWithoutReplacing;
using qvjsonconfig::detail::rewriteInPlace;
using qvjsonconfig::detail::sameFile;
using qvjsonconfig::detail::syncDescriptor;
using qvjsonconfig::detail::syncDirectory;
using qvjsonconfig::detail::throwEndOfData;
using qvjsonconfig::detail::throwFileFailure;
using qvjsonconfig::detail::truncateFile;
using qvjsonconfig::detail::trustedSideFile;
using qvjsonconfig::detail::writeFrom;
using qvjsonconfig::detail::writeFromStart;
using qvjsonconfig::detail::writeMark;
using qvjsonconfig::testing::FileStep;
namespace sidefile = qvjsonconfig::sidefile;

// How a side file is opened: never following a link, never blocking (on a
// lease, say), never becoming a terminal.
constexpr int kSideFileFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

constexpr const char kCannotOpenForWriting[] = "it cannot be opened for writing";

}  // namespace

// What the outermost lock found under the side file's name: what it saw
// (`found`, for the decision), the inode it judged, and what it read.
struct LockableFile::Seen {
    sidefile::Found found;
    // As lstat showed it, then as fstat showed the inode opened.
    struct stat info {};
    // The inode opened for reading, kept open while the lock deals with it,
    // so that no other file can take its inode number: a write through the
    // name goes only to the inode this descriptor holds.
    Descriptor held;
    std::string content;
    // Into `content`: a Seen is never copied once it was read.
    sidefile::View view;
    // Why it is not applied as it is, for the debug lines; null once applied.
    const char* why = nullptr;
    bool applied = false;
    // Emptied through the inode judged: a whole save of this file, applied
    // or stale, that no other name may keep.
    bool emptied = false;
    // The file synced since the look (or restored, which syncs it): what a
    // whole save of it vouches for is durable, and the save may go.
    bool durable = false;
    // The errno value of a removal that failed, and of a look that did.
    int removeError = 0;
    int lookError = 0;
    // Why a whole save of this file could not be emptied now (a passing
    // failure, which leaves its name for the next lock).
    std::string emptyingFailure;
    // The held file's access, which the side file's is judged against.
    sidefile::Access file;

    Seen() = default;
    Seen(const Seen&) = delete;
    Seen& operator=(const Seen&) = delete;
};

void LockableFile::finishInterruptedSave(bool followed) {
    releaseSideFile();
    struct stat held;
    if (fstat(descriptor(), &held) != 0) throwEndOfData(kReadFailed, kReadComment, errno);
    if (!S_ISREG(held.st_mode)) return;
    // The side files lie beside the file's name in the directory the lock
    // holds, and belong to the holder of the file that name holds; a file
    // renamed away while it was held is left alone with them. A path the
    // lock found in no directory has none.
    if (followed ? !directory_->held() : !directory_->stillNames(path_, held)) return;
    // A part (of an earlier build's name) still being written when a save
    // stopped never reached the file, which holds the old text.
    removeQuietly(heldDirectory(), sideName() + ".part");

    const std::string side = sidePath();
    Seen seen;
    lookAtSideFile(side, held, seen);
    // Each action either settles what lies under the name or, where it
    // could not be done, makes the decision again without it. One that fails
    // leaves a rewrite this process cut short pending.
    for (bool settled = false; !settled;) {
        settled = true;
        switch (sidefile::decide(seen.found)) {
            case sidefile::Action::kNone:
                break;
            case sidefile::Action::kApply:
                settled = !applySideFile(side, seen);
                break;
            case sidefile::Action::kEmpty:
                makeDurableBeforeLettingGo(side, seen);
                emptyJudged(seen);
                settled = false;
                break;
            case sidefile::Action::kRemove:
                makeDurableBeforeLettingGo(side, seen);
                seen.removeError = removeIfSame(heldDirectory(), sideName(), seen.info);
                if (seen.removeError == 0) {
                    sideFileRemoved(side, seen);
                } else {
                    seen.found.removable = false;
                    settled = false;
                }
                break;
            case sidefile::Action::kEmptyAndReuse:
                makeDurableBeforeLettingGo(side, seen);
                if (!emptyForReuse(side, seen)) {
                    seen.found.writable = false;
                    settled = false;
                }
                break;
            case sidefile::Action::kLeave:
                sideName_ = SideName::kLeft;
                leaveSideFile(side, seen, false);
                if (seen.found.wholeSaveOfTheFile()) {
                    leftSave_ = std::move(seen.content);
                    leftSaveOwner_ = seen.info.st_uid;
                    leftSaveFailure_ = seen.emptyingFailure;
                }
                break;
            case sidefile::Action::kRefuse:
                refuseSaves(side, seen.info.st_uid);
                leaveSideFile(side, seen, true);
                break;
        }
    }
    restorePending_ = false;
    // A trusted writer's side file that this user cannot read may hold a
    // save cut short in its rewrite: the file's text may then be torn, and
    // is not handed to anyone under this lock.
    if (seen.found.kind == sidefile::Found::Kind::kRegular && seen.found.trusted &&
        seen.found.content == sidefile::Found::Content::kUnread && seen.info.st_size != 0) {
        unreadable_ = "Side file " + side + " of user " + std::to_string(seen.info.st_uid) +
                      " cannot be read by this user, and may hold an interrupted save of " + path_ +
                      " that only a user who can read it can restore, so the file's text may be torn and "
                      "is not read. Lock the file as a user who can read the side file, or as root: that "
                      "finishes the save. Removing the side file instead gives the save up, and the file "
                      "keeps what its cut rewrite left: restore the file from a copy, or write it anew, "
                      "before it is read again";
    }
    if (seen.applied && syncDirectory(heldDirectory()) != 0) {
        // Ignored: the restored file is synced; a side file that reappears holds its text, and goes.
    }
}

void LockableFile::cannotJudge(const std::string& side, const std::string& what, int error) const {
    char buffer[128];
    const std::string comment = "Side file " + side + " cannot be judged now (" + what + ": " +
                                errorText(error, buffer, sizeof buffer) +
                                "); it may hold an interrupted save of " + path_ +
                                ", so it is left as it is, and nothing is read or written. Try again: "
                                "that may succeed";
    throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData), kReadFailed,
                     FileFailure{comment.c_str(), side.c_str(), error, true});
}

void LockableFile::makeDurableBeforeLettingGo(const std::string& side, Seen& seen) {
    // A save killed after its rewrite, before its sync, leaves the file
    // holding its text in memory only: let go before that reaches the disk,
    // a power loss could leave a mixture of both texts and nothing to
    // restore. A stale one is let go on what the file holds, which must
    // then be what a power loss leaves too.
    if (seen.durable || !seen.found.wholeSaveOfTheFile()) return;
    // Where the file holds the save's text already, that text is written
    // again first: a writeback of it that failed before (reported once, to
    // whoever synced then) leaves its pages clean in memory, never written,
    // and a sync alone would pass over them. A text beyond this process's
    // file-size limit cannot be written here (SIGXFSZ): the sync alone is
    // all this process can do for it.
    const bool rewrite = seen.found.content == sidefile::Found::Content::kFinished &&
                         !beyondFileSizeLimit(seen.view.length);
    int error = rewrite ? writeFromStart(descriptor(), seen.view.text, seen.view.length) : 0;
    const bool writeFailed = error != 0;
    if (!writeFailed) {
        error = syncDescriptor(descriptor());
        // A file system that cannot sync a file is as durable as it gets.
        if (error == EINVAL || error == EOPNOTSUPP || error == ENOSYS) error = 0;
    }
    if (error != 0) {
        char buffer[128];
        const std::string comment =
            std::string(writeFailed ? "Failed to write file " : "Failed to fsync file ") + path_ + " (" +
            errorText(error, buffer, sizeof buffer) + "), so side file " + side +
            ", which a power loss may yet need, is left as it is. Try again: that may "
            "succeed";
        throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData),
                         writeFailed ? kWriteFailed : kFsyncFailed,
                         FileFailure{comment.c_str(), path_.c_str(), error, true});
    }
    seen.durable = true;
}

void LockableFile::lookAtSideFile(const std::string& side, const struct stat& held, Seen& seen) {
    using Kind = sidefile::Found::Kind;
    using Content = sidefile::Found::Content;
    sidefile::Found& found = seen.found;
    const std::string entry = sideName();
    // What the lock cannot tell for a reason that may pass (EMFILE, EIO, a
    // lease, a database that does not answer) decides nothing: the lock
    // fails, and the next one looks again. Only definite answers (no such
    // name, something else there, no right to it) lead anywhere.
    const sidefile::Access& file = seen.file;
    bool fileAclRead = false;
    const auto trusts = [&](const struct stat& info, bool acl) {
        // The file's own access, looked up once there is a side file to judge.
        if (!fileAclRead) {
            bool fileAcl = false;
            if (const int error = accessAclOf(descriptor(), fileAcl))
                cannotJudge(side, "the ACL of " + path_ + " cannot be read", error);
            seen.file = sidefile::accessOf(held, fileAcl);
            fileAclRead = true;
        }
        bool trusted = false;
        std::string why;
        if (const int error = trustedSideFile(info, acl, file, trusted, why)) {
            cannotJudge(side,
                        "the user or group database cannot tell whether its owner, user " +
                            std::to_string(info.st_uid) + ", is a member of group " +
                            std::to_string(file.group) + (why.empty() ? "" : " (" + why + ")"),
                        error);
        }
        return trusted;
    };
    // A name swapped between the look and the open is looked at again; one
    // that keeps changing is left, as something no holder put there.
    for (int attempt = 0;; ++attempt) {
        found = sidefile::Found{};
        seen.why = nullptr;
        seen.held = Descriptor();
        if (attempt == 3) {
            found.kind = Kind::kRegular;
            seen.why = "it kept changing while it was looked at";
            return;
        }
        bool mountRoot = false;
        if (const int error = lookAtName(heldDirectory(), entry, seen.info, mountRoot)) {
            // A name too long for the directory holds nothing; saves go in place.
            if (error == ENOENT || error == ENAMETOOLONG) return;
            if (error != EACCES && error != EPERM) cannotJudge(side, "it cannot be looked at", error);
            // Hidden from this user (by a file system mounted there for its
            // owner alone, say): no lock could have judged it either.
            found.kind = Kind::kUnseen;
            seen.lookError = error;
            seen.why = "it cannot be looked at";
            return;
        }
        // Whatever a mount serves is not on the file's file system, and
        // its owner and content are what the mount says: never opened.
        if (mountRoot) {
            found.kind = Kind::kUnseen;
            seen.why = "a file system is mounted on it";
            return;
        }
        if (S_ISDIR(seen.info.st_mode)) {
            found.kind = Kind::kDirectory;
            seen.why = "a directory";
            return;
        }
        // Never opened: closing a second descriptor of the file would drop
        // the lock where locks are per process.
        if (sameFile(seen.info, held)) {
            found.kind = Kind::kTheFile;
            seen.why = "another name of the file itself";
            return;
        }
        if (!S_ISREG(seen.info.st_mode)) {
            found.kind = Kind::kOther;
            seen.why = S_ISLNK(seen.info.st_mode) ? "a symbolic link" : "not a regular file";
            return;
        }
        found.kind = Kind::kRegular;
        found.linked = seen.info.st_nlink > 1;
        bool acl = false;
        if (const int error = accessAclAt(heldDirectory(), entry, acl)) {
            // Gone: looked at again.
            if (error == ENOENT) continue;
            // No /proc to read it by (a chroot, a small container): judged
            // by its owner and mode alone until it is opened, without
            // following a link or blocking; the ACL read from that
            // descriptor then decides, as it does with /proc. One this user
            // may not read is taken to have none, which refuses saves and
            // reads beside it rather than read a text that may be torn.
            if (error != ENOSYS) cannotJudge(side, "its ACL cannot be read", error);
        }
        found.trusted = trusts(seen.info, acl);
        if (!found.trusted) {
            seen.why = "its owner could not have written the file";
            return;
        }
        // Only for reading: that breaks no read lease, and never blocks.
        // Held open from here on, an empty one too, which a save may reuse.
        int error = injectedFailure(FileStep::kOpenToRead);
        seen.held =
            Descriptor(error == 0 ? ::openat(heldDirectory(), entry.c_str(), O_RDONLY | kSideFileFlags) : -1);
        const Descriptor& sideFile = seen.held;
        if (sideFile.get() < 0) {
            if (error == 0) error = errno;
            // Gone, or swapped for a link or a socket: looked at again.
            if (error == ENOENT || error == ELOOP || error == ENXIO) continue;
            // Only a want of the right to read it is an answer.
            if (error != EACCES && error != EPERM)
                cannotJudge(side, "it cannot be opened for reading", error);
            // An empty one is inert, whoever may read it.
            if (seen.info.st_size == 0) {
                found.content = Content::kEmpty;
                seen.why = "it is empty";
                return;
            }
            seen.why = "it cannot be read";
            return;
        }
        struct stat opens;
        if (fstat(sideFile.get(), &opens) != 0)
            cannotJudge(side, "it cannot be looked at once opened", errno);
        if (!sameFile(opens, seen.info)) continue;
        // Judged again as opened: its mode or owner may have changed.
        seen.info = opens;
        found.linked = seen.info.st_nlink > 1;
        if ((error = accessAclOf(sideFile.get(), acl)) != 0)
            cannotJudge(side, "its ACL cannot be read", error);
        found.trusted = S_ISREG(opens.st_mode) && trusts(opens, acl);
        if (!found.trusted) {
            seen.why = "its owner could not have written the file";
            return;
        }
        if (opens.st_size == 0) {
            found.content = Content::kEmpty;
            seen.why = "it is empty";
            return;
        }
        // Whatever file someone linked here is read whole only when its
        // header says it is a side file of its size.
        char header[sidefile::kHeaderSize];
        error = injectedFailure(FileStep::kRead);
        const ssize_t got = error == 0 ? readHeader(sideFile.get(), header) : -1;
        if (got < 0) cannotJudge(side, "it cannot be read", error == 0 ? errno : error);
        found.readable = true;
        seen.why = sidefile::headerDefect(header, static_cast<std::size_t>(got),
                                          static_cast<std::uint64_t>(opens.st_size));
        if (seen.why != nullptr) {
            found.content = Content::kForeign;
            return;
        }
        if ((error = injectedFailure(FileStep::kRead)) != 0 ||
            (error = readFromStart(sideFile.get(), seen.content)) != 0) {
            cannotJudge(side, "it cannot be read", error);
        }
        if ((seen.why = sidefile::defect(seen.content, seen.view)) != nullptr) {
            found.content = Content::kForeign;
            return;
        }
        // By what names the file across remounts and copy-up: the side
        // file's own device may be another layer's.
        if (!sidefile::sameFile(seen.view.file, sidefile::idOf(held, generationOf(descriptor())))) {
            found.content = Content::kAnotherFiles;
            seen.why = "it belongs to another file";
            return;
        }
        std::string current;
        if (const int error = readFromStart(descriptor(), current))
            throwEndOfData(kReadFailed, kReadComment, error);
        switch (sidefile::judge(current, seen.view)) {
            case sidefile::State::kChanged:
                found.content = Content::kChanged;
                seen.why = "the file was changed after the save that wrote it";
                return;
            case sidefile::State::kFinished:
                found.content = Content::kFinished;
                return;
            case sidefile::State::kUntouched:
                found.content = Content::kUntouched;
                seen.why = "the file holds the text it was written over";
                return;
            case sidefile::State::kInterrupted:
                found.content = Content::kInterrupted;
                return;
        }
        return;
    }
}

bool LockableFile::applySideFile(const std::string& side, Seen& seen) {
    const sidefile::View& view = seen.view;
    if (beyondFileSizeLimit(view.length)) {
        // Crossing the limit would raise SIGXFSZ: a process that may write
        // that much finishes it.
        static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
        qvsdbg_printMessage(kDebugLevel, &site,
                            "Left side file %s of user %lld in place (%s); %s is kept as it is: %s.",
                            side.c_str(), static_cast<long long>(seen.info.st_uid),
                            "its text is beyond this process's file-size limit", path_.c_str(),
                            "the file is restored by the next lock of a process whose limit allows it");
        throwEndOfData(kWriteFailed, kWriteComment, EFBIG, side.c_str());
    }
    // The rewrite was interrupted: finish it.
    restorePending_ = true;
    rewriteInPlace(descriptor(), view.text, view.length);
    restorePending_ = false;
    seen.applied = true;
    // The restore ends with the file's sync.
    seen.durable = true;
    seen.why = nullptr;
    // Applied once: the file now holds its text, so it is settled as a
    // finished save is.
    seen.found.content = sidefile::Found::Content::kFinished;
    // A test's stand-in for a crash before the side file went.
    return injectedFailure(FileStep::kRemove) == 0;
}

LockableFile::Descriptor LockableFile::openJudgedForWriting(const Seen& seen, struct stat& opened,
                                                            const char*& failed, int& error) const {
    // By its name, which anyone who may write the directory may have
    // changed since the look: kept only while it holds the inode that the
    // look still holds open (so no other file can have its number), with
    // the owner, group and mode that were trusted, and no ACL since.
    error = 0;
    failed = "it changed before it could be emptied";
    if (seen.held.get() < 0) return Descriptor();
    error = injectedFailure(FileStep::kOpen);
    Descriptor sideFile(error == 0 ? ::openat(heldDirectory(), sideName().c_str(), O_RDWR | kSideFileFlags)
                                   : -1);
    if (sideFile.get() < 0) {
        if (error == 0) error = errno;
        failed = kCannotOpenForWriting;
        return Descriptor();
    }
    if (fstat(sideFile.get(), &opened) != 0 || !sameFile(opened, seen.info) || !S_ISREG(opened.st_mode) ||
        opened.st_uid != seen.info.st_uid || opened.st_gid != seen.info.st_gid ||
        opened.st_mode != seen.info.st_mode) {
        return Descriptor();
    }
    bool acl = false;
    if ((error = accessAclOf(sideFile.get(), acl)) != 0) {
        failed = "its ACL cannot be read";
        return Descriptor();
    }
    if (acl) return Descriptor();
    return sideFile;
}

void LockableFile::emptyJudged(Seen& seen) {
    // Opened for writing only as the very inode read and judged a whole save
    // of this file, at the size read: any other name it has is a capture of
    // that save, which must hold nothing once the save is done with. Synced,
    // since the name may stay (one this user may not remove): saves then go
    // in place beside it unguarded, and a power loss that brought its text
    // back would let the next lock take such a save for its own cut short.
    // One that cannot be emptied durably is treated as never emptied.
    struct stat opened;
    int error = 0;
    const char* failed = nullptr;
    const Descriptor sideFile = openJudgedForWriting(seen, opened, failed, error);
    // Only a want of the right lets its name go unemptied: any other failure
    // keeps the name, so that the next lock tries again rather than leave
    // the other names whole for good.
    if (sideFile.get() < 0) {
        if (failed == kCannotOpenForWriting && (error == EACCES || error == EPERM || error == EROFS)) {
            seen.found.writable = false;
            return;
        }
    } else if (static_cast<std::uint64_t>(opened.st_size) != seen.content.size()) {
        failed = "it changed before it could be emptied";
    } else if ((error = truncateFile(sideFile.get(), 0)) != 0) {
        failed = "it cannot be emptied";
    } else if ((error = syncDescriptor(sideFile.get())) != 0) {
        failed = "its emptying cannot be synced";
    } else {
        seen.emptied = true;
        seen.found.content = sidefile::Found::Content::kEmpty;
        return;
    }
    seen.found.emptyingFailed = true;
    seen.emptyingFailure = failed;
    if (error != 0) {
        char buffer[128];
        seen.emptyingFailure += ": ";
        seen.emptyingFailure += errorText(error, buffer, sizeof buffer);
    }
}

bool LockableFile::emptyForReuse(const std::string& side, Seen& seen) {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    // Used only when it has no other name. Read too: a side file this user
    // could write but not read back would be a save its next lock cannot
    // finish.
    struct stat opened;
    int error = 0;
    const char* failed = nullptr;
    Descriptor sideFile = openJudgedForWriting(seen, opened, failed, error);
    if (sideFile.get() < 0 || opened.st_nlink != 1) return false;
    if (opened.st_size != 0 && emptyFile(sideFile.get()) != 0) return false;
    // Its mode is its owner's, set when the file may have been more widely
    // readable than it is now: a save's text goes only where no one reads
    // it who may not read the file (it has no ACL, or it was not opened).
    const bool reused = sidefile::onlyFileReadersMayRead(sidefile::accessOf(opened, false), seen.file);
    if (reused) {
        reusable_ = sideFile.release();
        sideName_ = SideName::kReusable;
    } else {
        sideName_ = SideName::kLeft;
    }
    if (opened.st_size != 0 || seen.emptied || !reused) {
        qvsdbg_printMessage(kDebugLevel, &site, "Emptied side file %s of user %lld (%s); %s.", side.c_str(),
                            static_cast<long long>(opened.st_uid), notRemovedBecause(seen).c_str(),
                            reused ? "saves reuse it"
                                   : "saves go in place beside it, since users who may not read "
                                     "the file may read it");
    }
    return true;
}

void LockableFile::sideFileRemoved(const std::string& side, const Seen& seen) const {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    if (seen.why != nullptr) {
        qvsdbg_printMessage(kDebugLevel, &site, "Discarded side file %s (%s); %s is kept as it is.",
                            side.c_str(), seen.why, path_.c_str());
    }
    // A whole save this user may not write, so could not empty: its other
    // names keep it whole, for a user who may write it to empty.
    if (seen.found.wholeSaveOfTheFile() && seen.found.linked) {
        static const qvsdbg_CallSite whole = QVSDBG_CALL_SITE;
        qvsdbg_printMessage(kDebugLevel, &whole,
                            "Removed side file %s of user %lld, which this user may not write, so could not "
                            "empty; its other names keep its text.",
                            side.c_str(), static_cast<long long>(seen.info.st_uid));
    }
}

std::string LockableFile::notRemovedBecause(const Seen& seen) const {
    char buffer[128];
    std::string reason = seen.why != nullptr ? seen.why : seen.applied ? "applied" : "finished";
    if (seen.lookError != 0) {
        reason += ": ";
        reason += errorText(seen.lookError, buffer, sizeof buffer);
    }
    if (seen.removeError != 0) {
        reason += "; it cannot be removed: ";
        reason += errorText(seen.removeError, buffer, sizeof buffer);
    }
    if (!seen.emptyingFailure.empty()) {
        reason += "; it could not be emptied (" + seen.emptyingFailure + "), which the next lock tries again";
    }
    return reason;
}

void LockableFile::leaveSideFile(const std::string& side, const Seen& seen, bool refusing) {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    using Kind = sidefile::Found::Kind;
    std::string why = notRemovedBecause(seen);
    if (seen.found.kind == Kind::kRegular && seen.found.trusted && seen.found.readable &&
        seen.removeError != 0) {
        if (seen.found.linked)
            why += seen.emptied ? "; it has other names, emptied with it" : "; it has other names";
        else
            why += seen.emptied ? "; emptied" : "; it cannot be written";
    }
    const char* clears = "saves go in place until it is removed";
    if ((seen.found.kind == Kind::kRegular && !seen.found.trusted) || seen.found.kind == Kind::kUnseen)
        clears = "it is never copied into the file, and saves go in place until it is removed";
    else if (refusing)
        clears = "saves are refused until a user who can read it locks the file, or it is removed";
    else if (seen.found.emptyingFailed)
        clears = "saves go in place until a lock empties it, or it is removed";
    // A name that cannot be looked at has no owner to name.
    const std::string whose =
        seen.lookError != 0 ? std::string() : " of user " + std::to_string(seen.info.st_uid);
    // Applied, the file holds its text now; else the file is not touched.
    const char* const file = seen.applied ? "holds its text" : "is kept as it is";
    qvsdbg_printMessage(kDebugLevel, &site, "Left side file %s%s in place (%s); %s %s: %s.", side.c_str(),
                        whose.c_str(), why.c_str(), path_.c_str(), file, clears);
}

void LockableFile::refuseSaves(const std::string& side, uid_t owner) {
    sideName_ = SideName::kRefusing;
    refusal_ = "Side file " + side + " of user " + std::to_string(owner) +
               " cannot be read by this user, and may hold an interrupted save that only a user who can "
               "read it can restore. Lock the file as such a user, or remove the side file, and save again";
}

void LockableFile::refuseSave(const std::string& comment) const {
    const std::string side = sidePath();
    throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData), kWriteFailed,
                     FileFailure{comment.c_str(), side.c_str(), 0, false});
}

void LockableFile::refuseWhereUndone(const char* begin, std::size_t length, const std::string& wholeSave,
                                     uid_t owner, const std::string& emptyingFailure, bool late) const {
    // Every lock judges a whole save left under the name against what the
    // file holds: a text made of that save's pieces would be taken for
    // its rewrite cut short, and the next lock would put that save's text
    // over this acknowledged one.
    sidefile::View view;
    if (sidefile::defect(wholeSave, view) != nullptr ||
        sidefile::judge(begin, length, view) != sidefile::State::kInterrupted) {
        return;
    }
    const std::string side = "Side file " + sidePath() + " of user " + std::to_string(owner);
    const char* const undone =
        ", and the next lock would take this text for that save cut short and put the save's text over it. ";
    // Put there after the lock looked, it was never settled: the next lock
    // empties or removes it where this user may.
    if (late) {
        refuseSave(side + " appeared during this save" + undone + "Save again, or ask " +
                   directory_->whoMayRemove(owner) + " to remove it");
    }
    // A failure that may pass: the next lock tries again.
    if (!emptyingFailure.empty()) {
        refuseSave(side + " could not be emptied (" + emptyingFailure + ")" + undone +
                   "Save again: the next lock tries again to empty it, and the save may then succeed");
    }
    refuseSave(side + " can be neither removed nor made inert" + undone + "Ask " + directory_->whoMayRemove(owner) +
               " to remove it, then save again");
}

void LockableFile::refuseWhereUndoneByLateSideFile(const char* begin, std::size_t length,
                                                   const struct stat& held) {
    // Put under the name since the lock looked: judged as a lock judges it,
    // but only looked at, since the file's own text goes there next.
    Seen late;
    const std::string side = sidePath();
    lookAtSideFile(side, held, late);
    if (late.found.wholeSaveOfTheFile())
        refuseWhereUndone(begin, length, late.content, late.info.st_uid, std::string(), true);
    // What a lock would refuse saves beside, so does this save.
    if (sidefile::decide(late.found) == sidefile::Action::kRefuse) {
        refuseSaves(side, late.info.st_uid);
        leaveSideFile(side, late, true);
        refuseSave(refusal_);
    }
}

void LockableFile::releaseSideFile() noexcept {
    if (reusable_ >= 0) ::close(reusable_);
    reusable_ = -1;
    sideName_ = SideName::kFree;
    refusal_.clear();
    unreadable_.clear();
    std::string().swap(leftSave_);
    leftSaveFailure_.clear();
}

int LockableFile::writeSideFile(const std::string& content, const struct stat& info, bool acl,
                                Descriptor& written, Failure& failure) {
    const std::string side = sidePath();
    // An inert side file this process may write but not remove: reused in
    // place, while the name still holds it and it has no other name. A
    // reuse cut short leaves a side file whose length or checksum gives it
    // away, which is never applied.
    if (sideName_ == SideName::kReusable) {
        struct stat atName;
        struct stat reused;
        if (::fstatat(heldDirectory(), sideName().c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
            fstat(reusable_, &reused) == 0 &&
            sameFile(atName, reused) && reused.st_nlink == 1) {
            int error = emptyFile(reusable_);
            if (error != 0) return failure.failed("cannot empty", side, error);
            error = writeFromStart(reusable_, content.data(), content.size());
            if (error == 0) error = syncDescriptor(reusable_);
            // Complete under its name, as a new one is once named.
            if (error == 0) error = injectedFailure(FileStep::kRename);
            if (error == 0) {
                written = Descriptor(::fcntl(reusable_, F_DUPFD_CLOEXEC, 0));
                if (written.get() < 0) error = errno;
            }
            if (error != 0) {
                emptyFile(reusable_);
                return failure.failed("cannot write", side, error);
            }
            return 0;
        }
        releaseSideFile();
    }
    // A new side file, made without a name and named only once complete, so
    // that no leftover under a part's name can stop a save; where the file
    // system cannot make or name such a file, under a name of its own.
    bool nameInstead = false;
    const int error = writeNewSideFile(content, info, acl, false, written, failure, nameInstead);
    return nameInstead ? writeNewSideFile(content, info, acl, true, written, failure, nameInstead) : error;
}

int LockableFile::writeNewSideFile(const std::string& content, const struct stat& info, bool acl, bool named,
                                   Descriptor& written, Failure& failure, bool& nameInstead) {
    const std::string side = sidePath();
    const std::string entry = sideName();
    const int directory = heldDirectory();
    nameInstead = false;
    // The part's name in the directory, when there is one.
    std::string part;
    int error = 0;
    int made = -1;
    if (!named) {
        error = injectedFailure(FileStep::kCreate);
        made = error == 0 ? createUnnamed(directory) : -1;
        if (made < 0 && error == 0) error = errno;
        if (made < 0) {
            nameInstead = error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
            return failure.failed("cannot create a side file in", this->directory(), error);
        }
    } else {
        // Parts still being written when a save stopped, under names of
        // their own; only a file system that cannot make a file without a
        // name has them, so only a save there looks. Another user's, in a
        // sticky directory, stays and blocks nothing.
        directory_->removeEntries(entry + ".part.", 6);
        made = createNamed(directory, entry + ".part.", part);
        if (made < 0) return failure.failed("cannot create", directory_->shown(entry + ".part"), errno);
    }
    // What is written before the side file is named is written to the part.
    const std::string writing = part.empty() ? side : directory_->shown(part);
    Descriptor sideFile(made);
    // Whoever may write the file may judge, restore and reuse it; no one
    // else may write it, whatever the directory would have it inherit. Not
    // the group that stands for one this namespace does not map: that is
    // another group, whom the file gives nothing.
    if (groupMapped(info.st_gid) && fchown(sideFile.get(), static_cast<uid_t>(-1), info.st_gid) != 0) {
        // Ignored: without the file's group, the side file's group may neither read nor write it.
    }
    struct stat madeInfo;
    if (fstat(sideFile.get(), &madeInfo) != 0) {
        error = errno;
        // Made a moment ago with O_EXCL: the name holds it still.
        if (!part.empty()) removeQuietly(directory, part);
        return failure.failed("cannot look at", writing, error);
    }
    if (fremovexattr(sideFile.get(), kAclName) != 0) {
        // Ignored: none inherited, or a file system without ACLs.
    }
    const sidefile::Access access = sidefile::accessOf(info, acl);
    if (fchmod(sideFile.get(), sidefile::sideFileMode(access, madeInfo.st_gid == info.st_gid)) != 0) {
        // Ignored: a side file left at 0600 is restored by its own user; another one cannot read it.
    }
    // The file's owner must be able to read, judge and restore it: a side
    // file of root's that a crash leaves beside a service's private file
    // would leave the service its torn text. Given away, before its name is
    // used, by a process that may (root, CAP_CHOWN); last, since giving it
    // away may take the right to change its mode. Never to whoever stands
    // for an owner this namespace does not map.
    if (info.st_uid != geteuid() && sidefile::mayWriteFile(info.st_uid, false, access) &&
        ownerMapped(info.st_uid) && fchown(sideFile.get(), info.st_uid, static_cast<gid_t>(-1)) != 0) {
        // Ignored: no right to (or an owner this namespace does not map): it stays the writer's.
    }
    // A part goes without its first byte, which it gets only under the side
    // file's name: what a crash leaves under the part's name, or anyone
    // links to it, is never a save a lock would apply, whatever name it is
    // put back under.
    error = part.empty() ? writeFromStart(sideFile.get(), content.data(), content.size())
                         : writeFrom(sideFile.get(), 1, content.data() + 1, content.size() - 1);
    if (error != 0) {
        if (!part.empty()) removeIfSame(directory, part, madeInfo);
        return failure.failed("cannot write", writing, error);
    }
    error = syncDescriptor(sideFile.get());
    if (error != 0) {
        if (!part.empty()) discardOwnSideFile(sideFile, part, madeInfo);
        return failure.failed("cannot sync", writing, error);
    }
    if (part.empty()) {
        error = linkUnnamed(sideFile.get(), directory, entry);
        // A file system that cannot name it (no links, or not this way),
        // or no /proc to name it by and no right to the direct form: the
        // next form.
        nameInstead = error == EOPNOTSUPP || error == EXDEV || error == EMLINK || error == EPERM ||
                      error == EINVAL || error == ENOSYS || error == ENOENT;
        if (error != 0) return failure.failed("cannot link a side file as", side, error);
    } else {
        error = renameWithoutReplacing(directory, part, entry);
        if (error != 0) {
            discardOwnSideFile(sideFile, part, madeInfo);
            return failure.failed("cannot rename its part to", side, error);
        }
    }
    // A directory that the file system cannot sync (it says so with EINVAL)
    // is as durable as it gets: taken as synced, as databases do.
    error = syncDirectory(directory);
    if (error != 0 && error != EINVAL && error != EOPNOTSUPP && error != ENOSYS) {
        // Not known to be durable: the file is not touched.
        discardOwnSideFile(sideFile, entry, madeInfo);
        return failure.failed("cannot sync the directory", this->directory(), error);
    }
    // Once its name is durable, so that the side file is whole only under it.
    if (!part.empty()) {
        error = writeMark(sideFile.get(), content[0]);
        if (error == 0) error = syncDescriptor(sideFile.get());
        if (error != 0) {
            discardOwnSideFile(sideFile, entry, madeInfo);
            return failure.failed("cannot write", side, error);
        }
    }
    written = std::move(sideFile);
    return 0;
}

void LockableFile::discardOwnSideFile(const Descriptor& written, const std::string& name,
                                      const struct stat& own) const noexcept {
    // Emptied first, through the descriptor that wrote it, which proves the
    // inode this save's own: whatever other names someone gave it meanwhile
    // (a hard link) then hold nothing that, put back under the side file's
    // name, a later lock could take for this save cut short and put over a
    // later save. Not synced: a whole side file that a power loss brings
    // back lies beside the file it finished, or beside the old text, and is
    // judged stale. A crash between the two leaves an empty side file, which
    // is inert and which the next lock removes.
    if (truncateFile(written.get(), 0) != 0) {
        // Ignored: the name still goes; a copy left whole is judged by what the file holds.
    }
    // One that stays (a reused one this user may not remove) is synced
    // empty: a save in place may come beside it before anything else
    // reaches the disk.
    if (removeIfSame(heldDirectory(), name, own) != 0 && syncDescriptor(written.get()) != 0) {
        // Ignored: the save is done; the file holds its text, synced.
    }
}

void LockableFile::retireSideFile(const std::string& entry, Descriptor& written) noexcept {
    struct stat own;
    if (fstat(written.get(), &own) == 0) {
        discardOwnSideFile(written, entry, own);
    } else if (truncateFile(written.get(), 0) != 0) {
        // Ignored: without knowing its inode, its name is left to the next lock to judge.
    }
    written = Descriptor();
}
