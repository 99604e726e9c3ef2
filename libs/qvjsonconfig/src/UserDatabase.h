// Who a side file may be trusted from: what the system's user and group
// databases answer about its writer, and whether that answer could look.
// The C library is the source of every answer; where it says "no such
// user" or "not a member", the system's own files (/etc/passwd and
// /etc/group, read as the C library's files source reads them) must agree,
// since the C library takes a source that could not look for one that found
// nothing. Also whether an owner or group a file shows is the one it names
// in this user namespace.
#ifndef QVJSONCONFIG_SRC_USERDATABASE_H
#define QVJSONCONFIG_SRC_USERDATABASE_H

#include <qvjsonconfig/afaWrappers/SideFile.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace qvjsonconfig {
namespace detail {

// Whether the system's user and group databases make `user` a member of
// `group`, by its primary group or a supplementary one: 0 and `member`, or
// the errno value of a database that did not answer (a user or group it
// does not know is an answer, where the system's own user and group files
// agree; where they list what the C library denied, EAGAIN, and `why` says
// what).
int memberOfGroup(uid_t user, gid_t group, bool& member, std::string& why);

// Whether a side file of `user` may be trusted over a file of `file`'s
// access, by the rule every process applies alike: 0 and `trusted`, or the
// errno value of a database that did not answer, as `memberOfGroup` says.
int trustedWriter(uid_t user, const sidefile::Access& file, bool& trusted, std::string& why);

// Whether the side file `side` (with an access ACL of its own, `acl`) may be
// judged: its owner may write the file, and no one else may write it. 0 and
// `trusted`, or the errno value of a database that did not answer, as
// `memberOfGroup` says.
int trustedSideFile(const struct stat& side, bool acl, const sidefile::Access& file, bool& trusted,
                    std::string& why);

// Whether `owner` (`group`), as a file shows it, is that user (group):
// false where it may stand for one this user namespace does not map (the
// overflow id, unless every id is mapped as itself).
bool ownerMapped(uid_t owner);
bool groupMapped(gid_t group);

}  // namespace detail
}  // namespace qvjsonconfig

#endif
