// Paths ("/" separated) and file search. Paths are wide strings at the
// interface and are converted to the locale's code set for system calls
// (see qvcmn/osdep/iconv.h for how an ASCII locale is treated).
#pragma once

#include <cstdint>

#include <qvcmn/string.h>
#include <qvcmn/vector.h>

namespace qv::cmn::osdep {

// b when b is absolute or a is empty; a + b when a ends with "/"; else a/b.
WideString joinPath(const WideString& a, const WideString& b);
NarrowString joinPath(const NarrowString& a, const NarrowString& b);

// The part after the last "/", or the whole path.
WideString fileNameOf(const WideString& path);
// The part before the last run of "/": "/a/b" -> "/a", "a//b" -> "a",
// "/a/b/" -> "/a/b", "/name" -> "/", "name" -> "" (a path of only slashes,
// or empty, is returned unchanged).
WideString directoryOf(const WideString& path);
// Appends "/" unless present; an empty path throws InvalidArgument.
void ensureTrailingSeparator(WideString& path);

// Relative paths answer false; so does any failure of stat / lstat.
bool isDirectory(const WideString& path);
bool isSymbolicLink(const WideString& path);
// The text of an absolute symbolic link as stored (InvalidArgument for a
// relative path or a path that is no link; PosixError when it cannot be read).
WideString readSymbolicLink(const WideString& path);

// Option bits of FindFiles.
enum FindFilesOptions : std::uint32_t {
    kFindHidden = 0x1,           // wildcards match names beginning with "."
    kFindDirectoriesOnly = 0x2,  // directories only, each with a trailing "/"
    kFindResolveLinks = 0x4,     // a symbolic link is replaced by its text
    kFindAddDotEntries = 0x8,    // append "<dir>/." and "<dir>/.." of the first match
};

// The paths matching a glob pattern in sorted order; never "." or ".." unless
// kFindAddDotEntries adds them. No match gives an empty vector; a glob
// failure throws PosixError (unless ignoreErrors). Directory and link tests
// work on absolute matches.
Vector<WideString> FindFiles(const WideString& pattern, std::uint32_t options, bool ignoreErrors);

// Selects the form the system calls: options 0, errors ignored.
struct FindFilesAllocator {
};
Vector<WideString> FindFiles(const FindFilesAllocator& allocator, const WideString& pattern);

}  // namespace qv::cmn::osdep
