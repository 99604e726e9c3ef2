// Standard directories without a relocation library, the share-directory
// pointer and whole-file reading.
#include <qvsysq/stdpath_util.h>

#include <qvapal/status.h>
#include <qverr/json.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A scratch directory removed with its files at the end of the test.
class TempDir : public qvtestsupport::ScratchDir {
public:
    TempDir() : ScratchDir("qvsysq") {}
    // Writes the content, then returns the file's full path for the call under test.
    std::string write(const std::string& name, const std::string& content) {
        qvtestsupport::writeFile(file(name), content);
        return file(name);
    }
    // A path below the directory for a file the test makes itself.
    std::string track(const std::string& name) { return file(name); }
};

// Gives "<absent>" when the member is missing or is not a string, so an absent member can be told
// from an empty one. Building from the reported length keeps embedded NULs.
std::string stringMember(const char* object, const char* key) {
    std::uint64_t length = 0;
    const char* raw = qverr::json::getString(qverr::json::findMember(object, key), nullptr, &length);
    return raw != nullptr ? std::string(raw, length) : std::string("<absent>");
}

// Gives -1 when the member is missing or does not read as a 32-bit integer.
std::int32_t intMember(const char* object, const char* key) {
    return qverr::json::getInt32(qverr::json::findMember(object, key), -1);
}

// With no relocation library, each directory is its built-in default. Every row checks the free
// getter and the matching wrapper slot.
TEST(StandardDirectories, BuiltInDefaultsThroughGettersAndWrapperSlots) {
    qvsysq::SysqWrapper_Linux wrapper;
    qvsysq::SysqWrapper_Linux* slots = &wrapper;  // dispatched through the virtual table
    struct Row {
        std::string (*getter)();
        std::string (qvsysq::SysqWrapper_Linux::*slot)();
        const char* expected;
    };
    const Row rows[] = {
        {&qvsysq::getPrefixDir, &qvsysq::SysqWrapper_Linux::prefixdir, "/usr"},
        {&qvsysq::getExecPrefixDir, &qvsysq::SysqWrapper_Linux::execprefixdir, "/usr"},
        {&qvsysq::getBinDir, &qvsysq::SysqWrapper_Linux::bindir, "/usr/bin"},
        {&qvsysq::getSbinDir, &qvsysq::SysqWrapper_Linux::sbindir, "/usr/sbin"},
        {&qvsysq::getLibDir, &qvsysq::SysqWrapper_Linux::libdir, "/usr/lib"},
        {&qvsysq::getLib32Dir, &qvsysq::SysqWrapper_Linux::lib32dir, "/usr/lib"},
        {&qvsysq::getLib64Dir, &qvsysq::SysqWrapper_Linux::lib64dir, "/usr/lib64"},
        {&qvsysq::getNativeLibDir, &qvsysq::SysqWrapper_Linux::nativelibdir, "/usr/lib64"},
        {&qvsysq::getMultiarchLibDir, &qvsysq::SysqWrapper_Linux::multiarchlibdir, "/usr/lib/x86_64-linux-gnu"},
        {&qvsysq::getLibexecDir, &qvsysq::SysqWrapper_Linux::libexecdir, "/usr/libexec"},
        {&qvsysq::getSharedStateDir, &qvsysq::SysqWrapper_Linux::sharedstatedir, "/var/lib"},
        {&qvsysq::getDataRootDir, &qvsysq::SysqWrapper_Linux::datarootdir, "/usr/share"},
        {&qvsysq::getDataDir, &qvsysq::SysqWrapper_Linux::datadir, "/usr/share"},
        {&qvsysq::getSysconfDir, &qvsysq::SysqWrapper_Linux::sysconfdir, "/etc"},
        {&qvsysq::getLocalStateDir, &qvsysq::SysqWrapper_Linux::localstatedir, "/var"},
        {&qvsysq::getRunStateDir, &qvsysq::SysqWrapper_Linux::runstatedir, "/var/run"},
        {&qvsysq::getIncludeDir, &qvsysq::SysqWrapper_Linux::includedir, "/usr/include"},
        {&qvsysq::getDocDir, &qvsysq::SysqWrapper_Linux::docdir, "/usr/share/doc"},
        {&qvsysq::getInitdDir, &qvsysq::SysqWrapper_Linux::initddir, "/etc/init.d"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.getter(), row.expected);
        // The parentheses are needed because ->* binds less tightly than the call.
        EXPECT_EQ((slots->*row.slot)(), row.expected);
    }
}

