// The side file of an interrupted configuration save, as the next lock
// finds it, and a save that meets a side file a lock left under the name.
//
// The input's first byte picks the case (high half; 12 to 15 stand for 0
// to 3, their steps counted from 16) and a step that fails (low half; 0
// for none): of the first lock, its steps of following the path to the
// file first (its look at the file it holds, the open of the path's
// directory, the look at the name there, and for each symbolic link at the
// final name the read of its text, the open of the directory that text
// names and the look at the name there), then its look at the side file's
// name (its lstat, the reads of its ACL and the file's, its open for
// reading, the read of its header and of all of it), then the writes of a
// finished save's text over the file again and the file's sync before a
// whole save goes, or the restore, and the emptying of the side file; or
// of the save (its look at the path and at the file's name in the
// directory the lock holds first, then its read of the file's ACL, and its
// look at the path again once done). Then come a save's old and new text,
// then what the case needs, then the errno values a failing step fails
// with, both picked by one byte: a step of a look at the side file's name
// with EIO, EMFILE, EWOULDBLOCK (which may pass) or EACCES (the want of the
// right), a step of following the path with one of the same kind (EIO,
// ENOMEM, EMFILE, ENFILE, ESTALE, which may pass; EACCES, ENOTDIR, ENOENT,
// which say the path names nothing); every other step fails with EIO. The
// last byte picks how the holder that fails, crashes or saves (low half)
// and the holders after it (high half) name the file (0, as past the
// input's end: its plain path): through a symbolic link at the name given,
// relative with a directory part, absolute, or a chain of two (one with no
// directory part, then an absolute one), lying in a directory of links
// beside the file; through a link beside the file whose absolute text
// names the directory its own path names; through a link among its
// directories; by /proc/self/fd/N; by a path relative to a working
// directory (the file's own, or the links' by "../"; /proc/self/cwd too),
// the scratch root shut to a holder who is not root meanwhile, so that no
// path from the root leads it there. A side file that the damaged, named,
// reuse, save-beside or unseen case puts under the name is also given a
// second name in a directory of the scratch area, as someone who kept a
// copy of a save would (but an empty one, and the one the holders may
// reuse, which a second name would keep from reuse); so is the side file of
// every save, at the first step after the save named it whole. The linked
// case's file has a second name of its own, and a leased or planted one is
// watched through a descriptor.
//
// - damaged: the file as a crash left it (piece by piece: old text, new
//   text, zeros of reserved room, or bytes of neither, then cut anywhere),
//   damage to the side file (bytes changed, the side file cut). The side
//   file names the file, so that undamaged it belongs to it.
// - named: the file as a crash left it, and a whole side file naming the
//   file's inode or another, its generation, none or another, written while
//   the file had another device number (a remount). This file lies on a
//   file system that keeps generations where one is at hand.
// - empty: the file as a crash left it beside an empty side file.
// - reuse cut short: the file holds the text of an earlier save, whose
//   complete side file a later save's overwrites from its start, cut at any
//   byte, with the earlier one's tail left or not (its emptying lost).
// - save beside a side file: an empty side file under the name at the
//   lock; or put there after the lock, empty or a whole save of the file
//   of any texts (kept by someone and put back, racing the save), so that
//   the save's own side file cannot take the name; or, where this runs as
//   root, another user's in a sticky directory, empty or the stale save
//   that wrote the file's text, which the holders (a third user) may not
//   remove: one they may write they empty and reuse; one they may only
//   read is left, and saves go in place beside it. Where this runs as
//   root, the file beside the empty side file at the lock may be given to
//   another user (a byte after the names picks it): root's save gives its
//   side file (or part) to that user, who holds the file next, and restores
//   or lets go and empties what a failed save left, but may not remove its
//   name from root's directory.
// - the file itself under the side file's name (a second link of its
//   inode), in the private directory or the sticky one.
// - linked: another file with a second name under the side file's name,
//   of root, the holders or a third user, of any mode, holding bytes of the
//   input or a whole side file of this file or of another inode; where this
//   runs as root, read-leased by this process or not, of root's group or
//   the file's, beside a shared file its group may read or only write.
// - leased: a side file of one name, of any owner and mode, holding the
//   same, on which this process holds a read lease (where the system lets
//   it take one).
// - planted: the same without a lease.
// - unseen: the file as a crash left it, beside its side file (damaged as
//   above), whose name the lock cannot look at (its lstat refused with
//   EACCES); then a save of the side file's text or another.
// - part: a save where the file system cannot make a file without a name
//   (its creation fails with EOPNOTSUPP, not counted as a step), so that it
//   writes its side file under a part's name: beside an empty side file at
//   the lock or one put there after it (as above), a part an earlier save
//   left (cut anywhere), or a part an earlier save renamed to the side
//   file's name but never marked, beside what that save's rewrite would
//   have left cut short. A second name of the save's part is taken at a
//   step before its mark that the input picks.
// - failed emptying: a whole save of the file (with a second name), which
//   the lock applies or judges stale beside the file as a crash left it,
//   and whose emptying by the lock fails as the next byte picks: its open
//   (with EIO, EMFILE or EWOULDBLOCK, or for want of the right: EACCES,
//   EPERM, EROFS), its truncation or its sync (EIO), or its checks after
//   the open (its mode changed, or another file with its bytes put under
//   the name, just before the open); then a save (whose step the first
//   byte picks) of its text, another, or one made of its pieces.
//
// Checked: the judgement finishes only a rewrite cut short (a finished file
// is the new text, an untouched one the old text), and every state a rewrite
// passes through but the old text is finished again; a side file belongs to
// the file exactly when it names its inode and, where both are known, its
// generation, the device number aside.
//
// Whatever name a holder gives, it finds the one side file beside the file
// in its own directory: no side file or part ever lies beside a link or in
// the links' directory, and messages name the side file by the path given,
// with the links at its final name followed as their text says. A lock
// takes the steps of following that its name leads through, in that order,
// before any other. One that fails for a reason that may pass, and the
// look at the file held failing at all, fail the lock with -52012 naming
// the path given, the step and the cause, and that trying again may
// succeed; one that says the path names nothing leaves the lock only the
// look at the path that finds it still names the file held, and nothing
// beside the file is looked at. Neither touches the file or the side file,
// and the next lock does what it would have done. A save looks at the path
// and at the file's name in the directory the lock holds before anything
// else, and at the path again once done (and where its own side file could
// not take the name); one of those looks that fails for a reason that may
// pass fails it the same way, having written nothing, or, once done, with
// its text saved. One told the file's name in the directory held is gone
// saves in place blind to what lies under the side file's name, and stands
// but where the next lock takes it for the rewrite, cut short, of a whole
// save beside it. One told the path names nothing (a link on it made anew
// may lead to the directory held again) saves in place too, but is refused
// as a save through its side file is beside what the lock left under the
// name (a trusted side file of one name it cannot read; a whole save of
// the file that would take its text for its own rewrite cut short), having
// taken no step but that look and written nothing.
//
// A lock whose look cannot tell what lies under the name for a reason that
// may pass (its lstat or its open for reading failing but for want of the
// right; a read of an ACL, or of the side file, failing at all) fails with
// -52012 naming the side file, what it could not do and why, and that trying
// again may succeed; it reads nothing and writes nothing: the file and the
// side file keep their bytes, inode, mode, owner and other names. Only
// EACCES is a definite answer: at the lstat, a name this user cannot look
// at, left as it is; at the open for reading, a side file this user may not
// read, left as it is (an empty one is inert, and goes), beside which the
// read under that lock fails (-52012 naming that side file and its owner,
// nothing read): it may hold a save cut short, so the file's text may be
// torn. Any other read under a lock gives the file's text. A lock that read a
// whole save of the file (finished, stale, or one it has just restored)
// syncs the file before it opens that save for writing or lets its name go,
// the restore's own sync standing for it, and finds the save as it was at
// that sync; a finished one (the file holds its text) that it did not
// apply, it first writes over the file again (in writes of 4096 bytes,
// none for an empty text or one beyond the file-size limit), right after
// its read and before that sync, for a writeback that failed once leaves
// the text in memory only; a stale one it only syncs. Where that write or
// sync fails, the lock fails with -52012 naming the file and the side
// file, which a power loss may yet need, and leaves both as they were; the
// next lock writes again before its sync, as it does after a restore that
// stood for a crash before its side file went. A lock fails only so, where
// it could not follow the path, or where a step of its restore fails;
// every other failing step it goes past. Through the file, whatever step
// failed, the next holder (whose lock syncs the file too) sees the new text
// where the file was cut short in its rewrite, and otherwise exactly the
// file's earlier text: beside its old text (a save killed before its rewrite
// began) a side file is stale, like an inert, torn, finished, foreign or
// unmarked one, and never applied; and no side file or part is left behind,
// but for one the holders cannot remove, which is left empty or, where they
// cannot write it either, as it was. A whole save of the file that a lock
// applied or judged stale is emptied through its inode, so that its second
// name shows nothing once that lock is done, where the holders may write it.
// A lock whose emptying of it fails for a reason that may pass (its open
// failing but for want of the right, a lease of this process among them; the
// read of its ACL, its truncation or sync failing; the name no longer
// holding the inode it read with the mode it read) keeps it under its name,
// whole, or empty where only the sync after its truncation failed, and never
// writes a file put under the name since it read it; the next lock empties
// it. Only one the holders may not write (its open refused with EACCES,
// EPERM or EROFS) loses its name with it whole, for its other names to keep.
//
// A save's own side file is emptied once the save is done with it, having
// succeeded or failed after naming it, but for a save whose rewrite of the
// file failed, or that stood for a crash before retiring it (both leave it
// whole for the next lock, which empties it), or whose emptying of it failed
// (whole for good where its name went). A save's part holds, under its own
// name at any step and under the side file's before its mark, nothing or the
// side file without its first byte, never a whole save; it gets its mark
// right after the sync of the directory that holds its new name, and is
// whole and synced under that name before the file is touched; a second name
// taken of it before its mark shows, once the save is done, what the save's
// own side file shows where the save marked it, and a part that never got
// its mark otherwise. Every other second name keeps its bytes. A save whose
// own look-up fails (its read of the file's ACL) goes in place and stands,
// as one whose side file no lock would trust does. Beside the file's own
// inode, a name the lock cannot look at, or a file the lock leaves, the save
// goes in place: it leaves the new text, or, where a step failed, what a
// rewrite cut at that step leaves (never anything else), the name keeps
// naming what it named, that file is never written, and the next lock
// applies a side file it judges only to what a failed save left cut short,
// never undoing one that succeeded; but for a side file that the save could
// not look at or read (refused the right), or never looked at (its own
// look-up failed), which takes back even a save that succeeded where its
// text is made of that side file's pieces. A save whose look at what was put
// under the name after the lock fails for a reason that may pass fails as a
// lock's look does, naming that side file, and writes neither it nor the
// file. Beside a whole save of the file that stays under the name (one the
// lock read and left, or one put there after the lock, which the save looks
// at when its own side file cannot take the name), a save whose text that
// save would take for its own rewrite cut short is refused with -52012
// naming that side file, its owner and what clears it: who may remove it (in
// a sticky directory its owner, the directory's owner, root; in another, a
// user who may write the directory, and root), that it appeared during the
// save, or why the lock could not empty it for now and that the next lock
// tries again; the file keeps its text (beside one the lock left, before any
// step but its looks at the path); any other goes in place and stands. What a
// planted file gets follows from who may have written it, read it, write it
// and remove its name: the lock never fails (no step fails there, and every
// look there answers); beside a trusted writer's side file that is not
// empty and that the holders cannot read, of one name or more, the read
// fails naming it and its owner, reading nothing (the next holder's too),
// until a save under that lock stood; otherwise the file reads as its
// earlier text (or a whole side file's text, where the file was cut short
// in its rewrite); saves are refused beside such a side file of one name,
// and beside a whole save of the file they read and left that would undo
// them (none is left where the lock emptied it), and otherwise leave the new
// text; a whole save of the file that the lock read is empty once the
// lock is done where the holders may write it, whatever other names it has;
// where they may but a lease of this process stops the open, it keeps its
// bytes and its name until a lock once the lease is gone empties it; and
// where they may not, it keeps its bytes (its name may go, and other names
// stay); any other file keeps its bytes, and one of a single name is emptied
// only where it stays and the holders may read and write it; every file keeps
// its mode, owner and group; an emptied one of a single name is reused, and
// takes a save's text, only where no one may read it who may not read the
// file (saves go in place beside any other); a side file a save makes (its
// part too) lets no one read it who may not read the file, and is the
// file's owner's where root (who may give files away) made it, its
// writer's otherwise (a holder acting as another user by its effective
// user alone may not give it away); and a lease never fails a lock, a read
// or a save in place.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <qvapal/status.h>
#include <qverr/exception.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonconfig/afaWrappers/SideFile.h>
#include <qvsdbg/qvsdbg.h>
#include <support/FuzzScratch.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace sidefile = qvjsonconfig::sidefile;
using fuzzsupport::check;
using qvjsonconfig::testing::FileStep;

// Reads the input front to back; past its end every value is 0.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t word() {
        const std::uint16_t high = byte();
        return static_cast<std::uint16_t>(high << 8 | byte());
    }
    std::string bytes(std::size_t count) {
        std::string taken(count, '\0');
        for (char& c : taken) c = static_cast<char>(byte());
        return taken;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Texts whose pieces differ from each other; the same seed gives the same
// text, so that old and new may share pieces.
std::string textOf(std::size_t length, std::uint8_t seed) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('!' + (i * 31 + seed + i / 512) % 90);
    return text;
}

std::string textOf(Input& in) {
    const std::size_t length = in.word() % 9000;
    return textOf(length, in.byte());
}

// The pieces a rewrite keeps whole: cut at multiples of 512 and at both
// lengths.
std::size_t pieceEnd(std::size_t offset, std::size_t oldLength, std::size_t newLength) {
    std::size_t end = (offset / sidefile::kPiece + 1) * sidefile::kPiece;
    if (oldLength > offset) end = std::min(end, oldLength);
    if (newLength > offset) end = std::min(end, newLength);
    return end;
}

// The file as a crash left it: one source per piece, then cut.
std::string currentOf(Input& in, const std::string& old, const std::string& text) {
    const std::size_t longest = std::max(old.size(), text.size());
    std::string current;
    for (std::size_t offset = 0; offset < longest;) {
        const std::size_t end = pieceEnd(offset, old.size(), text.size());
        const std::uint8_t source = in.byte() % 4;
        const std::string* from = source == 0 ? &old : source == 1 ? &text : nullptr;
        if (from != nullptr && from->size() < end) break;  // that text ends before this piece
        for (std::size_t i = offset; i < end; ++i) {
            current += from != nullptr ? (*from)[i] : source == 2 ? '\0' : static_cast<char>(0x5A ^ i);
        }
        offset = end;
    }
    const std::uint16_t cut = in.word();
    if (cut != 0xFFFF && cut < current.size()) current.resize(cut);
    return current;
}

// A rewrite (a save's over the old text, or a restore's) writes the new
// length first (zeros), then whole pieces of the new text from the start,
// then truncates: each state it passes through but the old text itself is
// what a rewrite cut short leaves, and is restored.
void checkRestoreStates(const sidefile::View& view, const std::string& current) {
    std::string file = current;
    const std::string text(view.text, view.length);
    if (file.size() < text.size()) file.resize(text.size(), '\0');
    check(sidefile::judge(file, view) != sidefile::State::kChanged,
          "the room a restore reserved is not restored");
    for (std::size_t done = 0; done < text.size();) {
        const std::size_t bytes = std::min(sidefile::kPiece, text.size() - done);
        file.replace(done, bytes, text, done, bytes);
        done += bytes;
        check(sidefile::judge(file, view) != sidefile::State::kChanged,
              "a restore cut short is not restored");
    }
    file.resize(text.size());
    check(sidefile::judge(file, view) == sidefile::State::kFinished, "a whole restore is not finished");
}

// Makes `user` the effective user of this thread, which alone runs the
// holders: the system call, not seteuid, which stops every thread of the
// process to change them all.
bool becomeEffectiveUser(uid_t user) {
    return ::syscall(SYS_setresuid, static_cast<uid_t>(-1), user, static_cast<uid_t>(-1)) == 0;
}

// The user a holder acts as now (asUser), the working directory this
// process started in, and the one a holder's name of the file is given
// from while it acts (-1: that one).
uid_t gActingAs = 0;
int gHome = -1;
int gGivenFrom = -1;

