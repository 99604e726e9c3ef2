/*
 * Builds the default configuration document and checks a loaded document's version fields against
 * the range this software reads. When they do not fit, it throws an exception that carries the
 * file's version, the supported version and the oldest compatible version. It also tests a name
 * against a list case-insensitively in UTF-8.
 */
#include <qvcmn/unicode.h>
#include <qverr/exception.h>
#include <qvjsonconfig/ConfigurationHelper.h>
#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvjsonconfig/jsonAccess.h>
#include <qvkzl/OrderedDataBuilder.h>
#include <qvkzl/errors.h>

#include "raise.h"

namespace qvjsonconfig {

namespace {

using detail::kComponent;
using detail::kConfigurationHelperSource;

// A file older than the software can read is reported under the software-too-new name, and the
// reverse below.
const qverr::SourceLocation kFileTooOld = {kConfigurationHelperSource, 62, kComponent,
                                           qvkzl::names::kErrorSoftwareTooNewForFile};
const qverr::SourceLocation kFileTooNew = {kConfigurationHelperSource, 68, kComponent,
                                           qvkzl::names::kErrorFileTooNewForSoftware};

// Sets the code at `site`, attaches the three versions as ordered usage data, then throws; it
// never returns.
[[noreturn]] void throwVersionError(std::int32_t code, const qverr::SourceLocation& site,
                                    std::uint32_t fileVersion) {
    qverr::Exception error;
    error.status().setCodeAt(code, site);
    qvkzl::OrderedDataBuilder(error.status(), qvkzl::kTranslatorName)
        .addUInt32Usage(qvkzl::kUsageTypeFileVersion, fileVersion)
        .addUInt32Usage(qvkzl::kUsageTypeSupportedVersion, kSupportedVersion)
        .addUInt32Usage(qvkzl::kUsageTypeOldestCompatibleVersion, kOldestCompatibleVersion);
    throw error;
}

}  // namespace

// Each child stays with its CppJson until it is added, and is then released to the document; the
// caller owns the returned tree.
cJSON* defaultDocument() {
    qvjsonlh::CppJson document(qvjsonlh::createObject());
    qvjsonlh::CppJson version(qvjsonlh::createUInt32(kSupportedVersion));
    qvjsonlh::addMember(document.get(), kVersionKey, version.get());
    version.release();
    qvjsonlh::CppJson oldest(qvjsonlh::createUInt32(kOldestCompatibleVersion));
    qvjsonlh::addMember(document.get(), kOldestCompatibleVersionKey, oldest.get());
    oldest.release();
    qvjsonlh::CppJson devices(qvjsonlh::createObject());
    qvjsonlh::addMember(document.get(), kDevicesKey, devices.get());
    devices.release();
    return document.release();
}

// Example with an oldest compatible version of 2 and a supported version of 5: version 1 throws
// too-old; version 7 with oldest 4 passes; version 7 without an oldest key counts its oldest as 7
// and throws too-new.
void checkVersion(const cJSON* document) {
    // The file's own oldest compatible version; without one, the file is
    // assumed to need its own version.
    const bool hasOldest = findMemberNoCase(document, kOldestCompatibleVersionKey) != nullptr;
    std::uint32_t fileOldest = 0;
    if (hasOldest) fileOldest = qvjsonlh::getUInt32Member(document, kOldestCompatibleVersionKey);
    const std::uint32_t fileVersion = qvjsonlh::getUInt32Member(document, kVersionKey);
    if (!hasOldest) fileOldest = fileVersion;

    if (fileVersion < kOldestCompatibleVersion) {
        throwVersionError(qvkzl::kErrorSoftwareTooNewForFile, kFileTooOld, fileVersion);
    }
    if (fileOldest > kSupportedVersion) {
        throwVersionError(qvkzl::kErrorFileTooNewForSoftware, kFileTooNew, fileVersion);
    }
}

bool containsNoCase(const std::string& name, const std::vector<std::string>& names) {
    for (const std::string& candidate : names) {
        if (qv::cmn::compareUtf8NoCase(name, candidate) == 0) return true;
    }
    return false;
}

}  // namespace qvjsonconfig
