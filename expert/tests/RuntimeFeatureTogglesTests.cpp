/*
 * Tests that RuntimeFeatureToggles and RFFwUpdateRuntimeFeatureToggles take their answers from an
 * INI settings file under the base directory given to their constructors. The fixture maps that
 * base to a scratch directory, and writeSettings puts each case's text in
 * tavrix/systemsettings/qvorvelvudeviexpert_features.ini below it. The cases show that only the
 * exact section name with a Value of True, true or TRUE turns a toggle on, and that no file means
 * off. They also show that a holder reads the file at its first query and keeps that answer.
 */
#include <gtest/gtest.h>
#include <orvelexpert/RFFwUpdateRuntimeFeatureToggles.h>
#include <orvelexpert/RuntimeFeatureToggles.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A scratch directory standing for "/var/local" with the expert's settings
// file below it.
class ExpertFeatureToggles : public ::testing::Test {
protected:
    // Creates the directory chain on every call, so it also works before the first settings file
    // exists.
    void writeSettings(const std::string& content) const {
        const fs::path directory = fs::path(base_) / "tavrix" / "systemsettings";
        fs::create_directories(directory);
        qvtestsupport::writeFile((directory / "qvorvelvudeviexpert_features.ini").string(), content);
    }

    qvtestsupport::ScratchDir scratch_{"orveltoggles"};
    std::string base_ = scratch_.path();
};

TEST_F(ExpertFeatureToggles, SecondLoAssociationFollowsTheSettingsFile) {
    const struct {
        const char* content;
        bool expected;
    } cases[] = {
        {"[qvorvelvudeviexpertQuintaMorrowSupportEnabled]\nValue=True\n", true},
        {"[qvorvelvudeviexpertQuintaMorrowSupportEnabled]\nValue=true\n", true},
        {"[qvorvelvudeviexpertQuintaMorrowSupportEnabled]\nValue=False\n", false},
        {"[qvorvelvudeviexpertQuintaMorrowSupportEnabled]\nValue=yes\n", false},
        {"[qvorvelvudeviexpertQuintaMorrowSupportEnabled]\nValue=\"\"\n", false},
        // Without the component prefix the section is not the toggle's.
        {"[QuintaMorrowSupportEnabled]\nValue=True\n", false},
        // The firmware-update toggle is another one.
        {"[qvorvelvudeviexpert_Permanent_PrivilegedFwUpdateAccessEnabled]\nValue=True\n", false},
    };
    // Each case writes the file and then builds a new holder, since a holder keeps its first
    // answer; the second query checks that the answer holds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        writeSettings(c.content);
        OrvelVudEVIExpert::RuntimeFeatureToggles toggles(base_.c_str());
        EXPECT_EQ(toggles.isQuintaMorrowSupportEnabled(), c.expected);
        EXPECT_EQ(toggles.isQuintaMorrowSupportEnabled(), c.expected);
    }
}

// Nothing is written under the base here, so both kinds of toggle must answer false.
TEST_F(ExpertFeatureToggles, NoSettingsFileMeansOff) {
    OrvelVudEVIExpert::RuntimeFeatureToggles toggles(base_.c_str());
    EXPECT_FALSE(toggles.isQuintaMorrowSupportEnabled());
    rffwupdate::RFFwUpdateRuntimeFeatureToggles firmware(base_.c_str());
    EXPECT_FALSE(firmware.isPrivilegedFwUpdateAccessEnabled());
}

TEST_F(ExpertFeatureToggles, AnswerHoldsForTheHoldersLife) {
    writeSettings("[qvorvelvudeviexpertQuintaMorrowSupportEnabled]\nValue=True\n");
    OrvelVudEVIExpert::RuntimeFeatureToggles earlier(base_.c_str());
    // unasked is built while the file says True but is first queried after it says False. It
    // answers false, so the value is read at the first query and not at construction.
    OrvelVudEVIExpert::RuntimeFeatureToggles unasked(base_.c_str());  // construction reads nothing
    ASSERT_TRUE(earlier.isQuintaMorrowSupportEnabled());

    writeSettings("[qvorvelvudeviexpertQuintaMorrowSupportEnabled]\nValue=False\n");
    // earlier answered before the change and keeps True, though the file now says False.
    EXPECT_TRUE(earlier.isQuintaMorrowSupportEnabled());
    EXPECT_FALSE(unasked.isQuintaMorrowSupportEnabled());
    OrvelVudEVIExpert::RuntimeFeatureToggles later(base_.c_str());
    EXPECT_FALSE(later.isQuintaMorrowSupportEnabled());
}

TEST_F(ExpertFeatureToggles, PrivilegedFirmwareUpdateAccessToggle) {
    // Both sections share one file; each toggle reads only its own section, and the firmware
    // toggle is queried through its interface reference.
    writeSettings("[qvorvelvudeviexpert_Permanent_PrivilegedFwUpdateAccessEnabled]\nValue=TRUE\n"
                  "[qvorvelvudeviexpertQuintaMorrowSupportEnabled]\nValue=False\n");
    rffwupdate::RFFwUpdateRuntimeFeatureToggles firmware(base_.c_str());
    rffwupdate::RFFwUpdateRuntimeFeatureTogglesInterface& asInterface = firmware;
    EXPECT_TRUE(asInterface.isPrivilegedFwUpdateAccessEnabled());
    OrvelVudEVIExpert::RuntimeFeatureToggles toggles(base_.c_str());
    EXPECT_FALSE(toggles.isQuintaMorrowSupportEnabled());
}

}  // namespace