// Checks made while a holder acts (the hooks of its steps, what a case does
// once its lock is done) are made as root from the working directory this
// process started in, whatever user and working directory the holder has:
// the scratch root may be shut to it, and an input kept for a failed check
// is written where libFuzzer was started.
class ModelScope {
  public:
    ModelScope() {
        if (gActingAs != 0 && !becomeEffectiveUser(0)) std::abort();
        if (gGivenFrom >= 0 && ::fchdir(gHome) != 0) std::abort();
    }
    ~ModelScope() {
        if (gGivenFrom >= 0 && ::fchdir(gGivenFrom) != 0) std::abort();
        if (gActingAs != 0 && !becomeEffectiveUser(gActingAs)) std::abort();
    }
    ModelScope(const ModelScope&) = delete;
    ModelScope& operator=(const ModelScope&) = delete;
};

// The steps of a lock or a save, counted from 1 (a lock's first is the
// outermost lock's look at the file it holds, as it follows the path) to
// fail the one `remaining` names: with `lookError` where it is a step of a
// look at the side file's name (its lstat, an ACL or user database
// look-up, its open for reading, a read of it), with `followError` where
// it is a step of following the path, else with `error`; `watch` called
// before each with its kind, the kinds of the two steps before it in
// `previous` and `beforePrevious`. Every step the hook sees, counted or not,
// goes to `log`, but for the answers of the user and group databases
// (kSource), which are no steps of their own here: the trust rule asks for
// them only where the file's group alone, or others alone, may write it,
// which no file here is, and inputs number the steps without them. Where
// `lookFails`, every look at the name fails as for a name this user may
// not look at; where `partPath`, the side file cannot be made without a
// name, as on a file system without unnamed files (neither counted). Where `countFromOpen`, counting starts
// at the first open of a side file for writing (a lock's emptying, or its emptying for reuse).
struct Steps {
    int remaining = 0;
    int error = EIO;
    int lookError = EIO;
    int followError = EIO;
    bool lookFails = false;
    bool partPath = false;
    bool counting = false;
    bool countFromOpen = false;
    int taken = 0;
    FileStep failedAt = FileStep::kLook;
    int failedWith = 0;
    // Where the failing step is in `log` (from 1), and, for a step of
    // following the path, which of those it was (from 1).
    std::size_t failedIndex = 0;
    int failedFollow = 0;
    // Whether it was a write of the file right after the look's read of a
    // whole save (and other such writes only): a finished save's text
    // written over the file again, or the first write of a restore.
    bool failedAfterRead = false;
    // Whether the failing step was one of a lock's emptying of a side file:
    // its open for writing, or the ACL read, truncation or sync after it
    // (not the sync of the directory that follows a restore).
    bool failedEmptying = false;
    // Whether it was the sync of the file a lock makes right after its look
    // read a whole save, before it lets that save go.
    bool failedFileSync = false;
    // Whether it was a look-up before any other step counted but the looks
    // at the path: a save's read of the file's own ACL, or its user
    // database look-up.
    bool failedOwnLookUp = false;
    bool opened = false;
    bool onlyLookUps = true;
    // Where `partPath`, whether the save came to make its side file, could
    // not make it without a name, and so writes a part.
    bool partStarted = false;
    FileStep previous = FileStep::kLook;
    FileStep beforePrevious = FileStep::kLook;
    std::vector<FileStep> log;
    std::function<void(FileStep)> watch;
    // Called before every step, counted or not, once it is in `log`.
    std::function<void(FileStep)> observe;
};

bool lookStep(FileStep step) {
    return step == FileStep::kLook || step == FileStep::kLookUp || step == FileStep::kOpenToRead ||
           step == FileStep::kRead;
}

// Whether a step of following the path that failed with `error` said
// something definite: that the path names nothing (no such name, not a
// directory, too many links, no right to search, a name too long). Any
// other failure may pass.
bool definiteAnswer(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == EACCES || error == ENAMETOOLONG;
}

// The writes that come right after the look's last read, where the last
// step of `log` is `last` and only writes lie between: -1 where that is
// not so. Before the file's sync that lets a whole save go, a lock writes
// a finished one's text over the file again: a restore (which ends with
// that sync) truncates the file between its writes and its sync.
int writesAfterRead(const std::vector<FileStep>& log, FileStep last) {
    if (log.empty() || log.back() != last) return -1;
    int writes = last == FileStep::kWrite ? 1 : 0;
    for (auto step = log.rbegin() + 1; step != log.rend(); ++step) {
        if (*step == FileStep::kRead) return writes;
        if (*step != FileStep::kWrite) return -1;
        ++writes;
    }
    return -1;
}

// Whether `step`, just logged, is the file's sync before a whole save goes:
// it follows the look's read of that save, with nothing but the writes of
// its text between.
bool fileSync(const std::vector<FileStep>& log) { return writesAfterRead(log, FileStep::kSync) >= 0; }

// The writes before the file's sync in a lock's `log` that let a whole save
// go: -1 where it made no such sync.
int writesBeforeFileSync(const std::vector<FileStep>& log) {
    std::vector<FileStep> upTo;
    for (const FileStep step : log) {
        upTo.push_back(step);
        if (fileSync(upTo)) return writesAfterRead(upTo, FileStep::kSync);
    }
    return -1;
}

// Bytes the library hands the system per write call, so the writes a text
// takes.
constexpr std::size_t kWriteChunk = 4096;

// The writes of a finished save's text over the file before the sync that
// lets that save go: none for a text beyond this process's file-size limit,
// which it cannot write.
int rewritesOf(std::size_t length) {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && length > limit.rlim_cur)
        return 0;
    return static_cast<int>((length + kWriteChunk - 1) / kWriteChunk);
}

int countSteps(FileStep step, void* context) {
    if (step == FileStep::kSource) return 0;
    Steps& steps = *static_cast<Steps*>(context);
    steps.log.push_back(step);
    if (steps.observe) {
        const ModelScope model;
        steps.observe(step);
    }
    if (step == FileStep::kLook && steps.lookFails) return EACCES;
    if (step == FileStep::kCreate && steps.partPath) {
        steps.partStarted = true;
        return EOPNOTSUPP;
    }
    if (step == FileStep::kOpen && steps.countFromOpen) steps.counting = true;
    if (!steps.counting) return 0;
    if (steps.watch) {
        const ModelScope model;
        steps.watch(step);
    }
    steps.beforePrevious = steps.previous;
    steps.previous = step;
    if (step == FileStep::kOpen) steps.opened = true;
    // A save's looks at the path come before its own look-ups.
    const bool ownLookUp = step == FileStep::kLookUp && steps.onlyLookUps;
    if (step != FileStep::kLookUp && step != FileStep::kFollow) steps.onlyLookUps = false;
    ++steps.taken;
    if (--steps.remaining != 0) return 0;
    steps.failedAt = step;
    steps.failedWith = lookStep(step)              ? steps.lookError
                       : step == FileStep::kFollow ? steps.followError
                                                   : steps.error;
    steps.failedIndex = steps.log.size();
    steps.failedFollow = static_cast<int>(std::count(steps.log.begin(), steps.log.end(), FileStep::kFollow));
    steps.failedAfterRead = writesAfterRead(steps.log, FileStep::kWrite) >= 0;
    steps.failedEmptying = steps.opened && step != FileStep::kSyncDirectory;
    steps.failedFileSync = fileSync(steps.log);
    steps.failedOwnLookUp = ownLookUp;
    return steps.failedWith;
}

// Whether, among a lock's steps, the file's sync comes between the look's
// read of a whole save and anything that lets that save go: the first sync
// or open for writing after the read is a sync (the file's, or a restore's
// last step).
bool syncedBeforeLettingGo(const std::vector<FileStep>& log) {
    const auto read = std::find(log.rbegin(), log.rend(), FileStep::kRead);
    if (read == log.rend()) return false;
    for (auto step = read.base(); step != log.end(); ++step) {
        if (*step == FileStep::kSync) return true;
        if (*step == FileStep::kOpen) return false;
    }
    return false;
}

// The errno values a failing step fails with, as one byte of the input
// picks them: a step of a look at the side file's name with `look`, one
// that may pass (EIO, EMFILE, EWOULDBLOCK) or the want of the right
// (EACCES); a step of following the path with `follow`, of the same kind
// (EIO or ENOMEM, EMFILE or ENFILE, ESTALE, which may pass; EACCES,
// ENOTDIR, ENOENT, which say the path names nothing); every other step
// with EIO.
struct Errors {
    int look = EIO;
    int follow = EIO;
};

Errors errorsOf(Input& in) {
    static const int kLookErrors[] = {EIO, EMFILE, EWOULDBLOCK, EACCES};
    static const int kFollowErrors[] = {EIO, EMFILE, ESTALE, EACCES, ENOMEM, ENFILE, ENOTDIR, ENOENT};
    const std::uint8_t pick = in.byte();
    return {kLookErrors[pick % 4], kFollowErrors[pick % 8]};
}

// Removes the step hook however the scope is left.
struct StepHookScope {
    StepHookScope(Steps& steps) { qvjsonconfig::testing::setFileStepHook(countSteps, &steps); }
    ~StepHookScope() { qvjsonconfig::testing::setFileStepHook(nullptr, nullptr); }
    StepHookScope(const StepHookScope&) = delete;
    StepHookScope& operator=(const StepHookScope&) = delete;
};

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::string sideOf(const std::string& path) { return path + ".saving"; }

// The parts beside `path`: side files a save writes under names of their
// own ("<path>.saving.part.XXXXXX") where it cannot make one without a name.
std::vector<std::string> partsOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string directory = path.substr(0, slash);
    const std::string prefix = path.substr(slash + 1) + ".saving.part.";
    std::vector<std::string> parts;
    DIR* listing = ::opendir(directory.c_str());
    check(listing != nullptr, "a scratch directory cannot be listed");
    while (const struct dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            parts.push_back(directory + "/" + name);
    }
    ::closedir(listing);
    return parts;
}

void checkNoSideFileLeft(const std::string& path) {
    check(!exists(sideOf(path)), "a side file was left behind");
    check(!exists(sideOf(path) + ".part") && partsOf(path).empty(), "a part side file was left behind");
}

// The inode generation the file system keeps for the file; 0 where it
// keeps none.
std::uint64_t generationOf(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(descriptor >= 0, "a scratch file cannot be opened");
    int generation = 0;  // the system writes an int
    if (::ioctl(descriptor, FS_IOC_GETVERSION, &generation) != 0) generation = 0;
    ::close(descriptor);
    return static_cast<std::uint32_t>(generation);
}

sidefile::FileId idOf(const std::string& path) {
    struct stat file;
    check(::stat(path.c_str(), &file) == 0, "the scratch file is gone");
    return sidefile::idOf(file, generationOf(path));
}

// The scratch file; the file of the named case, on a file system that keeps
// generations where there is one (the memory-backed scratch directory keeps
// none, and there every generation matches); and the file in a sticky
// directory, empty when this does not run as root.
std::string gPath;
std::string gNamedPath;
std::string gSharedPath;
gid_t gSharedGroup = 0;
std::string gGenerationDirectory;

// Where second names of side files are kept, as someone who hard-linked a
// side file keeps it: on the scratch files' file system (the shared one's
// too), and on the named file's. Anyone may link there.
std::string gCaptures;
std::string gNamedCaptures;

void makeCaptureDirectory(const std::string& directory) {
    check(::mkdir(directory.c_str(), 0700) == 0 && ::chmod(directory.c_str(), 0777) == 0,
          "the directory of second names cannot be made");
}

// The second name `what` of a side file beside `path`.
std::string capturedName(const std::string& path, const char* what) {
    return (path == gNamedPath ? gNamedCaptures : gCaptures) + "/" + what;
}

// Gives the side file under `name` the second name `captured`, dropping
// whatever an earlier input left there.
void capture(const std::string& name, const std::string& captured) {
    ::unlink(captured.c_str());
    check(::link(name.c_str(), captured.c_str()) == 0, "a side file cannot be given a second name");
}

// Whether `side` is a whole save of the file `id`: what a lock empties
// through its inode, whatever other names it has, once it applied it or
// judged it stale, where the holders may write it.
bool wholeSaveOf(const std::string& side, sidefile::FileId id) {
    sidefile::View view;
    return sidefile::defect(side, view) == nullptr && sidefile::sameFile(view.file, id);
}

// What the second name `captured` of a side file that held `content`
// shows: nothing once a lock or the save that wrote it was done with it
// (`emptied`), else those very bytes. Dropped where `last`.
void checkCaptured(const std::string& captured, const std::string& content, bool emptied, bool last = true) {
    const std::string now = fuzzsupport::readFile(captured);
    if (emptied) {
        check(now.empty(), "a side file that was done with kept its bytes under another name");
    } else {
        check(now == content, "a side file's bytes changed under another name where nothing may empty it");
    }
    if (last) ::unlink(captured.c_str());
}

// Holders of the shared file act as a user who may write it and another
// user's side file beside it, but not remove that. The side file's owner
// is a user of the passwd file (daemon), and the file has that user's
// group, so that the lookups that judge the side file end there: that
// owner is a member of the file's group, the holders are not.
constexpr uid_t kHolder = 65534;
constexpr uid_t kSideFileOwner = 1;

void findGenerationDirectory() {
    for (const char* base : {"/var/tmp/", "/tmp/"}) {
        std::string directory = std::string(base) + "fuzz_sidefile-XXXXXX";
        if (::mkdtemp(&directory[0]) == nullptr) continue;
        const std::string probe = directory + "/probe";
        fuzzsupport::writeFile(probe, "", 0);
        if (generationOf(probe) != 0) {
            ::unlink(probe.c_str());
            gGenerationDirectory = directory;
            std::atexit([] { fuzzsupport::removeTree(gGenerationDirectory); });
            return;
        }
        fuzzsupport::removeTree(directory);
    }
}

void makeSharedDirectory(const std::string& scratch) {
    if (::geteuid() != 0) return;
    const std::string shared = scratch + "/shared";
    check(::chmod(scratch.c_str(), 0711) == 0 && ::mkdir(shared.c_str(), 0700) == 0 &&
              ::chmod(shared.c_str(), 01777) == 0,
          "the sticky directory cannot be made");
    gSharedPath = shared + "/qvorvel.config";
    fuzzsupport::writeFile(gSharedPath, "", 0);
    const struct passwd* owner = ::getpwuid(kSideFileOwner);
    gSharedGroup = owner != nullptr ? owner->pw_gid : 0;
    check(::chown(gSharedPath.c_str(), 0, gSharedGroup) == 0 && ::chmod(gSharedPath.c_str(), 0666) == 0,
          "the shared file cannot be opened to all");
}

// How a holder reaches the file: by its path; through a symbolic link at
// the name it gives (relative, with a directory part; absolute; or a chain
// of two, the first with no directory part), whose own directory is
// another; through a link beside the file whose absolute text names the
// directory the link's own path names; through a link among its
// directories; by its /proc/self/fd/N name; by a path relative to a
// working directory (the file's own, or the directory of the links, by
// "../"); or through /proc/self/cwd. Where the holder is not root and its
// working directory leads to the file, the scratch root is shut to it
// (mode 0700) while it acts: the file's directory is then found by no path
// from the root that it may follow.
enum class Route {
    kPlain,
    kRelativeLink,
    kAbsoluteLink,
    kChain,
    kDirectoryLink,
    kProcFd,
    kWorkingDirectory,
    kParentOfWorkingDirectory,
    kProcCwd,
    kLinkBeside,
};
constexpr int kRoutes = 10;

std::string directoryOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string baseOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The directory of the links to `file`, beside it: nothing but those links
// may ever lie there. One more link lies beside the file itself.
std::string linksOf(const std::string& file) { return directoryOf(file) + "/links-" + baseOf(file); }
std::string linkBeside(const std::string& file) { return directoryOf(file) + "/alias-" + baseOf(file); }
const char* const kLinks[] = {"relative.config", "absolute.config", "chain.config", "up"};

void makeLinks(const std::string& file) {
    const std::string links = linksOf(file);
    check(::mkdir(links.c_str(), 0755) == 0 && ::chmod(links.c_str(), 0755) == 0 &&
              ::symlink(("../" + baseOf(file)).c_str(), (links + "/relative.config").c_str()) == 0 &&
              ::symlink(file.c_str(), (links + "/absolute.config").c_str()) == 0 &&
              ::symlink("absolute.config", (links + "/chain.config").c_str()) == 0 &&
              ::symlink("..", (links + "/up").c_str()) == 0 &&
              ::symlink(file.c_str(), linkBeside(file).c_str()) == 0,
          "the links to a scratch file cannot be made");
}

