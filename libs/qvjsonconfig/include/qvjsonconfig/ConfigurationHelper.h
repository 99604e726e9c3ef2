// The device-configuration document: its versions and its default form.
//
// A configuration file holds one JSON object:
//   "version"                    the version the file was written with
//   "oldest_compatible_version"  the oldest software version that reads it
//   "devices"                    device token -> the device's stored attributes
// written exactly as cJSON's formatted printer prints it. Any other top-level
// member is dropped when the file is next written.
#ifndef QVJSONCONFIG_CONFIGURATIONHELPER_H
#define QVJSONCONFIG_CONFIGURATIONHELPER_H

#include <cjson/cJSON.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvjsonconfig {

// The document version this software writes, and the oldest file version it
// still reads.
constexpr std::uint32_t kSupportedVersion = 1;
constexpr std::uint32_t kOldestCompatibleVersion = 1;

// Member names of the document.
constexpr const char kVersionKey[] = "version";
constexpr const char kOldestCompatibleVersionKey[] = "oldest_compatible_version";
constexpr const char kDevicesKey[] = "devices";

// A new document {"version": 1, "oldest_compatible_version": 1,
// "devices": {}}, owned by the caller. Throws std::bad_alloc.
cJSON* defaultDocument();

// Refuses a parsed document this software cannot read:
//   "version" below the oldest compatible version of the software:
//       qvkzl::kErrorSoftwareTooNewForFile
//   the file's oldest compatible version (its "version" when the member is
//   absent) above the supported version: qvkzl::kErrorFileTooNewForSoftware
// Both carry the file version, the supported version and the software's
// oldest compatible version as message parameters. A missing "version" is
// -52006, a member that is not a number -52004, a document that is not an
// object -52004; numbers outside 32 bits throw the Boost overflow exceptions.
void checkVersion(const cJSON* document);

// True when some element of `names` equals `name` under
// qv::cmn::compareUtf8NoCase.
bool containsNoCase(const std::string& name, const std::vector<std::string>& names);

}  // namespace qvjsonconfig

#endif
