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

// The pieces a side file's header implies are those its save wrote, at
// and around every length where a piece is cut.
TEST(SideFileFormat, EveryPairOfLengthsMakesAWholeSideFile) {
    const std::size_t lengths[] = {0, 1, 7, 511, 512, 513, 1023, 1024, 1025, 1300, 1536, 2000};
    for (const std::size_t oldLength : lengths) {
        for (const std::size_t newLength : lengths) {
            const std::string text = textOf(newLength, 'n');
            const std::string side =
                sidefile::compose(kFile, textOf(oldLength, 'a'), text.data(), text.size());
            sidefile::View view;
            EXPECT_EQ(sidefile::defect(side, view), nullptr) << oldLength << " over " << newLength;
            EXPECT_EQ(sidefile::headerDefect(side.data(), sidefile::kHeaderSize, side.size()), nullptr);
        }
    }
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

// The header alone, against the file's size, tells what cannot be a side
// file, before the rest of it is read.
TEST(SideFileFormat, AHeaderIsJudgedAgainstTheFilesSizeBeforeTheRestIsRead) {
    const Save save(textOf(1300, 'a'), textOf(700, 'n'));
    const char* header = save.side.data();
    const std::uint64_t size = save.side.size();
    EXPECT_EQ(sidefile::headerDefect(header, sidefile::kHeaderSize, size), nullptr);
    std::string notSide = save.side;
    notSide[0] = 'x';
    sidefile::View view;
    struct Case {
        const char* name;
        const char* header;
        std::size_t available;
        std::uint64_t size;
        std::string whole;  // a file of that size, which `defect` judges alike
    } const cases[] = {
        {"a file shorter than a header", header, 20, 20, save.side.substr(0, 20)},
        {"a header cut short", header, sidefile::kHeaderSize - 1, size, save.side.substr(0, 47)},
        {"another file's first bytes", notSide.data(), sidefile::kHeaderSize, size, notSide},
        {"a file longer than its header says", header, sidefile::kHeaderSize, size + 1, save.side + "x"},
        {"a file of a terabyte", header, sidefile::kHeaderSize, std::uint64_t{1} << 40, save.side + "x"},
    };
    for (const Case& c : cases) {
        const char* why = sidefile::headerDefect(c.header, c.available, c.size);
        ASSERT_NE(why, nullptr) << c.name;
        if (c.available == sidefile::kHeaderSize || c.size < sidefile::kHeaderSize) {
            EXPECT_STREQ(why, sidefile::defect(c.whole, view)) << c.name << ": said as a whole read says it";
        }
    }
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
    // Whose process asks makes no difference: every process judges alike.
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
        {"a user who may write only by a group the database does not give it", kSelf, false, 0664, false,
         false},
        {"a member, through the group bits", kOther, true, 0664, false, true},
        {"a member, whose group bits do not let it, though others may", kOther, true, 0646, false, false},
        {"a member of a group that may not write", kOther, true, 0644, false, false},
        {"someone else, through the other bits", kOther, false, 0666, false, true},
        {"someone else, when only the group may write", kOther, false, 0664, false, false},
        {"a member, when the file carries an ACL", kOther, true, 0664, true, false},
        {"someone else, when the file carries an ACL", kOther, false, 0666, true, false},
        {"the owner of a file with an ACL", kOwner, false, 0664, true, true},
        {"root, with an ACL", 0, false, 0600, true, true},
        {"a user an ACL entry lets write", kSelf, false, 0660, true, false},
    };
    for (const Case& c : cases) {
        const sidefile::Access file{kOwner, kGroup, c.mode, c.acl};
        EXPECT_EQ(sidefile::mayWriteFile(c.user, c.member, file), c.mayWrite) << c.name;
        // Membership is looked up only where it can change the answer.
        if (!sidefile::membershipMatters(c.user, file)) {
            EXPECT_EQ(sidefile::mayWriteFile(c.user, !c.member, file), c.mayWrite) << c.name;
        }
    }
    EXPECT_TRUE(sidefile::membershipMatters(kOther, {kOwner, kGroup, 0664, false}));
    EXPECT_TRUE(sidefile::membershipMatters(kOther, {kOwner, kGroup, 0646, false}));
    EXPECT_FALSE(sidefile::membershipMatters(kOther, {kOwner, kGroup, 0666, false}));
    EXPECT_FALSE(sidefile::membershipMatters(kOther, {kOwner, kGroup, 0644, false}));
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

// Nobody but those who may read the file may read its side file.
TEST(SideFileTrust, ASideFileIsReusedOnlyWhenNoOneElseMayReadIt) {
    constexpr gid_t kGroup = 1000;
    constexpr gid_t kOtherGroup = 1003;
    struct Case {
        const char* name;
        mode_t fileMode;
        bool fileAcl;
        gid_t sideGroup;
        mode_t sideMode;
        bool sideAcl;
        bool onlyReaders;
    } const cases[] = {
        {"only its owner may read it", 0600, false, kOtherGroup, 0600, false, true},
        {"the file's group, which may read the file", 0640, false, kGroup, 0640, false, true},
        {"another group, which may not read the file", 0640, false, kOtherGroup, 0640, false, false},
        {"the file's group, which may not read the file", 0604, false, kGroup, 0644, false, false},
        {"others, as for the file", 0644, false, kGroup, 0644, false, true},
        {"others, where the file's group may not read it", 0604, false, kGroup, 0604, false, true},
        {"others, where the side file's group is another and the file's may not", 0604, false, kOtherGroup,
         0604, false, false},
        {"others, where only the group may read the file", 0640, false, kGroup, 0604, false, false},
        {"another group, where everyone may read the file", 0644, false, kOtherGroup, 0644, false, true},
        {"the group, under the file's ACL mask", 0640, true, kGroup, 0640, false, false},
        {"only its owner, under the file's ACL", 0640, true, kGroup, 0600, false, true},
        {"an ACL of its own", 0644, false, kGroup, 0600, true, false},
    };
    for (const Case& c : cases) {
        const sidefile::Access file{1000, kGroup, c.fileMode, c.fileAcl};
        const sidefile::Access side{1000, c.sideGroup, c.sideMode, c.sideAcl};
        EXPECT_EQ(sidefile::onlyFileReadersMayRead(side, file), c.onlyReaders) << c.name;
    }
}

// The mode a save gives its side file passes its own judgement.
TEST(SideFileTrust, ASavesSideFileIsReadableAndWritableOnlyByTheFilesReadersAndWriters) {
    constexpr gid_t kGroup = 1000;
    struct Case {
        mode_t fileMode;
        bool acl;
        bool hasFileGroup;
        mode_t sideMode;
    } const cases[] = {
        {0666, false, false, 0666},
        {0664, false, true, 0664},
        {0664, false, false, 0644},
        {0644, false, true, 0644},
        {0600, false, true, 0600},
        {0444, false, true, 0644},
        {0666, true, true, 0600},
        {0646, false, true, 0644},
        // Without the file's group, the group's read goes, and the others'
        // where the file's group may not read it.
        {0640, false, true, 0640},
        {0640, false, false, 0600},
        {0660, false, false, 0600},
        {0604, false, true, 0604},
        {0604, false, false, 0600},
        {0662, false, false, 0622},
    };
    for (const Case& c : cases) {
        const sidefile::Access file{1000, kGroup, c.fileMode, c.acl};
        const mode_t mode = sidefile::sideFileMode(file, c.hasFileGroup);
        EXPECT_EQ(mode, c.sideMode) << std::oct << c.fileMode << (c.acl ? " with an ACL" : "")
                                    << (c.hasFileGroup ? "" : " without its group");
        const sidefile::Access side{1000, c.hasFileGroup ? kGroup : 1003, mode, false};
        EXPECT_TRUE(sidefile::onlyFileWritersMayWrite(side, file)) << std::oct << c.fileMode;
        EXPECT_TRUE(sidefile::onlyFileReadersMayRead(side, file)) << std::oct << c.fileMode;
    }
}

// ---- what a lock does with what it finds under the side file's name -----------------

using Action = sidefile::Action;
using Found = sidefile::Found;
using Kind = Found::Kind;
using Content = Found::Content;

const char* nameOf(Action action) {
    switch (action) {
        case Action::kNone:
            return "none";
        case Action::kApply:
            return "apply";
        case Action::kEmpty:
            return "empty";
        case Action::kRemove:
            return "remove";
        case Action::kEmptyAndReuse:
            return "empty and reuse";
        case Action::kLeave:
            return "leave";
        case Action::kRefuse:
            return "refuse";
    }
    return "?";
}

std::string describe(const Found& found) {
    static const char* const kinds[] = {"nothing", "directory", "the file", "other", "unseen", "regular"};
    static const char* const contents[] = {"unread",  "empty",    "foreign",   "another file's",
                                           "changed", "finished", "untouched", "interrupted"};
    std::string text = kinds[static_cast<int>(found.kind)];
    if (found.kind != Kind::kRegular) return text + (found.removable ? "" : ", not removable");
    text += found.linked ? ", linked" : ", one name";
    text += found.trusted ? ", trusted" : ", untrusted";
    text += found.readable ? ", readable, " : ", unreadable, ";
    text += contents[static_cast<int>(found.content)];
    text += found.removable ? "" : ", not removable";
    text += found.writable ? "" : ", not writable";
    text += found.emptyingFailed ? ", its emptying failed for now" : "";
    return text;
}

// Every finding a lock can make: only a trusted regular file is read, and
// an empty one is known empty by its size, read or not; only a whole save
// of this file is ever emptied, so only one can have failed to be.
std::vector<Found> everyFinding() {
    std::vector<Found> all;
    for (const bool removable : {true, false}) {
        for (const Kind kind :
             {Kind::kNothing, Kind::kDirectory, Kind::kTheFile, Kind::kOther, Kind::kUnseen}) {
            Found found;
            found.kind = kind;
            found.removable = removable;
            all.push_back(found);
        }
        for (const bool linked : {false, true}) {
            for (const bool writable : {true, false}) {
                Found found;
                found.kind = Kind::kRegular;
                found.linked = linked;
                found.removable = removable;
                found.writable = writable;
                all.push_back(found);  // untrusted: never read
                found.trusted = true;
                for (const Content content : {Content::kUnread, Content::kEmpty}) {
                    found.content = content;
                    all.push_back(found);  // unreadable
                }
                found.readable = true;
                for (int content = static_cast<int>(Content::kEmpty);
                     content <= static_cast<int>(Content::kInterrupted); ++content) {
                    found.content = static_cast<Content>(content);
                    all.push_back(found);
                    if (found.wholeSaveOfTheFile() && found.content != Content::kInterrupted) {
                        Found failed = found;
                        failed.emptyingFailed = true;
                        all.push_back(failed);
                    }
                }
            }
        }
    }
    return all;
}

TEST(SideFileDecision, WhatALockDoesWithWhatItFindsUnderTheSideFilesName) {
    const auto regular = [](bool linked, bool trusted, bool readable, Content content, bool removable,
                            bool writable, bool emptyingFailed = false) {
        Found found;
        found.emptyingFailed = emptyingFailed;
        found.kind = Kind::kRegular;
        found.linked = linked;
        found.trusted = trusted;
        found.readable = readable;
        found.content = content;
        found.removable = removable;
        found.writable = writable;
        return found;
    };
    const auto other = [](Kind kind, bool removable) {
        Found found;
        found.kind = kind;
        found.removable = removable;
        return found;
    };
    constexpr bool kLinked = true;
    constexpr bool kOneName = false;
    struct Case {
        const char* name;
        Found found;
        Action action;
    } const cases[] = {
        {"nothing", other(Kind::kNothing, true), Action::kNone},
        {"a directory", other(Kind::kDirectory, true), Action::kLeave},
        {"the file itself, linked by another writer", other(Kind::kTheFile, true), Action::kLeave},
        {"a symbolic link", other(Kind::kOther, true), Action::kRemove},
        {"a FIFO of another user in a sticky directory", other(Kind::kOther, false), Action::kLeave},
        {"a name this user cannot look at, or a mount point", other(Kind::kUnseen, true), Action::kLeave},
        {"a file of a user who may not write the file",
         regular(kOneName, false, false, Content::kUnread, true, true), Action::kLeave},
        {"that, unreadable and leased, in a sticky directory",
         regular(kOneName, false, false, Content::kUnread, false, false), Action::kLeave},
        {"a writer's side file this user cannot read",
         regular(kOneName, true, false, Content::kUnread, false, false), Action::kRefuse},
        {"a writer's file linked here that this user cannot read",
         regular(kLinked, true, false, Content::kUnread, false, false), Action::kLeave},
        {"an empty side file", regular(kOneName, true, true, Content::kEmpty, true, true), Action::kRemove},
        {"an empty side file of another user", regular(kOneName, true, true, Content::kEmpty, false, true),
         Action::kEmptyAndReuse},
        {"an empty side file of another user, read-only",
         regular(kOneName, true, true, Content::kEmpty, false, false), Action::kLeave},
        {"another file linked here", regular(kLinked, true, true, Content::kForeign, true, true),
         Action::kRemove},
        {"another user's file linked here", regular(kLinked, true, true, Content::kForeign, false, true),
         Action::kLeave},
        {"a torn side file of another user", regular(kOneName, true, true, Content::kForeign, false, true),
         Action::kEmptyAndReuse},
        {"an interrupted save", regular(kOneName, true, true, Content::kInterrupted, false, false),
         Action::kApply},
        {"an interrupted save with a backup link",
         regular(kLinked, true, true, Content::kInterrupted, true, true), Action::kApply},
        // The old text: the rewrite never began, or a later save brought
        // that text back; either way the file stands. A whole save of the
        // file is emptied before its name goes, whatever names it has.
        {"an untouched file", regular(kOneName, true, true, Content::kUntouched, true, true), Action::kEmpty},
        {"an untouched file, not writable", regular(kOneName, true, true, Content::kUntouched, true, false),
         Action::kRemove},
        {"an untouched file, the save another user's",
         regular(kOneName, true, true, Content::kUntouched, false, true), Action::kEmpty},
        {"an untouched file, the save read-only",
         regular(kOneName, true, true, Content::kUntouched, false, false), Action::kLeave},
        {"a finished save", regular(kOneName, true, true, Content::kFinished, true, true), Action::kEmpty},
        {"a finished save with a captured link", regular(kLinked, true, true, Content::kFinished, true, true),
         Action::kEmpty},
        {"a finished save with a captured link, read-only",
         regular(kLinked, true, true, Content::kFinished, true, false), Action::kRemove},
        {"a finished save of another user", regular(kOneName, true, true, Content::kFinished, false, true),
         Action::kEmpty},
        {"a finished save of another user, read-only",
         regular(kOneName, true, true, Content::kFinished, false, false), Action::kLeave},
        {"a finished save of another user with another link",
         regular(kLinked, true, true, Content::kFinished, false, true), Action::kEmpty},
        {"that, read-only", regular(kLinked, true, true, Content::kFinished, false, false), Action::kLeave},
        // Its emptying failed for now (EMFILE, EIO): the name is what lets
        // the next lock empty it, and its other names with it.
        {"a finished save with a captured link, its emptying failed for now",
         regular(kLinked, true, true, Content::kFinished, true, true, true), Action::kLeave},
        {"an untouched file, its emptying failed for now",
         regular(kOneName, true, true, Content::kUntouched, true, true, true), Action::kLeave},
        {"a changed file of another user, its emptying failed for now",
         regular(kOneName, true, true, Content::kChanged, false, true, true), Action::kLeave},
        {"a changed file", regular(kOneName, true, true, Content::kChanged, true, true), Action::kEmpty},
        {"a changed file, not writable", regular(kOneName, true, true, Content::kChanged, true, false),
         Action::kRemove},
        {"a changed file, the save read-only", regular(kOneName, true, true, Content::kChanged, false, false),
         Action::kLeave},
        {"another file's save", regular(kOneName, true, true, Content::kAnotherFiles, false, false),
         Action::kLeave},
        {"another file's save, removable", regular(kLinked, true, true, Content::kAnotherFiles, true, true),
         Action::kRemove},
        {"another file's save linked here",
         regular(kLinked, true, true, Content::kAnotherFiles, false, false), Action::kLeave},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(nameOf(sidefile::decide(c.found)), nameOf(c.action))
            << c.name << ": " << describe(c.found);
    }
}

// What must hold of every finding, whatever the table above says.
TEST(SideFileDecision, NothingSharedIsWrittenOnlyApplyCopiesAndNoNonWritersNameRefusesSaves) {
    for (const Found& found : everyFinding()) {
        SCOPED_TRACE(describe(found));
        const Action action = sidefile::decide(found);
        const bool shared = found.kind == Kind::kTheFile || found.linked;
        EXPECT_FALSE(shared && action == Action::kEmptyAndReuse) << "wrote through a shared inode";
        // The one write through an inode that may have other names: a whole
        // save of this very file that the lock read, applied or stale, so
        // that no copy of it outlives it.
        const bool staleSave =
            found.wholeSaveOfTheFile() && found.trusted && found.content != Content::kInterrupted;
        if (action == Action::kEmpty) {
            EXPECT_TRUE(staleSave && found.writable && !found.emptyingFailed)
                << "emptied what is no whole save of this file, or tried again";
        }
        if (staleSave && found.writable && !found.emptyingFailed) {
            EXPECT_EQ(action, Action::kEmpty) << "a whole save went, or was left, whole";
        }
        // Its name goes whole only where this user may not write it; after
        // a failure that may pass it stays, for the next lock to empty.
        if (staleSave && action == Action::kRemove) {
            EXPECT_TRUE(!found.writable && !found.emptyingFailed) << "a whole save's name went unemptied";
        }
        if (staleSave && found.emptyingFailed) {
            EXPECT_EQ(action, Action::kLeave) << "a whole save not emptied for now was not left whole";
        }
        if (found.kind == Kind::kTheFile) {
            EXPECT_EQ(action, Action::kLeave) << "the file itself is left alone";
        }
        // The only action that copies into the file, and only into a file
        // that a rewrite cut short left: a file holding the old text may be
        // a later save's, which stands.
        if (action == Action::kApply) {
            EXPECT_TRUE(found.kind == Kind::kRegular && found.trusted && found.readable &&
                        found.content == Content::kInterrupted);
        }
        if (found.kind == Kind::kRegular && !found.trusted) {
            EXPECT_EQ(action, Action::kLeave) << "an untrusted side file is left for its owner";
        }
        // Someone who may not write the file can make names of its own
        // (never trusted), links, directories and devices, and links to
        // any file of a writer's (with protected hard links off); a whole
        // save of this file exists only where a writer made one.
        const bool nonWriterCanMakeIt =
            found.kind != Kind::kRegular || !found.trusted || (found.linked && !found.wholeSaveOfTheFile());
        if (nonWriterCanMakeIt) {
            EXPECT_NE(action, Action::kRefuse) << "a non-writer's name refuses saves";
        }
        // Refused only beside a trusted writer's side file of one name that
        // this user cannot read: an interrupted save that someone who can
        // read it restores. Beside every other, saves go in place.
        if (action == Action::kRefuse) {
            EXPECT_TRUE(found.kind == Kind::kRegular && found.trusted && !found.linked &&
                        found.content == Content::kUnread);
        }
    }
}

// An action that cannot be done is decided again without it: a lock ends
// within a few steps however each of them fails, an emptying for want of
// the right to write or for a reason that may pass.
TEST(SideFileDecision, EveryFailedActionLeadsToAnotherUntilTheNameIsSettled) {
    for (const Found& start : everyFinding()) {
        for (const bool passing : {false, true}) {
            SCOPED_TRACE(describe(start) + (passing ? "; emptying fails for now" : "; emptying not allowed"));
            Found found = start;
            int steps = 0;
            for (bool settled = false; !settled && steps < 10; ++steps) {
                settled = true;
                switch (sidefile::decide(found)) {
                    case Action::kApply:
                        found.content = Content::kFinished;
                        settled = false;
                        break;
                    case Action::kRemove:
                        EXPECT_TRUE(found.removable);
                        found.removable = false;
                        settled = false;
                        break;
                    case Action::kEmpty:
                        EXPECT_TRUE(found.writable);
                        if (passing)
                            found.emptyingFailed = true;
                        else
                            found.writable = false;
                        settled = false;
                        break;
                    case Action::kEmptyAndReuse:
                        EXPECT_TRUE(found.writable);
                        found.writable = false;
                        settled = false;
                        break;
                    default:
                        break;
                }
            }
            EXPECT_LE(steps, 4);
            // Once applied, it is never applied again: it goes, or is emptied,
            // or is left while saves go in place beside it.
            if (start.content == Content::kInterrupted) {
                EXPECT_EQ(sidefile::decide(found), Action::kLeave) << "an applied save not settled";
            }
        }
    }
}

// A whole save of this file that the lock may write ends empty, however
// the removal and the reuse that follow the emptying fail: no name of it,
// the side file's or another, keeps a save that was applied or is stale.
TEST(SideFileDecision, AWholeSaveThisUserMayWriteIsEmptiedBeforeItsNameGoesOrStays) {
    for (const Found& start : everyFinding()) {
        if (!start.wholeSaveOfTheFile() || !start.trusted || !start.writable || start.emptyingFailed)
            continue;
        SCOPED_TRACE(describe(start));
        Found found = start;
        bool emptied = false;
        bool nameGone = false;
        for (int steps = 0; steps < 10; ++steps) {
            const Action action = sidefile::decide(found);
            if (action == Action::kApply) {
                EXPECT_FALSE(emptied) << "applied after it was emptied";
                found.content = Content::kFinished;
            } else if (action == Action::kEmpty) {
                emptied = true;
                found.content = Content::kEmpty;
            } else if (action == Action::kRemove) {
                EXPECT_TRUE(emptied) << "its name went while it was whole";
                // Removed where this user may; decided again otherwise.
                nameGone = found.removable;
                if (nameGone) break;
            } else if (action == Action::kEmptyAndReuse) {
                EXPECT_TRUE(emptied);
                found.writable = false;
            } else {
                break;
            }
            if (action == Action::kRemove) found.removable = false;
        }
        EXPECT_TRUE(emptied) << (nameGone ? "removed" : "left") << " whole";
    }
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