// Whatever name a holder gave, the side file and its parts lie beside the
// file in its own directory: never beside a link, nor in the links'
// directory (a working directory too).
void checkNothingBesideLinks(const std::string& file) {
    const std::string links = linksOf(file);
    DIR* listing = ::opendir(links.c_str());
    check(listing != nullptr, "the directory of the links cannot be listed");
    while (const struct dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const bool link = name == "." || name == ".." ||
                          std::any_of(std::begin(kLinks), std::end(kLinks),
                                      [&](const char* known) { return name == known; });
        check(link, "a side file or part was made beside a link to the file, not beside the file");
    }
    ::closedir(listing);
    const std::string beside = linkBeside(file) + ".saving";
    check(!exists(beside) && !exists(beside + ".part"),
          "a side file or part was made beside a link to the file, not beside the file");
    listing = ::opendir(directoryOf(file).c_str());
    check(listing != nullptr, "a scratch directory cannot be listed");
    const std::string part = baseOf(beside) + ".part.";
    while (const struct dirent* entry = ::readdir(listing)) {
        check(std::string(entry->d_name).compare(0, part.size(), part) != 0,
              "a part was made beside a link to the file, not beside the file");
    }
    ::closedir(listing);
}

// The scratch root, which holds the private and the sticky directory.
std::string gScratch;

// A holder's name of the file: the path it gives, the working directory it
// gives it from (empty: this process's own), the side file as its messages
// name it (the path given, with the links at its final name followed as
// their text says) and whether the scratch root is shut to it meanwhile.
struct Name {
    Route route = Route::kPlain;
    std::string path;
    std::string from;
    std::string side;
    bool shut = false;
};

// The name `route` gives `file` to `holder`; `descriptor` is open on it.
Name nameOf(Route route, const std::string& file, uid_t holder, int descriptor) {
    const std::string base = baseOf(file);
    const std::string links = linksOf(file);
    Name name;
    name.route = route;
    name.side = file + ".saving";
    switch (route) {
        case Route::kPlain:
            name.path = file;
            break;
        case Route::kRelativeLink:
            name.path = links + "/relative.config";
            name.side = links + "/../" + base + ".saving";
            break;
        case Route::kAbsoluteLink:
            name.path = links + "/absolute.config";
            break;
        case Route::kChain:
            name.path = links + "/chain.config";
            break;
        case Route::kDirectoryLink:
            name.path = links + "/up/" + base;
            name.side = name.path + ".saving";
            break;
        case Route::kProcFd: {
            name.path = "/proc/self/fd/" + std::to_string(descriptor);
            // The link's text: the file's path as the system shows it.
            char* const real = ::realpath(file.c_str(), nullptr);
            check(real != nullptr, "a scratch file has no real path");
            name.side = std::string(real) + ".saving";
            std::free(real);
            break;
        }
        case Route::kWorkingDirectory:
            name.path = base;
            name.from = directoryOf(file);
            name.side = base + ".saving";
            break;
        case Route::kParentOfWorkingDirectory:
            name.path = "../" + base;
            name.from = links;
            name.side = name.path + ".saving";
            break;
        case Route::kProcCwd:
            name.path = "/proc/self/cwd/" + base;
            name.from = directoryOf(file);
            name.side = name.path + ".saving";
            break;
        case Route::kLinkBeside:
            name.path = linkBeside(file);
            break;
    }
    name.shut = holder != 0 && !name.from.empty();
    return name;
}

// The steps of following the path a lock takes by this name, in order, by
// what its failure message says each could not do: the look at the file
// held, the open of the path's directory, the look at the name there, and
// for each link at the final name the read of its text, the open of the
// directory its text names (where it has a directory part, but for one
// that names by the same absolute name the directory already open) and the
// look at the name there. The lock looks at nothing more of the path
// before it looks at the side file.
std::vector<std::string> followStepsOf(const Name& name) {
    const std::string held = "the file held cannot be looked at";
    const std::string directory = "its directory cannot be opened";
    const std::string look = "its name cannot be looked at in its directory";
    const std::string link = "a symbolic link on its way cannot be read";
    const std::string linked = "the directory a symbolic link on its way leads to cannot be opened";
    std::vector<std::string> steps = {held, directory, look};
    if (name.route == Route::kChain) steps.insert(steps.end(), {link, look});
    if (name.route == Route::kRelativeLink || name.route == Route::kAbsoluteLink ||
        name.route == Route::kChain || name.route == Route::kProcFd)
        steps.insert(steps.end(), {link, linked, look});
    if (name.route == Route::kLinkBeside) steps.insert(steps.end(), {link, look});
    return steps;
}

// The names of the file the first holder (the one that fails, crashes or
// saves) and the next ones give, as the input picks: one byte (its low
// half for the first, its high half for the next; 0, past the input's end
// too, the plain path). A descriptor of the file stays open for
// /proc/self/fd/N while they act.
class Reach {
  public:
    Reach(Input& in, const std::string& file, uid_t holder) {
        const std::uint8_t pick = in.byte();
        descriptor_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        check(descriptor_ >= 0, "a scratch file cannot be opened");
        first = nameOf(static_cast<Route>(pick % 16 % kRoutes), file, holder, descriptor_);
        next = nameOf(static_cast<Route>(pick / 16 % kRoutes), file, holder, descriptor_);
    }
    ~Reach() { ::close(descriptor_); }
    Reach(const Reach&) = delete;
    Reach& operator=(const Reach&) = delete;

    Name first;
    Name next;

  private:
    int descriptor_ = -1;
};

// Gives a holder its name while it acts: its working directory, and the
// scratch root shut to it where the name says; both restored however the
// scope is left (the working directory is this whole process's).
class GivenScope {
  public:
    explicit GivenScope(const Name& name) : shut_(name.shut) {
        if (!name.from.empty()) {
            gGivenFrom = ::open(name.from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            check(gGivenFrom >= 0 && ::fchdir(gGivenFrom) == 0, "a working directory cannot be entered");
        }
        if (shut_) check(::chmod(gScratch.c_str(), 0700) == 0, "the scratch root cannot be shut");
    }
    ~GivenScope() {
        if (shut_ && ::chmod(gScratch.c_str(), 0711) != 0) std::abort();
        if (gGivenFrom >= 0) {
            if (::fchdir(gHome) != 0) std::abort();
            ::close(gGivenFrom);
            gGivenFrom = -1;
        }
    }
    GivenScope(const GivenScope&) = delete;
    GivenScope& operator=(const GivenScope&) = delete;

  private:
    bool shut_;
};

// Runs `body` as the effective user `user` (root when 0). An exception it
// lets out is a fault; it is reported once this is root again, so that the
// input is kept.
template <typename Body>
void asUser(uid_t user, Body body) {
    if (user != 0) check(becomeEffectiveUser(user), "cannot act as another user");
    gActingAs = user;
    bool failed = false;
    try {
        body();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        failed = true;
    }
    gActingAs = 0;
    if (user != 0) check(becomeEffectiveUser(0), "cannot act as root again");
    check(!failed, "a holder failed where nothing failed");
}

// Whether a read (its failure's code and text, and what it left in its
// text) was refused beside the side file of `owner`, a writer the lock
// trusts, that the holder by `name` may not read and that is not empty: it
// may hold a save cut short, so the file's text may be torn. -52012 with
// the comment that says so, naming that side file (as the holder's messages
// name it) and its owner, and nothing read.
bool readRefusedBeside(std::int32_t code, const std::string& failure, const std::string& seen,
                       const Name& name, uid_t owner) {
    const std::string comment =
        "Side file " + name.side + " of user " + std::to_string(owner) +
        " cannot be read by this user, and may hold an interrupted save of " + name.path +
        " that only a user who can read it can restore, so the file's text may be torn and is not read. Lock "
        "the file as a user who can read the side file, or as root: that finishes the save. Removing the "
        "side file instead gives the save up, and the file keeps what its cut rewrite left: restore the "
        "file from a copy, or write it anew, before it is read again";
    return code == static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData) &&
           failure.find(comment) != std::string::npos &&
           failure.find("\"" + name.side + "\"") != std::string::npos && seen.empty();
}

// A read under a lock: whether it was refused, and how.
struct ReadOutcome {
    bool refused = false;
    std::int32_t code = 0;
    std::string failure;
};

// Reads the file under `file`'s lock into `seen` (left "unread" where
// nothing was to be read): a read refused with qverr is kept in `outcome`.
void readUnderHeldLock(LockableFile& file, std::string& seen, ReadOutcome& outcome) {
    seen = "unread";
    try {
        file.read(seen);
    } catch (const qverr::Exception& error) {
        outcome.refused = true;
        outcome.code = error.code();
        outcome.failure = error.what();
    }
}

// What another holder reads under the lock, by the name `name` of `path`;
// the steps its lock took go to `log` where one is given. Where
// `unreadableOwner` is given, the lock finds beside the file that user's
// side file, which it trusts, that is not empty and that this holder may
// not read: the read is refused as such, and what is returned is the file's
// text as root reads it once that lock is done.
std::string readUnderLock(const std::string& path, uid_t user, std::vector<FileStep>* log, const Name& name,
                          std::optional<uid_t> unreadableOwner = std::nullopt) {
    std::string seen;
    ReadOutcome outcome;
    Steps steps;
    {
        const GivenScope given(name);
        asUser(user, [&] {
            StepHookScope hook(steps);
            LockableFile next(name.path.c_str(), false);
            next.lock();
            readUnderHeldLock(next, seen, outcome);
            next.unlock();
        });
    }
    checkNothingBesideLinks(path);
    if (log != nullptr) *log = steps.log;
    check(outcome.refused == unreadableOwner.has_value(),
          outcome.refused
              ? "a read failed where nothing stopped it"
              : "a read beside a trusted side file the holder cannot read handed out the file's text");
    if (!outcome.refused) return seen;
    check(readRefusedBeside(outcome.code, outcome.failure, seen, name, *unreadableOwner),
          "a read refused beside a side file the holder cannot read did not name it and its owner, or read "
          "something");
    return fuzzsupport::readFile(path);
}

// What lies under a name: whether anything does, its inode, mode, owner,
// group, number of names and size, and its bytes where they were `read`
// (as root: a holder may not read them).
struct NameState {
    bool exists = false;
    struct stat info {};
    bool read = false;
    std::string bytes;
};

NameState stateOf(const std::string& name, bool readBytes = true) {
    NameState state;
    state.exists = ::lstat(name.c_str(), &state.info) == 0;
    state.read = readBytes && state.exists && S_ISREG(state.info.st_mode);
    if (state.read) state.bytes = fuzzsupport::readFile(name);
    return state;
}

bool sameState(const NameState& one, const NameState& other) {
    if (one.exists != other.exists) return false;
    if (!one.exists) return true;
    const struct stat& a = one.info;
    const struct stat& b = other.info;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
           a.st_gid == b.st_gid && a.st_nlink == b.st_nlink && a.st_size == b.st_size &&
           (!one.read || !other.read || one.bytes == other.bytes);
}

// The comment of a lock, or of a save that looked at the name, whose look
// at the side file `side` beside `path` could not tell what it is: `what`
// could not be done, for `error`.
std::string unjudgedComment(const std::string& side, const std::string& path, const std::string& what,
                            int error) {
    return "Side file " + side + " cannot be judged now (" + what + ": " + std::strerror(error) +
           "); it may hold an interrupted save of " + path +
           ", so it is left as it is, and nothing is read or written. Try again: that may succeed";
}

// Whether a failure (its code and text) is -52012 for a look at `side`
// that failed at `step` with `error`: the comment says what could not be
// done, and the path named is the side file's.
bool failedUnjudged(std::int32_t code, const std::string& failure, const std::string& side,
                    const std::string& path, FileStep step, int error) {
    std::vector<std::string> whats;
    if (step == FileStep::kLook) whats = {"it cannot be looked at"};
    if (step == FileStep::kOpenToRead) whats = {"it cannot be opened for reading"};
    if (step == FileStep::kRead) whats = {"it cannot be read"};
    if (step == FileStep::kLookUp)
        whats = {"its ACL cannot be read", "the ACL of " + path + " cannot be read"};
    const bool said = std::any_of(whats.begin(), whats.end(), [&](const std::string& what) {
        return failure.find(unjudgedComment(side, path, what, error)) != std::string::npos;
    });
    return said && code == static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData) &&
           failure.find("\"" + side + "\"") != std::string::npos;
}

// The comment of a lock or a save that could not follow the path to the
// file for a reason that may pass: `what` could not be done, for `error`.
std::string unfollowedComment(const std::string& what, int error) {
    return "Failed to follow the path to the file it names (" + what + ": " + std::strerror(error) +
           "). Try again: that may succeed";
}

// Whether a failure is -52012 for a step of following `path` (the path the
// holder gave) that failed so, naming that path.
bool failedToFollow(std::int32_t code, const std::string& failure, const std::string& path,
                    const std::string& what, int error) {
    return code == static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData) &&
           failure.find(unfollowedComment(what, error)) != std::string::npos &&
           failure.find("\"" + path + "\"") != std::string::npos;
}

// Whether a failure is -52012 for the lock's write (`write`) or sync of
// the file `path` that failed with `error` before it let go the whole save
// under `side`, naming the file.
bool failedBeforeLettingGo(std::int32_t code, const std::string& failure, const std::string& path,
                           const std::string& side, bool write, int error) {
    const std::string comment =
        std::string(write ? "Failed to write file " : "Failed to fsync file ") + path + " (" +
        std::strerror(error) + "), so side file " + side +
        ", which a power loss may yet need, is left as it is. Try again: that may succeed";
    return code == static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData) &&
           failure.find(comment) != std::string::npos &&
           failure.find("\"" + path + "\"") != std::string::npos;
}

// How a holder's lock went where one of its steps failed, by what that
// step was.
enum class LockFailure {
    kNone,           // none failed, or the sync of the directory after a restore (ignored)
    kFollow,         // a step of following the path, for a reason that may pass, or the look at
                     // the file held: the lock fails
    kUnfollowed,     // a step of following the path, with a definite answer: the path names
                     // nothing, and the lock looks at nothing beside the file
    kUnjudged,       // a step of the look, for a reason that may pass: the lock fails
    kUnseen,         // the look at the name, refused (EACCES): a name it cannot look at
    kNoRightToRead,  // the look's open for reading, refused (EACCES)
    kFileWrite,      // the write of a finished save's text over the file again: the lock fails
    kFileSync,       // the file's sync before a whole save goes: the lock fails
    kRestore,        // a step of a restore's rewrite: the lock fails
    kCrash,          // the stand-in for a crash right after a restore
    kEmptying,       // the emptying of a whole save: kept under its name for the next lock
};

// Where the side file is a finished save of the file (`finished`), a
// write right after the look's read writes its text over the file again;
// otherwise it is a restore's.
LockFailure failureOf(const Steps& steps, bool failed, bool finished) {
    if (!failed || steps.failedAt == FileStep::kSyncDirectory) return LockFailure::kNone;
    if (steps.failedAt == FileStep::kFollow) {
        // The file held tells nothing of the path, whatever the reason.
        if (steps.failedFollow == 1 || !definiteAnswer(steps.failedWith)) return LockFailure::kFollow;
        return LockFailure::kUnfollowed;
    }
    if (steps.failedEmptying) return LockFailure::kEmptying;
    if (lookStep(steps.failedAt)) {
        if (steps.failedWith == EACCES && steps.failedAt == FileStep::kLook) return LockFailure::kUnseen;
        if (steps.failedWith == EACCES && steps.failedAt == FileStep::kOpenToRead)
            return LockFailure::kNoRightToRead;
        return LockFailure::kUnjudged;
    }
    if (steps.failedFileSync) return LockFailure::kFileSync;
    if (steps.failedAt == FileStep::kWrite && steps.failedAfterRead && finished)
        return LockFailure::kFileWrite;
    if (steps.failedAt == FileStep::kRemove) return LockFailure::kCrash;
    return LockFailure::kRestore;
}

// Checked of a lock by `name` that took the steps `log`, of which the
// `failedIndex`th (from 1: the `failedFollow`th of following the path)
// failed with `error` where `how` says it failed so: it took the steps of
// following the path that name leads through, in order; one that could not
// follow it for a reason that may pass failed naming the path given and
// the step; one told the path names nothing took no step beyond the look at
// the path that tells it still names the file held: nothing beside the file
// is looked at.
void checkFollowing(const Name& name, const std::vector<FileStep>& log, LockFailure how,
                    std::size_t failedIndex, int failedFollow, int error, std::int32_t code,
                    const std::string& failure) {
    const std::vector<std::string> follow = followStepsOf(name);
    if (how != LockFailure::kFollow && how != LockFailure::kUnfollowed) {
        std::size_t leading = 0;
        while (leading < log.size() && log[leading] == FileStep::kFollow) ++leading;
        check(leading == follow.size() &&
                  std::count(log.begin(), log.end(), FileStep::kFollow) == static_cast<long>(follow.size()),
              "a lock did not take the steps of following its path, or took them elsewhere");
        return;
    }
    check(failedFollow >= 1 && static_cast<std::size_t>(failedFollow) <= follow.size() &&
              failedIndex == static_cast<std::size_t>(failedFollow),
          "a lock took more steps of following its path than the path has, or took them elsewhere");
    if (how == LockFailure::kFollow) {
        check(failedToFollow(code, failure, name.path, follow[failedFollow - 1], error),
              "a lock that could not follow its path did not fail naming the path and what it could not do");
        return;
    }
    const std::vector<FileStep> after(log.begin() + static_cast<long>(failedIndex), log.end());
    check(after == std::vector<FileStep>{FileStep::kFollow},
          "a lock whose path named nothing looked beside the file, or not at the path");
}

