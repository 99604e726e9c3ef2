// Member access the JSON helpers do not offer, shared by every configuration
// file of the system: lookups that may find nothing without throwing,
// lookups by exact member name (device tokens and debug-session device names
// are compared byte for byte), removal of one particular member, and the
// check for repeated member names.
#ifndef QVJSONCONFIG_JSONACCESS_H
#define QVJSONCONFIG_JSONACCESS_H

#include <cjson/cJSON.h>

namespace qvjsonconfig {

// The first member of `object` named `name` ignoring ASCII case, or null
// (also when `object` is not an object).
cJSON* findMemberNoCase(cJSON* object, const char* name) noexcept;
const cJSON* findMemberNoCase(const cJSON* object, const char* name) noexcept;

// The first member of `object` whose name has exactly the bytes of `name`,
// or null (also when `object` is not an object).
cJSON* findMemberExact(cJSON* object, const char* name) noexcept;
const cJSON* findMemberExact(const cJSON* object, const char* name) noexcept;

// Detaches and deletes `member` when it is a member of `object`; returns
// whether it was.
bool deleteMember(cJSON* object, cJSON* member) noexcept;

// Detaches and deletes `member`, which must be a member of `object`, without
// looking for it.
void deleteKnownMember(cJSON* object, cJSON* member) noexcept;

// Puts `replacement` (detached, named as it should be) in the place of
// `member`, which must be a member of `object`, and returns `member`
// detached and whole.
cJSON* exchangeKnownMember(cJSON* object, cJSON* member, cJSON* replacement) noexcept;

// The first member, anywhere in the tree under `root`, whose name repeats
// the name of an earlier member of the same object, or null. Names are
// compared as the configuration code looks them up: byte for byte in
// `exactObject` (the object keyed by device), ignoring ASCII case in every
// other object. A configuration file holding such a member is refused: a
// lookup would see only the first, and the second would come back after
// the first was edited or removed. With `exactNamesKnownUnique`, the
// caller has already refused repeated names in `exactObject` itself, which
// is then only searched below.
const cJSON* findRepeatedMemberName(const cJSON* root, const cJSON* exactObject,
                                    bool exactNamesKnownUnique = false);

}  // namespace qvjsonconfig

#endif
