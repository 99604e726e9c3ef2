// The system's user and group files read as the C library's files source
// reads them, where a "no" of the C library is checked against them: an
// ordinary file never turns the C library's healthy answer into a source
// that failed, and what the files do list still fails a "no" that denies it.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../src/UserDatabase.h"
#include "MountSupport.h"
#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

// What the check answers of a user and a group.
enum class Answer {
    kMember,
    kNotMember,
    kCannotTell,  // EAGAIN: the files list what the C library denied
};

// The C library's own answer, where its sources look: `user` is a member of
// `group` where its user has it as its primary group or getgrouplist gives
// it (which reads every entry of /etc/group that lists the user's name).
bool cLibraryMember(uid_t user, gid_t group) {
    const struct passwd* const entry = ::getpwuid(user);
    if (entry == nullptr) return false;
    std::vector<gid_t> groups(4096);
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) return false;
    return std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

// /etc/group's entry of group 7100 listing `count` members named u1, u2, ...,
// then `last`.
std::string manyMembers(int count, const std::string& last) {
    std::string entry = "g:x:7100:";
    for (int i = 1; i <= count; ++i) entry += "u" + std::to_string(i) + ",";
    return entry + last + "\n";
}

// User 7001 and group 7100, with /etc/passwd and /etc/group as each row
// writes them, bound over the system's in a mount namespace of the check's
// own, with an /etc/nsswitch.conf that makes them the only source. Where
// the C library answers, the check answers as it does (for every row the
// C library's answer is also checked against what the row expects);
// where the row hides the C library's answers from one on (1: all, so "no
// such user"; 2: the group's, so "not a member" but by the primary group),
// it cannot tell where the files list the user or the membership, and
// answers "no" where they do not.
TEST(UserDatabase, TheSystemsOwnFilesAreReadAsTheCLibrarysFilesSourceReadsThem) {
    if (geteuid() != 0) GTEST_SKIP() << "binding files over the system's needs root";
    constexpr uid_t kUser = 7001;
    constexpr gid_t kGroup = 7100;
    const std::string alice = "alice:x:7001:7001::/home/alice:/bin/sh\n";
    const std::string bob = "bob:x:7002:7002::/home/bob:/bin/sh\n";
    struct Row {
        const char* name;
        std::string passwd;
        std::string group;
        int hideFrom;  // 0: the C library answers
        Answer answer;
        const char* why;  // what a check that cannot tell says
        const char* nsswitch = "passwd: files\ngroup: files\n";
    } const rows[] = {
        {"a comment", "#old:x:7001:7100::/:/bin/sh\n" + bob, "g:x:7100:\n", 0, Answer::kNotMember, ""},
        {"an indented comment", "  #old:x:7001:7100::/:/bin/sh\n" + bob, "g:x:7100:\n", 0, Answer::kNotMember,
         ""},
        {"a tab-indented comment in /etc/group", alice, "\t#g:x:7100:alice\nh:x:7100:\n", 2,
         Answer::kNotMember, ""},
        {"blank and indented lines", "\n  \n\t\n" + alice + "   \n  " + bob, "\n \n  g:x:7100:bob\n", 0,
         Answer::kNotMember, ""},
        {"an indented entry", "\t" + alice, "  g:x:7100: bob,alice\n", 0, Answer::kMember, ""},
        {"an indented entry, the user hidden", "  alice:x:7001:7001::/:/bin/sh\n", "g:x:7100:\n", 1,
         Answer::kCannotTell, "the C library knows no user 7001, whom /etc/passwd lists"},
        {"an indented member, the groups hidden", alice, "  g:x:7100:bob,  alice\n", 2, Answer::kCannotTell,
         "the C library does not make user 7001 a member of group 7100, which /etc/group lists it in"},
        {"a member with a blank after its name", alice, "g:x:7100:alice ,bob\n", 0, Answer::kNotMember, ""},
        {"no final newline", bob + "alice:x:7001:7001::/:/bin/sh", "g:x:7100:bob,alice", 0, Answer::kMember,
         ""},
        {"no final newline, the groups hidden", bob + "alice:x:7001:7001::/:/bin/sh", "g:x:7100:bob,alice", 2,
         Answer::kCannotTell,
         "the C library does not make user 7001 a member of group 7100, which /etc/group lists it in"},
        {"CRLF line ends", "alice:x:7001:7001::/:/bin/sh\r\n", "g:x:7100:bob,alice\r\n", 0,
         Answer::kNotMember, ""},
        {"CRLF line ends, an entry of four fields", "alice:x:7001:7001\r\n", "g:x:7100:\r\n", 0,
         Answer::kNotMember, ""},
        {"two names for one uid, the second's primary group", alice + "alice2:x:7001:7100::/:/bin/sh\n",
         "g:x:7100:\n", 0, Answer::kNotMember, ""},
        {"two names for one uid, the second's membership", alice + "alice2:x:7001:7001::/:/bin/sh\n",
         "g:x:7100:alice2\n", 0, Answer::kNotMember, ""},
        {"two names for one uid, the first's primary group", "alice2:x:7001:7100::/:/bin/sh\n" + alice,
         "g:x:7100:\n", 0, Answer::kMember, ""},
        {"two names for one uid, the first's membership", alice + "alice2:x:7001:7001::/:/bin/sh\n",
         "g:x:7100:alice\n", 0, Answer::kMember, ""},
        {"two names for one uid, the first's membership, the groups hidden",
         alice + "alice2:x:7001:7001::/:/bin/sh\n", "g:x:7100:alice\n", 2, Answer::kCannotTell,
         "the C library does not make user 7001 a member of group 7100, which /etc/group lists it in"},
        {"a primary group only", "alice:x:7001:7100::/:/bin/sh\n", "g:x:7100:\n", 0, Answer::kMember, ""},
        {"a primary group only, its entry missing", "alice:x:7001:7100::/:/bin/sh\n", "h:x:7101:\n", 0,
         Answer::kMember, ""},
        {"many members, the user last", alice, manyMembers(3000, "alice"), 0, Answer::kMember, ""},
        {"many members, the user last, the groups hidden", alice, manyMembers(3000, "alice"), 2,
         Answer::kCannotTell,
         "the C library does not make user 7001 a member of group 7100, which /etc/group lists it in"},
        {"many members, not the user", alice, manyMembers(3000, "alice2"), 0, Answer::kNotMember, ""},
        {"a second entry of the group", alice, "g:x:7100:bob\ng2:x:7100:alice\n", 0, Answer::kMember, ""},
        {"leading zeros", "alice:x:0007001:0007001::/:/bin/sh\n", "g:x:00007100:alice\n", 0, Answer::kMember,
         ""},
        {"leading zeros beyond ten digits, the user hidden", "alice:x:000000000007001:7001::/:/bin/sh\n",
         "g:x:7100:\n", 1, Answer::kCannotTell, "the C library knows no user 7001, whom /etc/passwd lists"},
        {"blanks and a sign before the ids", "alice:x: +7001:\t7100::/:/bin/sh\n", "g:x:7100:\n", 0,
         Answer::kMember, ""},
        {"blanks and a sign before the ids, the user hidden", "alice:x: +7001:\t7001::/:/bin/sh\n",
         "g:x:7100:\n", 1, Answer::kCannotTell, "the C library knows no user 7001, whom /etc/passwd lists"},
        {"a uid beyond 32 bits", "alice:x:4294974297:7100::/:/bin/sh\n", "g:x:7100:alice\n", 0,
         Answer::kNotMember, ""},
        {"a primary group beyond 32 bits", "alice:x:7001:4294967296::/:/bin/sh\n", "g:x:7100:alice\n", 0,
         Answer::kNotMember, ""},
        {"a negative primary group", "alice:x:7001:-1::/:/bin/sh\n", "g:x:7100:alice\n", 0,
         Answer::kNotMember, ""},
        {"a negative uid that wraps to the user's", "alice:x:-4294960295:7100::/:/bin/sh\n", "g:x:7100:\n", 0,
         Answer::kNotMember, ""},
        {"a line that starts with a NUL", std::string("\0", 1) + alice, "g:x:7100:alice\n", 0,
         Answer::kNotMember, ""},
        // The C library moves an indented line's text to its start without
        // the NUL that ends it: where no newline follows within the text,
        // characters of its end come twice, here those of the primary group.
        {"an indented last line without a newline", bob + "\talice:x:7001:7100", "g:x:7100:\n", 0,
         Answer::kNotMember, ""},
        {"an indented line that holds a NUL", std::string("  alice:x:7001:7100\0::/:/bin/sh\n", 32),
         "g:x:7100:\n", 0, Answer::kNotMember, ""},
        {"a NUL inside an id", std::string("alice:x:7001\0:7100::/:/bin/sh\n", 30), "g:x:7100:\n", 0,
         Answer::kNotMember, ""},
        {"entries of the compat source", "+alice:x:7001:7100::/:/bin/sh\n-:x:7001:7100::/:/bin/sh\n",
         "+g:x:7100:alice\n", 0, Answer::kNotMember, ""},
        {"a deleted user", bob, "g:x:7100:bob,alice\n", 0, Answer::kNotMember, ""},
        {"a deleted user, the user hidden", bob, "g:x:7100:bob,alice\n", 1, Answer::kNotMember, ""},
        // /etc/nsswitch.conf, read as the C library reads it: where a look-up
        // does not reach the files once the sources before found nothing,
        // what they list says nothing of those sources.
        {"a source before the files that returns where it finds nothing", alice, "g:x:7100:\n", 0,
         Answer::kNotMember, "", "passwd: systemd [NOTFOUND=return] files\ngroup: files\n"},
        {"a source before the files that goes on, the user hidden", alice, "g:x:7100:\n", 1,
         Answer::kCannotTell, "the C library knows no user 7001, whom /etc/passwd lists",
         "passwd: systemd [ notfound = continue ] files\ngroup: files\n"},
        {"the user database's line without a colon", alice, "g:x:7100:\n", 0, Answer::kNotMember, "",
         "passwd qvnone\ngroup: files\n"},
        {"a source whose name holds a '#'", alice, "g:x:7100:\n", 0, Answer::kNotMember, "",
         "passwd: qvnone files#x\ngroup: files\n"},
        {"a '#' that comments nothing, the user hidden", alice, "g:x:7100:\n", 1, Answer::kCannotTell,
         "the C library knows no user 7001, whom /etc/passwd lists",
         "passwd: qvnone # files\ngroup: files\n"},
        {"the user's groups asked of no files", alice, "g:x:7100:bob\ng2:x:7100:alice\n", 0,
         Answer::kNotMember, "", "passwd: files\ngroup: files\ninitgroups: qvnone\n"},
        {"the user's groups asked of no files, the group's first entry listing it, the groups hidden", alice,
         "g:x:7100:bob,alice\ng2:x:7100:\n", 2, Answer::kCannotTell,
         "the C library does not make user 7001 a member of group 7100, which /etc/group lists it in",
         "passwd: files\ngroup: files\ninitgroups: qvnone\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string passwd = dir.file("passwd");
        writeFile(passwd, row.passwd);
        // The canary tells that the C library reads the bound files.
        const std::string group = dir.file("group");
        writeFile(group, "qvcanary:x:7999:\n" + row.group);
        const std::string nsswitch = dir.file("nsswitch.conf");
        writeFile(nsswitch, row.nsswitch);
        std::string why;
        const int code = inChild([&] {
            if (!privateMounts()) return 20;
            for (const auto& bound :
                 {std::make_pair(passwd, "/etc/passwd"), std::make_pair(group, "/etc/group"),
                  std::make_pair(nsswitch, "/etc/nsswitch.conf")}) {
                if (::mount(bound.first.c_str(), bound.second, nullptr, MS_BIND, nullptr) != 0) return 21;
            }
            if (::getgrnam("qvcanary") == nullptr) return 22;
            if (row.hideFrom == 0 && cLibraryMember(kUser, kGroup) != (row.answer == Answer::kMember))
                return 3;
            int remaining = row.hideFrom;
            FileStepHookScope hook(row.hideFrom != 0 ? hideAnswers : nullptr, &remaining);
            bool member = false;
            const int error = detail::memberOfGroup(kUser, kGroup, member, why);
            if (error == EAGAIN) {
                if (row.answer == Answer::kCannotTell && why == row.why) return 0;
                std::fprintf(stderr, "cannot tell: %s\n", why.c_str());
                return row.answer != Answer::kCannotTell ? 1 : 5;
            }
            if (error != 0) return 4;
            if (row.answer == Answer::kCannotTell) return 6;
            return member == (row.answer == Answer::kMember) ? 0 : 2;
        });
        if (code == 20 || code == 21)
            GTEST_SKIP() << "a mount namespace of its own is refused here (" << code << ")";
        if (code == 22) GTEST_SKIP() << "the group database does not read /etc/group (a cache answers)";
        EXPECT_EQ(code, 0) << "1: the check could not tell where the C library answered, 2: it answered "
                              "otherwise, 3: the C library answers otherwise than the row expects, 4: the "
                              "check failed otherwise, 5: it said another reason, 6: it answered where the "
                              "files list what the C library denied";
    }
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
