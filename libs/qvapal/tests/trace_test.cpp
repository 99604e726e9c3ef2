/*
 * Checks that the console trace destination prints through the qvsdbg output hook and reports its
 * name and open state, that describe truncates its text to the buffer size while always reporting
 * the full size needed, and that the global trace is enabled and uses the console. A
 * CapturedOutput swaps the hook for the length of one test and restores the previous hook
 * afterwards.
 */
#include <qvapal/trace.h>

#include <qvsdbg/qvsdbg.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qvapal::tConsoleTraceDestination;

// Set only while a CapturedOutput exists; capture appends each printed line to that object's list.
std::vector<std::string>* gCaptured = nullptr;
void capture(const char* line) { gCaptured->push_back(line); }

// Routes the debug printer's output into a list for one test.
class CapturedOutput {
public:
    // Saves the hook that is current now so the destructor can put it back, even when the previous
    // hook belongs to another test.
    CapturedOutput() : saved_(qvsdbg_settings()->output) {
        gCaptured = &lines;
        qvsdbg_settings()->output = capture;
    }
    ~CapturedOutput() {
        qvsdbg_settings()->output = saved_;
        gCaptured = nullptr;
    }
    std::vector<std::string> lines;

private:
    qvsdbg_OutputHook saved_;
};

TEST(ConsoleTraceDestination, PrintsThroughTheDebugPrinter) {
    CapturedOutput out;
    tConsoleTraceDestination console;
    // The text holds '%' and "%s", and the expectation shows it printed verbatim, so print does
    // not treat its argument as a format.
    console.print("100% plain, no %s format");
    console.printCounted("abcdef", 3);
    // A count past the terminator stops at the terminator ("abc", 12 gives "abc"), and a count of
    // 0 still emits an empty line.
    console.printCounted("abc", 12);
    console.printCounted("abc", 0);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"100% plain, no %s format", "abc", "abc", ""}));
    EXPECT_STREQ(console.name(), "qvsdbg_printf");
    EXPECT_TRUE(console.isOpen());
}

TEST(ConsoleTraceDestination, Describe) {
    struct Case {
        std::size_t size;
        const char* want;
    } const cases[] = {{5, " --d"}, {40, " --destination apal"}, {20, " --destination apal"},
                       {19, " --destination apa"}, {1, ""}};
    tConsoleTraceDestination console;
    for (const Case& c : cases) {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        std::size_t needed = 0;
        console.describe(buffer, c.size, &needed);
        EXPECT_STREQ(buffer, c.want);
        EXPECT_EQ(needed, 20u);
        // The '#' fill shows that describe writes no byte at or after index size.
        EXPECT_EQ(buffer[c.size], '#') << "nothing past the buffer size";
    }
    std::size_t needed = 0;
    // A null buffer with size 0 still reports the needed size.
    console.describe(nullptr, 0, &needed);
    EXPECT_EQ(needed, 20u);
}

TEST(PlatformTrace, GlobalTraceUsesTheConsole) {
    qvapal::tTrace& trace = qvapal::globalTrace();
    EXPECT_TRUE(trace.isEnabled());
    ASSERT_NE(trace.destination(), nullptr);
    EXPECT_STREQ(trace.destination()->name(), "qvsdbg_printf");
    // qvapal::tTrace must be the very same type as the tTrace in the nested namespace named here.
    static_assert(std::is_same<OrvelVudEviExpert::nQVAPAL000::tTrace, qvapal::tTrace>::value, "");
}

}  // namespace
