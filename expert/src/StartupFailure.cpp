#include <orvelexpert/StartupFailure.h>

#include <qvapal/status.h>
#include <qverr/exception.h>
#include <qverr/json.h>
#include <qverr/systemError.h>
#include <qvsdbg/qvsdbg.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <vector>

namespace OrvelVudEVIExpert {

namespace {

constexpr std::int32_t kErrorLevel = QVSDBG_LEVEL_ERROR;
// The comment of a configuration file that could not be opened or created.
constexpr char kOpenComment[] = "Failed to open file";

// The unescaped string member `key` of the JSON object at `object`; "" when
// there is none.
std::string stringMember(const char* object, const char* key) {
    std::uint64_t length = 0;
    const char* raw = qverr::json::getString(qverr::json::findMember(object, key), nullptr, &length);
    if (raw == nullptr) return {};
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    if (qverr::json::unescapeString(raw, length, text.data()) == nullptr) return std::string(raw, length);
    return text.data();
}

// The system's (or the loader's) text of the payload's "internal_error".
std::string systemText(const qverr::Status& status) {
    return stringMember(qverr::json::findMember(status.payload(), "internal_error"), "string");
}

// The first "comment" of the payload's message parameters, e.g. "Failed to
// write file".
std::string comment(const qverr::Status& status) {
    const char* info = qverr::json::findMember(status.payload(), "translator_info");
    for (const char* element = qverr::json::firstElement(qverr::json::findMember(info, "ordered_data"));
         element != nullptr; element = qverr::json::nextElement(qverr::json::parseValue(element))) {
        if (stringMember(element, "type") == "comment") return stringMember(element, "comment");
    }
    return {};
}

std::string errnoText(int error) {
    char buffer[qverr::kErrnoTextSize];
    return qverr::describeErrno(error, buffer, sizeof buffer);
}

// "owned by uid U, mode 0NNN; the expert runs as uid E".
std::string ownership(const struct stat& info) {
    char text[96];
    std::snprintf(text, sizeof text, "owned by uid %u, mode %04o; the expert runs as uid %u",
                  static_cast<unsigned>(info.st_uid), static_cast<unsigned>(info.st_mode & 07777),
                  static_cast<unsigned>(::geteuid()));
    return text;
}

// Whether this process may access `path` as `mode` asks, judged with its
// effective ids as the open was; errno tells why not.
bool mayAccess(const std::string& path, int mode) { return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

std::string parentDirectory(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A configuration file that could not be opened. The payload keeps the errno
// of the last open attempt, which for a file that could not be created is
// only "No such file or directory": the file and its directory are looked at
// again to say what stands in the way.
std::string openFailure(const std::string& path, const std::string& reported) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!mayAccess(path, R_OK | W_OK)) {
            const int error = errno;
            return "cannot open " + path + ": " + errnoText(error) + " (" + ownership(info) + ")";
        }
        return "cannot open " + path + ": " + reported;
    }
    const int error = errno;
    if (error == ENOENT) {
        const std::string directory = parentDirectory(path);
        struct stat directoryInfo {};
        if (::stat(directory.c_str(), &directoryInfo) != 0) {
            return "cannot open " + path + ": " + errnoText(errno) + " (the expert does not create its directories)";
        }
        if (!mayAccess(directory, W_OK | X_OK)) {
            const int refused = errno;
            return "cannot create " + path + ": " + errnoText(refused) + " (" + directory + " is " +
                   ownership(directoryInfo) + ")";
        }
    }
    return "cannot open " + path + ": " + (reported.empty() ? errnoText(error) : reported);
}

std::string statusFailure(const StartupStep& step, const qverr::Status& status) {
    const std::string text = systemText(status);
    if (step.library != nullptr) {
        return std::string("cannot load ") + step.library + ": " + (text.empty() ? status.payload() : text);
    }
    if (!step.file.empty()) {
        // The file operations say what failed in a comment; anything else
        // went wrong in the text (the configuration's own line says where).
        const std::string what = comment(status);
        if (status.code == qvapalerr_resourceNotFound && what == kOpenComment) return openFailure(step.file, text);
        if (what.empty()) return "cannot load " + step.file + ": status " + std::to_string(status.code) + " " + status.payload();
        return what + " " + step.file + ": " + (text.empty() ? status.payload() : text);
    }
    return "status " + std::to_string(status.code) + " " + status.payload();
}

}  // namespace

std::string describeStartupFailure(const StartupStep& step) {
    try {
        throw;
    } catch (const qverr::ExceptionBase& error) {
        return statusFailure(step, error.status());
    } catch (const std::exception& error) {
        std::string text = error.what();
        if (!step.file.empty()) text += " (" + step.file + ")";
        return text;
    } catch (...) {
        return "an exception of unknown type";
    }
}

void reportStartupFailure(const StartupStep& step) noexcept {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    try {
        const std::string reason = describeStartupFailure(step);
        qvsdbg_printMessage(kErrorLevel, &site, "Initialize failed while %s: %s", step.action, reason.c_str());
    } catch (...) {
        qvsdbg_printMessage(kErrorLevel, &site, "Initialize failed while %s", step.action);
    }
}

}  // namespace OrvelVudEVIExpert
