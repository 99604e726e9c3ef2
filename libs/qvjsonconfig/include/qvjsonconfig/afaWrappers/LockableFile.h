// The one open file behind a device configuration.
//
// A LockableFile opens its file once (creating it when asked) and keeps it
// open for its whole life. `lock` gives exclusive access both between the
// threads of this process (a recursive mutex) and between processes (an
// advisory whole-file lock); `read` loads the whole file and `write`
// rewrites it in place. The text is not interpreted here.
//
// A save survives a crash or a failed write at any point: the new text is
// first written and synced to a side file next to the configuration (its
// name followed by ".saving", in the directory that holds it: the outermost
// lock follows the path as the kernel does, every link among its
// directories by the kernel, magic links such as /proc/<pid>/root
// included, then each link at its final name, and holds that directory
// open for as long as it holds the file, making every step on the side
// file relative to it, so that every path that leads to the file finds the
// same one, whatever is renamed meanwhile; it is made without a name and
// named only once complete, or, on a file system that cannot, under a name
// of its own, "<name>.saving.part.XXXXXX", without its first byte, which it
// gets only once renamed to the side file's name, so that no part is ever
// a whole save; the next save there removes leftover parts), and only then
// is the
// file rewritten in place and the side file emptied through the descriptor
// that wrote it, then removed: any other name someone gave it meanwhile
// then holds nothing that, put back, a lock could take for this save cut
// short over a later one. The file itself keeps its path, inode and
// permissions, so other processes lock and read the same file throughout.
// The outermost `lock` finishes an interrupted rewrite from the side file,
// so that a reader under the lock always sees either the old or the new
// text. The side file's format, and when it is copied back, are described
// in SideFile.h.
//
// Whoever may write the directory may put anything under the side file's
// name, so a lock judges what is there by what lstat shows before it opens
// anything, and settles it by `sidefile::decide` (SideFile.h):
// - a name that cannot be looked at (lstat fails, as it does for others on
//   a file system a user mounted there for itself), or a mount point
//   (which serves whatever its file system says), is never opened: left,
//   and saves go in place beside it;
// - another name of the file itself is no side file: it is never opened
//   (closing a second descriptor would drop the lock where locks are per
//   process), and saves go in place beside it;
// - a symbolic link, FIFO, socket or device is removed where this user may,
//   and left otherwise;
// - a regular file is trusted only when its owner may write the file by
//   one rule that every process applies alike, to its own side files too
//   (root, the file's owner, a member of the file's group by the group
//   database through the group bits, anyone else through the other bits;
//   only the first two for a file with an access ACL), and no one else may
//   write the side file itself. An untrusted one is never opened nor
//   applied, and saves go in place beside it until it is removed. A process
//   whose own side file that rule would not trust saves in place: after a
//   crash that leaves what a plain rewrite leaves, and nothing that a later
//   lock could apply over another user's save;
// - a trusted one is opened only for reading, without blocking (a lease
//   fails nothing), checked to be the inode that was judged, and judged by
//   what it holds; an empty one is inert.
// Its ACL is read by its name through /proc; where there is no /proc (a
// chroot, a small container), it is judged by its owner and mode until it
// is opened (never following a link, never blocking), and the ACL read
// from that descriptor decides.
// Nothing found under the name fails a lock, but for what the lock cannot
// tell for a reason that may pass: a look, open or read of it that fails
// otherwise than with a definite answer (no such name, something else
// there, no right to it), or an ACL or a user or group database that does
// not answer ("no such user" and "not a member" count only where the
// system's own user and group files, read then, agree: the C library takes
// a "files" source that could not open or read its file for one that found
// nothing, and a later source's "no" for the answer; those files are read
// for that check alone, and never give a "yes"). The lock then fails
// (-52012) naming the side file and the cause, reads and writes nothing,
// and the next lock judges it. A read fails too (-52012, naming the side
// file and its owner) beside a trusted writer's side file that is not
// empty and that this user may not read: it may hold a save cut short, so
// the file's text may be torn; a user who can read it finishes the save
// with a lock. Such a read succeeds again once a save under the lock has
// given the file a text of its own.
//
// A whole save of the file is let go (emptied, removed, reused) only once
// the file is synced since the look (a restore ends with that sync): a save
// killed after its rewrite, before its sync, leaves its text in memory
// only. Where the file holds that save's text, the text is first written
// over it again from the side file: a writeback that failed before is
// reported once and leaves its pages clean in memory, never written, which
// a sync alone passes over. A write or sync that fails leaves the side file
// and fails the lock (-52012).
//
// A side file is applied only where the file holds what its rewrite leaves
// when cut short; one beside a file that holds its new text, its old text
// (the save never began its rewrite, or a later save brought that text
// back: a copy put back under the name must not undo that save) or
// anything else is stale. A side file is applied once: after a restore, or
// when it is stale, it is emptied through a descriptor of the inode judged
// (checked to be the inode the lock read, which it holds open until then,
// at the size read, with the owner, group and mode it was trusted with)
// where this user may write it, whatever other names it has: they can only
// be captures of a save of this very file, which must not outlive it. That
// is the one write through an inode with other names; nothing else that
// shares its inode with another name is ever emptied or written. Only where
// this user may not write it (EACCES, EPERM, EROFS) does its name go
// unemptied; any other failure (EMFILE, EIO, a name changed since) leaves
// it whole under its name for the next lock to empty, and saves beside it
// follow the rule for a whole save left there below, their refusal naming
// the cause. Then its name goes; one this
// user may not remove (another user's, in a sticky directory or a
// directory this user may not change) stays empty and inert, and saves
// reuse it where it has one name and lets no one read it who may not read
// the file. One this user may remove but not write loses its name only:
// any other name keeps it whole. Beside one that can be neither removed
// nor emptied, saves go in place; only a trusted writer's side file of one
// name that this user cannot read (it may be an interrupted save, which a
// user who can read it restores) makes saves fail with -52012, naming it
// and its owner. Every lock judges a whole save left there again, so a
// save in place beside it (or beside one put there after the lock looked)
// whose text is made of that save's pieces, which the next lock would take
// for that save cut short and undo, fails with -52012 too, naming who may
// remove it. Every side file left is named in a debug line with its owner
// and what clears it. One discarded (a torn or foreign side file, a file
// changed after the crash, by hand or replaced, or a stale save) keeps the
// file as it is, with a debug line naming it.
//
// A side file is never readable by anyone who may not read the file: its
// group may read it only where it has the file's group (a set-group-ID
// directory may give it another), and others only where the file's group
// may read the file too, unless it has the file's group. A process that
// saves another user's file, and may give files away (root, CAP_CHOWN),
// gives its side file (or part, before it takes the side file's name) to
// the file's owner, so that the owner can read, judge and restore it after
// a crash; where it may not (no such right, or an owner this user namespace
// does not map), the side file stays the writer's.
//
// A directory at the side file's name, a directory that refuses new files
// or names that long, a file system that can neither link an unnamed file
// nor rename a named one into place, or a file-size limit that the side
// file (a little longer than the text) exceeds, makes a save fall back to
// the plain in-place rewrite, with a debug line saying that it is not
// crash-safe, which step failed and why. Where the file system cannot link
// the unnamed side file, a named one is used; where it has no rename
// without replacing, the plain rename; a directory sync that it refuses
// (EINVAL) is taken as done.
// A failure of the disk (EIO, ENOSPC and the like) fails the save.
//
// The file-size limit is looked at before anything is written, on every
// path, so that it is never crossed (which would raise SIGXFSZ): a text
// beyond it is refused with EFBIG, and a restore beyond it fails the lock
// and is left for a process whose limit allows it.
//
// Only the holder of the lock on the file the path names writes or cleans
// up the side files. The outermost `lock` follows a file that was replaced
// by rename (as many editors and "sed -i" save): while the path names
// another file than the one held open, the held one is let go and the one
// the path names is opened and locked, until the two agree. Every
// replacement is another writer's finished save, so this ends; a path that
// keeps being replaced for 5 s (time spent waiting for the lock not
// counted) fails the lock. A path that names nothing leaves the held file
// as it is, and so does one that names it only through what no directory
// lists (a magic link such as /proc/<pid>/fd/N): saves then go in place. A
// step of following the path that fails otherwise than with a definite
// answer (no such name, not a directory, too many links, no right to
// search), as with EIO, ESTALE or EMFILE, fails the lock (-52012) naming
// the path and the cause.
//
// The lock nests: a thread that holds it may lock again, and the whole-file
// lock is released only by the unlock that matches the outermost lock, so a
// transaction that opens an inner one keeps other processes out until it
// ends. `read` and `write` do not lock; callers hold the lock around them.
//
// Failures are thrown as qverr::Exception:
//   -52006  the file cannot be opened or created ("Failed to open file")
//   -52012  a read, write, truncation or fsync failed (naming the side
//           file when it was the one that failed), a read was refused
//           beside a side file this user cannot read, a lock could not tell
//           what lies under the side file's name, or follow the path, for
//           a reason that may pass, or a save was refused because the path
//           names another file than the one held, or because a trusted
//           writer's side file that this user cannot read is left, or a
//           whole save left there would undo it
//   -52008  the whole-file lock cannot be taken
//   -52007  the path kept being replaced while it was being locked
//   -52003  the mutex cannot be created
#ifndef QVJSONCONFIG_AFAWRAPPERS_LOCKABLEFILE_H
#define QVJSONCONFIG_AFAWRAPPERS_LOCKABLEFILE_H