// Without relocation the path always comes back unchanged, even "/usr/libfoo", which shares bytes
// with "/usr/lib", and the empty path.
TEST(StandardDirectories, RelocatePathWithoutRelocationGivesThePathBack) {
    const char* const paths[] = {
        "/usr/lib/x86_64-linux-gnu/qvvudevi/conf.d/experts/x.ini",
        "/usr/lib64/libz.so",
        "/usr/libfoo",
        "/var/lib/x",
        "relative/usr/lib",
        "",
        "/opt/elsewhere",
    };
    for (const char* path : paths) EXPECT_EQ(qvsysq::relocatePath(path), path);
}

TEST(StandardDirectories, WideForms) {
    EXPECT_TRUE(qvsysq::getMultiarchLibDirWide() == qv::cmn::WideString(L"/usr/lib/x86_64-linux-gnu"));
    // toWidePath calls the given getter and widens its narrow result.
    EXPECT_TRUE(qvsysq::toWidePath(&qvsysq::getSharedStateDir) == qv::cmn::WideString(L"/var/lib"));
    // Characters outside ASCII are narrowed to "?" before relocation.
    EXPECT_TRUE(qvsysq::relocatePathWide(qv::cmn::WideString(L"/usr/lib/caf\u00e9")) ==
                qv::cmn::WideString(L"/usr/lib/caf?"));
}

// Whitespace, NULs and line breaks are cut from both ends, then trailing slashes. Inner spaces
// stay. "/\n" loses its break and then its only slash, leaving "".
TEST(ShareDirectory, PointerFileIsTrimmedAtBothEnds) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    struct Case {
        const char* name;
        std::string content;
        std::string expected;
    };
    // The "nul" content is built with an explicit length of 13 (10 path bytes, two NULs, one
    // newline); a plain literal would stop at the first NUL.
    const Case cases[] = {
        {"blanks", "  \t/opt/tavrix/share/ \n", "/opt/tavrix/share"},
        {"slashes", "/opt/share///\r\n\n", "/opt/share"},
        {"inner", " /opt/my share/x\t\n", "/opt/my share/x"},
        {"nul", std::string("/opt/share\0\0\n", 13), "/opt/share"},
        {"leadingbreak", "\n\n/srv/share", "/srv/share"},
        {"root", "/\n", ""},
        {"blank", " \n\t ", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write(c.name, c.content);
        qverr::Status status;
        qvhtl::BasicString out;
        // Starting from "stale" shows that the result replaces the old content, even when the
        // result is empty.
        out.assign("stale", status);
        qvsysq::readShareDir(path.c_str(), out, status);
        EXPECT_EQ(status.code, 0) << c.name;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.name;
    }
}

