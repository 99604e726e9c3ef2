// The system calls under the configuration file: reads and writes from a
// descriptor's start, room, truncation and syncs, naming, renaming and
// removing side files, looks at names and ACLs, with the test seam that
// fails them. They hand back errno values (only the in-place rewrite
// throws), so that the lock (LockableFile.cpp) and the side file's name
// (SideName.cpp) decide what a failure means, and read as those decisions
// rather than as system calls. Who a side file is trusted from is
// UserDatabase.h's.
#ifndef QVJSONCONFIG_SRC_FILESTEPS_H
#define QVJSONCONFIG_SRC_FILESTEPS_H

#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonconfig/afaWrappers/SideFile.h>
#include <qvkzl/errors.h>
#include <qvsdbg/qvsdbg.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "raise.h"

namespace qvjsonconfig {
namespace detail {

// What the file's units raise and print alike.
constexpr const char* kEndOfDataName = qvkzl::names::kEndOfData;

const qverr::SourceLocation kWriteFailed = {kLockableFileHeader, 185, kComponent, kEndOfDataName};
const qverr::SourceLocation kReadFailed = {kLockableFileHeader, 240, kComponent, kEndOfDataName};
const qverr::SourceLocation kFsyncFailed = {kLockableFileHeader, 204, kComponent, kEndOfDataName};

constexpr const char kWriteComment[] = "Failed to write file";
constexpr const char kReadComment[] = "Failed to read file";

constexpr std::int32_t kDebugLevel = QVSDBG_LEVEL_INFO;

constexpr const char kAclName[] = "system.posix_acl_access";

// 0 to go ahead with `step`, or the errno value a test seam asks for.
int injectedFailure(testing::FileStep step) noexcept;

// Each returns 0 or the errno value of the failure.
int truncateFile(int descriptor, off_t length);
int syncDescriptor(int descriptor);

// Makes the entries of the directory open at `directory` (a created,
// renamed or removed side file) durable.
int syncDirectory(int directory);

// Writes all of [data, data + length) from the start of the file, in chunks.
int writeFromStart(int descriptor, const char* data, std::size_t length);

// The same from `offset` on: what lies before it is left as it is.
int writeFrom(int descriptor, off_t offset, const char* data, std::size_t length);

// Writes the first byte of a side file made under a part's name, which
// makes it whole (SideFile.h).
int writeMark(int descriptor, char mark);

// Reads the whole file from its start into `text`, whose room is reused
// when it suffices; the file's size, when known, sizes the text up front so
// that one read call usually does. 0 (`text` holds the content) or the
// errno value (`text` is emptied).
int readFromStart(int descriptor, std::string& text);

// Reads up to a side file's header from the start of the file into
// `header`: the count read, or -1.
ssize_t readHeader(int descriptor, char (&header)[sidefile::kHeaderSize]) noexcept;

// Whether a file of `length` bytes exceeds this process's file-size limit.
// Looked at before writing, because crossing the limit also raises
// SIGXFSZ, which kills a host that has not changed its default.
bool beyondFileSizeLimit(std::size_t length) noexcept;

// Reserves the room a text of `length` bytes needs before anything is
// overwritten, so that a full disk leaves the old content as it was. The
// caller has checked the file-size limit. 0 or the errno value.
int reserveRoom(int descriptor, std::size_t length);

// Replaces the content of the open file in place: reserve the room a longer
// text needs, write, truncate, sync. Throws the matching failure; a text
// beyond the file-size limit before anything is written, since a write
// past the limit raises SIGXFSZ even inside a file already that long.
void rewriteInPlace(int descriptor, const char* data, std::size_t length);

// The side file's steps below name their file by `name` in the directory
// open at `directory` (the one the lock holds, HeldDirectory.h).
void removeQuietly(int directory, const std::string& name) noexcept;

// Renames a complete side file into place without replacing anything under
// its name: that can only be another holder's side file (or something
// planted), never this holder's. 0 or the errno value.
int renameWithoutReplacing(int directory, const std::string& from, const std::string& to) noexcept;

bool sameFile(const struct stat& one, const struct stat& other) noexcept;

// Removes the side file `name` only while that name still holds the very
// file `expected` (a side file this process wrote or judged): once the path
// was replaced, the name belongs to the side file of the new file's holder.
// 0, or the errno value of a removal that failed.
int removeIfSame(int directory, const std::string& name, const struct stat& expected) noexcept;

// Looks at `name` as lstat does, and tells whether a file system is mounted
// on it (`mountRoot`, where the system says so). 0 or the errno value.
int lookAtName(int directory, const std::string& name, struct stat& info, bool& mountRoot) noexcept;

const char* errorText(int error, char* buffer, std::size_t size) noexcept;

// Errors of a side file's name that mean this directory cannot take it
// (read-only, not ours, or something else under the name), or that the file
// system cannot make or name one at all: the save goes in place instead.
// EIO, ENOSPC and the like fail the save.
bool cannotHoldSideFile(int error) noexcept;

// What a save could not do, for the debug line of a save in place.
std::string failedOn(const char* what, const std::string& name, int error);

// Empties a side file through its descriptor and syncs that: an empty side
// file is never applied. 0 or the errno value.
int emptyFile(int descriptor) noexcept;

// Whether the open file carries an access ACL beyond its mode bits (the
// system stores none for an ACL that the mode says in full): 0 and `acl`,
// or the errno value of a read that may pass (EIO, ENOMEM); none stored and
// a file system without them are answers.
int accessAclOf(int descriptor, bool& acl) noexcept;

// The same of the file `name` names, not following a link. No call reads
// it relative to a directory descriptor, so it is read through
// /proc/self/fd; where that is not mounted, ENOSYS.
int accessAclAt(int directory, const std::string& name, bool& acl) noexcept;

// The inode generation of the open file, which with its inode number names
// it across remounts; 0 where the file system keeps none.
std::uint64_t generationOf(int descriptor) noexcept;

// Makes a file without a name in `directory`, readable and writable by its
// owner only: the descriptor, or -1 and errno.
int createUnnamed(int directory) noexcept;

// Makes a new file under `prefix` followed by six random characters, which
// it never replaces, readable and writable by its owner only: the
// descriptor (`name` then holds its name), or -1 and errno.
int createNamed(int directory, const std::string& prefix, std::string& name) noexcept;

// Gives the unnamed file open at `descriptor` the name `to`, which it never
// replaces. 0 or the errno value.
int linkUnnamed(int descriptor, int directory, const std::string& to) noexcept;

}  // namespace detail
}  // namespace qvjsonconfig

#endif