#include <qvafa/FileLock.h>
#include <qvapal/synchronization.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

struct stat;

namespace qvjsonconfig {
namespace detail {
class HeldDirectory;
}  // namespace detail
namespace testing {

// The outermost lock's look at the side file's name (a failure makes it a
// name that cannot be looked at) and its open of a side file for writing, to
// empty it (`kOpen`), then the steps by which a write changes
// files on disk, in the order a save of a regular file runs them: the side
// file's creation without a name (a failure with EOPNOTSUPP makes it take a
// name of its own instead), its chunks, its sync, its naming (the link of
// the unnamed file, or the rename of a named one) and the sync of its
// directory, for a named one its first byte (`kMark`) and a second sync,
// the reservation of the room a longer text needs, then the file's chunks,
// truncation and sync, and the retiring of the side file (`kRemove`: a
// failure there stands in for a crash before it), which empties it (a
// truncation) and removes its name. The look's open of a trusted side file
// for reading (`kOpenToRead`) and its reads of it (`kRead`: the header, then
// the whole), and every look-up the trust rule makes (`kLookUp`: an access
// ACL, the user and group databases), fail as a reason that may pass. So do
// the lock's steps of following the path to the file's directory
// (`kFollow`): the look at the file held, the open of the path's directory,
// each look at the name reached and each link read and directory opened on
// the way, then, where the name reached is not the file held, the look at
// the path. Each answer of the C library's user and group databases that
// the trust rule asks for (`kSource`: the user, the group's entry, the
// user's groups) is hidden where it fails, as the C library hides a source
// that could not look behind one that found nothing: no such user, no such
// group, no further group.
enum class FileStep {
    kLook,
    kCreate,
    kWrite,
    kTruncate,
    kSync,
    kRename,
    kSyncDirectory,
    kReserve,
    kRemove,
    kMark,
    kOpen,
    kOpenToRead,
    kRead,
    kLookUp,
    kFollow,
    kSource,
};

// Test seam: when set, `hook` is called before every step with `context`; a
// non-zero result makes the step fail with that errno value. Process-wide;
// pass null to remove it. Not for use outside tests.
using FileStepHook = int (*)(FileStep step, void* context);
void setFileStepHook(FileStepHook hook, void* context) noexcept;

// Test seam: called with `context` each time the outermost lock has taken
// the file that replaced the one it held, before it looks at the path again. Process-wide; null removes it.
using FollowHook = void (*)(void* context);
void setFollowHook(FollowHook hook, void* context) noexcept;

// Test seam: how long a lock follows a path that keeps being replaced
// before it fails; zero restores the default. Process-wide.
void setFollowTimeLimit(std::chrono::milliseconds limit) noexcept;

}  // namespace testing
}  // namespace qvjsonconfig

