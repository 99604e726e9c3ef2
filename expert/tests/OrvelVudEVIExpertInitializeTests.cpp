// A failed start of the expert says why: one debug line names the step,
// the file or library, and the system's text, while the code (and so the
// host's HRESULT) stays what it was. Likewise a device entry that stops the
// item listing is named with its member. The program runs with the standard
// shared-state directory moved into a fresh root (see the relocated main).
// Built a second time with QV_HARDWARE_LIBRARY_MISSING, over a library path
// without the platform hardware library, for the library case alone.
#include "OrvelVudEVIExpertTestSupport.h"
#include "../../libs/qvjsonconfig/tests/SyncTestSupport.h"

#include <haldynlib/LibBinding.h>
#include <qverr/exception.h>
#include <qvsdbg/qvsdbg.h>
#include <vudevicpp/expertadapter.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/propertybaghandle.h>

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern "C" HRESULT createOrvelVudEVIExpert(void** out);

namespace {

using namespace orvelexperttest;
using qvjsonconfig::test::LogCapture;

constexpr char kLinePrefix[] = "Initialize failed while ";

// The message of the one captured line that reports a failed start, without
// its prefix and newline; a test failure when there is not exactly one.
std::string startupLine(const std::vector<std::string>& lines) {
    std::string found;
    int count = 0;
    for (const std::string& line : lines) {
        const std::size_t at = line.find(kLinePrefix);
        if (at == std::string::npos) continue;
        ++count;
        found = line.substr(at);
        if (!found.empty() && found.back() == '\n') found.pop_back();
    }
    EXPECT_EQ(count, 1) << ::testing::PrintToString(lines);
    return found;
}

// Builds the expert over `tree`, expecting it to fail; returns the code.
std::int32_t failedStartCode(const ExpertTree& tree) {
    vudevicpp::SyncNotificationHandler sink(nullptr);
    return thrownCode([&] { OrvelVudEVIExpert::OrvelVudEVIExpert expert(&sink, tree.locations()); });
}

#ifndef QV_HARDWARE_LIBRARY_MISSING

std::string missingDirectoryLine(const std::string& step, const std::string& file) {
    return kLinePrefix + step + ": cannot open " + file +
           ": No such file or directory (the expert does not create its directories)";
}

struct MissingDirectory {
    const char* name;
    std::function<std::string(const ExpertTree&)> directory;  // removed before the start
    const char* step;
    std::function<std::string(const ExpertTree&)> file;       // named in the line
};

void PrintTo(const MissingDirectory& c, std::ostream* out) { *out << c.name; }

class MissingDirectoryTest : public ::testing::TestWithParam<MissingDirectory> {};

TEST_P(MissingDirectoryTest, StartFailsNamingTheFileAndThatDirectoriesAreNotCreated) {
    const MissingDirectory& c = GetParam();
    ExpertTree tree;
    std::filesystem::remove_all(c.directory(tree));
    LogCapture log;
    EXPECT_EQ(failedStartCode(tree), qvapalerr_resourceNotFound);
    EXPECT_EQ(startupLine(log.lines()), missingDirectoryLine(c.step, c.file(tree)));
    EXPECT_FALSE(fileExists(c.directory(tree)));
}

INSTANTIATE_TEST_SUITE_P(
    Initialize, MissingDirectoryTest,
    ::testing::Values(
        MissingDirectory{"Main", [](const ExpertTree& t) { return std::filesystem::path(t.mainFile()).parent_path().string(); },
                         "opening the main configuration", [](const ExpertTree& t) { return t.mainFile(); }},
        MissingDirectory{"Head", [](const ExpertTree& t) { return t.headDirectory(); },
                         "opening the simulated radio head configuration",
                         [](const ExpertTree& t) { return t.headFile(); }},
        MissingDirectory{"Switch",
                         [](const ExpertTree& t) { return std::filesystem::path(t.switchFile()).parent_path().string(); },
                         "opening the simulated RF switch configuration",
                         [](const ExpertTree& t) { return t.switchFile(); }}),
    [](const ::testing::TestParamInfo<MissingDirectory>& info) { return std::string(info.param.name); });

// A configuration that opens but cannot be loaded is not reported as a file
// that cannot be opened, although its code is the same.
TEST(Initialize, ConfigurationThatCannotBeLoadedIsNotCalledUnopenable) {
    ExpertTree tree;
    writeFile(tree.mainFile(), R"({"version": 1, "oldest_compatible_version": 1})");
    LogCapture log;
    EXPECT_EQ(failedStartCode(tree), qvapalerr_resourceNotFound);
    const std::string line = startupLine(log.lines());
    EXPECT_EQ(line.rfind(std::string(kLinePrefix) + "opening the main configuration: cannot load " + tree.mainFile() +
                             ": status -52006 {\"error_constant\":\"jsonErrorsObjectItemNotFound\"",
                         0),
              0u)
        << line;
    EXPECT_EQ(log.count("Fatal configuration error! " + tree.mainFile() + ", member \"devices\": "), 1u);
}

// The host's view: Initialize still answers E_FAIL, and the line is printed
// once, by the failed construction.
TEST(Initialize, HostSeesEFailAndTheLineSaysWhy) {
    ExpertTree tree;
    const std::string directory = std::filesystem::path(tree.mainFile()).parent_path().string();
    std::filesystem::remove_all(directory);
    void* object = nullptr;
    ASSERT_EQ(createOrvelVudEVIExpert(&object), S_OK);
    auto* expert = static_cast<IkzSysExpert2*>(object);
    LogCapture log;
    EXPECT_EQ(expert->Initialize(), E_FAIL);
    expert->Release();
    EXPECT_EQ(startupLine(log.lines()), missingDirectoryLine("opening the main configuration", tree.mainFile()));
}

// ---- a device entry that stops the listing ---------------------------------------------------

struct BadEntry {
    const char* name;
    std::string mainDevices;  // members of the main configuration's "devices"
    std::string headDevices;  // members of the radio head configuration's "devices"
    std::string line;         // the debug line's message
};

void PrintTo(const BadEntry& c, std::ostream* out) { *out << c.name; }

class BadEntryTest : public ::testing::TestWithParam<BadEntry> {};

TEST_P(BadEntryTest, ListingFailsNamingTheDeviceAndItsMember) {
    const BadEntry& c = GetParam();
    ExpertTree tree;
    writeFile(tree.mainFile(), configuration(c.mainDevices));
    writeFile(tree.headFile(), configuration(c.headDevices));
    vudevicpp::SyncNotificationHandler sink(nullptr);
    OrvelVudEVIExpert::OrvelVudEVIExpert expert(&sink, tree.locations());
    LogCapture log;
    vudevicpp::PropertyBagList bags;
    EXPECT_ANY_THROW(expert.getAllItemBags(bags));
    EXPECT_EQ(log.count(c.line), 1u) << ::testing::PrintToString(log.lines());
}

INSTANTIATE_TEST_SUITE_P(
    Initialize, BadEntryTest,
    ::testing::Values(
        BadEntry{"ProductIdWithoutModel",
                 R"("SIM:1": {"simulated": true, "alias": "A", "device_id": 15761, "subsystem_id": 12345})", "",
                 "Device \"SIM:1\" of the main configuration: member \"subsystem_id\" holds product id 12345 "
                 "(0x3039), which has no model; the device's properties cannot be listed\n"},
        BadEntry{"MistypedProductId",
                 R"("SIM:1": {"simulated": true, "alias": "A", "device_id": 15761, "subsystem_id": "19972"})", "",
                 "Device \"SIM:1\" of the main configuration stops the item listing: member \"subsystem_id\" is "
                 "of the wrong type\n"},
        BadEntry{"HeadWithoutPort", "",
                 R"("HEAD:1": {"alias": "H", "subsystem_id": 19973, "parentItemName": "SIM:1", "simulated": true})",
                 "Device \"HEAD:1\" of the simulated radio head configuration stops the item listing: member "
                 "\"pxi_slot_number\" is missing\n"}),
    [](const ::testing::TestParamInfo<BadEntry>& info) { return std::string(info.param.name); });

// ---- a user other than the one the tree allows ------------------------------------------------

constexpr uid_t kOtherUser = 65534;
int gLineDescriptor = -1;

void writeLine(const char* line) {
    const std::size_t length = std::strlen(line);
    if (::write(gLineDescriptor, line, length) != static_cast<ssize_t>(length)) {
    }
}

struct ChildResult {
    std::int32_t code = 0;
    std::vector<std::string> lines;
};

// Starts the expert over `tree` in a child process that runs as kOtherUser
// when this process is root (as this user otherwise), and returns the code it
// failed with and the debug lines it printed. The child ends itself after a
// minute, so that a hang fails the test instead of stopping it.
ChildResult startInChild(const ExpertTree& tree, bool asOtherUser) {
    ChildResult result;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::alarm(60);
        if (asOtherUser && (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0))
            _exit(3);
        gLineDescriptor = pipeEnds[1];
        qvsdbg_settings()->output = &writeLine;
        vudevicpp::SyncNotificationHandler sink(nullptr);
        std::int32_t code = 0;
        try {
            OrvelVudEVIExpert::OrvelVudEVIExpert expert(&sink, tree.locations());
        } catch (const qverr::ExceptionBase& e) {
            code = e.code();
        } catch (...) {
            code = 1;
        }
        const std::string last = "code " + std::to_string(code) + "\n";
        writeLine(last.c_str());
        _exit(0);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.lines.push_back(text.substr(start, end + 1 - start));
    if (!result.lines.empty() && result.lines.back().compare(0, 5, "code ") == 0) {
        result.code = std::atoi(result.lines.back().c_str() + 5);
        result.lines.pop_back();
    }
    return result;
}

// Lets every user through the temporary roots the tree lives in (created
// for this process alone).
void openRootsToOthers(const ExpertTree& tree) {
    const char* relocated = std::getenv("QVRELOCATIONS_STANDIN_ROOT");
    ASSERT_NE(relocated, nullptr);
    ASSERT_EQ(::chmod(relocated, 0755), 0);
    const std::string fixtureRoot =
        std::filesystem::path(tree.locations().deviceDirectory).parent_path().parent_path().string();
    ASSERT_EQ(::chmod(fixtureRoot.c_str(), 0755), 0);
}

std::string runningAs(bool asOtherUser) {
    return "the expert runs as uid " + std::to_string(asOtherUser ? kOtherUser : ::geteuid()) + ")";
}

TEST(Initialize, ConfigurationFileTheUserMayNotWriteIsNamedWithItsOwnerAndMode) {
    ExpertTree tree;
    writeFile(tree.mainFile(), configuration(""));
    ASSERT_EQ(::chmod(tree.mainFile().c_str(), 0444), 0);
    const bool asOtherUser = ::geteuid() == 0;
    if (asOtherUser) openRootsToOthers(tree);

    const ChildResult result = startInChild(tree, asOtherUser);
    EXPECT_EQ(result.code, qvapalerr_resourceNotFound);
    EXPECT_EQ(startupLine(result.lines), std::string(kLinePrefix) + "opening the main configuration: cannot open " +
                                             tree.mainFile() + ": Permission denied (owned by uid " +
                                             std::to_string(::geteuid()) + ", mode 0444; " + runningAs(asOtherUser));
}

TEST(Initialize, ConfigurationTreeOfAnotherUserIsNamedAsTheDirectoryThatRefusesTheFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the expert as another user than the tree's owner";
    ExpertTree tree;
    openRootsToOthers(tree);
    const std::string directory = std::filesystem::path(tree.mainFile()).parent_path().string();

    struct stat info {};
    ASSERT_EQ(::stat(directory.c_str(), &info), 0);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));

    const ChildResult result = startInChild(tree, true);
    EXPECT_EQ(result.code, qvapalerr_resourceNotFound);
    EXPECT_EQ(startupLine(result.lines), std::string(kLinePrefix) + "opening the main configuration: cannot create " +
                                             tree.mainFile() + ": Permission denied (" + directory +
                                             " is owned by uid 0, mode " + mode + "; " + runningAs(true));
    EXPECT_FALSE(fileExists(tree.mainFile()));
}

#else

// This program's library path holds only the relocation stand-in.
TEST(Initialize, MissingHardwareLibraryIsNamedWithTheLoadersMessage) {
    ExpertTree tree;
    LogCapture log;
    EXPECT_EQ(failedStartCode(tree), qvapalerr_invalidParameter);
    const std::string expected = std::string(kLinePrefix) + "loading the hardware library: cannot load " +
                                 haldynlib::kLibraryName + ": " + haldynlib::kLibraryName +
                                 ": cannot open shared object file: No such file or directory";
    EXPECT_EQ(startupLine(log.lines()), expected);
}

#endif

}  // namespace
