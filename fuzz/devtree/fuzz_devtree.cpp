// Builds a driver tree in a scratch directory from the input and reads it
// the way the expert does: the device-interface enumeration with type and
// device names from the input, and the PCI device iterator with its tokens
// and properties.
//
// Input: lines. "<relative path>=<content>" writes a file (creating its
// directories; the content may hold any byte but a line end); "<relative
// path>/" creates a directory; "?<type>" and
// "?<type>|<device>" are searches. Paths never leave the scratch directory:
// empty, "." and ".." components are skipped lines.
//
// Checked: a search lists exactly the interface directories of its type
// (under one device, or under every device the pattern "*" shows), sorted
// and each once; a name that would widen the search is refused and lists
// nothing; interface paths and properties stay within their limits; tokens
// have their documented form; nothing throws but qverr::Exception.
#include <qvapal/deviceInterface.h>
#include <qvapal/status.h>
#include <qverr/exception.h>
#include <qvjsonconfig/APALDeviceIterator.h>

#include <support/FuzzScratch.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using qvapal::tDeviceInterfaceIterator;
using fuzzsupport::check;
using qvapal::tStatus;

constexpr char kType[] = "drover_qv4711k";

std::string gRoot;  // ends with '/'

void clearRoot() {
    fuzzsupport::removeTree(gRoot);
    ::mkdir(gRoot.c_str(), 0700);
}

// The components of a relative path, or nothing for a path that could
// leave the root.
bool splitPath(const std::string& path, std::vector<std::string>& parts) {
    parts.clear();
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        parts.push_back(part);
        start = end + 1;
    }
    return parts.size() <= 6;
}

void makeDirectories(const std::vector<std::string>& parts, std::size_t count) {
    std::string path = gRoot;
    for (std::size_t i = 0; i < count; ++i) {
        path += parts[i];
        ::mkdir(path.c_str(), 0700);
        path += '/';
    }
}

void writeFile(const std::vector<std::string>& parts, const std::string& content) {
    makeDirectories(parts, parts.size() - 1);
    std::string path = gRoot;
    for (std::size_t i = 0; i < parts.size(); ++i) path += (i == 0 ? "" : "/") + parts[i];
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;  // a directory of that name, a name too long
    if (!content.empty()) (void)!::write(fd, content.data(), content.size());
    ::close(fd);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool widens(const std::string& name) {
    return name.empty() || name.find("..") != std::string::npos || name.find_first_of("/*?[]\\") != std::string::npos;
}

// Interface directories of `type` as the tree holds them: under `device`,
// or under every device that a "*" shows (not the hidden ones).
std::set<std::string> expectedMatches(const std::string& type, const std::string* device) {
    std::set<std::string> result;
    std::vector<std::string> devices;
    if (device != nullptr) {
        devices.push_back(*device);
    } else if (DIR* dir = ::opendir(gRoot.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] != '.') devices.push_back(e->d_name);
        }
        ::closedir(dir);
    }
    for (const std::string& d : devices) {
        const std::string interfaces = gRoot + d + "/deviceInterfaces/";
        DIR* dir = ::opendir(interfaces.c_str());
        if (dir == nullptr) continue;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.compare(0, type.size() + 1, type + "\\") == 0 && isDirectory(interfaces + name)) {
                result.insert(interfaces + name);
            }
        }
        ::closedir(dir);
    }
    return result;
}

void readProperties(const tDeviceInterfaceIterator& devices) {
    for (const char* kind : {"busProperties", "deviceProperties"}) {
        for (const char* name : {"pciVendorID", "pciSlotPath", "serialNumber", ""}) {
            tStatus status;
            std::size_t count = 0;
            devices.getProperty(kind, name, nullptr, 0, &count, status);
            if (status.code != 0) continue;
            check(count <= tDeviceInterfaceIterator::kMaxFileBytes, "a property longer than a read");
            std::vector<char> bytes(count + 1, '\x7f');
            tStatus read;
            std::size_t again = 0;
            devices.getProperty(kind, name, bytes.data(), count, &again, read);
            if (read.code == 0) check(again <= count && bytes[count] == '\x7f', "a property overran its room");
        }
    }
}

