/*
 * Tests the OS helpers: path joining and splitting, directory listing options on a scratch tree,
 * directory and link checks, reading symbolic links including ones under /proc, PosixError codes,
 * shared-library naming and loading, a sleep that survives signals, and host name, interface index
 * and hostent helpers. The CmnTree fixture builds a fresh tree for each test in its own scratch
 * directory.
 */
#include <qvcmn/osdep/host.h>
#include <qvcmn/osdep/oserror.h>
#include <qvcmn/osdep/path.h>
#include <qvcmn/osdep/sharedlibrary.h>
#include <qvcmn/osdep/system.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <qvtestsupport/ScratchDir.h>

namespace cmn = qv::cmn;
namespace os = qv::cmn::osdep;
namespace ex = qv::cmn::exception;
using cmn::WideString;

namespace {

// Copies by size rather than up to the first NUL.
std::wstring str(const WideString& s) { return std::wstring(s.c_str(), s.size()); }

std::vector<std::wstring> list(const cmn::Vector<WideString>& v)
{
    std::vector<std::wstring> out;
    for (const auto& s : v) out.push_back(str(s));
    return out;
}

// Widens byte by byte, so the result matches only for ASCII text.
std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(CmnPaths, JoinFileNameAndDirectory)
{
    struct Join {
        const wchar_t *a, *b, *joined;
    };
    // Join rules: a separator is not doubled, an absolute second part replaces the first, an empty
    // first part gives the second, and an empty second part leaves a trailing slash.
    for (const Join& row : {Join{L"/a", L"b", L"/a/b"}, Join{L"/a/", L"b", L"/a/b"}, Join{L"/a", L"/b", L"/b"},
                            Join{L"", L"b", L"b"}, Join{L"a", L"", L"a/"}}) {
        EXPECT_EQ(str(os::joinPath(WideString(row.a), WideString(row.b))), row.joined);
    }
    EXPECT_STREQ(os::joinPath(cmn::NarrowString("/etc"), cmn::NarrowString("x.ini")).c_str(), "/etc/x.ini");

    struct Split {
        const wchar_t *path, *file, *directory;
    };
    // Split rules: a trailing slash gives an empty file name, a run of separators between parts is
    // dropped from the directory ("a//b" gives "a"), and a leading root run such as "/" or "//" is
    // kept.
    for (const Split& row : {Split{L"/a/b", L"b", L"/a"}, Split{L"b", L"b", L""}, Split{L"/a/", L"", L"/a"},
                             Split{L"a//b", L"b", L"a"}, Split{L"/a/b/", L"", L"/a/b"},
                             Split{L"/name", L"name", L"/"}, Split{L"//x", L"x", L"//"},
                             Split{L"/", L"", L"/"}, Split{L"//", L"", L"//"}, Split{L"", L"", L""}}) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(str(os::fileNameOf(WideString(row.path))), row.file);
        EXPECT_EQ(str(os::directoryOf(WideString(row.path))), row.directory);
    }

    WideString p(L"/dir");
    os::ensureTrailingSeparator(p);
    EXPECT_EQ(str(p), L"/dir/");
    os::ensureTrailingSeparator(p);
    EXPECT_EQ(str(p), L"/dir/");
    WideString empty;
    // An empty path cannot take a separator and throws.
    EXPECT_THROW(os::ensureTrailingSeparator(empty), ex::InvalidArgument);
}

