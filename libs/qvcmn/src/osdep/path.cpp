/*
 * Path helpers over POSIX: joining and splitting on "/", stat-based type tests, reading link
 * targets, and glob-based search. Each system call takes the wide path converted to narrow text,
 * and the calls that loop retry on EINTR. FindFiles runs glob, then passes each match through
 * matchName, readSymbolicLink, isDirectory and ensureTrailingSeparator as the options ask, before
 * copying the list into a Vector.
 */
#include <qvcmn/osdep/path.h>

#include <cerrno>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <qvcmn/checked.h>
#include <qvcmn/osdep/oserror.h>

#include "throw.h"

namespace qv::cmn::osdep {

namespace {

constexpr char kPath[] = "path";
constexpr char kFindFiles[] = "FindFiles";

template <class S, class Ch>
S join(const S& a, const S& b, Ch separator)
{
    // An absolute b or an empty a gives b; otherwise exactly one "/" ends up between them: "/usr"
    // with "lib" and "/usr/" with "lib" both give "/usr/lib", while "/usr" with "/lib" gives
    // "/lib".
    if ((!b.empty() && b[0] == separator) || a.empty()) return b;
    if (a[a.size() - 1] == separator) return S(a, b);
    S joined(a);
    joined.append(1, separator);
    joined.append(b.c_str(), b.size());
    return joined;
}

// stat or lstat of an absolute path, repeated on EINTR.
bool statAbsolute(const WideString& path, bool followLinks, struct stat& out)
{
    // A relative path gives false without any system call.
    if (path.empty() || path[0] != L'/') return false;
    const NarrowString narrow(path);
    int rc;
    do {
        rc = followLinks ? stat(narrow.c_str(), &out) : lstat(narrow.c_str(), &out);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The file name of a glob match, ignoring the "/" GLOB_MARK appends.
WideString matchName(const WideString& match)
{
    std::uint32_t end = match.size();
    while (end > 1 && match[end - 1] == L'/') --end;
    return fileNameOf(WideString(match.c_str(), match.c_str() + end));
}

struct GlobResult {
    glob_t value{};
    ~GlobResult() { globfree(&value); }
};

}  // namespace

WideString joinPath(const WideString& a, const WideString& b)
{
    return join(a, b, L'/');
}

NarrowString joinPath(const NarrowString& a, const NarrowString& b)
{
    return join(a, b, '/');
}

WideString fileNameOf(const WideString& path)
{
    // Everything after the last "/", or the whole path when there is none; "a/b/" gives an empty
    // name.
    for (std::uint32_t i = path.size(); i > 0; --i)
        if (path[i - 1] == L'/') return WideString(path.c_str() + i, path.end());
    return path;
}

WideString directoryOf(const WideString& path)
{
    // Examples: "/usr/lib" gives "/usr", "/usr" gives "/", "a//b" gives "a", "usr" gives "", and
    // an all-slash "//" comes back unchanged.
    const std::uint32_t length = path.size();
    std::uint32_t lead = 0;
    while (lead < length && path[lead] == L'/') ++lead;
    if (lead == length) return path;
    std::uint32_t i = length;
    while (i > lead && path[i - 1] != L'/') --i;
    if (i == lead) return WideString(path.c_str(), path.c_str() + lead);
    // path[i - 1] is the last "/": step back over its whole run.
    std::uint32_t runStart = i - 1;
    while (runStart > lead && path[runStart - 1] == L'/') --runStart;
    return WideString(path.c_str(), path.c_str() + runStart);
}

void ensureTrailingSeparator(WideString& path)
{
    if (path.empty()) QVCMN_THROW(exception::InvalidArgument, kPath);
    if (path[path.size() - 1] != L'/') path.append(1, L'/');
}

bool isDirectory(const WideString& path)
{
    struct stat st;
    return statAbsolute(path, true, st) && S_ISDIR(st.st_mode);
}

bool isSymbolicLink(const WideString& path)
{
    struct stat st;
    return statAbsolute(path, false, st) && S_ISLNK(st.st_mode);
}

WideString readSymbolicLink(const WideString& path)
{
    if (path.empty() || path[0] != L'/' || !isSymbolicLink(path))
        QVCMN_THROW(exception::InvalidArgument, kPath);
    const NarrowString narrow(path);
    struct stat st;
    int rc;
    do {
        rc = lstat(narrow.c_str(), &st);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) throw PosixError(__LINE__, kPath);
    // st_size may be 0 (for links in /proc) or stale: grow until the text
    // fits with room to spare, which proves it was not cut.
    std::size_t size = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 256;
    for (;;) {
        std::vector<char> buffer(size);
        ssize_t n;
        do {
            n = readlink(narrow.c_str(), buffer.data(), size);
        } while (n < 0 && errno == EINTR);
        if (n < 0) throw PosixError(__LINE__, kPath);
        // A result equal to size may be a cut text, so only a shorter one is returned; st_size 10
        // gives a buffer of 11, and a 10-byte read is then complete.
        if (static_cast<std::size_t>(n) < size)
            return WideString(buffer.data(), buffer.data() + n);
        // Doubling stops with OutOfRange before the size leaves the 32-bit range.
        if (size > 0x7FFFFFFFu) QVCMN_THROW(exception::OutOfRange, kPath);
        size *= 2;
    }
}

Vector<WideString> FindFiles(const WideString& pattern, std::uint32_t options, bool ignoreErrors)
{
    const NarrowString narrow(pattern);
    int flags = 0;
    if (!ignoreErrors) flags |= GLOB_ERR;
    if (options & kFindHidden) flags |= GLOB_PERIOD;
    if (options & kFindDirectoriesOnly) flags |= GLOB_MARK | GLOB_ONLYDIR;
    GlobResult found;
    // Cleared so that a failure leaving errno at 0 is reported with its own text rather than a
    // stale errno.
    errno = 0;
    const int rc = glob(narrow.c_str(), flags, nullptr, &found.value);
    if (rc == GLOB_NOMATCH) return Vector<WideString>();
    if (rc != 0) {
        if (errno == 0) throw PosixError(__LINE__, kFindFiles, NarrowString("glob failed"), 0);
        throw PosixError(__LINE__, kFindFiles);
    }

    std::vector<WideString> matches;
    for (std::size_t i = 0; i < found.value.gl_pathc; ++i) {
        WideString match(found.value.gl_pathv[i]);
        const WideString name = matchName(match);
        // With GLOB_PERIOD a wildcard can match "." and ".."; such matches are always dropped here
        // and only return through kFindAddDotEntries.
        if (name == WideString(L".") || name == WideString(L"..")) continue;
        // The link's target text replaces the match, so a relative target is what the later tests
        // and the result see.
        if ((options & kFindResolveLinks) && isSymbolicLink(match)) match = readSymbolicLink(match);
        if (!(options & kFindDirectoriesOnly)) {
            matches.push_back(match);
        } else if (isDirectory(match)) {
            ensureTrailingSeparator(match);
            matches.push_back(match);
        }
    }
    if ((options & kFindAddDotEntries) && found.value.gl_pathc > 0) {
        // The dot entries are built from the first match's directory and come after all the
        // matches.
        const WideString directory = directoryOf(WideString(found.value.gl_pathv[0]));
        matches.push_back(joinPath(directory, WideString(L".")));
        matches.push_back(joinPath(directory, WideString(L"..")));
    }

    Vector<WideString> result;
    result.reserve(checked::toUInt32(matches.size()));
    for (const auto& m : matches) result.push_back(m);
    return result;
}

Vector<WideString> FindFiles(const FindFilesAllocator&, const WideString& pattern)
{
    return FindFiles(pattern, 0, true);
}

}  // namespace qv::cmn::osdep
