/*
 * Checks that logging the exception currently being handled writes exactly one debug line, which
 * names the exception's kind and the caller's call site, and that nothing is written below the
 * threshold. Each fixture test sends debug output into a global vector and restores the saved
 * settings afterwards. Each test throws inside a lambda so that the logging runs from within a
 * catch block.
 */
#include <gtest/gtest.h>
#include <qverr/exception.h>
#include <qverr/logException.h>
#include <qverr/status.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const qverr::SourceLocation kSite{"Lookup.cpp", 31, "qvorvelvudeviexpert", "qvapalerr_resourceNotFound"};

std::vector<std::string> g_lines;

void record(const char* line) { g_lines.emplace_back(line); }

// Routes debug output into g_lines for the life of a test.
class LogExceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The whole settings struct is copied so that TearDown can undo both the output hook and
        // any threshold a test changes.
        saved_ = *qvsdbg_settings();
        qvsdbg_settings()->output = &record;
        g_lines.clear();
    }
    void TearDown() override { *qvsdbg_settings() = saved_; }

    static void logThrown(const std::function<void()>& thrower, std::int32_t level) {
        static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
        try {
            thrower();
        } catch (...) {
            // This must run inside the catch block, where the thrown object is still the current
            // exception.
            qverr::logCurrentException(level, site);
        }
    }

private:
    qvsdbg_Settings saved_{};
};

TEST_F(LogExceptionTest, EachKindOfExceptionHasItsLine) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"status exception", [] { throw qverr::Exception(-52006, kSite); },
         "Caught qverr exception: FAIL(-52006,"},
        {"standard exception", [] { throw std::runtime_error("disk gone"); },
         "Caught exception of type <std::runtime_error> with what() returning \"disk gone\""},
        {"anything else", [] { throw 42; }, "Caught exception of unknown type."},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that the size check counts only this case's line.
        g_lines.clear();
        logThrown(c.thrower, QVSDBG_LEVEL_INFO);
        ASSERT_EQ(g_lines.size(), 1u) << c.name;
        EXPECT_NE(g_lines[0].find(c.expected), std::string::npos) << c.name << ": " << g_lines[0];
        EXPECT_NE(g_lines[0].find("logException_test.cpp|"), std::string::npos)
            << "the caller's call site names the line: " << g_lines[0];
    }
}

TEST_F(LogExceptionTest, BelowTheThresholdNothingIsPrinted) {
    // INFO is below ERROR, so both calls, one with a standard exception and one with an unknown
    // type, must be filtered out.
    qvsdbg_settings()->threshold = QVSDBG_LEVEL_ERROR;
    logThrown([] { throw std::logic_error("quiet"); }, QVSDBG_LEVEL_INFO);
    logThrown([] { throw 1; }, QVSDBG_LEVEL_INFO);
    EXPECT_TRUE(g_lines.empty());
}

}  // namespace