// A holder's lock failing at a step (0: none), then another holder's: what
// the latter read, how the former went, and what the former left under the
// side file's name (`left`, where `kept`).
struct LockedTwice {
    std::string seen;
    bool threw = false;
    FileStep failedAt = FileStep::kLook;
    LockFailure how = LockFailure::kNone;
    bool kept = false;
    std::string left;

    // Whether the step that failed was one of the emptying of a side file
    // the lock applied or judged stale (its open, its ACL read, truncation
    // or sync): a failure that may pass, which the lock carries on past,
    // keeping the side file under its name for the next lock to empty.
    bool emptyingFailed() const { return how == LockFailure::kEmptying; }
};

// The first lock's step `failingStep` fails (0: none): a step of its look
// at the name with `errors.look`, a step of following the path with
// `errors.follow`, any other with EIO; it locks by the first name `reach`
// gives, the next lock by the next. Checked of that lock: it fails exactly
// where it cannot go past the failure (a step of following the path or of
// the look that failed for a reason that may pass, the look at the file
// held, the write or sync of the file, a step of a restore), naming the
// path and the step where it could not follow the path, the side file and
// what it could not do where its look could not tell, and the file where
// its write or sync failed; none of those touches the file or the side
// file (bytes, inode, mode, owner, other names), nor does a path that names
// nothing (a step of following it failed with a definite answer: nothing
// beside the file is looked at), nor a look refused the right to look at
// the name or to read what is there, but for an empty side file, which is
// inert and goes; a restore that failed, or stood for a crash, leaves the
// side file as it was. Its read gives the file's text, but where its look
// was refused the right to read a side file that is not empty (root's,
// which it trusts): that may hold a save cut short, and the read fails
// naming it and its owner, reading nothing. Where the side file is a whole
// save of the file (`wholeSave`), each lock syncs the file after its look
// read it and before it opens it for writing or lets its name go, and at
// that sync it is still under its name as it was; where it is a finished
// save (`finished`) of a text `length` long, which no lock applies, each
// lock writes that text over the file again right before that sync, and a
// failing write fails it as a failing sync does.
LockedTwice lockTwice(const std::string& path, int failingStep, const Errors& errors, bool wholeSave,
                      bool finished, std::size_t length, const Reach& reach) {
    LockedTwice locked;
    const std::string side = sideOf(path);
    const Name& name = reach.first;
    const int rewrites = finished ? rewritesOf(length) : 0;
    const NameState fileBefore = stateOf(path);
    const NameState sideBefore = stateOf(side);
    Steps steps;
    steps.remaining = failingStep;
    steps.lookError = errors.look;
    steps.followError = errors.follow;
    steps.counting = true;
    steps.watch = [&](FileStep step) {
        if (fileSync(steps.log)) {
            check(sameState(stateOf(side), sideBefore),
                  "a side file changed before the lock synced the file");
            check(writesAfterRead(steps.log, FileStep::kSync) == rewrites,
                  finished
                      ? "a lock let a finished save go without writing its text over the file again first"
                      : "a lock wrote the file before letting go a save it did not find finished");
        }
        if (wholeSave && step == FileStep::kOpen && !steps.opened)
            check(syncedBeforeLettingGo(steps.log),
                  "a lock opened a whole save for writing before it synced the file");
    };
    std::int32_t code = 0;
    std::string failure;
    std::string firstSeen;
    ReadOutcome firstRead;
    {
        const GivenScope given(name);
        try {
            StepHookScope hook(steps);
            LockableFile first(name.path.c_str(), false);
            first.lock();
            readUnderHeldLock(first, firstSeen, firstRead);
            first.unlock();
        } catch (const qverr::Exception& error) {
            locked.threw = true;
            code = error.code();
            failure = error.what();
        } catch (const std::exception&) {
            locked.threw = true;
        }
    }
    checkNothingBesideLinks(path);
    locked.failedAt = steps.failedAt;
    locked.how = failureOf(steps, failingStep != 0 && steps.remaining <= 0, finished);
    const LockFailure how = locked.how;
    const bool fails = how == LockFailure::kFollow || how == LockFailure::kUnjudged ||
                       how == LockFailure::kFileWrite || how == LockFailure::kFileSync ||
                       how == LockFailure::kRestore;
    check(!locked.threw || fails, "a lock failed without a failing step it cannot go past");
    check(
        locked.threw || !fails,
        "a lock went on past a path it could not follow, a look that could not tell, a failed write or sync "
        "of the file or a failed restore");
    checkFollowing(name, steps.log, how, steps.failedIndex, steps.failedFollow, steps.failedWith, code,
                   failure);
    // Its read, once it locked, gives the file's text; but beside a side
    // file it could not read that is not empty (root's, which it trusts):
    // that may hold a save cut short, and the text may be torn.
    if (!locked.threw) {
        const bool unreadable =
            how == LockFailure::kNoRightToRead && sideBefore.exists && !sideBefore.bytes.empty();
        check(firstRead.refused == unreadable,
              unreadable ? "a read beside a side file the lock could not read handed out the file's text"
                         : "a read failed where nothing stopped it");
        if (unreadable) {
            check(
                readRefusedBeside(firstRead.code, firstRead.failure, firstSeen, name, sideBefore.info.st_uid),
                "a read refused beside a side file the lock could not read did not name it and its owner, or "
                "read something");
        } else {
            check(firstSeen == fuzzsupport::readFile(path),
                  "a read under the lock did not give the file's text");
        }
    }
    if (how == LockFailure::kUnjudged)
        check(failedUnjudged(code, failure, name.side, name.path, steps.failedAt, steps.failedWith),
              "a lock whose look could not tell what is under the name did not fail naming it and why");
    if (how == LockFailure::kFileWrite || how == LockFailure::kFileSync)
        check(failedBeforeLettingGo(code, failure, name.path, name.side, how == LockFailure::kFileWrite, EIO),
              "a lock whose write or sync of the file failed did not fail naming the file and the side file "
              "it left");
    const NameState sideAfter = stateOf(side);
    const bool untouched = how == LockFailure::kFollow || how == LockFailure::kUnfollowed ||
                           how == LockFailure::kUnjudged || how == LockFailure::kFileWrite ||
                           how == LockFailure::kFileSync || how == LockFailure::kUnseen ||
                           how == LockFailure::kNoRightToRead;
    if (untouched)
        check(sameState(stateOf(path), fileBefore),
              "a lock that could not follow the path or judge, or did not sync, changed the file");
    if (untouched || how == LockFailure::kRestore || how == LockFailure::kCrash) {
        if (how == LockFailure::kNoRightToRead && sideBefore.exists && sideBefore.bytes.empty()) {
            check(!sideAfter.exists, "an empty side file this user may not read was left");
        } else {
            check(sameState(sideAfter, sideBefore),
                  "a lock that could not follow the path, judge, read or restore, or did not sync the file, "
                  "changed the side file");
        }
    }
    if (wholeSave && !sameState(sideAfter, sideBefore))
        check(syncedBeforeLettingGo(steps.log), "a lock let a whole save go before it synced the file");
    locked.kept = sideAfter.exists;
    if (locked.kept) locked.left = sideAfter.bytes;
    // The next lock settles what the first left, syncing the file first too,
    // and writing a finished save's text over it again right before.
    std::vector<FileStep> next;
    locked.seen = readUnderLock(path, 0, &next, reach.next);
    checkFollowing(reach.next, next, LockFailure::kNone, 0, 0, 0, 0, std::string());
    if (wholeSave && sameState(sideAfter, sideBefore) && !sameState(stateOf(side), sideAfter))
        check(syncedBeforeLettingGo(next), "a lock let a whole save go before it synced the file");
    if (finished && sameState(sideAfter, sideBefore))
        check(writesBeforeFileSync(next) == rewrites,
              "a lock after one that left a finished save did not write its text over the file again before "
              "its sync");
    // A restore that stood for a crash before its side file went left a
    // finished save: the next lock writes its text again before its sync.
    if (how == LockFailure::kCrash)
        check(
            writesBeforeFileSync(next) == rewritesOf(length),
            "a lock after a restore cut short before its side file went did not write the text over the file "
            "again before its sync");
    return locked;
}

// A whole save of the file whose emptying by the lock failed (for a
// reason that may pass) stays under its name, as it was read, or empty
// where only the sync after its truncation failed; the next lock empties
// it.
void checkKeptForNextLock(const LockedTwice& locked, const std::string& side) {
    check(locked.kept, "a lock whose emptying of a whole save failed for now removed its name");
    check(locked.left == (locked.failedAt == FileStep::kSync ? std::string() : side),
          "a lock whose emptying of a whole save failed left under its name neither it nor it emptied");
}

// The side file `side` beside the file `path` holding `current`, whose id
// is `actual`: judged alone, then through the file by the names `reach`
// gives, the first lock's step `failingStep` failing (with `errors`).
void checkRestore(const std::string& path, const std::string& current, const std::string& side,
                  sidefile::FileId actual, int failingStep, const Errors& errors, const Reach& reach) {
    sidefile::View view;
    const bool whole = sidefile::defect(side, view) == nullptr;
    const bool ours = whole && sidefile::sameFile(view.file, actual);
    const sidefile::State state = ours ? sidefile::judge(current, view) : sidefile::State::kChanged;
    if (state == sidefile::State::kFinished)
        check(current == std::string(view.text, view.length), "finished");
    if (state == sidefile::State::kUntouched) check(current.size() == view.oldLength, "untouched");
    if (state != sidefile::State::kChanged) checkRestoreStates(view, current);
    const std::string restored = ours ? std::string(view.text, view.length) : std::string();

    fuzzsupport::writeFile(sideOf(path), side.data(), side.size());
    // Kept under a second name by someone, as a copy of a save would be.
    const std::string captured = capturedName(path, "planted");
    if (!side.empty()) capture(sideOf(path), captured);
    const bool finished = state == sidefile::State::kFinished;
    const LockedTwice locked =
        lockTwice(path, failingStep, errors, ours, finished, ours ? view.length : 0, reach);
    const std::string& seen = locked.seen;
    // Only a rewrite cut short is finished: by the first lock, or, where one
    // of its steps failed (its look among them, or the look could not tell
    // what lies under the name), by the next. Beside the old
    // text (a save killed before its rewrite began, or a later save that
    // brought that text back), the new text or anything else, a side file
    // is stale, and the file is kept as it is.
    if (state == sidefile::State::kInterrupted) {
        check(seen == restored, "an interrupted save was not finished");
    } else {
        check(seen == current, "a stale side file was applied");
    }
    checkNoSideFileLeft(path);
    // A save of this file, applied or stale, is emptied through its inode
    // whatever other names it has, so that no copy of it can be put back
    // and taken for a later save cut short; nothing else is written. A lock
    // whose emptying of it failed keeps it under its name, and the next
    // lock empties it.
    if (ours && locked.emptyingFailed()) checkKeptForNextLock(locked, side);
    if (!side.empty()) checkCaptured(captured, side, ours);
}

// Bytes of a side file changed, then the side file cut.
void damage(Input& in, std::string& side) {
    for (std::uint8_t changes = in.byte() % 8; changes > 0; --changes) {
        const std::size_t at = in.word() % side.size();
        side[at] = static_cast<char>(side[at] ^ in.byte());
    }
    const std::uint16_t sideCut = in.word();
    if (sideCut != 0xFFFF && sideCut < side.size()) side.resize(sideCut);
}

void damagedSideFile(Input& in, int failingStep, const std::string& old, const std::string& text) {
    const std::string current = currentOf(in, old, text);
    fuzzsupport::writeFile(gPath, current.data(), current.size());
    const sidefile::FileId id = idOf(gPath);
    std::string side = sidefile::compose(id, old, text.data(), text.size());
    damage(in, side);
    const Errors errors = errorsOf(in);
    const Reach reach(in, gPath, 0);
    checkRestore(gPath, current, side, id, failingStep, errors, reach);
}

void namedSideFile(Input& in, int failingStep, const std::string& old, const std::string& text) {
    const std::string current = currentOf(in, old, text);
    fuzzsupport::writeFile(gNamedPath, current.data(), current.size());
    struct stat file;
    check(::stat(gNamedPath.c_str(), &file) == 0, "the scratch file is gone");
    const std::uint64_t generation = generationOf(gNamedPath);

    // What the save saw of the file before a remount gave it another device.
    struct stat beforeRemount = file;
    beforeRemount.st_dev ^= 1 + in.word();
    const std::uint8_t generationKind = in.byte() % 3;  // none, the file's, another
    const std::uint64_t namedGeneration = generationKind == 0   ? 0
                                          : generationKind == 1 ? generation
                                                                : generation + 1 + in.word();
    sidefile::FileId named = sidefile::idOf(beforeRemount, namedGeneration);
    const bool sameInode = in.byte() % 2 == 0;
    if (!sameInode) named.inode += 1 + in.word();
    const std::string side = sidefile::compose(named, old, text.data(), text.size());

    const sidefile::FileId actual = sidefile::idOf(file, generation);
    const bool belongs = sameInode && (generationKind != 2 || generation == 0);
    sidefile::View view;
    check(sidefile::defect(side, view) == nullptr, "a side file as made is not whole");
    check(sidefile::sameFile(view.file, actual) == belongs, "whose side file it is was told wrongly");
    const Errors errors = errorsOf(in);
    const Reach reach(in, gNamedPath, 0);
    checkRestore(gNamedPath, current, side, actual, failingStep, errors, reach);
}

void emptySideFile(Input& in, int failingStep, const std::string& old, const std::string& text) {
    const std::string current = currentOf(in, old, text);
    fuzzsupport::writeFile(gPath, current.data(), current.size());
    fuzzsupport::writeFile(sideOf(gPath), "", 0);
    sidefile::View view;
    check(sidefile::defect(std::string(), view) != nullptr, "an empty side file is whole");
    const Errors errors = errorsOf(in);
    const Reach reach(in, gPath, 0);
    check(lockTwice(gPath, failingStep, errors, false, false, 0, reach).seen == current,
          "an empty side file was applied");
    checkNoSideFileLeft(gPath);
}

// The file holds `text`, saved over `old`; a save of a newer text reused
// that save's side file and was cut short.
void reuseCutShort(Input& in, int failingStep, const std::string& old, const std::string& text) {
    const std::string newer = textOf(in);
    fuzzsupport::writeFile(gPath, text.data(), text.size());
    const sidefile::FileId id = idOf(gPath);
    const std::string earlier = sidefile::compose(id, old, text.data(), text.size());
    const std::string reuse = sidefile::compose(id, text, newer.data(), newer.size());
    const std::size_t cut = in.word() % reuse.size();
    std::string side = reuse.substr(0, cut);
    if (in.byte() % 2 != 0 && earlier.size() > cut) side += earlier.substr(cut);

    sidefile::View view;
    if (sidefile::defect(side, view) == nullptr)
        check(side == earlier || side == reuse, "a side file cut short is whole");
    fuzzsupport::writeFile(sideOf(gPath), side.data(), side.size());
    const std::string captured = capturedName(gPath, "planted");
    if (!side.empty()) capture(sideOf(gPath), captured);
    const Errors errors = errorsOf(in);
    const Reach reach(in, gPath, 0);
    // Whole, the earlier save is finished (the file holds its text); the
    // reuse's is stale beside its old text.
    sidefile::View whole;
    const bool finished = wholeSaveOf(side, id) && sidefile::defect(side, whole) == nullptr &&
                          sidefile::judge(text, whole) == sidefile::State::kFinished;
    const LockedTwice locked =
        lockTwice(gPath, failingStep, errors, wholeSaveOf(side, id), finished, text.size(), reach);
    // Cut short, it may still hold every byte of the reuse's side file: then
    // the save was killed before its rewrite began, and the file's text
    // (its old text) stands.
    check(locked.seen == text, "a side file cut short, or of a save whose rewrite never began, was applied");
    checkNoSideFileLeft(gPath);
    // Whole (either save's side file), it is stale, and emptied: by the
    // next lock where the first one's emptying failed.
    if (wholeSaveOf(side, id) && locked.emptyingFailed()) checkKeptForNextLock(locked, side);
    if (!side.empty()) checkCaptured(captured, side, wholeSaveOf(side, id));
}

// Whether `name` names the inode `inode`.
bool names(const std::string& name, const struct stat& inode) {
    struct stat info;
    return ::lstat(name.c_str(), &info) == 0 && info.st_dev == inode.st_dev && info.st_ino == inode.st_ino;
}

