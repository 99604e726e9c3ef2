// Relocation scenarios. Each suite runs in its own process (see
// CMakeLists.txt) with the stand-in relocation library steered by the
// environment; a suite whose scenario is not the current one skips.
#include <qvsysq/stdpath_util.h>

#include <qvapal/status.h>
#include <qverr/exception.h>
#include <qvtestsupport/ThrownCode.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The order in which every directory name is expected to be asked of the relocation library: all
// 19 names, each once, in the same order as the getters in the negative test.
const char* const kTableOrder[] = {
    "prefixdir",   "execprefixdir", "bindir",     "sbindir",        "libdir",      "lib32dir",   "lib64dir",
    "nativelibdir", "multiarchlibdir", "libexecdir", "sharedstatedir", "datarootdir", "datadir",    "sysconfdir",
    "localstatedir", "runstatedir", "includedir", "docdir",         "initddir",
};

// True only when QVSYSQ_TEST_SCENARIO is set and matches exactly, so a plain run with the variable
// unset skips every suite here.
bool inScenario(const char* scenario) {
    const char* current = std::getenv("QVSYSQ_TEST_SCENARIO");
    return current != nullptr && std::strcmp(current, scenario) == 0;
}

// The do/while wrapper lets the macro stand as one statement after an if. GTEST_SKIP returns from
// the test body, so the macro must come before any expectation. The name is joined to the message
// as an adjacent string literal, so it must be a literal.
#define REQUIRE_SCENARIO(name)                                                        \
    do {                                                                              \
        if (!inScenario(name)) GTEST_SKIP() << "runs only as ctest scenario " name; \
    } while (0)

// The names the stand-in was asked for, in order.
std::vector<std::string> askedNames() {
    std::vector<std::string> names;
    // The log holds one name per line. With the variable unset, or the file unreadable (getline
    // fails at once), the result is empty, and the comparisons with kTableOrder then fail.
    const char* log = std::getenv("QVRELOCATIONS_STANDIN_LOG");
    if (log == nullptr) return names;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) names.push_back(line);
    return names;
}

using qvtestsupport::thrownCode;

// Answers of zero mean "not relocated": every name is still asked, and each getter and
// relocatePath keep their built-in values.
TEST(Relocation_zero, AnswersOfZeroKeepEveryDefault) {
    REQUIRE_SCENARIO("zero");
    EXPECT_EQ(askedNames(), std::vector<std::string>(std::begin(kTableOrder), std::end(kTableOrder)));
    EXPECT_EQ(qvsysq::getPrefixDir(), "/usr");
    EXPECT_EQ(qvsysq::getMultiarchLibDir(), "/usr/lib/x86_64-linux-gnu");
    EXPECT_EQ(qvsysq::getSharedStateDir(), "/var/lib");
    EXPECT_EQ(qvsysq::getInitdDir(), "/etc/init.d");
    EXPECT_EQ(qvsysq::relocatePath("/usr/lib/x86_64-linux-gnu/qvvudevi/conf.d/experts/x.ini"),
              "/usr/lib/x86_64-linux-gnu/qvvudevi/conf.d/experts/x.ini");
}

// Each name is relocated on its own. prefixdir moves while execprefixdir keeps "/usr", and
// lib64dir moves while nativelibdir, with the same default "/usr/lib64", does not.
TEST(Relocation_some, RelocatedDirectoriesReplaceTheirDefaults) {
    REQUIRE_SCENARIO("some");
    EXPECT_EQ(askedNames(), std::vector<std::string>(std::begin(kTableOrder), std::end(kTableOrder)));
    EXPECT_EQ(qvsysq::getPrefixDir(), "/srv/reloc/usr");
    EXPECT_EQ(qvsysq::getExecPrefixDir(), "/usr");
    EXPECT_EQ(qvsysq::getLib64Dir(), "/srv/reloc/usr/lib64");
    EXPECT_EQ(qvsysq::getNativeLibDir(), "/usr/lib64");
    EXPECT_EQ(qvsysq::getMultiarchLibDir(), "/srv/reloc/usr/lib/x86_64-linux-gnu");
    EXPECT_EQ(qvsysq::getSharedStateDir(), "/srv/reloc/var/lib");
    EXPECT_EQ(qvsysq::getLocalStateDir(), "/var");
}

TEST(Relocation_some, AnswerFillingTheWholeBufferIsCutAtItsEnd) {
    REQUIRE_SCENARIO("some");
    // The stand-in wrote 255 'x' and no NUL: the last byte is given up.
    EXPECT_EQ(qvsysq::getDocDir(), std::string(254, 'x'));
}