// A scratch directory tree: files, a hidden file, a subdirectory and links.
class CmnTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // b.txt is created before a.txt, so the sorted listing is not just creation order.
        touch("b.txt");
        touch("a.txt");
        touch(".hidden");
        ASSERT_EQ(mkdir((root_ + "/sub").c_str(), 0755), 0);
        // link points to a.txt by absolute path. rel holds a relative target that does not exist.
        ASSERT_EQ(symlink((root_ + "/a.txt").c_str(), (root_ + "/link").c_str()), 0);
        ASSERT_EQ(symlink("relative/target", (root_ + "/rel").c_str()), 0);
    }
    void touch(const std::string& name)
    {
        const int fd = open((root_ + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    std::wstring w(const std::string& name) const { return widen(root_ + name); }
    qvtestsupport::ScratchDir scratch_{"qvcmn-tree"};
    // Declared after scratch_, so it is initialised after the scratch directory exists. Member
    // order matters here.
    const std::string root_ = scratch_.path();
};

TEST_F(CmnTree, FindFilesOptions)
{
    const WideString all(w("/*").c_str());
    // The default listing is sorted, skips hidden names, lists links under their own names and
    // gives directories without a trailing slash.
    EXPECT_EQ(list(os::FindFiles(all, 0, false)),
              (std::vector<std::wstring>{w("/a.txt"), w("/b.txt"), w("/link"), w("/rel"), w("/sub")}));
    EXPECT_EQ(list(os::FindFiles(os::FindFilesAllocator(), all)), list(os::FindFiles(all, 0, false)));

    // Hidden names match, but "." and ".." never come back by themselves.
    const auto hidden = list(os::FindFiles(WideString(w("/.*").c_str()), os::kFindHidden, false));
    EXPECT_EQ(hidden, (std::vector<std::wstring>{w("/.hidden")}));
    const auto dirsHidden =
        list(os::FindFiles(WideString(w("/*").c_str()), os::kFindHidden | os::kFindDirectoriesOnly, false));
    // Directories-only adds a trailing '/', and even with hidden names allowed, "." and ".." are
    // not returned.
    EXPECT_EQ(dirsHidden, (std::vector<std::wstring>{w("/sub/")}));

    EXPECT_EQ(list(os::FindFiles(WideString(w("/*").c_str()), os::kFindDirectoriesOnly, false)),
              (std::vector<std::wstring>{w("/sub/")}));

    // The pattern matches only link, and resolving replaces it with its target's path.
    EXPECT_EQ(list(os::FindFiles(WideString(w("/l*").c_str()), os::kFindResolveLinks, false)),
              (std::vector<std::wstring>{w("/a.txt")}));

    // The dot entries come after the sorted matches.
    EXPECT_EQ(list(os::FindFiles(WideString(w("/*.txt").c_str()), os::kFindAddDotEntries, false)),
              (std::vector<std::wstring>{w("/a.txt"), w("/b.txt"), w("/."), w("/..")}));

    const auto none = os::FindFiles(WideString(w("/*.none").c_str()), 0, false);
    EXPECT_TRUE(none.empty());
    // No match leaves zero capacity, and a match leaves capacity equal to size, so no spare
    // storage is kept.
    EXPECT_EQ(none.capacity(), 0u);
    const auto exact = os::FindFiles(all, 0, false);
    EXPECT_EQ(exact.capacity(), exact.size());
}

TEST_F(CmnTree, DirectoryAndLinkTests)
{
    EXPECT_TRUE(os::isDirectory(WideString(w("/sub").c_str())));
    EXPECT_FALSE(os::isDirectory(WideString(w("/a.txt").c_str())));
    EXPECT_FALSE(os::isDirectory(WideString(w("/missing").c_str())));
    // isDirectory reports false for any relative path.
    EXPECT_FALSE(os::isDirectory(WideString(L".")));  // relative: false even though it exists
    EXPECT_TRUE(os::isSymbolicLink(WideString(w("/link").c_str())));
    EXPECT_FALSE(os::isSymbolicLink(WideString(w("/a.txt").c_str())));

    EXPECT_EQ(str(os::readSymbolicLink(WideString(w("/link").c_str()))), w("/a.txt"));
    EXPECT_EQ(str(os::readSymbolicLink(WideString(w("/rel").c_str()))), L"relative/target");
    // Reading a regular file as a link throws, and so does a relative path.
    EXPECT_THROW(os::readSymbolicLink(WideString(w("/a.txt").c_str())), ex::InvalidArgument);
    EXPECT_THROW(os::readSymbolicLink(WideString(L"rel")), ex::InvalidArgument);
}

TEST_F(CmnTree, ReadSymbolicLinkWhoseSizeIsNotReported)
{
    // Links under /proc report size 0; a long link text must come back whole.
    const std::string longTarget = "/" + std::string(300, 'x') + "/" + std::string(300, 'y');
    ASSERT_EQ(symlink(longTarget.c_str(), (root_ + "/long").c_str()), 0);
    EXPECT_EQ(str(os::readSymbolicLink(WideString(w("/long").c_str()))), widen(longTarget));

    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    ASSERT_GT(n, 0);
    // The expected text comes straight from readlink.
    EXPECT_EQ(str(os::readSymbolicLink(WideString(L"/proc/self/exe"))), widen(std::string(exe, n)));
}

TEST(CmnOSErrors, CodesAndNumbers)
{
    const os::PosixError missing(1, "test", cmn::NarrowString("gone"), ENOENT);
    // code is derived from the OS error number: ENOENT gives 7, EACCES gives 42 and 0 gives 0. The
    // base OSException maps ENOENT to 42 instead.
    EXPECT_EQ(missing.code(), 7);
    EXPECT_EQ(missing.osError(), ENOENT);
    EXPECT_STREQ(missing.what(), "gone");
    EXPECT_EQ(os::PosixError(1, "test", cmn::NarrowString("x"), EACCES).code(), 42);
    EXPECT_EQ(os::PosixError(1, "test", cmn::NarrowString("x"), 0).code(), 0);
    EXPECT_EQ(os::OSException(1, "test", cmn::NarrowString("x"), ENOENT).code(), 42);
    errno = EACCES;
    // The two-argument form reads errno at construction and uses the strerror text as what().
    const os::PosixError fromErrno(2, "test");
    EXPECT_EQ(fromErrno.osError(), EACCES);
    EXPECT_STREQ(fromErrno.what(), std::strerror(EACCES));
    // A copy keeps both the line and the message.
    const os::PosixError copy(fromErrno);
    EXPECT_EQ(copy.line(), 2);
    EXPECT_STREQ(copy.what(), fromErrno.what());
    try {
        // Thrown by value and caught as the base, with the code still 42.
        throw copy;
    } catch (const ex::Exception& e) {
        EXPECT_EQ(e.code(), 42);
    }
}

TEST(CmnSharedLibraries, PlatformNames)
{
    struct Row {
        const wchar_t *in, *out;
    };
    // The name gets a "lib" prefix and a ".so" suffix on its last component only, unless that
    // component already has ".so". Dots in directory names do not count. A trailing slash and an
    // empty name pass through unchanged.
    for (const Row& row : {Row{L"foo", L"libfoo.so"}, Row{L"/opt/lib/foo", L"/opt/lib/libfoo.so"},
                           Row{L"libfoo.so.1", L"libfoo.so.1"}, Row{L"/opt/x.y/foo", L"/opt/x.y/libfoo.so"},
                           Row{L"/opt/lib/", L"/opt/lib/"}, Row{L"", L""}, Row{L"/foo", L"/libfoo.so"}}) {
        EXPECT_EQ(str(os::platformLibraryName(WideString(row.in))), row.out);
    }
}

TEST(CmnSharedLibraries, LoadSymbolsAndFailures)
{
    // Loaded by its exact file name, so no platform name is built.
    os::SharedLibrary math(WideString(L"libm.so.6"), true, false);
    ASSERT_TRUE(math.isLoaded());
    EXPECT_NE(math.getSymbol("cos", false), nullptr);
    EXPECT_NE(math.getSymbol(WideString(L"sin"), false), nullptr);
    // With true, a missing symbol returns null instead of throwing.
    EXPECT_EQ(math.getSymbol("qvcmn_no_such_symbol", true), nullptr);
    try {
        math.getSymbol("qvcmn_no_such_symbol", false);
        FAIL() << "found";
    } catch (const os::PosixError& e) {
        // A missing-symbol error carries code 0 and a message that names the symbol.
        EXPECT_EQ(e.code(), 0);
        EXPECT_NE(std::strstr(e.what(), "qvcmn_no_such_symbol"), nullptr);
    }
    math.unload();
    EXPECT_FALSE(math.isLoaded());
    // After unload, every lookup returns null.
    EXPECT_EQ(math.getSymbol("cos", true), nullptr);

    os::SharedLibrary missing(WideString(L"qvcmn-no-such-library"), false, false);
    // The platform name is kept as the path even though loading failed, and this constructor does
    // not throw.
    EXPECT_EQ(str(missing.path()), L"libqvcmn-no-such-library.so");
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.getSymbol("anything", true), nullptr);
    EXPECT_THROW(missing.getSymbol("anything", false), os::PosixError);
}

// Installing a handler that does nothing means SIGUSR1 interrupts the sleep instead of ending the
// process.
void ignoreSignal(int) {}

TEST(CmnTiming, SleepIsNotShortenedBySignals)
{
    struct sigaction action {};
    action.sa_handler = ignoreSignal;  // no SA_RESTART: the sleep is interrupted
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    const pthread_t sleeper = pthread_self();
    // Signals the main thread about 200 ms into its sleep.
    std::thread poker([sleeper] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pthread_kill(sleeper, SIGUSR1);
    });
    const auto start = std::chrono::steady_clock::now();
    os::sleepMilliseconds(1500);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    poker.join();
    // The old handler is restored before the check, so later tests are not affected.
    sigaction(SIGUSR1, &previous, nullptr);
    // At least 1500 ms in total shows the sleep went on for the rest of its time after the
    // interruption.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1500));
}