void search(const std::string& type, const std::string* device) {
    tDeviceInterfaceIterator devices(gRoot.c_str());
    tStatus status;
    if (device != nullptr) {
        devices.findForDevice(qvapal::tInterfaceType(type.c_str()), qvapal::tDeviceName(device->c_str()), status);
    } else {
        devices.findAll(qvapal::tInterfaceType(type.c_str()), status);
    }
    if (widens(type) || (device != nullptr && widens(*device))) {
        check(status.code == -52005 && devices.atEnd(), "a widening name was searched");
        return;
    }
    check(status.code == 0, "a search of a readable tree failed");
    std::vector<std::string> found;
    for (; !devices.atEnd(); devices.next()) {
        found.push_back(devices.currentEntry());
        qvapal::tInterfacePath path;
        tStatus pathStatus;
        devices.getInterfacePath(path, pathStatus);
        if (pathStatus.code == 0) check(path.length >= 1 && path.length <= sizeof path.path, "interface path length");
        readProperties(devices);
        qvapal::tBasicString name;
        tStatus nameStatus;
        devices.getDeviceName(name, nameStatus);
    }
    check(found.size() == devices.matchCount(), "the match count differs from the matches");
    check(std::is_sorted(found.begin(), found.end()), "matches out of order");
    const std::set<std::string> expected = expectedMatches(type, device);
    check(std::set<std::string>(found.begin(), found.end()) == expected && found.size() == expected.size(),
          "the matches are not the tree's interface directories");
}

void iteratePci() {
    try {
        qvjsonconfig::internal::APALDeviceIteratorPCI devices(kType, gRoot.c_str());
        std::size_t guard = 0;
        for (; !devices.atEnd() && guard < 64; devices.next(), ++guard) {
            try {
                const std::string token = devices.token();
                check(token.compare(0, 8, "PCI:VEN_") == 0 && token.find("&DEV_") != std::string::npos &&
                          token.find("&SUBSYS_") != std::string::npos && token.find("&REV_") != std::string::npos,
                      "a token out of form");
            } catch (const qverr::Exception&) {
            }
            try {
                check(devices.interfacePath().size() <= 255, "an interface path over 255 bytes");
            } catch (const qverr::Exception&) {
            }
            try {
                std::string text;
                devices.deviceProperty("serialNumber", text);
                std::uint32_t value = 0;
                devices.busProperty("pciRevision", value);
            } catch (const qverr::Exception&) {
            }
            (void)devices.deviceName();
        }
    } catch (const qverr::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gRoot = fuzzsupport::scratchDirectory("fuzz_devtree") + "/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;
    clearRoot();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::pair<std::string, std::string>> searches;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (int lines = 0; start < input.size() && lines < 64; ++lines) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        std::string line = input.substr(start, end - start);
        start = end + 1;
        const bool isSearch = !line.empty() && line[0] == '?';
        const std::size_t equals = isSearch ? std::string::npos : line.find('=');
        // Names are C strings; only file content may hold NUL bytes.
        if (line.substr(0, equals).find('\0') != std::string::npos) continue;
        if (isSearch) {
            const std::size_t bar = line.find('|');
            searches.emplace_back(line.substr(1, bar == std::string::npos ? std::string::npos : bar - 1),
                                  bar == std::string::npos ? std::string("\n") : line.substr(bar + 1));
            continue;
        }
        if (equals == std::string::npos) {
            if (!line.empty() && line.back() == '/') line.pop_back();
            if (splitPath(line, parts)) makeDirectories(parts, parts.size());
        } else if (splitPath(line.substr(0, equals), parts)) {
            writeFile(parts, line.substr(equals + 1));
        }
    }
    search(kType, nullptr);
    for (const auto& s : searches) {
        // "\n" cannot come from a line: it stands for "no device".
        search(s.first, s.second == "\n" ? nullptr : &s.second);
    }
    iteratePci();
    return 0;
}
