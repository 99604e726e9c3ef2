// Shared fixtures of the expert's tests: a temporary shared-state directory
// holding the main configuration directory, file helpers, and a probe that
// tries a file's whole-file lock from another process.
#ifndef ORVELEXPERT_TESTS_TESTSUPPORT_H
#define ORVELEXPERT_TESTS_TESTSUPPORT_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <orvelexpert/ConfigurationSources.h>
#include <qverr/exception.h>
#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/LockProbe.h>
#include <qvtestsupport/ScratchDir.h>
#include <qvtestsupport/ThrownCode.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/propertybag.h>
#include <vudevicpp/propertybaghandle.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvelexperttest {

// The HRESULT `call` throws as an HResultException (0 when none).
inline HRESULT thrownHResult(const std::function<void()>& call) {
    try {
        call();
    } catch (const vudevicpp::HResultException& e) {
        return e.hresult();
    }
    return 0;
}

// An empty property bag of the host's dynamic kind.
inline vudevicpp::PropertyBagHandle newBag() {
    return vudevicpp::PropertyBagHandle::attach(CkzDynamicPropertyBagObject::CreateInstance());
}

// A fresh directory standing for sharedstatedir, removed with everything in
// it at the end of the test.
class TempRoot : public qvtestsupport::ScratchDir {
  public:
    TempRoot() : ScratchDir("orvelexpert") {}

    // Creates the main configuration directory below the root.
    void makeMainDirectory() const { makeDirectory(OrvelVudEVIExpert::mainDirectory(path())); }

    // Creates `directory` with its parents (the expert creates none).
    static void makeDirectory(const std::string& directory) {
        const std::string command = "mkdir -p '" + directory + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("mkdir failed");
    }
};

using qvtestsupport::readFile;
using qvtestsupport::writeFile;

// Rewrites an existing file under its whole-file lock, as a careful editor
// would: a configuration loading it meanwhile waits and then sees all of it.
inline void writeFileLocked(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("open failed: " + path);
    const bool written = ::flock(fd, LOCK_EX) == 0 && ::ftruncate(fd, 0) == 0 &&
                         ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    if (!written) throw std::runtime_error("write failed: " + path);
}

inline bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

using qvtestsupport::thrownCode;

// cJSON's formatted print of a JSON text, as configuration files are written.
inline std::string formatted(const std::string& json) {
    qvjsonlh::CppJson tree(json);
    return qvjsonlh::printFormatted(tree.get());
}

using qvtestsupport::otherProcessCanLock;

// The stored attributes of a simulated IF module as the expert creates it.
inline std::string simulatedDevice(const std::string& alias, std::uint32_t productId = 0x4E04,
                                   int chassis = 1, int slot = 2) {
    return R"({"serial_number": "SN-)" + alias + R"(", "simulated": true, "alias": ")" + alias +
           R"(", "uuid": "uuid-)" + alias + R"(", "device_id": 15761, "subsystem_id": )" + std::to_string(productId) +
           R"(, "pxi_chassis_number": )" + std::to_string(chassis) + R"(, "pxi_slot_number": )" +
           std::to_string(slot) + "}";
}

// A configuration document holding `devices` (the members of "devices").
inline std::string configuration(const std::string& devices) {
    return formatted(R"({"version": 1, "oldest_compatible_version": 1, "devices": {)" + devices + "}}");
}

}  // namespace orvelexperttest

#endif
