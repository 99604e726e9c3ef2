// Access ACLs for the tests of files shared by several users, set as the
// kernel stores them, so that no ACL library is needed.
#ifndef QVJSONCONFIG_TESTS_ACLSUPPORT_H
#define QVJSONCONFIG_TESTS_ACLSUPPORT_H

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {

// An entry of an access ACL as the kernel stores it; `perm` holds the mode's
// bits (4 read, 2 write).
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};

constexpr std::uint16_t kUserObj = 0x01;
constexpr std::uint16_t kUser = 0x02;
constexpr std::uint16_t kGroupObj = 0x04;
constexpr std::uint16_t kMask = 0x10;
constexpr std::uint16_t kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// Gives `path` the access ACL `entries` (its mode's bits follow), written
// as the extended attribute in the kernel's format: a version, then the
// entries sorted by tag and id, little-endian. 0 or the errno value.
inline int setAccessAcl(const std::string& path, std::vector<AclEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](const AclEntry& one, const AclEntry& other) {
        return one.tag != other.tag ? one.tag < other.tag : one.id < other.id;
    });
    std::string value;
    const auto put = [&value](std::uint32_t field, int bytes) {
        for (int i = 0; i < bytes; ++i) value += static_cast<char>((field >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const AclEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.perm, 2);
        put(entry.id, 4);
    }
    const int set = ::setxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size(), 0);
    return set == 0 ? 0 : errno;
}

// The lodger may write by a named entry; the owning group may only read,
// though the mask (the mode's group bits) shows g+w.
inline const std::vector<AclEntry> kLodgerWrites = {
    {kUserObj, 6, kNoId}, {kUser, 6, kLodger}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOther, 4, kNoId},
};

}  // namespace test
}  // namespace qvjsonconfig

#endif
