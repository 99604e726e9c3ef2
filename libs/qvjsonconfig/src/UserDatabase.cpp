// What the system's user and group databases answer about a side file's
// writer, declared in UserDatabase.h, and the reading of the system's own
// user, group and nsswitch files by which a "no" of theirs is checked.
#include "UserDatabase.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FileSteps.h"

namespace qvjsonconfig {
namespace detail {

namespace {

using testing::FileStep;

// Reads the whole of the system file `name` into `text`: 0, or the errno
// value of an open or read that failed for a reason that may pass. A file
// that is not there, or that this user may not read, says the same every
// time: it is read as empty.
int readSystemFile(const char* name, std::string& text) {
    text.clear();
    const int descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == ELOOP
                   ? 0
                   : error;
    }
    const int error = readFromStart(descriptor, text);
    ::close(descriptor);
    return error;
}

// Calls `each` with every line of `text` in turn, its newline included
// where it has one, as fgets reads it.
template <typename Each>
void forEachLine(const std::string& text, Each each) {
    for (std::string::size_type start = 0; start < text.size();) {
        const std::string::size_type end = std::min(text.find('\n', start), text.size() - 1) + 1;
        each(text.substr(start, end - start));
        start = end;
    }
}

// How an entry's line loses the blanks at its start.
enum class Blanks {
    // Passed over, as getgrouplist reads /etc/group: they change only the
    // group's name, which no check here reads.
    kPassedOver,
    // Moved away with the rest of the line, without the NUL that ends it,
    // as the C library's look-ups of a user and of a group read their
    // files: an indented line that holds a NUL, or ends the file without a
    // newline, keeps as many characters of its end twice.
    kMovedAway,
};

// Calls `each` with every entry of the user or group file `text`: a line's
// text before its newline and before a NUL, without its blanks as `blanks`
// says. A line that is then empty, or a comment ('#' after its blanks),
// holds none, as the C library's look-ups read it (getgrouplist alone takes
// a comment of /etc/group for an entry; the compat source does not, so no
// membership counts here that only a comment gives).
template <typename Each>
void forEachEntry(const std::string& text, Blanks blanks, Each each) {
    forEachLine(text, [&](std::string line) {
        char* const start = &line[0];
        std::size_t skipped = 0;
        while (std::isspace(static_cast<unsigned char>(start[skipped]))) ++skipped;
        if (start[skipped] == '\0' || start[skipped] == '#') return;
        const char* entry = start + skipped;
        if (blanks == Blanks::kMovedAway && skipped > 0) {
            std::memmove(start, start + skipped, std::strlen(start + skipped));
            entry = start;
        }
        std::string text(entry);
        text.erase(std::min(text.find('\n'), text.size()));
        each(text.c_str());
    });
}

// The text of the field at `at`, up to a ':' or the line's end; `at` then
// points past the ':'.
std::string textField(const char*& at) {
    const char* end = std::strchr(at, ':');
    if (end == nullptr) end = at + std::strlen(at);
    std::string field(at, end);
    at = *end == ':' ? end + 1 : end;
    return field;
}

// The number of the field at `at`, as the C library reads an id: strtoul's
// (blanks and a sign before it allowed), ended by a ':' or the line's end.
// False where the field holds no number, more than one, or one beyond 32
// bits (a negative one among them), which makes the entry none.
bool idField(const char*& at, std::uint32_t& id) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(at, &end, 10);
    if (end == at || (*end != ':' && *end != '\0') || value > 0xffffffffUL) return false;
    id = static_cast<std::uint32_t>(value);
    at = *end == ':' ? end + 1 : end;
    return true;
}

// Whether the name of an entry makes it one of the "+" and "-" lines of
// the compat source, which no look-up by number answers.
bool compatLine(const std::string& name) { return !name.empty() && (name[0] == '+' || name[0] == '-'); }

// The user, uid and primary group of the /etc/passwd entry at `line`
// (name:password:uid:gid:...); false where it is none.
bool passwdEntry(const char* line, std::uint32_t& uid, std::uint32_t& gid) {
    if (compatLine(textField(line))) return false;
    textField(line);
    return idField(line, uid) && idField(line, gid);
}

// The gid of the /etc/group entry at `line` (name:password:gid:member,...)
// and whether it lists `name`; false where it is none. A member's blanks
// before it are not part of its name; anything after it is.
bool groupEntry(const char* line, const std::string& name, std::uint32_t& gid, bool& lists) {
    if (compatLine(textField(line))) return false;
    textField(line);
    if (!idField(line, gid)) return false;
    lists = false;
    for (;;) {
        while (std::isspace(static_cast<unsigned char>(*line))) ++line;
        const char* end = std::strchr(line, ',');
        if (end == nullptr) end = line + std::strlen(line);
        if (end > line && name.compare(0, std::string::npos, line, static_cast<std::size_t>(end - line)) == 0)
            lists = true;
        if (*end == '\0') return true;
        line = end + 1;
    }
}

// The word at `at`, of the characters `part` accepts; `at` then points
// past it.
template <typename Part>
std::string wordAt(const char*& at, Part part) {
    const char* const start = at;
    while (*at != '\0' && part(static_cast<unsigned char>(*at))) ++at;
    return std::string(start, at);
}

void skipBlanks(const char*& at) {
    while (std::isspace(static_cast<unsigned char>(*at))) ++at;
}

bool sameWord(const std::string& word, const char* known) { return ::strcasecmp(word.c_str(), known) == 0; }

// Whether a look-up by the list of sources at `at` (a database's line of
// /etc/nsswitch.conf after its name) reaches the "files" (or "compat")
// source once every source before it found nothing, as the C library reads
// the list: sources apart by blanks, each followed by actions in brackets
// ("[NOTFOUND=return]", "[!UNAVAIL=return]"; statuses and actions in any
// case), and no comments. A list the C library cannot read reaches none.
bool reachesFiles(const char* at) {
    bool goesOn = true;
    bool reached = false;
    for (skipBlanks(at); *at != '\0'; skipBlanks(at)) {
        if (*at != '[') {
            const std::string source = wordAt(at, [](int c) { return !std::isspace(c) && c != '['; });
            reached = reached || (goesOn && (source == "files" || source == "compat"));
            continue;
        }
        for (++at, skipBlanks(at); *at != ']'; skipBlanks(at)) {
            const bool negated = *at == '!';
            if (negated) ++at;
            const std::string status = wordAt(at, [](int c) { return std::isalpha(c); });
            skipBlanks(at);
            if (*at != '=') return false;
            ++at;
            skipBlanks(at);
            const std::string action = wordAt(at, [](int c) { return std::isalpha(c); });
            const bool knownStatus = sameWord(status, "success") || sameWord(status, "notfound") ||
                                     sameWord(status, "unavail") || sameWord(status, "tryagain");
            const bool knownAction =
                sameWord(action, "return") || sameWord(action, "continue") || sameWord(action, "merge");
            if (!knownStatus || !knownAction) return false;
            // With '!', the action is every other status's: that of
            // "found nothing" too, where another status is named.
            if (sameWord(status, "notfound") != negated && !sameWord(action, "continue")) goesOn = false;
        }
        ++at;
    }
    return reached;
}

// Which look-ups the C library makes in the system's user and group files,
// by /etc/nsswitch.conf (the last line of a database counts; a database
// without one, as where the file is missing, has the files): of a user, of
// a group (getgrgid, which reads a group's first entry) and of a user's
// groups (getgrouplist, which reads every entry, through the initgroups
// database or, where it has no line, the group database's sources).
struct FileSources {
    bool passwd = true;
    bool group = true;
    bool initgroups = true;
};

// 0 and `sources`, or the errno value of a read that may pass.
int fileSources(FileSources& sources) {
    sources = FileSources();
    std::string text;
    if (const int error = readSystemFile("/etc/nsswitch.conf", text)) return error;
    int initgroups = -1;
    forEachLine(text, [&](const std::string& line) {
        const char* at = line.c_str();
        skipBlanks(at);
        const std::string database = wordAt(at, [](int c) { return !std::isspace(c) && c != ':'; });
        if (database.empty() || *at == '\0') return;
        while (std::isspace(static_cast<unsigned char>(*at)) || *at == ':') ++at;
        if (database == "passwd") sources.passwd = reachesFiles(at);
        if (database == "group") sources.group = reachesFiles(at);
        if (database == "initgroups") initgroups = reachesFiles(at) ? 1 : 0;
    });
    sources.initgroups = initgroups < 0 ? sources.group : initgroups == 1;
    return 0;
}

// A "no" of the C library's user and group databases counts only where the
// system's own files, read now, agree with it: the C library takes a
// "files" source that could not open or read its file (EMFILE, EIO) for
// one that found nothing, and a later source's "no such user" (as a service
// that knows only its own users says) comes back as the answer. `entry` is
// null where the C library said there is no user `user`; else it said that
// user is not a member of `group`. The files are read as the C library's
// files source reads them: a uid's user is the first entry that has it, and
// its memberships are asked by the name the C library gave it. 0 where the
// files agree (or are not a source of the C library's), the errno value of
// a read of them that failed for a reason that may pass, or EAGAIN where
// they list what the C library denied, `why` then saying what. Read for
// this check only: the C library stays the source of every "yes".
int systemFilesAgree(uid_t user, const struct passwd* entry, gid_t group, std::string& why) {
    FileSources sources;
    if (const int error = fileSources(sources)) return error;
    if (sources.passwd) {
        std::string text;
        if (const int error = readSystemFile("/etc/passwd", text)) return error;
        bool listed = false;
        std::uint32_t primary = 0;
        forEachEntry(text, Blanks::kMovedAway, [&](const char* line) {
            std::uint32_t uid = 0;
            std::uint32_t gid = 0;
            if (listed || !passwdEntry(line, uid, gid) || uid != user) return;
            listed = true;
            primary = gid;
        });
        if (entry == nullptr && listed) {
            why = "the C library knows no user " + std::to_string(user) + ", whom /etc/passwd lists";
            return EAGAIN;
        }
        if (entry != nullptr && listed && primary == group) {
            why = "the C library does not make user " + std::to_string(user) + " a member of group " +
                  std::to_string(group) + ", which /etc/passwd gives it as its primary group";
            return EAGAIN;
        }
    }
    if (entry == nullptr || !(sources.group || sources.initgroups)) return 0;
    std::string text;
    if (const int error = readSystemFile("/etc/group", text)) return error;
    const std::string name = entry->pw_name;
    // Every entry of the group, as getgrouplist reads them; where it does
    // not read the files, the first, as getgrgid reads it.
    const bool firstOnly = !sources.initgroups;
    bool listed = false;
    bool firstSeen = false;
    forEachEntry(text, firstOnly ? Blanks::kMovedAway : Blanks::kPassedOver, [&](const char* line) {
        std::uint32_t gid = 0;
        bool lists = false;
        if (firstSeen || !groupEntry(line, name, gid, lists) || gid != group) return;
        listed = listed || lists;
        firstSeen = firstOnly;
    });
    if (!listed) return 0;
    why = "the C library does not make user " + std::to_string(user) + " a member of group " +
          std::to_string(group) + ", which /etc/group lists it in";
    return EAGAIN;
}

// The C library's answer to a query of the user or group database; a test
// seam may hide it, as the C library hides a source that failed behind one
// that found nothing.
bool hiddenBySeam() noexcept { return injectedFailure(FileStep::kSource) != 0; }

// Whether the user or group `id`, as a file shows it, is that one: the
// overflow id (`overflowFile`) stands for every id this user namespace does
// not map, and a namespace of 65,536 ids maps that id too, to someone
// else; only the identity map of every id (`mapFile`) tells them apart.
bool idMapped(unsigned long id, const char* overflowFile, const char* mapFile) {
    // Read in one call each: a kernel setting answers only a read from its
    // start.
    const auto readAll = [](const char* name, char(&text)[256]) {
        const int descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return false;
        ssize_t count;
        do {
            count = ::read(descriptor, text, sizeof text - 1);
        } while (count < 0 && errno == EINTR);
        ::close(descriptor);
        text[count > 0 ? count : 0] = '\0';
        return count > 0;
    };
    char text[256];
    const unsigned long overflow = readAll(overflowFile, text) ? std::strtoul(text, nullptr, 10) : 65534;
    if (id != overflow) return true;
    unsigned long inside = 1;
    unsigned long outside = 1;
    unsigned long count = 0;
    return readAll(mapFile, text) && std::sscanf(text, "%lu %lu %lu", &inside, &outside, &count) == 3 &&
           inside == 0 && outside == 0 && count == 4294967295ul;
}

}  // namespace