class LockableFile {
  public:
    // Opens `path` (NUL-terminated UTF-8) for reading and writing without
    // truncating it. With `create`, a missing file is first created with
    // permission bits 0666 whatever the umask (up to six attempts, 10 ms
    // apart).
    LockableFile(const char* path, bool create);
    // Closes the file. Destroyed while locked (by its holder only: a caller
    // unwinding from an exception, say), it first releases every level of
    // the lock, the whole-file lock and the mutex.
    ~LockableFile();

    LockableFile(const LockableFile&) = delete;
    LockableFile& operator=(const LockableFile&) = delete;

    // The path the file was opened by, for messages that name it.
    const std::string& path() const noexcept { return path_; }

    // Takes the mutex, then (for the outermost lock only) the exclusive
    // whole-file lock, waiting as long as another process holds it; then
    // follows a file renamed over the path and finishes or discards an
    // interrupted save (see above). A renamed file that cannot be opened
    // fails as the constructor does (-52006), a side file that cannot be
    // read or copied back as `read` and `write` do (-52012), a path that
    // never settles with -52007. On a failure nothing stays locked.
    void lock();
    // Releases one level; the outermost unlock releases the whole-file lock,
    // then the mutex. Only the thread that holds the lock may call it.
    void unlock();

    // Replaces `text` with the whole content of the file, reusing its room.
    // On a failure `text` is left empty. Fails (-52012) beside a trusted
    // writer's side file that this user cannot read (see above).
    void read(std::string& text);

