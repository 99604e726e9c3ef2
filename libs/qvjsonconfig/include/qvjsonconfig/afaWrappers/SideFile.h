// The side file of a configuration save: its format, and the judgement of
// whether a side file found beside the file may be copied back into it.
// Nothing here touches a file; `LockableFile` does the reading and writing.
//
// A save first writes the whole new text, with what it needs to prove
// itself, into the side file, and only then rewrites the file in place. The
// side file is (integers in host byte order):
//
//     bytes 0-7    "qvsave2\n"
//     8-15, 16-23  inode generation (0 where the file system has none) and
//                  inode number of the file it belongs to
//     24-31        length of the old text
//     32-39        length of the new text
//     40-47        checksum of every other byte of the side file
//     48-          one 8-byte checksum per piece of the old text, then
//                  the new text
//
// The pieces cut the file at every multiple of 512 bytes and at the old and
// the new length. The rewrite (and a restore, which is the same rewrite run
// again) reserves the new length first, writes from the start in chunks of
// whole pieces, then truncates; so whatever it leaves when cut short is a
// file whose every piece holds the old text, the new text or, beyond the old
// length, zeros of the reserved room, or the new text followed by such zeros
// (a restore that reserved room behind a piece of new text). Such a file is
// restored; any other (a file changed after the crash, by hand or replaced)
// is kept as it is. A file holding exactly the old text is kept too: the
// rewrite never began, so the save never reported success, while a later
// save that brought the old text back did; a side file found beside it is
// stale, whoever put it back under the name.
//
// The file is named by what survives a remount (st_dev does not: a loop or
// device-mapper volume, or a btrfs subvolume, may come back under another
// device number), and by nothing of the side file's own: on an overlay whose
// layers lie on different file systems, each file reports the device number
// the overlay gives its layer, so a file copied up from the lower layer and
// a new side file beside it report different ones. An empty side file is
// inert: it is never copied back, and a save may reuse it.
//
// A side file made under a part's name (where the file system cannot name a
// file made without one) is written and synced without its first byte,
// renamed to the side file's name, and only then given that byte and synced
// again: what a crash leaves under a part's name, or anyone links to it
// meanwhile, is not a side file, and one cut short before its first byte
// is torn.
//
// The checksum is a fast word sum, not a cryptographic hash: it proves a side
// file whole, not that an honest writer made it. Who may have written it is
// judged by `mayWriteFile` and `onlyFileWritersMayWrite`.
#ifndef QVJSONCONFIG_AFAWRAPPERS_SIDEFILE_H
#define QVJSONCONFIG_AFAWRAPPERS_SIDEFILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvjsonconfig {
namespace sidefile {

// Bytes before the pieces' checksums, and the size of a piece.
constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kPiece = 512;

// The file a side file belongs to. A generation of 0 is unknown and matches
// any.
struct FileId {
    std::uint64_t generation = 0;
    std::uint64_t inode = 0;
};

FileId idOf(const struct stat& file, std::uint64_t generation = 0) noexcept;

// Whether a side file naming `named` belongs to the file `actual`.
bool sameFile(FileId named, FileId actual) noexcept;

// The side file of a save of [text, text + length) over `old` into `file`.
std::string compose(FileId file, const std::string& old, const char* text, std::size_t length);

// A complete side file, its parts in place (pointing into the side file's
// bytes, which must outlive it).
struct View {
    FileId file;
    std::size_t oldLength = 0;
    const char* sums = nullptr;  // one 8-byte checksum per piece of the old text
    const char* text = nullptr;
    std::size_t length = 0;
};

// Null when `side` is a complete side file (then described by `view`), or
// why it is not, for a debug line.
const char* defect(const std::string& side, View& view) noexcept;

// Null when the first `available` bytes of a file of `size` bytes, at
// `header` (up to kHeaderSize of them), may begin a whole side file, or why
// they cannot, in the words of `defect`: looked at before the rest is read,
// so that no file is read whole that could not be a side file.
const char* headerDefect(const char* header, std::size_t available, std::uint64_t size) noexcept;

// What a file holding `current` is to the save that `view` describes.
enum class State {
    kFinished,     // exactly the new text: only the side file is left to remove
    kUntouched,    // exactly the old text: the rewrite had not begun, or a
                   // later save brought the old text back; kept as it is
    kInterrupted,  // what a rewrite or a restore leaves when cut short
    kChanged,      // anything else: changed after the save, to be kept
};
State judge(const char* current, std::size_t size, const View& view) noexcept;
inline State judge(const std::string& current, const View& view) noexcept {
    return judge(current.data(), current.size(), view);
}

// Who may write a file, as the system decides who may open it for writing.
struct Access {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    // An access ACL beyond the mode bits (the group bits then show its mask).
    bool acl = false;
};

Access accessOf(const struct stat& file, bool acl) noexcept;

// Whether `user` may write a file of `file`'s access, by one rule that
// gives the same answer in every process, so that copying a side file of
// theirs into it gives them nothing the system does not: root, the file's
// owner, a member of the file's group (`member`, from the system's group
// database) through the group bits, anyone else through the other bits. A
// file with an ACL: only its owner and root. A process's own user is judged
// like any other: a right it holds only through groups the database does
// not give it, or through an ACL entry, is not one the next process sees.
bool mayWriteFile(uid_t user, bool member, const Access& file) noexcept;

// Whether `mayWriteFile` needs to know if `user` is a member of the file's
// group (it does only where the group and the other bits differ).
bool membershipMatters(uid_t user, const Access& file) noexcept;

// Whether no one but its owner and root may write a side file of `side`'s
// access whom the system does not let write the file: group writers of the
// file's own group (where the file's group may write it), other writers
// where everyone may write the file, and no ACL.
bool onlyFileWritersMayWrite(const Access& side, const Access& file) noexcept;

// Whether no one but its owner and root may read a side file of `side`'s
// access whom the file's mode does not let read the file: group readers
// only of the file's own group where that group may read the file (or of
// any group where everyone may), other readers only where the file's
// others may read it (and its group too, where the side file's group is
// another), and no ACL. Someone who may write but not read the file would
// otherwise read every text saved after its own.
bool onlyFileReadersMayRead(const Access& side, const Access& file) noexcept;

// The permission bits a save gives its side file: writable by its owner,
// and by the group or everyone only where `onlyFileWritersMayWrite` allows
// it; readable by its owner, and by the group or everyone only where
// `onlyFileReadersMayRead` allows it. The group's bits are the file's only
// when the side file has the file's group, `hasFileGroup` (a set-group-ID
// directory may give it its own).
mode_t sideFileMode(const Access& file, bool hasFileGroup) noexcept;

// What a lock finds under the side file's name, as it observed it. A lock
// looks at the name (lstat) before it opens anything; it opens for reading
// only a regular file that may be trusted, and for writing only one that
// `decide` says to empty, and checks after each open that it holds the
// inode it judged. `removable` and `writable` start true and turn false
// once the lock tried and failed; `decide` is asked again then, and once
// the lock emptied it, as an empty side file.
struct Found {
    enum class Kind {
        kNothing,    // no such name
        kDirectory,  // a directory: no side file can be made while it is there
        kTheFile,    // another name of the file itself: no side file at all
        kOther,      // a symbolic link, FIFO, socket or device
        kUnseen,     // it cannot be looked at, or a file system is mounted on it
        kRegular,
    };
    enum class Content {
        kUnread,        // not read: untrusted, or it cannot be read
        kEmpty,         // inert
        kForeign,       // not a whole side file
        kAnotherFiles,  // a whole side file of another file
        // A whole side file of this file, and what the file is to it:
        kChanged,
        kFinished,
        kUntouched,
        kInterrupted,
    };
    // Whether it is a whole save of this file, which every lock judges.
    bool wholeSaveOfTheFile() const noexcept {
        return kind == Kind::kRegular && readable &&
               (content == Content::kChanged || content == Content::kFinished ||
                content == Content::kUntouched || content == Content::kInterrupted);
    }
    Kind kind = Kind::kNothing;
    bool linked = false;   // it has other names: written only to empty a whole save of this file
    bool trusted = false;  // `mayWriteFile` its owner, `onlyFileWritersMayWrite` it
    bool readable = false;
    Content content = Content::kUnread;
    bool removable = true;
    // For a whole save of this file, false only where this user may not
    // write it (the open refused with EACCES or EPERM, or a read-only file
    // system); for any other, once emptying it for reuse failed.
    bool writable = true;
    // Its emptying failed for a passing reason (EMFILE or EIO, say, or a
    // name changed since the look): the name stays, whole, for the next lock
    // to empty.
    bool emptyingFailed = false;
};

enum class Action {
    kNone,           // nothing to mind: saves make side files of their own
    kApply,          // copy its text into the file (then judged again, finished)
    kEmpty,          // empty a whole save of this file through the inode judged,
                     // whatever other names it has (then judged again, empty)
    kRemove,         // remove the name
    kEmptyAndReuse,  // empty it through the inode judged; saves may reuse it
    kLeave,          // leave it; saves go in place beside it (beside a whole save of
                     // this file, only where their text is not made of its pieces)
    kRefuse,         // leave it; it may be an interrupted save, so saves are refused
};

// The one decision on what a lock found. Only `kApply` copies anything into
// the file, and only a trusted writer's save that the file shows was cut
// short in its rewrite. A whole save of this file that was applied, or is
// stale, is emptied through its inode before anything else, so that no copy
// of it under another name (someone's hard link) outlives it: put back
// later, that copy could take a later save made of its pieces for its own
// rewrite cut short. That is the one write through an inode shared with
// another name, and it is safe because the lock read the inode and found
// this very file's save there; nothing else shared is ever emptied or
// reused. Its name goes without that only where this user may not write it;
// one whose emptying failed for another reason stays whole under its name,
// for the next lock to empty. Every other whole save, of this file or
// another, is stale, and saves go in place beside one that stays. Saves are
// refused only beside a trusted writer's side file of one name that cannot
// be read here, which a user who can read it may find interrupted and
// restore.
Action decide(const Found& found) noexcept;

}  // namespace sidefile
}  // namespace qvjsonconfig

#endif
