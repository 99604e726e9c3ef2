// Raise sites of the device-configuration library.
#ifndef QVJSONCONFIG_SRC_RAISE_H
#define QVJSONCONFIG_SRC_RAISE_H

#include <qvapal/status.h>
#include <qverr/status.h>

#include <cstdint>
#include <string>

namespace qvjsonconfig {
namespace detail {

constexpr const char* kComponent = qvapal::kComponentName;

// Source paths recorded in payloads.
constexpr const char kLockableFileSource[] =
    "./dep_mirror/deps/qvjsonconfig/includes/qvjsonconfig/afaWrappers/LockableFile.cpp";
constexpr const char kLockableFileHeader[] =
    "./dep_mirror/deps/qvjsonconfig/includes/qvjsonconfig/afaWrappers/LockableFile.h";
constexpr const char kConfigurationHelperSource[] =
    "./dep_mirror/deps/qvjsonconfig/includes/qvjsonconfig/ConfigurationHelper.cpp";
constexpr const char kConfigurationDataSource[] =
    "./dep_mirror/deps/qvjsonconfig/includes/qvjsonconfig/ConfigurationData.cpp";
constexpr const char kConfigurationSource[] =
    "./dep_mirror/deps/qvjsonconfig/includes/qvjsonconfig/Configuration.cpp";

// What a failed file operation adds to its payload.
struct FileFailure {
    const char* comment;   // the "comment" element of "ordered_data"
    const char* path;      // "kUsageTypeFilePath", or null for none
    int errorNumber;       // for "internal_error"
    bool withErrorNumber;  // whether "internal_error" is written
};

// Raises `code` at `site` with the file failure's payload and throws it as
// qverr::Exception.
[[noreturn]] void throwFileFailure(std::int32_t code, const qverr::SourceLocation& site,
                                   const FileFailure& failure);

// Raises kEndOfData at `site` with the comment, the errno value and the
// path, when there is one, and throws it.
[[noreturn]] void throwEndOfData(const qverr::SourceLocation& site, const char* comment, int errorNumber,
                                 const char* path = nullptr);

// Raises `code` at `site` with the token as "kUsageTypeToken" and throws it.
[[noreturn]] void throwWithToken(std::int32_t code, const qverr::SourceLocation& site,
                                 const std::string& token);

// The JSON helpers' ObjectItemNotFound error (-52006,
// "jsonErrorsObjectItemNotFound") raised at `site`, for lookups this library
// makes by exact member name.
[[noreturn]] void throwObjectItemNotFound(const qverr::SourceLocation& site);

}  // namespace detail
}  // namespace qvjsonconfig

#endif
