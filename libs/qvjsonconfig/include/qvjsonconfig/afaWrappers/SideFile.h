// The side file of a configuration save: its format, and the judgement of
// whether a side file found beside the file may be copied back into it.
// Nothing here touches a file; `LockableFile` does the reading and writing.
//
// A save first writes the whole new text, with what it needs to prove
// itself, into the side file, and only then rewrites the file in place. The
// side file is (integers in host byte order):
//
//     bytes 0-7    "qvsave1\n"
//     8-15, 16-23  st_dev and st_ino of the file it belongs to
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
// is kept as it is.
//
// The checksum is a fast word sum, not a cryptographic hash: it proves a side
// file whole, not that an honest writer made it. Who may have written it is
// judged by `writerCouldWriteFile`.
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

// The file a side file belongs to.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

FileId idOf(const struct stat& file) noexcept;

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

// What a file holding `current` is to the save that `view` describes.
enum class State {
    kFinished,     // exactly the new text: only the side file is left to remove
    kUntouched,    // exactly the old text: the rewrite had not begun
    kInterrupted,  // what a rewrite or a restore leaves when cut short
    kChanged,      // anything else: changed after the save, to be kept
};
State judge(const std::string& current, const View& view) noexcept;

// Whether the owner of `side` could have written `file` itself, so that
// copying the side file into the file gives nobody more than the file's
// mode already does: the file's owner, root, this process's user (`self`,
// who holds the file open for writing), the file's group when the mode lets
// the group write and the side file has the file's group (not merely
// inherited from a set-group-ID `directory`, the one holding both), or
// anyone when the mode lets others write; and whether the side file's own
// mode lets no one else write it whom the file's mode does not.
bool writerCouldWriteFile(const struct stat& side, const struct stat& file, uid_t self,
                          const struct stat& directory) noexcept;

}  // namespace sidefile
}  // namespace qvjsonconfig

#endif