// What a rewrite in place leaves of `earlier` and `text`: the new text; or,
// where a step failed, the earlier text, the new one (its sync failed), or
// whole pieces of the new text from the start over the earlier text (grown
// with zeros where the room of a longer text was reserved), up to all of it
// followed by the earlier text's tail (the truncation failed).
bool leftByRewriteInPlace(const std::string& left, const std::string& earlier, const std::string& text,
                          bool failed) {
    if (left == text) return true;
    if (!failed) return false;
    if (left == earlier) return true;
    for (const std::size_t length : {earlier.size(), std::max(earlier.size(), text.size())}) {
        if (left.size() != length) continue;
        std::string under = earlier;
        under.resize(length, '\0');
        for (std::size_t done = 0;; done = std::min(done + sidefile::kPiece, text.size())) {
            if (done <= length && left.compare(0, done, text, 0, done) == 0 &&
                left.compare(done, std::string::npos, under, done, std::string::npos) == 0) {
                return true;
            }
            if (done == text.size()) break;
        }
    }
    return false;
}

// What the next lock reads of the file, holding `left` after a save in
// place, beside a side file holding `content` that stayed under the name
// and that it judges (`judged`: trusted, and readable where not empty):
// the side file's text where it is a whole save of `id` and the file is
// what its rewrite leaves cut short, else `left`. A save that `stands` (it
// succeeded, and could look at what was under the name) is never undone by
// it; one that failed left the file for its next lock.
void checkNextBeside(const std::string& next, const std::string& left, const std::string& content,
                     sidefile::FileId id, bool judged, bool stands) {
    if (stands) check(next == left, "a save that succeeded was undone by the side file left beside it");
    sidefile::View view;
    const bool interrupted = judged && !content.empty() && sidefile::defect(content, view) == nullptr &&
                             sidefile::sameFile(view.file, id) &&
                             sidefile::judge(left, view) == sidefile::State::kInterrupted;
    if (interrupted) {
        check(next == std::string(view.text, view.length),
              "a rewrite cut short beside its side file was not finished");
    } else {
        check(next == left, "a side file the lock left was applied");
    }
}

// How the holder's lock, read and save of a text run: as `holder` (root
// when 0), by the name `name`; the save's step `failingStep` failing (0:
// none), with `errors.look` where it is a step of a look at the side file's
// name, with `errors.follow` where it is a look at the path or at the
// file's name in the directory held, else with EIO; every look at the name
// refused where `lookFails` says, the side file made under a part's name
// where `partPath` says. Where the lock finds a whole save of the file it
// can read under the name (`wholeSaveAtLock`), it must sync the file before
// it opens that save for writing or lets its name go, and find it as it
// was at that sync; where that save is finished (`finishedAtLock`, of a
// text `finishedLength` long), write that text over the file again right
// before that sync. Where `emptyingStep` is not 0, the lock's step of that
// number, counted from its first open of a side file for writing, fails
// with `emptyingError`; `beforeOpen` is called before that open.
// `afterLock` is called once the lock and the read are done; `watch` before
// each step of the save. Where the save takes the part path, a second name
// of its part is taken at the `partLinkAt`th step (from 1) that finds the
// part before its mark. Where `unreadableOwner` is given, the lock finds
// that user's side file beside the file, which it trusts, not empty, and
// which the holder may not read: its read is refused, and so is a read
// under that lock until a save has given the file a text of its own.
struct Run {
    uid_t holder = 0;
    Name name;
    std::optional<uid_t> unreadableOwner;
    int failingStep = 0;
    Errors errors;
    bool lookFails = false;
    bool partPath = false;
    bool wholeSaveAtLock = false;
    bool finishedAtLock = false;
    std::size_t finishedLength = 0;
    int partLinkAt = 1;
    int emptyingStep = 0;
    int emptyingError = EIO;
    std::function<void()> beforeOpen;
    std::function<void()> afterLock;
    std::function<void()> watch;
};

// The holder's save of a text after a lock and a read (into `read`: the
// file's text as the lock left it, as root reads it where the holder's
// read was refused); whether the lock's emptying failed, and at which
// step; whether the save threw (and with what), whether its failing step
// came and which it was, the steps it took (`log`; `steps` of them), and
// the name it was given.
struct Save {
    std::string read;
    bool emptyingFailed = false;
    FileStep emptyingFailedAt = FileStep::kLook;
    bool threw = false;
    int failingStep = 0;
    bool failed = false;
    FileStep failedAt = FileStep::kLook;
    int failedWith = 0;
    bool failedOwnLookUp = false;
    // Which of its looks at the path failed, where one did: its first two
    // steps, its look at the path (1), then at the file's name in the
    // directory the lock holds (2); its look at the path where its own side
    // file could not take the name, something else being there (3); its
    // look at the path once the file was written (4).
    int failedLook = 0;
    bool partStarted = false;
    int steps = 0;
    std::vector<FileStep> log;
    std::int32_t code = 0;
    std::string error;
    Name name;
    // The save's own side file, given the second name `captured` at the
    // first step after it was named whole (0: it never was), and its bytes;
    // whether it was the inert side file the lock left, reused.
    std::string captured;
    std::string own;
    int capturedAt = 0;
    bool reused = false;
    // A second name `partLink` of its part, taken before its mark (where
    // `partLinked`).
    std::string partLink;
    bool partLinked = false;

    // Whether its own look-up failed (its read of the file's ACL, or the
    // user database): it saved in place, as a save whose side file no lock
    // could trust does, without looking at the name.
    bool fellBack() const { return failed && failedOwnLookUp; }
    bool followFailed() const { return failed && failedAt == FileStep::kFollow; }
    bool definite() const { return definiteAnswer(failedWith); }
    // Told before the save that the path names nothing, or the file's name
    // is gone from the directory held: it saves in place, making no side
    // file, and stands, but where refused beside what the lock left.
    bool unfollowed() const { return followFailed() && failedLook <= 2 && definite(); }
    // Told by its first look that the path names nothing: the path may name
    // the file again, in the directory held, so what the lock left under
    // the side file's name there refuses it as it refuses any other save (a
    // trusted side file the holder cannot read, of one name; a whole save of
    // the file that would take its text for its own rewrite cut short).
    bool pathNamedNothing() const { return unfollowed() && failedLook == 1; }
    // Told the file's name in the directory held is gone: no holder finds
    // the side file beside that name now, and it goes in place blind to it.
    bool nameGone() const { return unfollowed() && failedLook == 2; }
    // A look at the path before the file was written failed for a reason
    // that may pass: it fails naming the path, and writes nothing.
    bool stoppedByFollow() const { return followFailed() && failedLook <= 3 && !definite(); }
    // Its look at the path once the file was written failed: for a reason
    // that may pass, it fails naming the path, the text saved.
    bool lastLookFailed() const { return followFailed() && failedLook == 4; }
    // Whether it went on as though its failing step had not failed: a look
    // at the path where the name was taken, told the path names nothing.
    bool wentPast() const { return followFailed() && failedLook == 3 && definite(); }
    // Whether it came past its first looks at the path to what the lock
    // decided (a refusal among them).
    bool pastItsLooks() const { return !(followFailed() && failedLook <= 2); }
    // Whether what the lock left under the side file's name may refuse it:
    // it came past its first looks, or was told the path names nothing.
    bool guardedByLock() const { return pastItsLooks() || pathNamedNothing(); }
    // Whether it took no step but its looks at the path (a refusal): both,
    // or the first alone where that told it the path names nothing.
    bool onlyLookedAtThePath() const {
        return log == std::vector<FileStep>(pathNamedNothing() ? 1 : 2, FileStep::kFollow);
    }
    // Whether a save in place fails for its failing step: any but a look at
    // the path told it names nothing.
    bool failsInPlace() const { return failed && !(followFailed() && definite()); }
    // Whether its text went into the file whole, in place or through its
    // side file.
    bool stood() const { return !failed || fellBack() || unfollowed() || wentPast() || lastLookFailed(); }
    // Whether its look at what lay under the name, where its own side file
    // could not take it, failed: refused the right to look or to read,
    // which it goes in place past (`lookRefused`), or for a reason that may
    // pass, which fails it naming the side file.
    bool lookFailed() const { return failed && lookStep(failedAt) && !failedOwnLookUp; }
    bool lookRefused() const {
        return lookFailed() && failedWith == EACCES &&
               (failedAt == FileStep::kLook || failedAt == FileStep::kOpenToRead);
    }
    bool unjudged() const { return lookFailed() && !lookRefused(); }
    bool failedOnceNamed() const { return failed && capturedAt != 0 && failingStep >= capturedAt; }
    // Whether its own side file is whole once the save is done: the file's
    // rewrite failed (the save fails; the next lock finishes it), a test
    // stood in for a crash before the save retired it, or its emptying
    // failed (the save stands). Any other failure once it was named empties
    // it, as a save that succeeds does; so does the sync of a reused one
    // left empty, whose failure the save stands past.
    bool ownLeftWhole() const {
        if (!failedOnceNamed()) return false;
        if (failedAt == FileStep::kRemove || failedAt == FileStep::kTruncate) return true;
        return threw && (failedAt == FileStep::kWrite || failedAt == FileStep::kSync);
    }
    // Whether it is whole for good: its emptying failed and its name went,
    // so that no lock finds it again. One the save reused keeps its name,
    // and the next lock empties it.
    bool ownWholeForGood() const {
        return failedOnceNamed() && failedAt == FileStep::kTruncate && !threw && !reused;
    }
};

// Whether someone other than the owners and root may read a file of
// `side`'s group and mode who may not read one of `file`'s: a member of
// both groups reads each by its group bits; of one only, that one by its
// group bits and the other by its other bits; of neither, both by their
// other bits.
bool othersMayReadMore(const struct stat& side, const struct stat& file) {
    const bool sideGroup = (side.st_mode & S_IRGRP) != 0;
    const bool sideOthers = (side.st_mode & S_IROTH) != 0;
    const bool fileGroup = (file.st_mode & S_IRGRP) != 0;
    const bool fileOthers = (file.st_mode & S_IROTH) != 0;
    if (side.st_gid == file.st_gid) return (sideGroup && !fileGroup) || (sideOthers && !fileOthers);
    return (sideGroup || sideOthers) && !(fileGroup && fileOthers);
}

// Whether `content` is what a part holds before its mark, of the side file
// `own`: written from its second byte on, its first left zero (or emptied
// since): never a whole save, whatever name it is put under.
bool unmarkedPart(const std::string& content, const std::string& own) {
    sidefile::View view;
    if (sidefile::defect(content, view) == nullptr) return false;
    return content.empty() || (content[0] == '\0' && content.size() <= own.size() &&
                               content.compare(1, std::string::npos, own, 1, content.size() - 1) == 0);
}

// What the second name of a part taken before its mark shows: the save's
// own side file, where that was named whole (the same inode), else a part
// that never got its mark.
void checkPartLink(const Save& save, bool last) {
    if (!save.partLinked) return;
    if (save.capturedAt != 0) {
        struct stat link;
        struct stat own;
        check(::stat(save.partLink.c_str(), &link) == 0 && ::stat(save.captured.c_str(), &own) == 0 &&
                  link.st_ino == own.st_ino,
              "a part named whole is not the side file the save named");
    } else {
        check(unmarkedPart(fuzzsupport::readFile(save.partLink), save.own),
              "a part whose save stopped before its mark holds a whole save under another name");
    }
    if (last) ::unlink(save.partLink.c_str());
}