// A missing pointer file is not an error: the result is the built-in share directory.
TEST(ShareDirectory, MissingPointerFileGivesTheDefaultWithoutError) {
    TempDir dir;
    qverr::Status status;
    qvhtl::BasicString out;
    qvsysq::readShareDir((dir.path() + "/absent").c_str(), out, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_STREQ(out.c_str(), "/usr/local/tavrix/share");

    // The production entry point reads the fixed pointer file.
    qverr::Status productionStatus;
    qvhtl::BasicString production;
    qvhtl::BasicString expected;
    // Comparing against readShareDir on the same fixed file keeps the check true whether or not
    // that file exists on the machine.
    qvsysq::getShareDir(production, productionStatus);
    qvsysq::readShareDir(qvsysq::kSharePointerFile, expected, productionStatus);
    EXPECT_EQ(productionStatus.code, 0);
    EXPECT_STREQ(production.c_str(), expected.c_str());

    // A status that already holds a failure makes getShareDir do nothing: the output stays empty.
    qverr::Status failed;
    failed.setCode(qvapalerr_invalidParameter);
    qvhtl::BasicString untouched;
    qvsysq::getShareDir(untouched, failed);
    EXPECT_TRUE(untouched.empty());
}

// The earlier {'x','y'} content is replaced, not appended to. The 4 bytes of "ab\0c", embedded NUL
// kept, plus one closing NUL give 5 elements, and an empty file gives just the NUL.
TEST(ReadWholeFile, ContentFollowedByOneNul) {
    TempDir dir;
    const std::string empty = dir.write("empty", "");
    const std::string some = dir.write("some", std::string("ab\0c", 4));
    qverr::Status status;
    std::vector<char> buffer{'x', 'y'};
    qvsysq::readWholeFile(empty.c_str(), buffer, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(buffer, std::vector<char>{'\0'});
    qvsysq::readWholeFile(some.c_str(), buffer, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(buffer, (std::vector<char>{'a', 'b', '\0', 'c', '\0'}));
}

TEST(ReadWholeFile, MissingFileReportsResourceNotFoundWithDetails) {
    TempDir dir;
    const std::string path = dir.path() + "/absent";
    qverr::Status status;
    std::vector<char> buffer{'k'};
    qvsysq::readWholeFile(path.c_str(), buffer, status);
    ASSERT_EQ(status.code, qvapalerr_resourceNotFound);
    // The payload is a JSON object. It names the error constant, where it was raised, the errno
    // details under "internal_error" and, under "qvsysq_debug", the step that failed and the file.
    const char* payload = status.payload();
    EXPECT_EQ(stringMember(payload, "error_constant"), "qvapalerr_resourceNotFound");
    EXPECT_EQ(stringMember(payload, "file"), "stdpath_util");
    EXPECT_EQ(intMember(payload, "line"), 224);
    const char* internal = qverr::json::findMember(payload, "internal_error");
    EXPECT_EQ(stringMember(internal, "api"), "errno");
    EXPECT_EQ(intMember(internal, "code"), ENOENT);
    EXPECT_NE(stringMember(internal, "string"), "<absent>");
    const char* debug = qverr::json::findMember(payload, "qvsysq_debug");
    EXPECT_EQ(stringMember(debug, "desc"), "error opening file");
    EXPECT_EQ(stringMember(debug, "filename"), path);
    // A failed read leaves the caller's buffer as it was.
    EXPECT_EQ(buffer, std::vector<char>{'k'});  // untouched

    // A status that already failed stops everything.
    qverr::Status failed;
    // With a failure already recorded, nothing is attempted: the code stays and no payload is
    // added.
    failed.setCode(qvapalerr_invalidParameter);
    qvsysq::readWholeFile(path.c_str(), buffer, failed);
    EXPECT_EQ(failed.code, qvapalerr_invalidParameter);
    EXPECT_STREQ(failed.payload(), "");
}

// A FIFO opens but has no size to read, so the size step fails with ESPIPE and is reported as an
// OS fault, not as a missing file.
TEST(ReadWholeFile, FileWithoutSizeReportsOsFault) {
    TempDir dir;
    const std::string fifo = dir.track("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Holding the pipe open for reading and writing lets the reader open it
    // without waiting for a writer.
    const int holder = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    qverr::Status status;
    std::vector<char> buffer;
    qvsysq::readWholeFile(fifo.c_str(), buffer, status);
    ::close(holder);
    // The holder is closed only after the read, because the open inside readWholeFile needed it.
    ASSERT_EQ(status.code, qvapalerr_osFault);
    const char* payload = status.payload();
    EXPECT_EQ(stringMember(payload, "error_constant"), "qvapalerr_osFault");
    EXPECT_EQ(intMember(qverr::json::findMember(payload, "internal_error"), "code"), ESPIPE);
    EXPECT_EQ(stringMember(qverr::json::findMember(payload, "qvsysq_debug"), "filename"), fifo);

    // The share-directory lookup treats it like any unreadable pointer file.
    qverr::Status shareStatus;
    qvhtl::BasicString share;
    // The pipe is held open again because the first holder was already closed.
    const int holder2 = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder2, 0);
    qvsysq::readShareDir(fifo.c_str(), share, shareStatus);
    ::close(holder2);
    EXPECT_EQ(shareStatus.code, 0);
    EXPECT_STREQ(share.c_str(), "/usr/local/tavrix/share");
}

}  // namespace
