// The side file of an interrupted configuration save, as the next lock
// finds it, and a save that meets a side file a lock left under the name.
//
// The input's first byte picks the case (high half) and a step that fails
// with EIO (low half; 0 for none): of the first lock, its look at the side
// file's name first, then the restore; or of the save. Then come a save's
// old and new text, then what the case needs. A side file that the
// damaged, named, reuse, save-beside or unseen case puts under the name is
// also given a second name in a directory of the scratch area, as someone
// who kept a copy of a save would (but an empty one, and the one the
// holders may reuse, which a second name would keep from reuse); so is the
// side file of every save, at the first step after the save named it. The
// linked case's file has a second name of its own, and a leased or planted
// one is watched through a descriptor.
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
//   read is left, and saves go in place beside it.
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
//   above), whose name the lock cannot look at; then a save of the side
//   file's text or another.
//
// Checked: the judgement finishes only a rewrite cut short (a finished file
// is the new text, an untouched one the old text), and every state a rewrite
// passes through but the old text is finished again; a side file belongs to
// the file exactly when it names its inode and, where both are known, its
// generation, the device number aside. Through the file, whatever step
// failed, the next holder sees the new text where the file was cut short in
// its rewrite, and otherwise exactly the file's earlier text: beside its old
// text (a save killed before its rewrite began) a side file is stale, like
// an inert, torn, finished or foreign one, and never applied; and no side
// file is left behind, but for one the holders cannot remove, which is left
// empty or, where they cannot write it either, as it was. A whole save of
// the file that a lock applied or judged stale is emptied through its inode,
// so that its second name shows nothing once that lock is done, where the
// holders may write it (no lease of this process guards it); only a lock
// whose truncation of it failed lets its name go with it whole. A save's own
// side file is emptied once the save is done with it, having succeeded or
// failed after naming it, but for a save whose rewrite of the file failed,
// or that stood for a crash before retiring it (both leave it whole for the
// next lock, which empties it), or whose emptying of it failed (whole for
// good where its name went). Every other second name keeps its bytes. Beside
// the file's own inode, a name the lock cannot look at, or a file the lock
// leaves, the save goes in place: it leaves the new text, or, where a step
// failed, what a rewrite cut at that step leaves (never anything else), the
// name keeps naming what it named, that file is never written, and the next
// lock applies a side file it judges only to what a failed save left cut
// short, never undoing one that succeeded; but for a side file under a name
// the save could not look at, which takes back even a save that succeeded
// where its text is made of that side file's pieces. Beside a whole save of
// the file that stays under the name (one the lock read and left, or one put
// there after the lock, which the save looks at when its own side file
// cannot take the name), a save whose text that save would take for its own
// rewrite cut short is refused with -52012 naming that side file, its owner
// and who may remove it (in a sticky directory its owner, the directory's
// owner, root), or that it appeared during the save, and the file keeps its
// text (beside one the lock left, before any step); any other goes in place
// and stands. What a planted file gets follows from who may have written it,
// read it, write it and remove its name: lock and read never fail, the file
// reads as its earlier text (or a whole side file's text, where the file was
// cut short in its rewrite); saves are refused beside a trusted side file of
// one name that the holders cannot read, and beside a whole save of the file
// they read and left that would undo them (none is left where the lock
// emptied it), and otherwise leave the new text; a whole save of the file
// that the lock read is empty once the lock is done where the holders may
// write it and hold no lease on it, whatever other names it has, and keeps
// its bytes otherwise (its name may go, and other names stay); any other
// file keeps its bytes, and one of a single name is emptied only where it
// stays and the holders may read and write it; every file keeps its mode,
// owner and group; an emptied one of a single name is reused, and takes a
// save's text, only where no one may read it who may not read the file
// (saves go in place beside any other); a side file a save makes lets no one
// read it who may not read the file; and a lease never fails a lock, a read
// or a save (a leased file is just not emptied).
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
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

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

