// qvdevlist: lists the device interfaces the driver publishes, with each
// interface's path and its device's bus and device properties.
//
//   qvdevlist [--root DIR] [--type TYPE] [--device NAME]
//
// --root reads another tree than the driver's (a fixture, for example).
#include <qvapal/basicString.h>
#include <qvapal/deviceInterface.h>
#include <qvapal/standardOutput.h>
#include <qvapal/status.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qvapal::tBasicString;
using qvapal::tDeviceInterfaceIterator;
using qvapal::tStatus;

constexpr const char kDefaultType[] = "drover_qv4711k";

struct Options {
    std::string root = tDeviceInterfaceIterator::kDriverRoot;
    std::string type = kDefaultType;
    std::string device;
    bool oneDevice = false;
};

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: qvdevlist [--root DIR] [--type TYPE] [--device NAME]\n"
                 "Lists the driver's device interfaces of one type (default %s)\n"
                 "under DIR (default %s).\n"
                 "Exit status: 0 when everything was listed; 1 when the tree, an\n"
                 "interface or a property could not be read, or the list could not be\n"
                 "written (named on standard error); 2 for a wrong command line.\n",
                 kDefaultType, tDeviceInterfaceIterator::kDriverRoot);
}

void reportStatus(const char* what, const tStatus& status) {
    std::fprintf(stderr, "qvdevlist: %s failed with status %lld", what, static_cast<long long>(status.code));
    if (status.file[0] != '\0') std::fprintf(stderr, " (%s:%llu)", status.file, static_cast<unsigned long long>(status.line));
    std::fprintf(stderr, "\n");
}

// Driver text is shown only when it is plain printable text; anything
// else is shown as bytes, so nothing it holds reaches the terminal raw.
bool printable(const std::string& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

std::string hexBytes(const std::string& bytes) {
    std::string out;
    char part[4];
    for (unsigned char c : bytes) {
        std::snprintf(part, sizeof part, out.empty() ? "%02X" : " %02X", c);
        out += part;
    }
    return out;
}

// A property is a number of at most 4 little-endian bytes, or a text
// followed by one terminating byte.
std::string describeValue(const std::string& bytes) {
    if (bytes.size() >= 2 && bytes.back() == '\0' && printable(bytes.substr(0, bytes.size() - 1))) {
        return "\"" + bytes.substr(0, bytes.size() - 1) + "\"";
    }
    if (!bytes.empty() && bytes.size() <= 4) {
        unsigned long value = 0;
        for (std::size_t i = bytes.size(); i > 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i - 1]);
        return std::to_string(value) + " (" + hexBytes(bytes) + ")";
    }
    return "(" + hexBytes(bytes) + ")";
}

// The names in a folder of properties, sorted; false (reported) when the
// folder is there but cannot be read. A device without the folder has no
// properties of that kind.
bool propertyNames(const std::string& directory, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
        if (errno == ENOENT) return true;
        std::fprintf(stderr, "qvdevlist: cannot list %s: %s\n", directory.c_str(), std::strerror(errno));
        return false;
    }
    int error = 0;
    for (;;) {
        errno = 0;  // readdir tells its end from a failure only by errno
        const dirent* e = readdir(dir);
        if (e == nullptr) {
            error = errno;
            break;
        }
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    closedir(dir);
    if (error != 0) {
        std::fprintf(stderr, "qvdevlist: cannot list %s: %s\n", directory.c_str(), std::strerror(error));
        return false;
    }
    std::sort(names.begin(), names.end());
    return true;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Prints one kind of property; returns false after a read error.
bool printProperties(const tDeviceInterfaceIterator& it, const char* kind) {
    const std::string deviceDir = parentOf(parentOf(it.currentEntry()));
    std::vector<std::string> names;
    if (!propertyNames(deviceDir + "/" + kind, names)) return false;
    std::printf("  %s:%s\n", kind, names.empty() ? " none" : "");
    for (const std::string& name : names) {
        std::size_t size = 0;
        tStatus query;  // the size query always reports "too small"
        it.getProperty(kind, name.c_str(), nullptr, 0, &size, query);
        if (query.code != qvapalerr_bufferTooSmall) {
            reportStatus(("reading " + name).c_str(), query);
            return false;
        }
        std::string value(size, '\0');
        tStatus s;
        it.getProperty(kind, name.c_str(), value.data(), value.size(), &size, s);
        if (s.isFatal()) {
            reportStatus(("reading " + name).c_str(), s);
            return false;
        }
        value.resize(size);
        std::printf("    %s = %s\n", printable(name) ? name.c_str() : hexBytes(name).c_str(), describeValue(value).c_str());
    }
    return true;
}

int list(const Options& options) {
    // A tree that is not there would list as an empty one.
    struct stat root {};
    const bool found = ::stat(options.root.c_str(), &root) == 0;
    if (!found || !S_ISDIR(root.st_mode)) {
        std::fprintf(stderr, "qvdevlist: cannot list %s: %s\n", options.root.c_str(),
                     found ? "not a directory" : std::strerror(errno));
        return 1;
    }
    tDeviceInterfaceIterator it(options.root.c_str());
    tStatus s;
    const qvapal::tInterfaceType type(options.type.c_str());
    if (options.oneDevice) {
        it.findForDevice(type, qvapal::tDeviceName(options.device.c_str()), s);
    } else {
        it.findAll(type, s);
    }
    if (s.isFatal()) {
        reportStatus("searching", s);
        return 1;
    }
    if (it.atEnd()) {
        std::printf("no device interfaces of type %s under %s\n", options.type.c_str(), options.root.c_str());
        return 0;
    }
    int failures = 0;
    for (; !it.atEnd(); it.next()) {
        tStatus entry;
        tBasicString device;
        it.getDeviceName(device, entry);
        qvapal::tInterfacePath path{};
        it.getInterfacePath(path, entry);
        if (entry.isFatal()) {
            reportStatus("reading an interface", entry);
            ++failures;
            continue;
        }
        const std::string interfaceName = std::string(it.currentEntry()).substr(parentOf(it.currentEntry()).size() + 1);
        const std::string pathText(path.path, path.length - 1);
        std::printf("%s\n", printable(std::string(device.view())) ? device.c_str() : hexBytes(std::string(device.view())).c_str());
        std::printf("  interface: %s\n", printable(interfaceName) ? interfaceName.c_str() : hexBytes(interfaceName).c_str());
        std::printf("  path: %s\n", printable(pathText) ? pathText.c_str() : hexBytes(pathText).c_str());
        if (!printProperties(it, "busProperties")) ++failures;
        if (!printProperties(it, "deviceProperties")) ++failures;
    }
    return failures == 0 ? 0 : 1;
}

// The tool's work; returns its exit status before standard output is checked.
int runCommandLine(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
        std::string problem = arg + " needs a value";
        if (arg == "--root") {
            ok = value(options.root);
        } else if (arg == "--type") {
            ok = value(options.type);
        } else if (arg == "--device") {
            ok = value(options.device);
            options.oneDevice = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            ok = false;
            problem = "unknown argument " + arg;
        }
        if (!ok) {
            std::fprintf(stderr, "qvdevlist: %s\n", problem.c_str());
            usage(stderr);
            return 2;
        }
    }
    return list(options);
}

}  // namespace

int main(int argc, char** argv) {
    return qvapal::closeStandardOutput("qvdevlist", runCommandLine(argc, argv));
}