// The holder's lock (and read) and save of `text`, as `run` says. At each
// step, a side file the save made (or its part) lets no one read it who
// may not read the file, and nothing lies beside a link to the file. The
// save's own side file is given a second name once named whole, which
// shows it emptied once the save is done with it. A part is never a whole
// save before its mark.
Save lockReadSave(const std::string& path, const std::string& text, const Run& run) {
    Save save;
    save.name = run.name;
    save.failingStep = run.failingStep;
    save.captured = capturedName(path, "saved");
    save.partLink = capturedName(path, "part");
    Steps steps;
    steps.lookFails = run.lookFails;
    steps.partPath = run.partPath;
    const std::string side = sideOf(path);
    struct stat file;
    check(::stat(path.c_str(), &file) == 0, "the scratch file is gone");
    const sidefile::FileId id = idOf(path);
    // Who owns a side file (or part) the save makes: root, which may give
    // files away, gives it to the file's owner, so that the owner can read,
    // judge and restore it; a holder acting as another user (its effective
    // user alone changed, which drops that right) keeps it.
    const uid_t madeBy = run.holder == 0 ? file.st_uid : run.holder;
    // What lay under the name once the lock was done is not the save's,
    // unless it was inert and the save reused it.
    struct stat found {};
    NameState underName;
    // The part, once found, and whether it got its mark.
    std::string part;
    struct stat partInfo {};
    int partSteps = 0;
    bool marked = false;
    const auto watchPart = [&] {
        // The step after the mark finds it marked, where the mark did not
        // fail: whole from then on under the side file's name, and never
        // under its own.
        const bool failedYet = run.failingStep != 0 && steps.remaining <= 0;
        if (steps.previous == FileStep::kMark && !failedYet) marked = true;
        // Marked only once its name is durable: a crash before the sync of
        // the directory may leave it under the part's name.
        if (steps.previous == FileStep::kMark)
            check(steps.beforePrevious == FileStep::kSyncDirectory,
                  "a part got its mark before the directory holding its new name was synced");
        // Its part exists only once the save could not make its side file
        // without a name: an earlier save's, until then, is not this one's.
        if (!steps.partStarted) return;
        if (part.empty()) {
            for (const std::string& name : partsOf(path)) {
                if (::lstat(name.c_str(), &partInfo) == 0) part = name;
            }
            if (part.empty()) return;
        }
        // Under its own name, or renamed to the side file's.
        std::string name;
        if (names(part, partInfo)) {
            name = part;
        } else if (names(side, partInfo) && !marked) {
            name = side;
        } else {
            return;
        }
        struct stat now;
        check(::lstat(name.c_str(), &now) == 0 && !othersMayReadMore(now, file),
              "a save's part may be read by those who may not read the file");
        check(now.st_uid == madeBy,
              "a save's part is not the file's owner's where root saved it, or not its "
              "writer's otherwise");
        check(unmarkedPart(fuzzsupport::readFile(name), save.own),
              name == part ? "a part is a whole save under its own name"
                           : "a part is a whole save before its mark");
        if (++partSteps == run.partLinkAt) {
            capture(name, save.partLink);
            save.partLinked = true;
        }
    };
    const auto watchSave = [&](FileStep) {
        checkNothingBesideLinks(path);
        struct stat made;
        const bool regular =
            ::lstat(side.c_str(), &made) == 0 && S_ISREG(made.st_mode) && made.st_ino != file.st_ino;
        if (regular && made.st_ino != found.st_ino) {
            check(!othersMayReadMore(made, file),
                  "a save's side file may be read by those who may not read the file");
            check(made.st_uid == madeBy,
                  "a save's side file is not the file's owner's where root saved it, or "
                  "not its writer's otherwise");
        }
        if (run.partPath) watchPart();
        // The first step after its naming (the link of a new one, the mark
        // that a reused one is complete, or the sync of a part's first byte
        // once renamed) finds it under the name whole.
        const bool named = steps.previous == FileStep::kRename ||
                           (steps.previous == FileStep::kSync && steps.beforePrevious == FileStep::kMark);
        if (regular && save.capturedAt == 0 && named && (made.st_ino != found.st_ino || found.st_size == 0) &&
            made.st_size == static_cast<off_t>(save.own.size()) && fuzzsupport::readFile(side) == save.own) {
            capture(side, save.captured);
            save.capturedAt = steps.taken + 1;
            save.reused = made.st_ino == found.st_ino;
        }
        if (run.watch) run.watch();
    };
    // Before the lock, as root; as the holder sees it at the lock's sync of
    // the file, where that lock found a whole save of the file there.
    const NameState atLock = stateOf(side);
    const int rewrites = run.finishedAtLock ? rewritesOf(run.finishedLength) : 0;
    std::vector<FileStep> lockLog;
    steps.observe = [&](FileStep) {
        if (run.wholeSaveAtLock && fileSync(steps.log)) {
            check(sameState(stateOf(side, false), atLock),
                  "a side file changed before the lock synced the file");
            check(writesAfterRead(steps.log, FileStep::kSync) == rewrites,
                  run.finishedAtLock
                      ? "a lock let a finished save go without writing its text over the file again first"
                      : "a lock wrote the file before letting go a save it did not find finished");
        }
    };
    if (run.emptyingStep != 0 || run.beforeOpen) {
        steps.countFromOpen = true;
        steps.remaining = run.emptyingStep;
        steps.error = run.emptyingError;
        steps.watch = [&](FileStep step) {
            if (step == FileStep::kOpen && steps.taken == 0 && run.beforeOpen) run.beforeOpen();
        };
    }
    {
        const GivenScope given(run.name);
        asUser(run.holder, [&] {
            StepHookScope hook(steps);
            LockableFile first(run.name.path.c_str(), false);
            first.lock();
            std::string seen;
            ReadOutcome read;
            readUnderHeldLock(first, seen, read);
            save.emptyingFailed = run.emptyingStep != 0 && steps.remaining <= 0;
            save.emptyingFailedAt = steps.failedAt;
            // A whole save of the file the lock opened for writing, emptied or
            // let go: the file was synced first (or restored, which syncs it).
            const bool opened =
                std::find(steps.log.begin(), steps.log.end(), FileStep::kOpen) != steps.log.end();
            if (run.wholeSaveAtLock && (opened || !sameState(stateOf(side, false), atLock)))
                check(syncedBeforeLettingGo(steps.log),
                      "a lock let a whole save go, or opened it for writing, before it synced the file");
            steps.observe = nullptr;
            lockLog = steps.log;
            steps.log.clear();
            {
                const ModelScope model;
                // Refused beside a trusted writer's side file the holder
                // cannot read, that is not empty; the file's text otherwise.
                check(read.refused == run.unreadableOwner.has_value(),
                      read.refused
                          ? "a read failed where nothing stopped it"
                          : "a read beside a trusted side file the holder cannot read handed out the "
                            "file's text");
                if (read.refused)
                    check(readRefusedBeside(read.code, read.failure, seen, run.name, *run.unreadableOwner),
                          "a read refused beside a side file the holder cannot read did not name it and its "
                          "owner, or read something");
                save.read = read.refused ? fuzzsupport::readFile(path) : seen;
                if (run.afterLock) run.afterLock();
                checkNothingBesideLinks(path);
                if (::lstat(side.c_str(), &found) != 0) found = {};
                underName = stateOf(side, false);
            }
            // The side file of this save, over the text the lock left.
            save.own = sidefile::compose(id, save.read, text.data(), text.size());
            steps.countFromOpen = false;
            steps.failedIndex = 0;
            steps.remaining = run.failingStep;
            steps.error = EIO;
            steps.lookError = run.errors.look;
            steps.followError = run.errors.follow;
            steps.onlyLookUps = true;
            steps.taken = 0;
            steps.failedAt = FileStep::kLook;
            steps.previous = FileStep::kLook;
            steps.beforePrevious = FileStep::kLook;
            steps.watch = watchSave;
            steps.counting = true;
            try {
                first.write(text.data(), text.data() + text.size());
            } catch (const qverr::Exception& error) {
                save.threw = true;
                save.code = error.code();
                save.error = error.what();
            } catch (const std::exception&) {
                save.threw = true;
            }
            steps.counting = false;
            // A save that stood gave the file a text of its own, which a read
            // under this lock then gives, beside whatever lies under the name;
            // one that stopped at its looks at the path, or was refused,
            // changed nothing, and a read refused before stays so. (Another
            // that failed may have left its rewrite for the read to finish.)
            const bool readAgain =
                !save.threw || std::all_of(steps.log.begin(), steps.log.end(),
                                           [](FileStep step) { return step == FileStep::kFollow; });
            if (readAgain) {
                const std::size_t logged = steps.log.size();
                ReadOutcome again;
                readUnderHeldLock(first, seen, again);
                const ModelScope model;
                check(steps.log.size() == logged, "a read after a save looked beside the file again");
                const bool refusedStill = run.unreadableOwner.has_value() && save.threw;
                check(again.refused == refusedStill,
                      refusedStill ? "a read beside a side file the holder cannot read handed out the file's "
                                     "text after a save that did not stand"
                                   : "a read after a save that stood failed");
                if (again.refused) {
                    check(readRefusedBeside(again.code, again.failure, seen, run.name, *run.unreadableOwner),
                          "a read refused beside a side file the holder cannot read did not name it and its "
                          "owner, or read something");
                } else {
                    check(seen == fuzzsupport::readFile(path),
                          "a read after a save did not give the file's text");
                }
            }
            first.unlock();
        });
    }
    checkNothingBesideLinks(path);
    checkFollowing(run.name, lockLog, LockFailure::kNone, 0, 0, 0, 0, std::string());
    save.failed = run.failingStep != 0 && steps.remaining <= 0;
    save.failedAt = steps.failedAt;
    save.failedWith = steps.failedWith;
    save.failedOwnLookUp = steps.failedOwnLookUp;
    // Its first step is its look at the path, its second, right after, its
    // look at the file's name in the directory the lock holds; it looks at
    // the path again right after its side file could not take the name (a
    // part then emptied first), and once the file is written.
    if (save.failed && save.failedAt == FileStep::kFollow) {
        const std::size_t at = steps.failedIndex;
        const auto before = steps.log.begin() + static_cast<long>(at - 1);
        const auto naming =
            std::find(std::make_reverse_iterator(before), steps.log.rend(), FileStep::kRename);
        const bool nameTaken =
            naming != steps.log.rend() && std::all_of(naming.base(), before, [](FileStep step) {
                return step == FileStep::kTruncate || step == FileStep::kSync;
            });
        save.failedLook = at == 1 ? 1 : at == 2 && steps.log[0] == FileStep::kFollow ? 2 : nameTaken ? 3 : 4;
    }
    save.partStarted = steps.partStarted;
    save.steps = steps.taken;
    save.log = steps.log;
    // It looks at the path, then at the file's name in the directory held
    // (but where told the path names nothing), and at the path again once
    // done.
    check(!save.log.empty() && save.log[0] == FileStep::kFollow &&
              (save.log.size() == 1 || save.failedLook == 1 || save.log[1] == FileStep::kFollow),
          "a save did not look at its path and the file's name first");
    if (!save.threw || save.lastLookFailed())
        check(save.log.back() == FileStep::kFollow, "a save did not look at its path once done");
    const std::string now = fuzzsupport::readFile(path);
    // Its trust in its own side file untold, or told the file's name in the
    // directory held is gone, a save goes in place. Told the path names
    // nothing, it goes in place too, or is refused beside what the lock left
    // (where, the case says), having taken no other step.
    if (save.fellBack() || save.nameGone())
        check(!save.threw && now == text && save.capturedAt == 0,
              "a save whose own look-up failed, or told the file's name is gone, did not save in place");
    if (save.pathNamedNothing())
        check(save.capturedAt == 0 &&
                  (save.threw ? save.onlyLookedAtThePath() && now == save.read : now == text),
              "a save told its path names nothing neither saved in place nor was refused before any other "
              "step");
    // Its look at the path or the name could not tell for a reason that may
    // pass: it fails naming the path, and writes neither the file nor the
    // side file.
    if (save.stoppedByFollow()) {
        const char* const what =
            save.failedLook == 2 ? "its name cannot be looked at in its directory" : "it cannot be looked at";
        check(save.threw && failedToFollow(save.code, save.error, run.name.path, what, save.failedWith),
              "a save that could not follow its path did not fail naming the path and what it could not do");
        check(now == save.read && sameState(stateOf(side, false), underName) && save.capturedAt == 0,
              "a save that could not follow its path wrote the file, or a side file under the name");
    }
    // Its look at the path once the file is written could not tell: the
    // text is saved, and the save fails saying so.
    if (save.lastLookFailed() && !save.definite())
        check(save.threw && now == text &&
                  failedToFollow(save.code, save.error, run.name.path, "it cannot be looked at",
                                 save.failedWith),
              "a save whose last look at its path failed did not fail naming the path, or did not save");
    // Its look could not tell what lay under the name: it fails naming that
    // side file, and writes neither it nor the file.
    if (save.unjudged()) {
        check(save.threw && failedUnjudged(save.code, save.error, run.name.side, run.name.path, save.failedAt,
                                           save.failedWith),
              "a save whose look could not tell what is under the name did not fail naming it and why");
        check(now == save.read && sameState(stateOf(side, false), underName),
              "a save whose look could not tell what is under the name wrote the file or the side file");
    }
    if (save.capturedAt != 0) checkCaptured(save.captured, save.own, !save.ownLeftWhole(), false);
    checkPartLink(save, false);
    return save;
}

// Once the next lock is done, the save's own side file is empty: that lock
// empties one the save left whole, as it does every save of the file it
// applies or judges stale; only one whose name went with it whole stays so.
// A part that never got its mark is still none.
void checkOwnSideFileGone(const Save& save) {
    checkPartLink(save, true);
    if (save.capturedAt != 0) checkCaptured(save.captured, save.own, !save.ownWholeForGood());
}

// Whether a whole save of the file (`view`) that stays under the name
// beside a save in place of `text` would be taken by the next lock for its
// own rewrite cut short, and put back over that text.
bool undoneBy(const std::string& text, const sidefile::View& view) {
    return sidefile::judge(text, view) == sidefile::State::kInterrupted;
}

// Who may remove a side file of `owner` under `side`, as a refusal asks
// for them: in a sticky directory its owner and the directory's, and root;
// in another, whoever may write the directory (named as the holder's
// messages name the side file, `shown`), and root.
std::string whoMayRemove(const std::string& side, const std::string& shown, uid_t owner) {
    const std::string::size_type slash = shown.rfind('/');
    const std::string directoryName = slash == std::string::npos ? "." : shown.substr(0, slash);
    struct stat directory;
    check(::stat(directoryOf(side).c_str(), &directory) == 0, "a side file's directory is gone");
    if ((directory.st_mode & S_ISVTX) == 0) {
        return "a user who may write " + directoryName + " (its owner is " +
               (directory.st_uid == 0 ? "root)" : "user " + std::to_string(directory.st_uid) + ") or root");
    }
    std::string who;
    const auto add = [&](uid_t user, const char* as) {
        if (!who.empty()) who += ", ";
        who += "user " + std::to_string(user) + " (" + as + ")";
    };
    if (owner != 0) add(owner, "its owner");
    if (directory.st_uid != 0 && directory.st_uid != owner) add(directory.st_uid, "the directory's owner");
    return who.empty() ? "root" : who + " or root";
}

// Whether the save was refused for the whole save of `owner` under the
// name `side` that would undo it: -52012 with the comment that says so,
// naming that side file (as the holder's messages name it) and what may
// clear it. One that appeared during
// the save (`late`) was never settled, and the next lock settles it; one
// the lock could not empty for a reason that may pass (`notEmptied` says
// which) the next lock tries again to empty; any other stays until someone
// who may remove it does.
bool refusedAsUndone(const Save& save, const std::string& side, uid_t owner, bool late = false,
                     const std::string& notEmptied = std::string()) {
    const std::string undone =
        ", and the next lock would take this text for that save cut short and put the save's text over it. ";
    const std::string& shown = save.name.side;
    const std::string who = whoMayRemove(side, shown, owner);
    std::string comment = "Side file " + shown + " of user " + std::to_string(owner);
    if (late) {
        comment += " appeared during this save" + undone + "Save again, or ask " + who + " to remove it";
    } else if (!notEmptied.empty()) {
        comment += " could not be emptied (" + notEmptied + ")" + undone +
                   "Save again: the next lock tries again to empty it, and the save may then succeed";
    } else {
        comment += " can be neither removed nor made inert" + undone + "Ask " + who +
                   " to remove it, then save again";
    }
    return save.threw && save.code == static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData) &&
           save.error.find(comment) != std::string::npos &&
           save.error.find("\"" + shown + "\"") != std::string::npos;
}

// Whether the save was refused beside the side file of `owner`, a writer
// the lock trusts, that the holder cannot read: -52012 with the comment
// that says so, naming that side file (as the holder's messages name it).
bool refusedAsUnreadable(const Save& save, uid_t owner) {
    const std::string& shown = save.name.side;
    const std::string comment =
        "Side file " + shown + " of user " + std::to_string(owner) +
        " cannot be read by this user, and may hold an interrupted save that only a "
        "user who can read it can restore. Lock the file as such a user, or remove the "
        "side file, and save again";
    return save.threw && save.code == static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData) &&
           save.error.find(comment) != std::string::npos &&
           save.error.find("\"" + shown + "\"") != std::string::npos;
}