// The steps of a lock or a save, counted from 1 (a lock's first is the
// outermost lock's look at the side file's name) to fail the one
// `remaining` names with EIO, `watch` called before each, with the kind of
// the step before it in `previous`; where `lookFails`, the outermost lock's
// look fails as for a name this user may not look at (not counted then).
struct Steps {
    int remaining = 0;
    bool lookFails = false;
    bool counting = false;
    int taken = 0;
    FileStep failedAt = FileStep::kLook;
    FileStep previous = FileStep::kLook;
    std::function<void()> watch;
};

int countSteps(FileStep step, void* context) {
    Steps& steps = *static_cast<Steps*>(context);
    if (step == FileStep::kLook && steps.lookFails) return EACCES;
    if (!steps.counting) return 0;
    if (steps.watch) steps.watch();
    steps.previous = step;
    ++steps.taken;
    if (--steps.remaining != 0) return 0;
    steps.failedAt = step;
    return EIO;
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

void checkNoSideFileLeft(const std::string& path) {
    check(!exists(sideOf(path)), "a side file was left behind");
    check(!exists(sideOf(path) + ".part"), "a part side file was left behind");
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

// Makes `user` the effective user of this thread, which alone runs the
// holders: the system call, not seteuid, which stops every thread of the
// process to change them all.
bool becomeEffectiveUser(uid_t user) {
    return ::syscall(SYS_setresuid, static_cast<uid_t>(-1), user, static_cast<uid_t>(-1)) == 0;
}

// Runs `body` as the effective user `user` (root when 0). An exception it
// lets out is a fault; it is reported once this is root again, so that the
// input is kept.
template <typename Body>
void asUser(uid_t user, Body body) {
    if (user != 0) check(becomeEffectiveUser(user), "cannot act as another user");
    bool failed = false;
    try {
        body();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        failed = true;
    }
    if (user != 0) check(becomeEffectiveUser(0), "cannot act as root again");
    check(!failed, "a holder failed where nothing failed");
}

// What another holder reads under the lock.
std::string readUnderLock(const std::string& path, uid_t user = 0) {
    std::string seen;
    asUser(user, [&] {
        LockableFile next(path.c_str(), false);
        next.lock();
        next.read(seen);
        next.unlock();
    });
    return seen;
}

// A holder's lock failing at a step (0: none), then another holder's: what
// the latter read, and how the former went.
struct LockedTwice {
    std::string seen;
    bool threw = false;
    bool failed = false;
    FileStep failedAt = FileStep::kLook;

    // The one failure of a lock's step that the lock carries on past with
    // the side file whole and its name gone: the truncation that empties a
    // side file it applied or judged stale. (A failed sync after it leaves
    // the side file empty, though the lock takes it for never emptied.)
    bool emptyingFailed() const { return failed && !threw && failedAt == FileStep::kTruncate; }
};

LockedTwice lockTwice(const std::string& path, int failingStep) {
    LockedTwice locked;
    Steps steps;
    steps.remaining = failingStep;
    steps.counting = true;
    try {
        StepHookScope hook(steps);
        LockableFile first(path.c_str(), false);
        first.lock();
        first.unlock();
    } catch (const std::exception&) {
        check(failingStep != 0, "a restore failed without a failing step");
        locked.threw = true;
    }
    locked.failed = failingStep != 0 && steps.remaining <= 0;
    locked.failedAt = steps.failedAt;
    locked.seen = readUnderLock(path);
    return locked;
}

// The side file `side` beside the file `path` holding `current`, whose id
// is `actual`: judged alone, then through the file.
void checkRestore(const std::string& path, const std::string& current, const std::string& side,
                  sidefile::FileId actual, int failingStep) {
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
    const LockedTwice locked = lockTwice(path, failingStep);
    const std::string& seen = locked.seen;
    // Only a rewrite cut short is finished: by the first lock, or, where one
    // of its steps failed (its look among them), by the next. Beside the old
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
    // and taken for a later save cut short; nothing else is written. Only
    // a lock whose emptying failed lets its name go with it whole.
    if (!side.empty()) checkCaptured(captured, side, ours && !locked.emptyingFailed());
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
    checkRestore(gPath, current, side, id, failingStep);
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
    checkRestore(gNamedPath, current, side, actual, failingStep);
}

void emptySideFile(Input& in, int failingStep, const std::string& old, const std::string& text) {
    const std::string current = currentOf(in, old, text);
    fuzzsupport::writeFile(gPath, current.data(), current.size());
    fuzzsupport::writeFile(sideOf(gPath), "", 0);
    sidefile::View view;
    check(sidefile::defect(std::string(), view) != nullptr, "an empty side file is whole");
    check(lockTwice(gPath, failingStep).seen == current, "an empty side file was applied");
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
    const LockedTwice locked = lockTwice(gPath, failingStep);
    // Cut short, it may still hold every byte of the reuse's side file: then
    // the save was killed before its rewrite began, and the file's text
    // (its old text) stands.
    check(locked.seen == text, "a side file cut short, or of a save whose rewrite never began, was applied");
    checkNoSideFileLeft(gPath);
    // Whole (either save's side file), it is stale, and emptied.
    if (!side.empty()) checkCaptured(captured, side, wholeSaveOf(side, id) && !locked.emptyingFailed());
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

// The holder's save of `text`, failing at `failingStep`, after a lock and a
// read (into `read`); whether it threw (and with what), whether the failing
// step came and which it was, and how many steps the save took.
struct Save {
    std::string read;
    bool threw = false;
    int failingStep = 0;
    bool failed = false;
    FileStep failedAt = FileStep::kLook;
    int steps = 0;
    std::int32_t code = 0;
    std::string error;
    // The save's own side file, given the second name `captured` at the
    // first step after its naming (0: it was never named), and its bytes;
    // whether it was the inert side file the lock left, reused.
    std::string captured;
    std::string own;
    int capturedAt = 0;
    bool reused = false;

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

// The holder's lock (its look failing where `lookFails` says), read, and
// save. `afterLock` is called once the lock and the read are done, as the
// holder; `watch` before each step of the save. At each step, a side file
// the save made lets no one read it who may not read the file. The save's
// own side file is given a second name once named, which shows it emptied
// once the save is done with it.
Save lockReadSave(const std::string& path, uid_t holder, int failingStep, const std::string& text,
                  std::function<void()> watch = nullptr, bool lookFails = false,
                  std::function<void()> afterLock = nullptr) {
    Save save;
    save.failingStep = failingStep;
    save.captured = capturedName(path, "saved");
    Steps steps;
    steps.remaining = failingStep;
    steps.lookFails = lookFails;
    const std::string side = sideOf(path);
    struct stat file;
    check(::stat(path.c_str(), &file) == 0, "the scratch file is gone");
    const sidefile::FileId id = idOf(path);
    // What lay under the name once the lock was done is not the save's,
    // unless it was inert and the save reused it.
    struct stat found {};
    steps.watch = [&] {
        struct stat made;
        const bool regular =
            ::lstat(side.c_str(), &made) == 0 && S_ISREG(made.st_mode) && made.st_ino != file.st_ino;
        if (regular && made.st_ino != found.st_ino) {
            check(!othersMayReadMore(made, file),
                  "a save's side file may be read by those who may not read the file");
        }
        // The first step after its naming (the link of a new one, or the
        // mark that a reused one is complete) finds it under the name whole.
        if (regular && save.capturedAt == 0 && steps.previous == FileStep::kRename &&
            (made.st_ino != found.st_ino || found.st_size == 0) &&
            made.st_size == static_cast<off_t>(save.own.size()) && fuzzsupport::readFile(side) == save.own) {
            capture(side, save.captured);
            save.capturedAt = steps.taken + 1;
            save.reused = made.st_ino == found.st_ino;
        }
        if (watch) watch();
    };
    asUser(holder, [&] {
        StepHookScope hook(steps);
        LockableFile first(path.c_str(), false);
        first.lock();
        first.read(save.read);
        if (afterLock) afterLock();
        if (::lstat(side.c_str(), &found) != 0) found = {};
        // The side file of this save, over the text the lock left.
        save.own = sidefile::compose(id, save.read, text.data(), text.size());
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
        first.unlock();
    });
    save.failed = failingStep != 0 && steps.remaining <= 0;
    save.failedAt = steps.failedAt;
    save.steps = steps.taken;
    if (save.capturedAt != 0) checkCaptured(save.captured, save.own, !save.ownLeftWhole(), false);
    return save;
}

// Once the next lock is done, the save's own side file is empty: that lock
// empties one the save left whole, as it does every save of the file it
// applies or judges stale; only one whose name went with it whole stays so.
void checkOwnSideFileGone(const Save& save) {
    if (save.capturedAt != 0) checkCaptured(save.captured, save.own, !save.ownWholeForGood());
}

// Whether a whole save of the file (`view`) that stays under the name
// beside a save in place of `text` would be taken by the next lock for its
// own rewrite cut short, and put back over that text.
bool undoneBy(const std::string& text, const sidefile::View& view) {
    return sidefile::judge(text, view) == sidefile::State::kInterrupted;
}

// Who may remove a side file of `owner` under `side`, as a refusal asks
// for them: in a sticky directory its owner and the directory's, otherwise
// the directory's owner; and root.
std::string whoMayRemove(const std::string& side, uid_t owner) {
    struct stat directory;
    check(::stat(side.substr(0, side.rfind('/')).c_str(), &directory) == 0,
          "a side file's directory is gone");
    std::string who;
    const auto add = [&](uid_t user, const char* as) {
        if (!who.empty()) who += ", ";
        who += "user " + std::to_string(user) + " (" + as + ")";
    };
    if ((directory.st_mode & S_ISVTX) != 0 && owner != 0) add(owner, "its owner");
    if (directory.st_uid != 0 && ((directory.st_mode & S_ISVTX) == 0 || directory.st_uid != owner))
        add(directory.st_uid, "the directory's owner");
    return who.empty() ? "root" : who + " or root";
}

// Whether the save was refused for the whole save of `owner` under the
// name `side` that would undo it: -52012 with the comment that says so,
// naming that side file and who may remove it. One that appeared during
// the save (`late`) was never settled, and the next lock settles it.
bool refusedAsUndone(const Save& save, const std::string& side, uid_t owner, bool late = false) {
    const std::string undone =
        ", and the next lock would take this text for that save cut short and put the save's text over it. ";
    const std::string who = whoMayRemove(side, owner);
    const std::string comment =
        "Side file " + side + " of user " + std::to_string(owner) +
        (late ? " appeared during this save" + undone + "Save again, or ask " + who + " to remove it"
              : " can be neither removed nor made inert" + undone + "Ask " + who +
                    " to remove it, then save again");
    return save.threw && save.code == static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData) &&
           save.error.find(comment) != std::string::npos &&
           save.error.find("\"" + side + "\"") != std::string::npos;
}

// Beside an empty side file at the lock (removed), or one put under the
// name after the lock looked (empty, or a whole save of the file someone
// kept and put back, racing the save), or, where this runs as root,
// another user's in the sticky directory that the holders may write (it is
// emptied and reused) or only read (left, empty or the stale save that
// wrote the file's text).
void saveOverInertSideFile(Input& in, int failingStep, const std::string& old, const std::string& text) {
    enum { kAtLock, kAfterLock, kReused, kReadOnly };
    const int kind = in.byte() % (gSharedPath.empty() ? 2 : 4);
    const bool shared = kind == kReused || kind == kReadOnly;
    const std::string& path = shared ? gSharedPath : gPath;
    const std::string side = sideOf(path);
    fuzzsupport::writeFile(path, old.data(), old.size());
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
    // reused, which a second name would stop.
    const std::string captured = capturedName(path, "planted");
    const bool capturing = !content.empty() && kind != kReused;
    if (capturing && kind == kReadOnly) capture(side, captured);
    // Under the name before the save makes its own side file, which then
    // cannot be named and goes in place.
    const auto afterLock = [&] {
        if (kind == kAfterLock) fuzzsupport::writeFile(side, content.data(), content.size());
        if (capturing && kind == kAfterLock) capture(side, captured);
        if (kind == kReused)
            check(fuzzsupport::readFile(side).empty(), "a lock left a stale side file whole");
    };

    // Only the save fails: a lock that skipped removing an applied side
    // file stands for a crash, after which no save follows.
    const uid_t holder = shared ? kHolder : 0;
    const Save save = lockReadSave(path, holder, failingStep, text, nullptr, false, afterLock);
    check(save.read == old, "the lock changed a file beside an empty or stale side file");
    // Beside one that the holders can neither remove nor empty, saves go in
    // place: an empty one is inert, and a whole one is a stale save, which
    // the holders may read. One put there after the lock is looked at by
    // the save whose side file could not take the name.
    const bool inPlace = kind == kAfterLock || kind == kReadOnly;
    sidefile::View view;
    const bool whole = inPlace && !content.empty() && sidefile::defect(content, view) == nullptr;
    // The save's look at the name, where that failed: it could not know what
    // was there, and went in place.
    const bool blind = kind == kAfterLock && save.failed && save.failedAt == FileStep::kLook;
    // Refused where that whole save would take the saved text for its own
    // rewrite cut short, and put its text back over it: one the lock left
    // before any step; one put there after the lock only once the save
    // could look at it, every earlier step done.
    const bool undone = whole && undoneBy(text, view);
    const bool refused = undone && (kind == kReadOnly || !save.failed);
    if (refused) {
        check(refusedAsUndone(save, side, kind == kReadOnly ? kSideFileOwner : 0, kind == kAfterLock),
              "a save the whole save beside it would undo was not refused as such");
        if (kind == kReadOnly) check(!save.failed && save.steps == 0, "a refused save took a step");
    }
    check(!save.threw || save.failed || refused, "a save failed without a failing step");
    if (blind) check(!save.threw, "a save that could not look at the name did not go in place");
    const std::string left = fuzzsupport::readFile(path);
    if (inPlace) {
        check(exists(side) && fuzzsupport::readFile(side) == content,
              "a save changed a side file it did not make");
        if (capturing) checkCaptured(captured, content, false, false);
        check(refused || leftByRewriteInPlace(left, old, text, save.failed),
              "a save in place left neither the text nor what a cut rewrite leaves");
        check(!exists(sideOf(path) + ".part"), "a part side file was left behind");
    }
    // Where the side file would undo it, the save never reaches the file:
    // refused, or failed before its own side file could be named.
    if (undone && !blind) check(left == old, "a save that a whole save beside it would undo wrote the file");
    if (kind == kReused) {
        check(exists(side), "another user's side file was removed");
        if (!save.failed)
            check(fuzzsupport::readFile(side).empty(), "a reused side file was left applicable");
    }

    const std::string seen = readUnderLock(path, holder);
    // Saved in place beside it: not crash-safe, and undone by it only where
    // the save did not stand (it failed, was refused, or could not look)
    // and left what its rewrite leaves cut short.
    if (inPlace) checkNextBeside(seen, left, content, id, true, !save.threw && !blind);
    if (!save.failed && !refused) check(seen == text, "a save did not happen");
    if (!inPlace) check(seen == old || seen == text, "the file is neither its earlier text nor the new one");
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

    const Save save = lockReadSave(path, holder, failingStep, text);
    check(save.read == old, "a lock changed the file found under its own side file's name");
    check(save.threw == save.failed, "a save in place hid a failed step, or failed without one");
    const std::string left = fuzzsupport::readFile(path);
    check(leftByRewriteInPlace(left, old, text, save.failed),
          "a save in place left neither the text nor what a cut rewrite leaves");
    check(names(side, file) && names(path, file), "the side file's name no longer names the file");
    check(readUnderLock(path, holder) == left, "the next holder reads another text than the save left");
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
    // Opened for writing only where the holders may read it back too, and
    // never through a lease this process holds (that open fails at once).
    const bool writable = !leased && userMay(holder, side, R_OK | W_OK);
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
    // it, its name goes (or it stays) with it whole.
    const bool spent = judged && ours && writable;
    const bool goes = judged && removable;
    // One that stays, of one name, is emptied (where that was not done
    // already) for saves to reuse; it is reused only where no one may read
    // it who may not read the file, and beside any other, empty or whole,
    // saves go in place.
    const bool emptiedForReuse = judged && !goes && !linked && writable;
    const bool emptied = spent || emptiedForReuse;
    const bool reused = emptiedForReuse && !othersMayReadMore(made, file);
    // Refused only beside a trusted writer's side file of one name that the
    // holders cannot read: it may be an interrupted save.
    const bool refused = trusted && !content.empty() && !readable && !linked;
    const bool inPlace = !goes && !reused && !refused;
    const std::string earlier = applied ? std::string(view.text, view.length) : old;
    // A whole save of the file that the lock read and left stays under the
    // name, and every lock judges it again: a save in place whose text it
    // would take for its own rewrite cut short is refused, writing nothing.
    const bool undone = inPlace && !emptied && judged && ours && undoneBy(text, view);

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
    const Save save = lockReadSave(path, holder, failingStep, text, watch, false, afterLock);
    check(save.read == earlier, "the lock left the file neither as it was nor with the side file's text");
    if (refused)
        check(save.threw && !save.failed,
              "a save beside a side file the holders cannot read was not refused");
    if (undone)
        check(refusedAsUndone(save, side, made.st_uid) && !save.failed && save.steps == 0,
              "a save the whole save left beside it would undo was not refused before any step");
    if (inPlace && !undone)
        check(save.threw == save.failed, "a save in place hid a failed step, or failed without one");
    if (!refused && !undone) check(!save.threw || save.failed, "a save failed without a failing step");
    const std::string left = fuzzsupport::readFile(path);
    if (refused || undone) check(left == earlier, "a refused save changed the file");
    if (inPlace && !undone)
        check(leftByRewriteInPlace(left, earlier, text, save.failed),
              "a save in place left neither the text nor what a cut rewrite leaves");
    const bool saved = !refused && !undone && !save.failed;
    if (saved) check(left == text, "a save did not happen");

    const std::string next = readUnderLock(path, holder);
    if (refused) check(next == left, "a side file the holders cannot read was applied");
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

    if (leased) ::fcntl(held, F_SETLEASE, F_UNLCK);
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

    const Save save = lockReadSave(gPath, 0, failingStep, saved, nullptr, true);
    check(save.read == current, "a side file was applied where its name could not be looked at");
    check(save.threw == save.failed, "a save in place hid a failed step, or failed without one");
    const std::string left = fuzzsupport::readFile(gPath);
    check(leftByRewriteInPlace(left, current, saved, save.failed),
          "a save in place left neither the text nor what a cut rewrite leaves");
    check(exists(name) && fuzzsupport::readFile(name) == side,
          "a side file that could not be looked at was changed");
    if (!side.empty()) checkCaptured(captured, side, false, false);

    checkNextBeside(readUnderLock(gPath), left, side, id, true, false);
    checkNoSideFileLeft(gPath);
    // The next lock, which could look at it, applied it or judged it stale.
    if (!side.empty()) checkCaptured(captured, side, wholeSaveOf(side, id));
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
    const int failingStep = first % 16;
    const std::string old = textOf(in);
    const std::string text = textOf(in);
    switch (first / 16 % 10) {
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
            saveOverInertSideFile(in, failingStep, old, text);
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
        default:
            unseenSideFile(in, failingStep, old, text);
            break;
    }
    return 0;
}
