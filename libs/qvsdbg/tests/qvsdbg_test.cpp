/*
 * Checks qvsdbg output by replacing the output hook with one that collects each line in gLines.
 * The fixture saves the process-wide settings before each test and restores them afterwards,
 * because every test shares them. The tests cover the threshold, the widths and cutting of the
 * prefix fields, the cut marker, literal printing of outside text and qvsdbg_printf. The defaults
 * test runs without the fixture and so sees the untouched settings and real standard error.
 */
#include <qvsdbg/qvsdbg.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gLines;

void capture(const char* line) { gLines.push_back(line); }

// Routes output into gLines for the test's duration.
class DebugPrint : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are saved by value, so TearDown restores the hooks, threshold and widths
        // even if a test changed them.
        saved_ = *qvsdbg_settings();
        qvsdbg_settings()->output = &capture;
        gLines.clear();
    }
    void TearDown() override { *qvsdbg_settings() = saved_; }

private:
    qvsdbg_Settings saved_{};
};

TEST_F(DebugPrint, ThresholdDecides) {
    const qvsdbg_CallSite site{"f", 1, "\n"};
    // 0x0FFF is one below the default threshold of 0x1000, while a level equal to the threshold
    // prints.
    qvsdbg_printMessage(0x0FFF, &site, "quiet");
    EXPECT_TRUE(gLines.empty());
    qvsdbg_printMessage(0x1000, &site, "shown");
    qvsdbg_printMessage(0x4000, &site, "shown");
    EXPECT_EQ(gLines.size(), 2u);
}

TEST_F(DebugPrint, PrefixLayout) {
    struct Case {
        const char* file;
        std::int32_t line;
        const char* expected;
    };
    const std::string path50 = "/usr/src/qvorvel1/libs/qvjsonconfig/src/Poller.cpp";
    ASSERT_EQ(path50.size(), 50u);
    // Each field is right-aligned. The component keeps its last 10 characters, "deviexpert", and
    // the 50-character path keeps its last 32. The line number is zero-padded to 4 digits, and a
    // longer number keeps its last four: 12345 shows as 2345 and 100000 as 0000.
    const Case cases[] = {
        {"f", 7, "[deviexpert|                               f|0007] hi\n"},
        {path50.c_str(), 42, "[deviexpert|libs/qvjsonconfig/src/Poller.cpp|0042] hi\n"},
        {"exactly/thirty-two/characters.cc", 9999, "[deviexpert|exactly/thirty-two/characters.cc|9999] hi\n"},
        {"", 0, "[deviexpert|                                |0000] hi\n"},
        {"a.cpp", 12345, "[deviexpert|                           a.cpp|2345] hi\n"},
        {"a.cpp", 100000, "[deviexpert|                           a.cpp|0000] hi\n"},
    };
    for (const Case& c : cases) {
        gLines.clear();
        const qvsdbg_CallSite site{c.file, c.line, "\n"};
        qvsdbg_printMessage(0x4000, &site, "%s", "hi");
        ASSERT_EQ(gLines.size(), 1u);
        EXPECT_EQ(gLines[0], c.expected) << c.file;
    }
}

TEST_F(DebugPrint, LongMessageIsCutToKeepTheSuffixAndSaysSo) {
    // 1 + 10 + 1 + 32 + 1 + 4 + 2 gives 51 characters before the message.
    constexpr std::size_t kPrefix = 51;  // "[deviexpert|...f|0007] "
    struct Case {
        std::size_t messageLength;
        const char* suffix;
        bool cut;
    };
    // Around the edge: the longest message that fits, one more, one that
    // overflows the buffer itself, and a long suffix taking its room first.
    const Case cases[] = {
        {511 - kPrefix - 1, "\n", false},
        {511 - kPrefix, "\n", true},
        {600, "\n", true},
        {511 - kPrefix - 7, " <end>\n", false},
        {600, " <end>\n", true},
    };
    // With "\n" the text before the suffix may reach 510 characters, so a 459-character message
    // gives 51 + 459 = 510 and fits, while 460 is cut. The 7-character " <end>\n" lowers that
    // limit to 504, so 453 fits.
    for (const Case& c : cases) {
        gLines.clear();
        const qvsdbg_CallSite site{"f", 7, c.suffix};
        const std::string message(c.messageLength, 'm');
        qvsdbg_printMessage(0x1000, &site, "%s", message.c_str());
        ASSERT_EQ(gLines.size(), 1u);
        const std::string& line = gLines[0];
        const std::string suffix = c.suffix;
        EXPECT_EQ(line.substr(0, kPrefix + 1), "[deviexpert|                               f|0007] m");
        EXPECT_EQ(line.substr(line.size() - suffix.size()), suffix);
        const std::string body = line.substr(kPrefix, line.size() - kPrefix - suffix.size());
        if (c.cut) {
            // A cut line is always full: the limit plus the suffix, such as 510 + 1 or 504 + 7,
            // gives 511.
            EXPECT_EQ(line.size(), 511u) << c.messageLength;
            // The 9 characters of the marker take the place of the message's end.
            EXPECT_EQ(body, std::string(body.size() - 9, 'm') + "... [cut]") << c.messageLength;
        } else {
            EXPECT_EQ(body, message) << c.messageLength;
        }
    }
}

TEST_F(DebugPrint, OutsideTextIsPrintedNotInterpreted) {
    const qvsdbg_CallSite site{"f", 1, "\n"};
    const char* outside = "100% %s %n";
    // Because the outside text goes in through "%s", its percent sequences appear literally and
    // are never interpreted.
    qvsdbg_printMessage(0x4000, &site, "Fatal configuration error! %s", outside);
    EXPECT_EQ(gLines.at(0), "[deviexpert|                               f|0001] Fatal configuration error! 100% %s %n\n");
}

TEST_F(DebugPrint, PrintfHasNoPrefixAndIsBounded) {
    qvsdbg_printf("%s=%d", "x", 5);
    EXPECT_EQ(gLines.at(0), "x=5");
    const std::string longText(700, 'p');
    qvsdbg_printf("%s", longText.c_str());
    // The 700 characters are cut to the 511 that the buffer holds, with no marker and no suffix.
    EXPECT_EQ(gLines.at(1), std::string(511, 'p'));
}

TEST(DebugPrintDefaults, InitialSettingsWriteToStandardError) {
    const qvsdbg_Settings* s = qvsdbg_settings();
    EXPECT_EQ(s->threshold, 0x1000);
    EXPECT_EQ(s->componentWidth, 10);
    EXPECT_EQ(s->fileWidth, 32);
    EXPECT_EQ(s->lineWidth, 4);
    ::testing::internal::CaptureStderr();
    const qvsdbg_CallSite site{"x.cpp", 3, "\n"};
    qvsdbg_printMessage(0x1000, &site, "Couldn't get property for ZARP item");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[deviexpert|                           x.cpp|0003] Couldn't get property for ZARP item\n");
}

}  // namespace