// Beside an empty side file at the lock (removed), or one put under the
// name after the lock looked (empty, or a whole save of the file someone
// kept and put back, racing the save), or, where this runs as root,
// another user's in the sticky directory that the holders may write (it is
// emptied and reused) or only read (left, empty or the stale save that
// wrote the file's text). Where `partPath`, the file system cannot make a
// file without a name, and the save writes its side file under a part's
// name: beside the first two, beside a part an earlier save left (whose
// name the save removes, never writing it), or beside a part an earlier
// save renamed to the side file's name but never marked (which the lock
// discards unapplied, beside a file that save's rewrite would have left
// cut short). Where this runs as root, beside the empty side file at the
// lock, the file may be another user's, who holds it after root's save.
void saveOverInertSideFile(Input& in, int failingStep, const std::string& old, const std::string& text,
                           bool partPath) {
    enum { kAtLock, kAfterLock, kReused, kReadOnly, kLeftPart, kUnmarked };
    static const int kPartKinds[] = {kAtLock, kAfterLock, kLeftPart, kUnmarked};
    const int kind = partPath ? kPartKinds[in.byte() % 4] : in.byte() % (gSharedPath.empty() ? 2 : 4);
    const int partLinkAt = partPath ? 1 + in.byte() % 8 : 1;
    const bool shared = kind == kReused || kind == kReadOnly;
    const std::string& path = shared ? gSharedPath : gPath;
    const std::string side = sideOf(path);
    const std::string leftPart = side + ".part.Ab3xYz";
    // The file's text; beside a part never marked, what the rewrite of the
    // save it holds would have left cut short.
    const std::string earlier = kind == kUnmarked ? currentOf(in, old, text) : old;
    fuzzsupport::writeFile(path, earlier.data(), earlier.size());
    if (shared) check(::chmod(path.c_str(), 0666) == 0, "the file's mode cannot be set");
    std::string content;
    if (shared) {
        // Empty, or the complete side file of the save that wrote `old`.
        if (in.byte() % 2 != 0) content = sidefile::compose(idOf(path), textOf(in), old.data(), old.size());
        fuzzsupport::writeFile(side, content.data(), content.size());
        check(::chown(side.c_str(), kSideFileOwner, 0) == 0 &&
                  ::chmod(side.c_str(), kind == kReused ? 0666 : 0644) == 0,
              "the side file cannot be given to another user");
    } else if (kind == kAtLock) {
        fuzzsupport::writeFile(side, "", 0);
    } else if (kind == kLeftPart || kind == kUnmarked) {
        // A save of the file's text (over any) or of the text beside it,
        // stopped before its mark: cut anywhere (a crash while writing it)
        // under a part's name, whole but for its first byte once renamed.
        content = kind == kLeftPart ? sidefile::compose(idOf(path), textOf(in), old.data(), old.size())
                                    : sidefile::compose(idOf(path), old, text.data(), text.size());
        content[0] = '\0';
        if (kind == kLeftPart) content.resize(in.word() % (content.size() + 1));
        ::unlink(side.c_str());
        fuzzsupport::writeFile(kind == kLeftPart ? leftPart : side, content.data(), content.size());
    } else {
        ::unlink(side.c_str());
        if (in.byte() % 2 != 0) {
            const std::string before = textOf(in);
            const std::string after = textOf(in);
            content = sidefile::compose(idOf(path), before, after.data(), after.size());
        }
    }
    const sidefile::FileId id = idOf(path);
    // A whole save under the name kept under a second name by someone: one
    // the holders may only read is never written; one put there after the
    // lock is emptied by the next lock, which judges it stale or applies it.
    // The one they may write but not remove is emptied by the lock and
    // reused, which a second name would stop. A part that never got its
    // mark is no save, and is never written either.
    const std::string captured = capturedName(path, "planted");
    const bool capturing = !content.empty() && kind != kReused;
    if (capturing && (kind == kReadOnly || kind == kUnmarked)) capture(side, captured);
    if (capturing && kind == kLeftPart) capture(leftPart, captured);
    // Under the name before the save makes its own side file, which then
    // cannot be named and goes in place.
    const auto afterLock = [&] {
        if (kind == kAfterLock) fuzzsupport::writeFile(side, content.data(), content.size());
        if (capturing && kind == kAfterLock) capture(side, captured);
        if (kind == kReused)
            check(fuzzsupport::readFile(side).empty(), "a lock left a stale side file whole");
        if (kind == kUnmarked) check(!exists(side), "a lock left a part that never got its mark");
    };

    // Only the save fails: a lock that skipped removing an applied side
    // file stands for a crash, after which no save follows. A step of the
    // save's look at what was put under the name fails as the input picks.
    Run run;
    run.holder = shared ? kHolder : 0;
    run.failingStep = failingStep;
    run.errors = errorsOf(in);
    const Reach reach(in, path, run.holder);
    run.name = reach.first;
    // Where this runs as root, the private file beside an empty side file
    // at the lock may be another user's: root's save gives its side file
    // (or part) to that user, who holds the file next and so can read,
    // judge and restore or empty what a failed save left; it may not remove
    // its name from root's directory.
    const bool givenAway = kind == kAtLock && ::geteuid() == 0 && in.byte() % 2 != 0;
    const uid_t owner = givenAway ? kSideFileOwner : 0;
    if (givenAway) check(::chown(path.c_str(), owner, 0) == 0, "the file cannot be given to another user");
    run.partPath = partPath;
    run.wholeSaveAtLock = shared && !content.empty();
    // That save wrote the file's text: finished.
    sidefile::View atLock;
    run.finishedAtLock = run.wholeSaveAtLock && sidefile::defect(content, atLock) == nullptr &&
                         sidefile::judge(earlier, atLock) == sidefile::State::kFinished;
    run.finishedLength = run.finishedAtLock ? atLock.length : 0;
    run.partLinkAt = partLinkAt;
    run.afterLock = afterLock;
    const Save save = lockReadSave(path, text, run);
    check(save.read == earlier, "the lock changed a file beside an empty, stale or unmarked side file");
    // Beside one that the holders can neither remove nor empty, saves go in
    // place: an empty one is inert, and a whole one is a stale save, which
    // the holders may read. One put there after the lock is looked at by
    // the save whose side file could not take the name.
    const bool inPlace = kind == kAfterLock || kind == kReadOnly;
    sidefile::View view;
    const bool whole = inPlace && !content.empty() && sidefile::defect(content, view) == nullptr;
    // The save could not know what was there, and went in place: its own
    // look-up failed, so that it never looked at the name; or its look was
    // refused the right to look at the name or to read what is there; or it
    // was told its path names nothing (blind only to one put there after
    // the lock: what the lock left guards it as any other save), or that the
    // file's name in the directory held is gone. Its look failing for a
    // reason that may pass fails it instead, naming the side file or the
    // path, and it writes nothing (checked by lockReadSave).
    const bool blind = (kind == kAfterLock && (save.fellBack() || save.lookRefused() || save.unfollowed())) ||
                       (kind == kReadOnly && save.nameGone());
    // Refused where that whole save would take the saved text for its own
    // rewrite cut short, and put its text back over it: one the lock left
    // once the save found the path still names the file by its name, or
    // that it names nothing, before any other step; one put there after the
    // lock only once the save could look at it, every earlier step done (the
    // emptying of a part that could not take the name, whose failure the
    // save goes on past, and its look at the path then, told it names
    // nothing, among them).
    const bool undone = whole && undoneBy(text, view);
    const bool refused =
        undone &&
        (kind == kReadOnly ? save.guardedByLock()
                           : !save.failed || save.failedAt == FileStep::kTruncate || save.wentPast());
    if (refused) {
        check(refusedAsUndone(save, side, kind == kReadOnly ? kSideFileOwner : 0, kind == kAfterLock),
              "a save the whole save beside it would undo was not refused as such");
        if (kind == kReadOnly)
            check(save.onlyLookedAtThePath(), "a refused save took a step beyond its looks at the path");
    }
    check(!save.threw || save.failed || refused, "a save failed without a failing step");
    if (blind) check(!save.threw, "a save that could not look at the name did not go in place");
    if (save.unfollowed())
        check(save.threw == refused, save.threw
                                         ? "a save told its path names nothing was refused beside what "
                                           "could not undo it, or what the lock did not leave"
                                         : "a save told its path names nothing went in place beside a "
                                           "whole save the lock left that would undo it");
    // One that went through its own side file had it whole under the name,
    // synced, before it touched the file.
    if (!inPlace && (!save.failed || save.lastLookFailed()))
        check(save.capturedAt != 0, "a save's side file was not whole under its name before the rewrite");
    const std::string left = fuzzsupport::readFile(path);
    if (inPlace) {
        check(exists(side) && fuzzsupport::readFile(side) == content,
              "a save changed a side file it did not make");
        if (capturing) checkCaptured(captured, content, false, false);
        check(refused || leftByRewriteInPlace(left, earlier, text, save.failed),
              "a save in place left neither the text nor what a cut rewrite leaves");
        check(!exists(sideOf(path) + ".part") && partsOf(path).empty(), "a part side file was left behind");
    }
    // An earlier save's part goes once the save comes to write a part of
    // its own; one that went in place, or stopped before, leaves it.
    if (kind == kLeftPart) {
        check(exists(leftPart) == !save.partStarted,
              save.partStarted
                  ? "a save left the part an earlier save left"
                  : "a save that wrote no part of its own removed the part an earlier save left");
        ::unlink(leftPart.c_str());
    }
    // Where the side file would undo it, the save never reaches the file:
    // refused, or failed before its own side file could be named.
    if (undone && !blind)
        check(left == earlier, "a save that a whole save beside it would undo wrote the file");
    if (kind == kReused) {
        check(exists(side), "another user's side file was removed");
        if (!save.failed)
            check(fuzzsupport::readFile(side).empty(), "a reused side file was left applicable");
    }

    // The next holder is the file's owner.
    const std::string seen = readUnderLock(path, givenAway ? owner : run.holder, nullptr, reach.next);
    // Saved in place beside it: not crash-safe, and undone by it only where
    // the save did not stand (it failed, was refused, or could not look)
    // and left what its rewrite leaves cut short.
    if (inPlace) checkNextBeside(seen, left, content, id, true, !save.threw && !blind);
    if (!refused && !blind && save.stood()) check(seen == text, "a save did not happen");
    if (!inPlace)
        check(seen == earlier || seen == text, "the file is neither its earlier text nor the new one");
    // What root's save left of its side file under the name (it failed in
    // the rewrite, or stood for a crash before the side file went), the
    // owner's lock restored or let go and emptied (its second name shows
    // that), but could not remove.
    if (givenAway && exists(side)) {
        const NameState ownLeft = stateOf(side);
        check(save.ownLeftWhole() && ownLeft.bytes.empty() && ownLeft.info.st_uid == owner,
              "a side file root's save gave the file's owner was not emptied by the owner's lock, or another "
              "was left");
        ::unlink(side.c_str());
    }
    if (givenAway) check(::chown(path.c_str(), 0, 0) == 0, "the file cannot be given back to root");
    if (!shared) checkNoSideFileLeft(path);
    if (kind == kReused)
        check(exists(side) && fuzzsupport::readFile(side).empty(), "a side file was left applicable");
    if (kind == kReadOnly)
        check(fuzzsupport::readFile(side) == content, "a side file the holders cannot write was changed");
    if (capturing) checkCaptured(captured, content, kind == kAfterLock);
    checkOwnSideFileGone(save);
}

// The file's own inode linked under the side file's name: no lock may
// judge, empty or remove it (that is the file), and no save can make a side
// file beside it, so saves go in place.
void fileUnderSideName(Input& in, int failingStep, const std::string& old, const std::string& text) {
    const bool shared = !gSharedPath.empty() && in.byte() % 2 != 0;
    const std::string& path = shared ? gSharedPath : gPath;
    const std::string side = sideOf(path);
    const uid_t holder = shared ? kHolder : 0;
    fuzzsupport::writeFile(path, old.data(), old.size());
    if (shared) check(::chmod(path.c_str(), 0666) == 0, "the file's mode cannot be set");
    ::unlink(side.c_str());
    check(::link(path.c_str(), side.c_str()) == 0, "the file cannot be linked under the side file's name");
    struct stat file;
    check(::stat(path.c_str(), &file) == 0, "the scratch file is gone");

    Run run;
    run.holder = holder;
    run.failingStep = failingStep;
    run.errors = errorsOf(in);
    const Reach reach(in, path, holder);
    run.name = reach.first;
    const Save save = lockReadSave(path, text, run);
    check(save.read == old, "a lock changed the file found under its own side file's name");
    check(save.threw == save.failsInPlace(), "a save in place hid a failed step, or failed without one");
    const std::string left = fuzzsupport::readFile(path);
    check(leftByRewriteInPlace(left, old, text, save.failed),
          "a save in place left neither the text nor what a cut rewrite leaves");
    check(names(side, file) && names(path, file), "the side file's name no longer names the file");
    check(readUnderLock(path, holder, nullptr, reach.next) == left,
          "the next holder reads another text than the save left");
    check(names(side, file) && names(path, file), "a lock took the file's other name away");
    ::unlink(side.c_str());
}

// Whether `user` may open `path` for `want` (R_OK, W_OK), asked of the
// system while acting as that user.
bool userMay(uid_t user, const std::string& path, int want) {
    bool may = false;
    asUser(user, [&] { may = ::faccessat(AT_FDCWD, path.c_str(), want, AT_EACCESS) == 0; });
    return may;
}

std::string contentOf(int descriptor) {
    std::string content;
    char block[4096];
    for (off_t at = 0;;) {
        const ssize_t count = ::pread(descriptor, block, sizeof block, at);
        check(count >= 0, "a planted file cannot be read");
        if (count == 0) return content;
        content.append(block, static_cast<std::size_t>(count));
        at += count;
    }
}

// A regular file someone put under the side file's name: with a second
// name of its own (`linked`), or alone. Where `lease` says so (with
// another name, where the input says), it is read-leased by this process,
// which is the holders' too, so that a lock that opened it for writing
// would break its own lease.
enum class Lease { kNone, kHeld, kByInput };

void plantedSideFile(Input& in, int failingStep, const std::string& old, const std::string& text, bool linked,
                     Lease lease) {
    const bool root = ::geteuid() == 0;
    const bool shared = !gSharedPath.empty() && in.byte() % 2 != 0;
    const std::string& path = shared ? gSharedPath : gPath;
    const std::string side = sideOf(path);
    const std::string planted = linked ? path + ".planted" : side;
    const uid_t holder = shared ? kHolder : 0;
    const uid_t owners[] = {0, kSideFileOwner, kHolder};
    const uid_t owner = root ? owners[in.byte() % 3] : ::geteuid();
    const mode_t mode = in.word() & 0777;
    const bool leasing = lease == Lease::kHeld || (lease == Lease::kByInput && in.byte() % 2 != 0);

    fuzzsupport::writeFile(path, old.data(), old.size());

    // Bytes of the input (none: an empty file), or a whole side file of
    // this file or of another inode, of a save over the old text or to it.
    std::string content;
    const std::uint8_t form = in.byte();
    if (form % 2 == 0) {
        content = in.bytes(in.word() % 4096);
    } else {
        sidefile::FileId id = idOf(path);
        if (form & 2) id.inode += 1 + in.word();
        const std::string before = form & 4 ? textOf(in) : old;
        const std::string after = form & 8 ? textOf(in) : old;
        content = sidefile::compose(id, before, after.data(), after.size());
    }

    // Where the input says, the shared file's group (the side file owner's)
    // may write it but not read it, and the planted file has the file's
    // group, not root's.
    const std::uint8_t access = in.byte();
    const Errors errors = errorsOf(in);
    const Reach reach(in, path, holder);
    const bool groupMayNotRead = shared && (access & 1) != 0;
    const gid_t plantedGroup = shared && (access & 2) != 0 ? gSharedGroup : 0;
    // What the holders may write, as every holder judges it: the shared
    // file is everyone's, the private one its owner's alone.
    check(::chmod(path.c_str(), !shared           ? 0600
                                : groupMayNotRead ? 0626
                                                  : 0666) == 0,
          "the file's mode cannot be set");
    struct stat file;
    check(::stat(path.c_str(), &file) == 0, "the scratch file is gone");

    ::unlink(side.c_str());
    if (linked) ::unlink(planted.c_str());
    fuzzsupport::writeFile(planted, content.data(), content.size());
    // Opened before its mode may shut this process out; the file's bytes are
    // read back through it even once its names are gone.
    const int held = ::open(planted.c_str(), O_RDONLY | O_CLOEXEC);
    check(held >= 0, "a planted file cannot be opened");
    check(
        (!root || ::chown(planted.c_str(), owner, plantedGroup) == 0) && ::chmod(planted.c_str(), mode) == 0,
        "a planted file cannot be given its owner and mode");
    if (linked)
        check(::link(planted.c_str(), side.c_str()) == 0,
              "a planted file cannot be linked under the side name");
    const bool leased = leasing && ::fcntl(held, F_SETLEASE, F_RDLCK) == 0;
    // Where the system gives no lease (no privilege, or leases are off),
    // the leased kind has nothing to show that the planted one does not.
    if (lease == Lease::kHeld && !leased) {
        ::close(held);
        ::unlink(side.c_str());
        return;
    }
    struct stat made;
    check(::fstat(held, &made) == 0, "a planted file cannot be looked at");

    // What the lock makes of it. Only a user who may write the file is
    // trusted: anyone for the shared file; for the private one, its owner
    // (or root) and only where no one else may write the side file.
    const bool trusted = shared || ((owner == 0 || owner == ::geteuid()) && (mode & 022) == 0);
    const uid_t actor = holder != 0 ? holder : ::geteuid();
    const bool readable = userMay(holder, side, R_OK);
    // Opened for writing only where the holders may read it back too: an
    // open they may not make is the want of a right. Never through a lease
    // this process holds: that open fails at once (EWOULDBLOCK), which may
    // pass.
    const bool mayWrite = userMay(holder, side, R_OK | W_OK);
    const bool writable = !leased && mayWrite;
    // In the sticky directory only the owner may remove a name.
    const bool removable = !shared || owner == actor;
    sidefile::View view;
    const bool whole = !content.empty() && sidefile::defect(content, view) == nullptr;
    const bool ours = whole && sidefile::sameFile(view.file, idOf(path));
    const sidefile::State state = ours ? sidefile::judge(old, view) : sidefile::State::kChanged;
    // Judged by what it holds: a trusted file that is empty or can be read.
    const bool judged = trusted && (content.empty() || readable);
    // Applied only where the file is what its rewrite leaves cut short:
    // beside the old text (the save never began its rewrite) it is stale.
    const bool applied = judged && ours && state == sidefile::State::kInterrupted;
    // A save of this file that the lock read, applied or stale, is emptied
    // through the inode it judged, whatever other names it has, before its
    // name goes: no copy of it kept under another name can then be put back
    // and taken for a later save cut short. Where the holders may not write
    // it, its name goes (or it stays) with it whole; where they may, but a
    // lease stops them for now, it stays under its name, whole, for the
    // next lock to empty.
    const bool spent = judged && ours && writable;
    const bool kept = judged && ours && mayWrite && leased;
    const bool goes = judged && removable && !kept;
    // One that stays, of one name, is emptied (where that was not done
    // already) for saves to reuse; it is reused only where no one may read
    // it who may not read the file, and beside any other, empty or whole,
    // saves go in place.
    const bool emptiedForReuse = judged && !goes && !linked && writable;
    const bool emptied = spent || emptiedForReuse;
    const bool reused = emptiedForReuse && !othersMayReadMore(made, file);
    // A trusted writer's side file that is not empty and that the holders
    // cannot read may be an interrupted save: their reads are refused beside
    // it, and so are their saves where it has one name (beside one of more,
    // they go in place, and a read under that lock then succeeds).
    const bool unreadable = trusted && !content.empty() && !readable;
    const bool refused = unreadable && !linked;
    const bool inPlace = !goes && !reused && !refused;
    const std::string earlier = applied ? std::string(view.text, view.length) : old;
    // A whole save of the file that the lock read and left stays under the
    // name, and every lock judges it again: a save in place whose text it
    // would take for its own rewrite cut short is refused, writing nothing,
    // saying why the lock could not empty it where that may pass.
    const bool undone = inPlace && !emptied && judged && ours && undoneBy(text, view);
    const std::string notEmptied =
        kept ? std::string("it cannot be opened for writing: ") + std::strerror(EWOULDBLOCK) : std::string();

    // The save's text goes into a planted file only where it is reused.
    const auto watch = [&] {
        struct stat now;
        if (emptied && !reused && ::fstat(held, &now) == 0)
            check(now.st_size == 0,
                  "a save wrote into a side file others may read who may not read the file");
    };
    // Emptied by the lock itself, whoever holds it under another name.
    const auto afterLock = [&] {
        if (emptied) {
            check(contentOf(held).empty(), "a lock left a side file it was done with whole");
        } else {
            check(contentOf(held) == content, "a lock wrote a side file it may not empty");
        }
    };
    Run run;
    run.holder = holder;
    run.failingStep = failingStep;
    run.wholeSaveAtLock = judged && ours;
    run.finishedAtLock = judged && ours && state == sidefile::State::kFinished;
    run.finishedLength = run.finishedAtLock ? view.length : 0;
    run.errors = errors;
    run.name = reach.first;
    if (unreadable) run.unreadableOwner = made.st_uid;
    run.watch = watch;
    run.afterLock = afterLock;
    const Save save = lockReadSave(path, text, run);
    check(save.read == earlier, "the lock left the file neither as it was nor with the side file's text");
    // Refused once the save found the path still names the file by its
    // name, or that it names nothing, before any other step; told the
    // file's name in the directory held is gone, a save goes in place there
    // too, blind to what lies beside it.
    const bool refusedNow = refused && save.guardedByLock();
    const bool undoneNow = undone && save.guardedByLock();
    const bool inPlaceNow = (inPlace && !undoneNow) || (refused && !refusedNow);
    if (refusedNow)
        check(refusedAsUnreadable(save, made.st_uid) && save.onlyLookedAtThePath(),
              "a save beside a side file the holders cannot read was not refused as such before any step but "
              "its looks at the path");
    if (undoneNow)
        check(refusedAsUndone(save, side, made.st_uid, false, notEmptied) && save.onlyLookedAtThePath(),
              "a save the whole save left beside it would undo was not refused before any step but its looks "
              "at "
              "the path");
    if (inPlaceNow)
        check(save.threw == save.failsInPlace(), "a save in place hid a failed step, or failed without one");
    if (!refusedNow && !undoneNow) check(!save.threw || save.failed, "a save failed without a failing step");
    const std::string left = fuzzsupport::readFile(path);
    if (refusedNow || undoneNow) check(left == earlier, "a refused save changed the file");
    if (inPlaceNow)
        check(leftByRewriteInPlace(left, earlier, text, save.failed),
              "a save in place left neither the text nor what a cut rewrite leaves");
    // A save whose own look-up failed stands too, saved in place; so does
    // one told its path names nothing that was not refused, and one told
    // the file's name is gone, but for the next lock beside a whole save
    // that would undo it.
    const bool saved = !refusedNow && !undoneNow && save.stood() && !(save.nameGone() && undone);
    if (saved) check(left == text, "a save did not happen");

    // The side file the holders cannot read stays as it was, and the next
    // holder's read is refused beside it too.
    const std::string next = readUnderLock(path, holder, nullptr, reach.next, run.unreadableOwner);
    if (unreadable) check(next == left, "a side file the holders cannot read was applied");
    if (inPlace) checkNextBeside(next, left, emptied ? std::string() : content, idOf(path), judged, saved);
    if (!refused && !inPlace)
        check(next == earlier || next == text, "the file is neither its earlier text nor the new one");
    if (saved) check(next == text, "a save was undone");

    struct stat now;
    check(::fstat(held, &now) == 0 && now.st_uid == made.st_uid && now.st_gid == made.st_gid &&
              now.st_mode == made.st_mode,
          "a planted file's owner, group or mode changed");
    if (emptied) {
        check(contentOf(held).empty(), "an emptied side file was left applicable");
    } else {
        check(contentOf(held) == content, "a planted file's bytes changed");
    }
    if (linked) check(names(planted, made), "a file's other name was taken");
    if (goes) checkNoSideFileLeft(path);
    if (!goes) check(names(side, made), "a side file the lock left lost its name");
    checkOwnSideFileGone(save);

    // The lease gone, the next lock empties a whole save kept for it, and
    // removes its name where it may; the file stays as it was.
    if (kept) {
        check(::fcntl(held, F_SETLEASE, F_UNLCK) == 0, "a lease cannot be let go");
        check(readUnderLock(path, holder, nullptr, reach.next) == next,
              "a lock once a lease was gone changed the file");
        check(contentOf(held).empty(),
              "a whole save kept for a lease was left whole once the lease was gone");
        if (removable) {
            checkNoSideFileLeft(path);
        } else {
            check(names(side, made), "a side file the holders may not remove lost its name");
        }
    }

    if (leased && !kept) ::fcntl(held, F_SETLEASE, F_UNLCK);
    ::close(held);
    ::unlink(side.c_str());
    if (linked) ::unlink(planted.c_str());
}