    // Replaces the whole content of the file with the bytes of [begin, end)
    // and makes it durable (fsync). The write is checked step by step and
    // never reported as successful when any step failed. A regular file is
    // saved through the side file, so that a crash or a failure at any step
    // leaves the old text or, once the side file is complete, the new one
    // (the next `lock` or `read` finishes the rewrite). A file that has to
    // grow gets its room reserved first, so that running out of space
    // leaves the old content untouched and no side file behind.
    //
    // When the path now names another file than the one held (replaced by
    // a writer that did not take the lock), nothing is written: the save
    // fails with -52012, the comment "File was replaced by another file;
    // reload it and save again" and the path, and the next outermost
    // `lock` takes the file the path names. A path replaced while the save
    // runs fails the same way once the rewrite is done (the text then went
    // only to the file no one will read again); so does a save that began
    // while the path named nothing, when a file is there at its end. A path
    // that names nothing leaves the held file to be rewritten in place,
    // refused as a save through the side file is beside what the lock left
    // under its name in the directory held. A save
    // removes only the side file it wrote itself (held open until then, so
    // that no other file can have its inode number), never another
    // holder's under the same name, and empties it through that descriptor
    // first. A text beyond the file-size limit is refused with EFBIG before
    // anything is written.
    void write(const char* begin, const char* end);

  private:
    // An open descriptor, closed with its holder.
    class Descriptor {
      public:
        explicit Descriptor(int descriptor = -1) noexcept : descriptor_(descriptor) {}
        ~Descriptor();
        Descriptor(Descriptor&& other) noexcept : descriptor_(other.release()) {}
        Descriptor& operator=(Descriptor&& other) noexcept;
        int get() const noexcept { return descriptor_; }
        int release() noexcept;

      private:
        int descriptor_;
    };

    // What the outermost lock left under the side file's name, for saves.
    enum class SideName {
        kFree,      // nothing, or nothing a save must mind
        kReusable,  // an inert side file of one name this process may read and write but not remove
        kLeft,      // what no lock applies (the file itself, a directory, another's file): saves go in place
        kRefusing,  // a side file a later lock may apply: saves are refused
    };

    static std::FILE* openFile(const char* path, bool create);
    static std::FILE* openCreating(const char* path, unsigned retries);
    static void createFile(const char* path);