// A database that cannot say (EMFILE at its file, a directory service
// down) must not pass for "not a member": the trust rule would then differ
// from another process's.
int memberOfGroup(uid_t user, gid_t group, bool& member, std::string& why) {
    member = false;
    if (const int injected = injectedFailure(FileStep::kLookUp)) return injected;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    int error;
    while ((error = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (hiddenBySeam()) {
        error = 0;
        found = nullptr;
    }
    // An entry beyond any sensible size is taken as unknown, as before.
    if (error == ERANGE) return 0;
    if (error != 0) return error;
    // No such user: it has no groups, where the databases could look.
    if (found == nullptr) return systemFilesAgree(user, nullptr, group, why);
    if (entry.pw_gid == group) {
        member = true;
        return 0;
    }
    const std::string name = entry.pw_name;
    // The group's own entry answers for its listed members, and says
    // whether the database answers at all: getgrouplist does not tell a
    // source that failed from one that found nothing.
    struct group groupEntry;
    struct group* groupFound = nullptr;
    std::vector<char> groupBuffer(16384);
    while ((error = getgrgid_r(group, &groupEntry, groupBuffer.data(), groupBuffer.size(), &groupFound)) ==
               ERANGE &&
           groupBuffer.size() < (1u << 24)) {
        groupBuffer.resize(groupBuffer.size() * 2);
    }
    if (hiddenBySeam()) {
        error = 0;
        groupFound = nullptr;
    }
    if (error != 0 && error != ERANGE) return error;
    if (error == 0 && groupFound != nullptr) {
        for (char** listed = groupEntry.gr_mem; *listed != nullptr; ++listed) {
            if (name == *listed) {
                member = true;
                return 0;
            }
        }
    }
    // Sources that give memberships beyond the group's list.
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    for (;;) {
        const int got = getgrouplist(name.c_str(), entry.pw_gid, groups.data(), &count);
        if (got >= 0) break;
        // Too small: `count` says how many there are. Else nothing more.
        if (count <= static_cast<int>(groups.size())) {
            count = 0;
            break;
        }
        groups.resize(static_cast<std::size_t>(count));
    }
    if (hiddenBySeam()) count = 0;
    member = std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
    return member ? 0 : systemFilesAgree(user, &entry, group, why);
}

int trustedWriter(uid_t user, const sidefile::Access& file, bool& trusted, std::string& why) {
    bool member = false;
    if (sidefile::membershipMatters(user, file)) {
        if (const int error = memberOfGroup(user, file.group, member, why)) {
            trusted = false;
            return error;
        }
    }
    trusted = sidefile::mayWriteFile(user, member, file);
    return 0;
}

int trustedSideFile(const struct stat& side, bool acl, const sidefile::Access& file, bool& trusted,
                    std::string& why) {
    if (const int error = trustedWriter(side.st_uid, file, trusted, why)) return error;
    trusted = trusted && sidefile::onlyFileWritersMayWrite(sidefile::accessOf(side, acl), file);
    return 0;
}

bool ownerMapped(uid_t owner) {
    return idMapped(owner, "/proc/sys/kernel/overflowuid", "/proc/self/uid_map");
}

bool groupMapped(gid_t group) {
    return idMapped(group, "/proc/sys/kernel/overflowgid", "/proc/self/gid_map");
}

}  // namespace detail
}  // namespace qvjsonconfig