// The path's longest matching default decides, whether or not that row was relocated.
// "/usr/local/bin" matches only prefixdir's "/usr", so "/srv/reloc/usr" replaces it and
// "/local/bin" is kept.
TEST(Relocation_some, RelocatePathUsesTheLongestDefaultPrefix) {
    REQUIRE_SCENARIO("some");
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/usr/lib/x86_64-linux-gnu/qvvudevi/conf.d/experts/x.ini",
         "/srv/reloc/usr/lib/x86_64-linux-gnu/qvvudevi/conf.d/experts/x.ini"},
        // lib64dir is the earlier of the two rows with this default.
        {"/usr/lib64/libz.so", "/srv/reloc/usr/lib64/libz.so"},
        // The longest prefix is bindir's, which stayed: prefixdir's relocation does not apply.
        {"/usr/bin/tool", "/usr/bin/tool"},
        {"/usr/local/bin", "/srv/reloc/usr/local/bin"},
        // No directory boundary: "/var/lib" is a byte prefix of "/var/library".
        {"/var/library", "/srv/reloc/var/library"},
        {"/var/lib/x", "/srv/reloc/var/lib/x"},
        {"/var/log", "/var/log"},
        {"relative/usr", "relative/usr"},
        {"", ""},
    };
    // Streaming the input path names the failing case in the report.
    for (const Case& c : cases) EXPECT_EQ(qvsysq::relocatePath(c.path), c.expected) << c.path;
    // The wide form goes through the same table: sharedstatedir's "/var/lib" prefix is swapped.
    EXPECT_TRUE(qvsysq::relocatePathWide(qv::cmn::WideString(L"/var/lib/qvtolm")) ==
                qv::cmn::WideString(L"/srv/reloc/var/lib/qvtolm"));
}

// The library answers negatively for bindir, the third name. Every getter then throws, including
// prefixdir and execprefixdir, whose answers came before the failure.
TEST(Relocation_negative, NegativeAnswerStopsRelocationAndEveryLookupThrows) {
    REQUIRE_SCENARIO("negative");
    // Asked up to the failing name, then never again.
    EXPECT_EQ(askedNames(), (std::vector<std::string>{"prefixdir", "execprefixdir", "bindir"}));
    // All 19 getters, kept as plain function pointers so one loop can check them.
    std::string (*const getters[])() = {
        &qvsysq::getPrefixDir,     &qvsysq::getExecPrefixDir,  &qvsysq::getBinDir,       &qvsysq::getSbinDir,
        &qvsysq::getLibDir,        &qvsysq::getLib32Dir,       &qvsysq::getLib64Dir,     &qvsysq::getNativeLibDir,
        &qvsysq::getMultiarchLibDir, &qvsysq::getLibexecDir,   &qvsysq::getSharedStateDir, &qvsysq::getDataRootDir,
        &qvsysq::getDataDir,       &qvsysq::getSysconfDir,     &qvsysq::getLocalStateDir, &qvsysq::getRunStateDir,
        &qvsysq::getIncludeDir,    &qvsysq::getDocDir,         &qvsysq::getInitdDir,
    };
    for (auto getter : getters) EXPECT_EQ(thrownCode(getter), qvapalerr_resourceNotFound);
    // Sticky: asked again, the same.
    EXPECT_EQ(thrownCode(&qvsysq::getSharedStateDir), qvapalerr_resourceNotFound);
    // relocatePath fails the same way, even for a path that no relocated row would touch.
    try {
        qvsysq::relocatePath("/usr/lib/x");
        ADD_FAILURE() << "relocatePath did not throw";
    } catch (const qverr::Exception& e) {
        EXPECT_EQ(e.code(), qvapalerr_resourceNotFound);
        EXPECT_STREQ(e.what(), "");  // raised without a raise-site record
    }
    // The wrapper's slots go through the same failed state.
    qvsysq::SysqWrapper_Linux wrapper;
    EXPECT_THROW(wrapper.sharedstatedir(), qverr::Exception);
}

// A throw escaping a destructor calls std::terminate, so lookups made while another exception
// unwinds must return empty strings instead of throwing.
TEST(Relocation_negative, NoThrowWhileAnotherExceptionPropagates) {
    REQUIRE_SCENARIO("negative");
    struct LookupDuringUnwinding {
        std::string* out;
        std::string* relocated;
        ~LookupDuringUnwinding() {
            *out = qvsysq::getSharedStateDir();
            *relocated = qvsysq::relocatePath("/usr/x");
        }
    };
    // The "unset" starting values show that the destructor really assigned the empty results.
    std::string dir = "unset";
    std::string relocated = "unset";
    try {
        LookupDuringUnwinding guard{&dir, &relocated};
        throw std::runtime_error("first");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_EQ(dir, "");
    EXPECT_EQ(relocated, "");
}

}  // namespace