// A side file whose name the lock cannot look at (a file system mounted
// there for its owner alone hides it so): whatever it holds, beside a file
// that a rewrite may have cut short, it is never opened nor applied, the
// read gives the file as it is, and the save goes in place, leaving its
// bytes as they were. The next lock, which can look at it, judges it: it
// finishes what a failed save left cut short, and takes even a save that
// succeeded for that side file's rewrite cut short where its text is made
// of the side file's pieces (the save could not know what was there).
void unseenSideFile(Input& in, int failingStep, const std::string& old, const std::string& text) {
    const std::string current = currentOf(in, old, text);
    fuzzsupport::writeFile(gPath, current.data(), current.size());
    const sidefile::FileId id = idOf(gPath);
    std::string side = sidefile::compose(id, old, text.data(), text.size());
    damage(in, side);
    // The text the side file holds saved again, or another.
    const std::string saved = in.byte() % 2 == 0 ? text : textOf(in);
    const std::string name = sideOf(gPath);
    fuzzsupport::writeFile(name, side.data(), side.size());
    const std::string captured = capturedName(gPath, "planted");
    if (!side.empty()) capture(name, captured);

    Run run;
    run.failingStep = failingStep;
    run.errors = errorsOf(in);
    const Reach reach(in, gPath, 0);
    run.name = reach.first;
    run.lookFails = true;
    const Save save = lockReadSave(gPath, saved, run);
    check(save.read == current, "a side file was applied where its name could not be looked at");
    check(save.threw == save.failsInPlace(), "a save in place hid a failed step, or failed without one");
    const std::string left = fuzzsupport::readFile(gPath);
    check(leftByRewriteInPlace(left, current, saved, save.failed),
          "a save in place left neither the text nor what a cut rewrite leaves");
    check(exists(name) && fuzzsupport::readFile(name) == side,
          "a side file that could not be looked at was changed");
    if (!side.empty()) checkCaptured(captured, side, false, false);

    checkNextBeside(readUnderLock(gPath, 0, nullptr, reach.next), left, side, id, true, false);
    checkNoSideFileLeft(gPath);
    // The next lock, which could look at it, applied it or judged it stale.
    if (!side.empty()) checkCaptured(captured, side, wholeSaveOf(side, id));
    checkOwnSideFileGone(save);
}

// How a lock's emptying of a whole save of the file fails: one of its
// steps (the open, the truncation, the sync) with an errno value, or the
// name changed just before the open (the side file's mode, or another
// file put under the name), which the lock's checks find.
enum class Upset { kNone, kMode, kReplaced };
struct EmptyingFailure {
    FileStep step;
    int error;
    Upset upset;
};
const EmptyingFailure kEmptyingFailures[] = {
    {FileStep::kOpen, EIO, Upset::kNone},         {FileStep::kOpen, EMFILE, Upset::kNone},
    {FileStep::kOpen, EWOULDBLOCK, Upset::kNone}, {FileStep::kOpen, EACCES, Upset::kNone},
    {FileStep::kOpen, EPERM, Upset::kNone},       {FileStep::kOpen, EROFS, Upset::kNone},
    {FileStep::kTruncate, EIO, Upset::kNone},     {FileStep::kSync, EIO, Upset::kNone},
    {FileStep::kOpen, 0, Upset::kMode},           {FileStep::kOpen, 0, Upset::kReplaced},
};

// The cause a refusal beside a whole save names where its emptying failed
// as `how` says.
std::string causeOf(const EmptyingFailure& how) {
    if (how.upset != Upset::kNone) return "it changed before it could be emptied";
    const std::string error = std::strerror(how.error);
    if (how.step == FileStep::kOpen) return "it cannot be opened for writing: " + error;
    if (how.step == FileStep::kTruncate) return "it cannot be emptied: " + error;
    return "its emptying cannot be synced: " + error;
}

// A whole save of the file (with a second name someone kept), which the
// lock applies or judges stale, beside the file as a crash left it; the
// lock's emptying of it fails as the input picks; then a save of the side
// file's text, another, or one made of its pieces; then the next lock.
// Only a want of the right to write it (EACCES, EPERM, EROFS at the open)
// lets its name go with it whole, and saves go on as beside nothing. Any
// other failure may pass: the name stays, the side file as the lock read
// it (empty where only the sync after its truncation failed), and saves go
// in place beside it, refused before any step but their looks at the path
// (the first alone, where it told them the path names nothing) where their
// text is made of its pieces, naming the cause. The next lock empties it
// and removes its name. The lock never writes a file put under the name
// since it read it, nor one whose mode changed since.
void failedEmptying(Input& in, int failingStep, const std::string& old, const std::string& text) {
    const EmptyingFailure& how =
        kEmptyingFailures[in.byte() % (sizeof kEmptyingFailures / sizeof kEmptyingFailures[0])];
    const std::string current = currentOf(in, old, text);
    fuzzsupport::writeFile(gPath, current.data(), current.size());
    const sidefile::FileId id = idOf(gPath);
    const std::string content = sidefile::compose(id, old, text.data(), text.size());
    const std::uint8_t pick = in.byte() % 3;
    const std::string saved = pick == 0 ? text : pick == 1 ? textOf(in) : currentOf(in, old, text);
    const Errors errors = errorsOf(in);
    const Reach reach(in, gPath, 0);
    const std::string side = sideOf(gPath);
    fuzzsupport::writeFile(side, content.data(), content.size());
    const std::string captured = capturedName(gPath, "planted");
    capture(side, captured);
    struct stat made;
    check(::stat(side.c_str(), &made) == 0, "a planted side file is gone");
    sidefile::View view;
    check(sidefile::defect(content, view) == nullptr, "a side file as made is not whole");
    const bool applied = sidefile::judge(current, view) == sidefile::State::kInterrupted;
    const std::string earlier = applied ? text : current;
    const bool wantOfRight = how.upset == Upset::kNone && how.step == FileStep::kOpen &&
                             (how.error == EACCES || how.error == EPERM || how.error == EROFS);
    // Where the lock read a whole save that its truncation emptied, the name
    // holds nothing, though the lock takes it for never emptied.
    const bool truncated = how.upset == Upset::kNone && how.step == FileStep::kSync;
    const std::string underName = truncated ? std::string() : content;

    // Another file with the same bytes, put under the name before the open.
    const std::string replacement = gPath + ".replacement";
    int replaced = -1;
    struct stat replacedInfo {};
    const auto beforeOpen = [&] {
        if (how.upset == Upset::kMode)
            check(::chmod(side.c_str(), 0700) == 0, "a side file's mode cannot be changed");
        if (how.upset != Upset::kReplaced) return;
        fuzzsupport::writeFile(replacement, content.data(), content.size());
        replaced = ::open(replacement.c_str(), O_RDONLY | O_CLOEXEC);
        check(replaced >= 0 && ::fstat(replaced, &replacedInfo) == 0 &&
                  ::rename(replacement.c_str(), side.c_str()) == 0,
              "another file cannot be put under the side file's name");
    };
    const auto afterLock = [&] {
        if (wantOfRight) {
            check(!exists(side), "a lock kept the name of a whole save it may not write");
            checkCaptured(captured, content, false, false);
            return;
        }
        if (how.upset == Upset::kReplaced) {
            check(names(side, replacedInfo) && contentOf(replaced) == content,
                  "a lock wrote a file put under the side file's name after it read it");
            checkCaptured(captured, content, false, false);
            return;
        }
        check(
            names(side, made) && fuzzsupport::readFile(side) == underName,
            "a lock whose emptying of a whole save failed for now did not keep it under its name as it was");
        checkCaptured(captured, content, truncated, false);
    };
    Run run;
    run.failingStep = failingStep;
    run.wholeSaveAtLock = true;
    run.finishedAtLock = sidefile::judge(current, view) == sidefile::State::kFinished;
    run.finishedLength = view.length;
    run.errors = errors;
    run.name = reach.first;
    // Its steps from the open: the open, the read of its ACL, the
    // truncation, the sync.
    run.emptyingStep = how.upset != Upset::kNone         ? 0
                       : how.step == FileStep::kOpen     ? 1
                       : how.step == FileStep::kTruncate ? 3
                                                         : 4;
    run.emptyingError = how.error;
    run.beforeOpen = beforeOpen;
    run.afterLock = afterLock;
    const Save save = lockReadSave(gPath, saved, run);
    check(save.read == earlier, "the lock left the file neither as it was nor with the side file's text");
    if (how.upset == Upset::kNone)
        check(save.emptyingFailed && save.emptyingFailedAt == how.step,
              "the lock's emptying took other steps");
    const std::string left = fuzzsupport::readFile(gPath);
    if (wantOfRight) {
        // Its name gone, the save made its own side file, as beside nothing.
        check(!save.threw || save.failed, "a save failed without a failing step");
        const bool stood = save.stood();
        if (stood) check(left == saved, "a save did not happen");
        const std::string next = readUnderLock(gPath, 0, nullptr, reach.next);
        if (stood) check(next == saved, "a save was undone");
        check(next == earlier || next == saved, "the file is neither its earlier text nor the new one");
        checkNoSideFileLeft(gPath);
        checkCaptured(captured, content, false);
        checkOwnSideFileGone(save);
        return;
    }
    // Refused once the save found the path still names the file by its
    // name, or that it names nothing, before any other step; told the
    // file's name in the directory held is gone, it goes in place blind to
    // the save kept.
    const bool undone = undoneBy(saved, view) && save.guardedByLock();
    if (undone) {
        check(refusedAsUndone(save, side, made.st_uid, false, causeOf(how)) && save.onlyLookedAtThePath(),
              "a save the whole save kept beside it would undo was not refused before any step but its looks "
              "at "
              "the path");
        check(left == earlier, "a refused save changed the file");
    } else {
        check(save.threw == save.failsInPlace(), "a save in place hid a failed step, or failed without one");
        check(leftByRewriteInPlace(left, earlier, saved, save.failed),
              "a save in place left neither the text nor what a cut rewrite leaves");
    }
    check(save.capturedAt == 0, "a save beside a whole save kept under the name made a side file");
    check(names(side, how.upset == Upset::kReplaced ? replacedInfo : made) &&
              fuzzsupport::readFile(side) == underName,
          "a save changed the side file kept under the name");

    checkNextBeside(readUnderLock(gPath, 0, nullptr, reach.next), left, underName, id, true,
                    !save.threw && !save.nameGone());
    checkNoSideFileLeft(gPath);
    // Emptied by the next lock, but for one whose name another file took:
    // no lock can find it again.
    checkCaptured(captured, content, how.upset != Upset::kReplaced);
    if (replaced >= 0) {
        check(contentOf(replaced).empty(), "a lock left whole a save put under the side file's name");
        ::close(replaced);
    }
    checkOwnSideFileGone(save);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvsdbg_settings()->threshold = INT32_MAX;
    const std::string& scratch = fuzzsupport::scratchDirectory("fuzz_sidefile");
    gPath = scratch + "/qvorvel.config";
    findGenerationDirectory();
    gNamedPath = (gGenerationDirectory.empty() ? scratch : gGenerationDirectory) + "/named.config";
    makeSharedDirectory(scratch);
    gScratch = scratch;
    gHome = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(gHome >= 0, "the working directory cannot be opened");
    makeLinks(gPath);
    makeLinks(gNamedPath);
    if (!gSharedPath.empty()) makeLinks(gSharedPath);
    gCaptures = scratch + "/captured";
    makeCaptureDirectory(gCaptures);
    gNamedCaptures = gGenerationDirectory.empty() ? gCaptures : gGenerationDirectory + "/captured";
    if (gNamedCaptures != gCaptures) makeCaptureDirectory(gNamedCaptures);
    // A lock that breaks a lease this process holds makes the system send it
    // SIGIO, which would end it.
    std::signal(SIGIO, SIG_IGN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t first = in.byte();
    // 12 to 15 give the cases of a failing lock (0 to 3) the steps from 16
    // on, which a long restore and the emptying after it reach.
    const int failingStep = first % 16 == 0 ? 0 : first % 16 + (first / 16 >= 12 ? 15 : 0);
    const std::string old = textOf(in);
    const std::string text = textOf(in);
    switch (first / 16 % 12) {
        case 0:
            damagedSideFile(in, failingStep, old, text);
            break;
        case 1:
            namedSideFile(in, failingStep, old, text);
            break;
        case 2:
            emptySideFile(in, failingStep, old, text);
            break;
        case 3:
            reuseCutShort(in, failingStep, old, text);
            break;
        case 4:
            saveOverInertSideFile(in, failingStep, old, text, false);
            break;
        case 5:
            fileUnderSideName(in, failingStep, old, text);
            break;
        case 6:
            plantedSideFile(in, failingStep, old, text, true, Lease::kByInput);
            break;
        case 7:
            plantedSideFile(in, failingStep, old, text, false, Lease::kHeld);
            break;
        case 8:
            plantedSideFile(in, failingStep, old, text, false, Lease::kNone);
            break;
        case 9:
            unseenSideFile(in, failingStep, old, text);
            break;
        case 10:
            saveOverInertSideFile(in, failingStep, old, text, true);
            break;
        default:
            failedEmptying(in, failingStep, old, text);
            break;
    }
    return 0;
}
