// The side file's format and judgement, without files: what proves a side
// file whole, which files it restores, and whose side files are judged.
#include <gtest/gtest.h>
#include <qvjsonconfig/afaWrappers/SideFile.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qvjsonconfig {
namespace test {
namespace {

using sidefile::State;

const sidefile::FileId kFile{42, 4242};

// A text of `length` bytes that differs from piece to piece, so that a piece
// in the wrong place is noticed.
std::string textOf(std::size_t length, char base) {
    std::string text(length, base);
    for (std::size_t i = 0; i < length; i += 97) text[i] = static_cast<char>(base + 1 + (i / 512) % 20);
    return text;
}

struct Save {
    std::string old;
    std::string text;
    std::string side;
    sidefile::View view;

    Save(std::string oldText, std::string newText)
        : old(std::move(oldText)),
          text(std::move(newText)),
          side(sidefile::compose(kFile, old, text.data(), text.size())) {
        EXPECT_EQ(sidefile::defect(side, view), nullptr);
    }
    State judge(const std::string& current) const { return sidefile::judge(current, view); }
};

TEST(SideFileFormat, AWholeSideFileDescribesItsSave) {
    const Save save(textOf(1300, 'a'), textOf(700, 'n'));
    EXPECT_EQ(save.view.file.generation, kFile.generation);
    EXPECT_EQ(save.view.file.inode, kFile.inode);
    EXPECT_EQ(save.view.oldLength, 1300u);
    ASSERT_EQ(save.view.length, 700u);
    EXPECT_EQ(std::string(save.view.text, save.view.length), save.text);
}

TEST(SideFileFormat, EveryChangedOrMissingByteIsRefused) {
    const Save save(textOf(1100, 'a'), textOf(600, 'n'));
    for (std::size_t at = 0; at < save.side.size(); ++at) {
        for (const unsigned char flip : {0x01, 0x80}) {
            std::string damaged = save.side;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            sidefile::View view;
            ASSERT_NE(sidefile::defect(damaged, view), nullptr)
                << "byte " << at << " flipped by " << int(flip);
        }
    }
    for (std::size_t length = 0; length < save.side.size(); ++length) {
        sidefile::View view;
        ASSERT_NE(sidefile::defect(save.side.substr(0, length), view), nullptr) << "cut at " << length;
    }
    sidefile::View view;
    EXPECT_NE(sidefile::defect(save.side + "x", view), nullptr);
    EXPECT_NE(sidefile::defect(save.text, view), nullptr) << "a bare text";
}

TEST(SideFileJudgement, TheFileIsRestoredOnlyWhenARewriteCutShortLeftIt) {
    const std::string oldText = textOf(1300, 'a');
    const std::string newText = textOf(2000, 'n');
    const Save grows(oldText, newText);
    const Save shrinks(newText, oldText);
    const std::string zeros(2000, '\0');
    struct Case {
        const char* name;
        const Save& save;
        std::string current;
        State expected;
    } const cases[] = {
        {"the new text", grows, newText, State::kFinished},
        {"the old text", grows, oldText, State::kUntouched},
        {"the old text, room reserved", grows, oldText + zeros.substr(0, 700), State::kInterrupted},
        {"new pieces over old ones, room reserved", grows,
         newText.substr(0, 1024) + oldText.substr(1024) + zeros.substr(0, 700), State::kInterrupted},
        {"new up to the old length, reserved room after", grows,
         newText.substr(0, 1300) + zeros.substr(0, 700), State::kInterrupted},
        {"new text cut inside a piece beyond the old length", grows, newText.substr(0, 1400),
         State::kInterrupted},
        {"that, with room reserved behind it", grows, newText.substr(0, 1400) + zeros.substr(0, 600),
         State::kInterrupted},
        {"shrinking: new pieces over the old text", shrinks, oldText.substr(0, 1024) + newText.substr(1024),
         State::kInterrupted},
        {"shrinking: the old text", shrinks, newText, State::kUntouched},
        {"empty", grows, "", State::kChanged},
        {"longer than both texts", grows, newText + "x", State::kChanged},
        {"one byte of an old piece changed", grows,
         [&] {
             std::string text = oldText;
             text[5] = 'x';
             return text;
         }(),
         State::kChanged},
        {"zeros inside the old length", grows, newText.substr(0, 512) + zeros.substr(0, 788),
         State::kChanged},
        {"zeros before new text beyond the old length", grows,
         newText.substr(0, 1300) + zeros.substr(0, 100) + newText.substr(1400, 600), State::kChanged},
        {"shrinking: cut inside an old piece", shrinks, newText.substr(0, 1400), State::kChanged},
        {"a piece moved", grows, oldText.substr(512, 512) + oldText.substr(0, 512) + oldText.substr(1024),
         State::kChanged},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.save.judge(c.current), c.expected) << c.name;
    }
}

// A restore is the rewrite run again: it reserves the new length with
// zeros, writes whole pieces from the start and truncates. Every state it
// passes through, starting from any state it accepts, must be accepted
// again, so that a restore cut short is finished by the next one.
TEST(SideFileJudgement, WhateverARestoreLeavesIsRestoredAgain) {
    const std::string oldText = textOf(1300, 'a');
    const std::string newText = textOf(2100, 'n');
    const std::string zeros(2100, '\0');
    struct Shape {
        const char* name;
        std::string old;
        std::string text;
        std::string current;
    } const shapes[] = {
        {"grows, new text cut inside a piece", oldText, newText, newText.substr(0, 1700)},
        {"grows, untouched", oldText, newText, oldText},
        {"grows, room reserved by a reservation cut short", oldText, newText, oldText + zeros.substr(0, 300)},
        {"shrinks, first piece new", newText, oldText, oldText.substr(0, 512) + newText.substr(512)},
        {"to nothing", oldText, "", oldText},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Save save(shape.old, shape.text);
        ASSERT_NE(save.judge(shape.current), State::kChanged);
        std::vector<std::string> states;
        std::string file = shape.current;
        if (file.size() < shape.text.size()) file.resize(shape.text.size(), '\0');
        states.push_back(file);
        for (std::size_t done = 0; done < shape.text.size();
             done += std::min<std::size_t>(512, shape.text.size() - done)) {
            const std::size_t bytes = std::min<std::size_t>(512, shape.text.size() - done);
            file.replace(done, bytes, shape.text, done, bytes);
            states.push_back(file);
        }
        file.resize(shape.text.size());
        states.push_back(file);
        for (std::size_t step = 0; step < states.size(); ++step) {
            const State state = save.judge(states[step]);
            EXPECT_NE(state, State::kChanged) << "after step " << step << " of the restore";
            if (state == State::kUntouched) {
                EXPECT_EQ(states[step], shape.old) << "only the old text is untouched";
            }
        }
        EXPECT_EQ(save.judge(states.back()), State::kFinished);
    }
}

TEST(SideFileIdentity, TheFileIsNamedByWhatSurvivesARemount) {
    struct stat before {};
    before.st_dev = 1792;
    before.st_ino = 4242;
    struct stat remounted = before;
    remounted.st_dev = 1793;
    sidefile::View view;
    const std::string side = sidefile::compose(sidefile::idOf(before, 77), "old", "new", 3);
    ASSERT_EQ(sidefile::defect(side, view), nullptr);
    EXPECT_TRUE(sidefile::sameFile(view.file, sidefile::idOf(remounted, 77))) << "another device number";
    EXPECT_FALSE(sidefile::sameFile(view.file, sidefile::idOf(remounted, 78))) << "the inode was reused";
    EXPECT_TRUE(sidefile::sameFile(view.file, sidefile::idOf(remounted))) << "no generation known now";
    struct stat other = before;
    other.st_ino = 4243;
    EXPECT_FALSE(sidefile::sameFile(view.file, sidefile::idOf(other, 77)));
}

// Who may write the file, as the system decides who may open it for writing.
TEST(SideFileTrust, WhoMayWriteTheFileIsDecidedByTheSystemsRule) {
    constexpr uid_t kOwner = 1000;
    constexpr gid_t kGroup = 1000;
    constexpr uid_t kSelf = 1002;
    constexpr uid_t kOther = 1003;
    struct Case {
        const char* name;
        uid_t user;
        bool member;  // of the file's group, by the group database
        mode_t mode;
        bool acl;
        bool mayWrite;
    } const cases[] = {
        {"the owner, though its bits do not let it write", kOwner, false, 0444, false, true},
        {"root", 0, false, 0400, false, true},
        {"this process's user", kSelf, false, 0644, false, true},
        {"a member, through the group bits", kOther, true, 0664, false, true},
        {"a member, whose group bits do not let it, though others may", kOther, true, 0646, false, false},
        {"a member of a group that may not write", kOther, true, 0644, false, false},
        {"someone else, through the other bits", kOther, false, 0666, false, true},
        {"someone else, when only the group may write", kOther, false, 0664, false, false},
        {"a member, when the file carries an ACL", kOther, true, 0664, true, false},
        {"someone else, when the file carries an ACL", kOther, false, 0666, true, false},
        {"the owner of a file with an ACL", kOwner, false, 0664, true, true},
        {"root, with an ACL", 0, false, 0600, true, true},
        {"this process's user, with an ACL", kSelf, false, 0600, true, true},
    };
    for (const Case& c : cases) {
        const sidefile::Access file{kOwner, kGroup, c.mode, c.acl};
        EXPECT_EQ(sidefile::mayWriteFile(c.user, c.member, file, kSelf), c.mayWrite) << c.name;
    }
}

// Nobody but those who may write the file may write its side file.
TEST(SideFileTrust, ASideFileIsJudgedOnlyWhenNoOneElseMayWriteIt) {
    constexpr gid_t kGroup = 1000;
    constexpr gid_t kOtherGroup = 1003;
    struct Case {
        const char* name;
        mode_t fileMode;
        bool fileAcl;
        gid_t sideGroup;
        mode_t sideMode;
        bool sideAcl;
        bool judged;
    } const cases[] = {
        {"only its owner may write it", 0644, false, kOtherGroup, 0644, false, true},
        {"the file's group, which may write the file", 0664, false, kGroup, 0664, false, true},
        {"another group", 0664, false, kOtherGroup, 0664, false, false},
        {"the file's group, which may not write the file", 0644, false, kGroup, 0664, false, false},
        {"everyone, as for the file", 0666, false, kOtherGroup, 0666, false, true},
        {"others, where the file's group members may not", 0646, false, kOtherGroup, 0646, false, false},
        {"others, where only the group may write the file", 0664, false, kGroup, 0666, false, false},
        {"the group, under the file's ACL mask", 0664, true, kGroup, 0664, false, false},
        {"an ACL of its own", 0666, false, kGroup, 0600, true, false},
    };
    for (const Case& c : cases) {
        const sidefile::Access file{1000, kGroup, c.fileMode, c.fileAcl};
        const sidefile::Access side{1000, c.sideGroup, c.sideMode, c.sideAcl};
        EXPECT_EQ(sidefile::onlyFileWritersMayWrite(side, file), c.judged) << c.name;
    }
}

// The mode a save gives its side file passes its own judgement.
TEST(SideFileTrust, ASavesSideFileIsReadableAsTheFileAndWritableOnlyByItsWriters) {
    constexpr gid_t kGroup = 1000;
    struct Case {
        mode_t fileMode;
        bool acl;
        bool hasFileGroup;
        mode_t sideMode;
    } const cases[] = {
        {0666, false, false, 0666}, {0664, false, true, 0664}, {0664, false, false, 0644},
        {0644, false, true, 0644},  {0600, false, true, 0600}, {0444, false, true, 0644},
        {0666, true, true, 0600},   {0646, false, true, 0644},
    };
    for (const Case& c : cases) {
        const sidefile::Access file{1000, kGroup, c.fileMode, c.acl};
        const mode_t mode = sidefile::sideFileMode(file, c.hasFileGroup);
        EXPECT_EQ(mode, c.sideMode) << std::oct << c.fileMode << (c.acl ? " with an ACL" : "");
        const sidefile::Access side{1000, c.hasFileGroup ? kGroup : 1003, mode, false};
        EXPECT_TRUE(sidefile::onlyFileWritersMayWrite(side, file)) << std::oct << c.fileMode;
    }
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