    int descriptor() const;
    void followRename();
    // What lies under the side file's name is looked at, then settled by
    // `sidefile::decide`: each action that cannot be done is decided again
    // without it.
    struct Seen;
    // `followed`: the lock has just found the file's name in the directory
    // it holds, which a later call looks at again.
    void finishInterruptedSave(bool followed = false);
    // Fails the lock (or the save that looked) where the look could not tell
    // what lies under the name for a reason that may pass: `what` could not
    // be done, for `error`. Nothing is read or written, and the side file is
    // left as it is for the next lock to judge.
    [[noreturn]] void cannotJudge(const std::string& side, const std::string& what, int error) const;
    void lookAtSideFile(const std::string& side, const struct stat& held, Seen& seen);
    // Syncs the file before a whole save of it under the side file's name
    // is let go (emptied, removed or reused), so that a power loss right
    // after leaves the text that save vouches for; a finished one's text is
    // first written over the file again from the side file, so that the
    // sync writes it whatever an earlier failed writeback left clean in
    // memory. A write or sync that fails leaves it as it is and fails the
    // lock.
    void makeDurableBeforeLettingGo(const std::string& side, Seen& seen);
    // Copies its text into the file; false when a test stands in for a
    // crash before it goes.
    bool applySideFile(const std::string& side, Seen& seen);
    // Opens the side file's name for reading and writing, and keeps it
    // (`opened` then describes it) only where it is still the regular file
    // judged, as the look holds it open, with the owner, group and mode it
    // was trusted with, and no ACL; else an invalid descriptor, `failed`
    // says what failed and `error` is its errno value (0 where a check did).
    Descriptor openJudgedForWriting(const Seen& seen, struct stat& opened, const char*& failed,
                                    int& error) const;
    // Empties a whole save of this file, applied or stale, through a
    // descriptor of the inode judged, whatever other names it has. Where
    // that cannot be done, `seen` says whether this user may not write it,
    // or why it failed for now.
    void emptyJudged(Seen& seen);
    // Empties it through a descriptor of the inode judged, for saves to
    // reuse; false where that cannot be done.
    bool emptyForReuse(const std::string& side, Seen& seen);
    void sideFileRemoved(const std::string& side, const Seen& seen) const;
    std::string notRemovedBecause(const Seen& seen) const;
    void leaveSideFile(const std::string& side, const Seen& seen, bool refusing);
    void refuseSaves(const std::string& side, uid_t owner);
    void releaseSideFile() noexcept;
    void saveThroughSideFile(const char* begin, std::size_t length, const struct stat& info);
    // Puts the complete side file `content` under the side file's name and
    // syncs it; `written` then holds it open. 0, or the errno value of the
    // step that failed, which `failure` names with the name it concerned.
    struct Failure;
    int writeSideFile(const std::string& content, const struct stat& info, bool acl, Descriptor& written,
                      Failure& failure);
    // A new side file: made without a name and linked, or (`named`) made
    // under a part's name and renamed. `nameInstead` tells that the file
    // system cannot make or link the unnamed one, and a named part is next.
    int writeNewSideFile(const std::string& content, const struct stat& info, bool acl, bool named,
                         Descriptor& written, Failure& failure, bool& nameInstead);
    // Empties the side file this save wrote through `written`, then removes
    // it, where `name` still holds that inode (`own`) and this user may.
    void discardOwnSideFile(const Descriptor& written, const std::string& name,
                            const struct stat& own) const noexcept;
    // Discards the side file this save wrote, once the save is done with it.
    void retireSideFile(const std::string& entry, Descriptor& written) noexcept;
    bool replacedSince(const struct stat& held) const;
    [[noreturn]] void throwReplaced() const;
    void saveInPlace(const char* begin, std::size_t length, const std::string& why);
    // Refuses a save in place as a save through the side file is refused
    // beside what the outermost lock left under its name.
    void refuseBesideWhatTheLockLeft(const char* begin, std::size_t length) const;
    // Refuses a save in place of a text that a later lock would take for
    // the rewrite of the whole save `wholeSave` (of `owner`) cut short; or
    // of the whole save found under the name where the save's own could not
    // go (`late`: put there after the lock looked, so never settled).
    // `emptyingFailure` says why the lock could not empty it for now.
    // `refuseSave` throws a save's refusal beside the side file.
    void refuseWhereUndone(const char* begin, std::size_t length, const std::string& wholeSave, uid_t owner,
                           const std::string& emptyingFailure, bool late = false) const;
    [[noreturn]] void refuseSave(const std::string& comment) const;
    void refuseWhereUndoneByLateSideFile(const char* begin, std::size_t length, const struct stat& held);
    // The side file's name in the directory the lock holds, beside the
    // file's own name there, so that every holder finds the same side file.
    std::string sideName() const;
    // The side file and its directory by the names a user finds them under,
    // for messages.
    std::string sidePath() const;
    std::string directory() const;
    // The directory the lock holds, for the side file's *at calls.
    int heldDirectory() const;
    std::string path_;
    // The directory that holds the file, as the outermost lock followed the
    // path to it; none where the path named no file there.
    std::unique_ptr<qvjsonconfig::detail::HeldDirectory> directory_;
    std::FILE* stream_;
    nQVAPAL000::tMutex mutex_;
    // Over `stream_`; replaced with it when a renamed file is followed.
    std::unique_ptr<qvafa::FileLock> fileLock_;
    // Nesting depth of `lock`; guarded by `mutex_`.
    unsigned lockDepth_;
    // A write failed after the side file was complete: the file may hold a
    // mixture until the side file is copied back.
    bool restorePending_;
    // Set by the outermost lock; the side file to reuse is `reusable_`, and
    // a refusal says `refusal_`.
    SideName sideName_;
    int reusable_;
    std::string refusal_;
    // Set by the outermost lock beside a trusted writer's side file that
    // this user cannot read: why `read` fails until a save here.
    std::string unreadable_;
    // A whole save of this file that the outermost lock left, as it read
    // it, its owner, and why the lock could not empty it for now (empty
    // where it never could): every later lock judges it again.
    std::string leftSave_;
    uid_t leftSaveOwner_;
    std::string leftSaveFailure_;
};

#endif