TEST(CmnHosts, NamesInterfacesAndEntries)
{
    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name), 0);
    EXPECT_EQ(str(os::getHostName()), widen(name));

    std::uint32_t index = 0;
    EXPECT_TRUE(os::interfaceIndex(cmn::NarrowString("lo"), index));
    EXPECT_GT(index, 0u);
    // On failure the output index is left at its old value.
    std::uint32_t untouched = 77;
    EXPECT_FALSE(os::interfaceIndex(cmn::NarrowString("qvno0"), untouched));
    EXPECT_EQ(untouched, 77u);

    // Builds an entry with one name, no aliases and one IPv4 address. inet_addr gives network byte
    // order, so the bytes read 127, 0, 0, 1.
    hostent* entry = os::makeHostEntry("box", inet_addr("127.0.0.1"));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->h_name, "box");
    EXPECT_EQ(entry->h_aliases[0], nullptr);
    EXPECT_EQ(entry->h_addrtype, AF_INET);
    EXPECT_EQ(entry->h_length, 4);
    const unsigned char loopback[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(entry->h_addr_list[0], loopback, 4), 0);
    EXPECT_EQ(entry->h_addr_list[1], nullptr);
    os::freeHostEntry(entry);
    // A null entry is accepted.
    os::freeHostEntry(nullptr);
}

}  // namespace
