// Arbitrary /etc/passwd and /etc/group, with /etc/nsswitch.conf making them
// the only source of the user and group databases, judged by the check that
// a "no" of the C library's is one its files agree with.
//
// The files are the only source and they can be read, so every "no" of the
// C library's is healthy: the check must never take it for a source that
// failed. Where the C library's answers are hidden (as it hides a source
// that failed), the check must fail exactly where the C library, asked
// plainly, finds the user, and where it reports a membership the files list,
// the C library must give that membership too.
//
// Input: byte 0 picks the user (bit 0), the group (bits 1-2) and which of
// the C library's answers are hidden (bits 3-4: none, all, the group's);
// byte 1 where the rest is split into the user file and the group file.
#include <grp.h>
#include <pwd.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <sched.h>
#include <support/FuzzScratch.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "UserDatabase.h"

namespace {

using fuzzsupport::check;
using qvjsonconfig::testing::FileStep;

constexpr uid_t kUsers[] = {7001, 7002};
constexpr gid_t kGroups[] = {7100, 7101, 7001, 7002};

std::string gPasswd;
std::string gGroup;
bool gReady = false;

// Hides the C library's answers from the one the int at `context` numbers on.
int hideAnswers(FileStep step, void* context) {
    if (step != FileStep::kSource) return 0;
    int& remaining = *static_cast<int*>(context);
    return --remaining <= 0 ? EIO : 0;
}

// The C library's own answer with the files as its source.
bool cLibraryMember(uid_t user, gid_t group) {
    const struct passwd* const entry = ::getpwuid(user);
    if (entry == nullptr) return false;
    std::vector<gid_t> groups(1024);
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) return false;
    }
    return std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Files of the fuzzer's own over the system's, seen by no other process.
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::fprintf(stderr, "fuzz_userfiles: no mount namespace of its own here; inputs are passed over\n");
        return 0;
    }
    const std::string& scratch = fuzzsupport::scratchDirectory("fuzz_userfiles");
    gPasswd = scratch + "/passwd";
    gGroup = scratch + "/group";
    const std::string nsswitch = scratch + "/nsswitch.conf";
    const std::string sources = "passwd: files\ngroup: files\n";
    fuzzsupport::writeFile(gPasswd, "", 0);
    fuzzsupport::writeFile(gGroup, "", 0);
    fuzzsupport::writeFile(nsswitch, sources.data(), sources.size());
    for (const auto& [file, over] :
         {std::make_pair(gPasswd, "/etc/passwd"), std::make_pair(gGroup, "/etc/group"),
          std::make_pair(nsswitch, "/etc/nsswitch.conf")}) {
        check(::mount(file.c_str(), over, nullptr, MS_BIND, nullptr) == 0, "a file cannot be bound");
    }
    gReady = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!gReady || size < 2) return 0;
    const uid_t user = kUsers[data[0] & 1];
    const gid_t group = kGroups[(data[0] >> 1) & 3];
    const int hideFrom = (data[0] >> 3) & 3;
    if (hideFrom == 3) return 0;
    const std::size_t rest = size - 2;
    const std::size_t split = rest * data[1] / 255;
    // Written through the bound inodes, which the C library opens anew for
    // every look-up.
    fuzzsupport::writeFile(gPasswd, data + 2, split);
    fuzzsupport::writeFile(gGroup, data + 2 + split, rest - split);

    const bool found = ::getpwuid(user) != nullptr;
    const bool member = cLibraryMember(user, group);
    int remaining = hideFrom;
    qvjsonconfig::testing::setFileStepHook(hideFrom != 0 ? hideAnswers : nullptr, &remaining);
    bool checked = false;
    std::string why;
    const int error = qvjsonconfig::detail::memberOfGroup(user, group, checked, why);
    qvjsonconfig::testing::setFileStepHook(nullptr, nullptr);
    check(error == 0 || error == EAGAIN, "the check failed otherwise than with EAGAIN");
    switch (hideFrom) {
        case 0:
            check(error == 0, "a healthy no of the C library taken for a source that failed");
            check(checked == member, "the check answers otherwise than the C library");
            break;
        case 1:
            check((error == EAGAIN) == found, "the files' user is not the C library's");
            break;
        default:
            // The user's primary group is answered by the user's entry, which
            // is not hidden; any other membership only by the group's.
            if (error == EAGAIN) check(member, "the files list a membership the C library does not give");
            break;
    }
    return 0;
}
