// Saves that survive a crash or a failed write at any step, and a file that
// is replaced by rename while it is held open.
#include <dirent.h>
#include <fcntl.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/ConfigurationHelper.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

constexpr std::int32_t kEndOfData = -52012;

// Loads the file without present devices, applies `edit` and saves.
void editAndSave(LockableFile& file, const std::function<void(ConfigurationData&)>& edit) {
    FakeProvider provider;
    FakeIterator none({});
    Configuration configuration(file, none, provider);
    edit(configuration.data());
    configuration.save();
}

// Two edits of a multi-chunk document: one that makes it longer, one that
// makes it shorter.
struct Edit {
    const char* name;
    std::function<void(ConfigurationData&)> apply;
};

const std::vector<Edit>& edits() {
    static const std::vector<Edit> all = {
        {"grows",
         [](ConfigurationData& data) {
             for (int i = 0; i < 30; ++i) {
                 cJSON* stored = qvjsonlh::createObject();
                 qvjsonlh::addMember(stored, "alias", qvjsonlh::createString("added" + std::to_string(i)));
                 qvjsonlh::addMember(stored, "note", qvjsonlh::createString(std::string(120, 'z')));
                 data.addEntry("added/" + std::to_string(i), stored, qvjsonlh::createObject());
             }
         }},
        {"shrinks",
         [](ConfigurationData& data) {
             for (int i = 0; i < 40; ++i) data.removeEntry("PCI:VEN_7F3A&DEV_3D91/PXI1/" + std::to_string(i));
         }},
    };
    return all;
}

// Runs the edit in a child process that dies at step `stopAt`; returns
// whether it died there (false: the save ended before that step).
bool killedAtStep(const std::string& path, const Edit& edit, int stopAt) {
    const pid_t child = fork();
    if (child == 0) {
        int remaining = stopAt;
        testing::setFileStepHook(killAtStep, &remaining);
        try {
            LockableFile file(path.c_str(), false);
            editAndSave(file, edit.apply);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "the saving process did not run";
        return false;
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save itself failed";
    return false;
}

class DurableSave : public ::testing::Test {
  protected:
    DurableSave() : path_(dir_.file("qvorvel.config")) { writeFile(path_, documentOf(60, "old")); }

    // The text a complete save of `edit` writes, made on a copy.
    std::string savedText(const Edit& edit) const {
        const std::string copy = dir_.file("copy.config");
        writeFile(copy, readFile(path_));
        {
            LockableFile file(copy.c_str(), false);
            editAndSave(file, edit.apply);
        }
        return readFile(copy);
    }

    TempDir dir_;
    std::string path_;
};

TEST_F(DurableSave, AProcessKilledAtAnyStepOfASaveLeavesTheOldOrTheNewDocument) {
    const std::string before = readFile(path_);
    ASSERT_GT(before.size(), 3 * 4096u) << "the save must take several write calls";
    for (const Edit& edit : edits()) {
        SCOPED_TRACE(edit.name);
        writeFile(path_, before);
        const std::string after = savedText(edit);
        ASSERT_NE(after, before);
        int olds = 0;
        int news = 0;
        int step = 1;
        for (; killedAtStep(path_, edit, step); ++step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            const std::string seen = textUnderLock(path_);
            EXPECT_TRUE(seen == before || seen == after) << "a mixture of " << seen.size() << " bytes (old "
                                                         << before.size() << ", new " << after.size() << ")";
            olds += seen == before;
            news += seen == after;
            EXPECT_FALSE(exists(sideOf(path_)));
            EXPECT_FALSE(exists(partOf(path_)));
            writeFile(path_, before);
        }
        // Every write call of both files, their syncs, the renaming and the
        // removal of the side file were a place to stop.
        EXPECT_GT(step, 10);
        EXPECT_GT(olds, 0);
        EXPECT_GT(news, 0);
        EXPECT_TRUE(textUnderLock(path_) == after) << "the save that was not stopped completes";
    }
}

// Fails the second write call of the side file (phase 0) or of the file
// itself (phase 1, after the side file was renamed into place) with EIO.
struct SecondChunk {
    int phase;
    int phaseNow = 0;
    int writes = 0;
};

int failSecondChunk(FileStep step, void* context) {
    SecondChunk& fault = *static_cast<SecondChunk*>(context);
    if (step == FileStep::kRename) {
        fault.phaseNow = 1;
        fault.writes = 0;
    }
    if (step != FileStep::kWrite || fault.phaseNow != fault.phase) return 0;
    return ++fault.writes == 2 ? EIO : 0;
}

TEST_F(DurableSave, AWriteErrorOnTheSecondChunkIsReportedAndLeavesAWholeDocument) {
    const Edit& edit = edits().front();
    const std::string before = readFile(path_);
    const std::string after = savedText(edit);
    const std::string side = sideOf(path_);
    struct Case {
        const char* where;
        int phase;
        const std::string& reopened;  // what the next holder sees
        std::vector<std::string> orderedData;
    } const cases[] = {
        {"in the side file: the file was not touched, the error names the side file",
         0,
         before,
         {commentElement("Failed to write file"), pathUsage(side)}},
        {"in the file: the complete side file is copied back",
         1,
         after,
         {commentElement("Failed to write file")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        writeFile(path_, before);
        LockableFile file(path_.c_str(), false);
        SecondChunk fault{c.phase};
        {
            FileStepHookScope hook(failSecondChunk, &fault);
            const Payload payload = expectQverr([&] { editAndSave(file, edit.apply); });
            EXPECT_EQ(payload.code(), kEndOfData);
            EXPECT_EQ(payload.line(), 185);
            EXPECT_EQ(payload.errorNumber(), EIO);
            EXPECT_EQ(payload.orderedData(), c.orderedData);
        }
        EXPECT_EQ(textUnderLock(path_), c.reopened);
        EXPECT_FALSE(exists(sideOf(path_)));
        EXPECT_FALSE(exists(partOf(path_)));
    }
}

TEST_F(DurableSave, AFailedSaveIsFinishedBeforeTheSameHolderReadsAgain) {
    const Edit& edit = edits().front();
    const std::string after = savedText(edit);
    LockableFile file(path_.c_str(), false);
    SecondChunk fault{1};
    {
        FileStepHookScope hook(failSecondChunk, &fault);
        EXPECT_THROW(editAndSave(file, edit.apply), qverr::Exception);
    }
    // Within the same lock too (a nested transaction).
    file.lock();
    std::string text;
    file.read(text);
    file.unlock();
    EXPECT_EQ(text, after);
}

TEST_F(DurableSave, APartSideFileIsDiscarded) {
    const std::string before = readFile(path_);
    writeFile(partOf(path_), before.substr(0, 100));
    EXPECT_EQ(textUnderLock(path_), before);
    EXPECT_FALSE(exists(partOf(path_)));
}

TEST_F(DurableSave, TheFileKeepsItsInodeAndPermissions) {
    struct stat first;
    ASSERT_EQ(::chmod(path_.c_str(), 0666), 0);
    ASSERT_EQ(::stat(path_.c_str(), &first), 0);
    {
        LockableFile file(path_.c_str(), false);
        editAndSave(file, edits().front().apply);
    }
    struct stat second;
    ASSERT_EQ(::stat(path_.c_str(), &second), 0);
    EXPECT_EQ(second.st_ino, first.st_ino);
    EXPECT_EQ(second.st_mode & 07777, 0666u);
    EXPECT_NE(readFile(path_), documentOf(60, "old"));
}

TEST_F(DurableSave, TextAfterTheDocumentIsRefusedAsCorruption) {
    using namespace std::string_literals;
    const std::string document = documentOf(2, "d");
    for (const std::string& text : {document + "\n\t}\n}", document + "\0\0\0\0"s, document + document}) {
        SCOPED_TRACE(::testing::PrintToString(text.substr(document.size())));
        writeFile(path_, text);
        LockableFile file(path_.c_str(), false);
        ::testing::internal::CaptureStderr();
        const Payload payload = expectQverr([&] { editAndSave(file, [](ConfigurationData&) {}); });
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(payload.code(), -52005);
        EXPECT_EQ(readFile(path_), text) << "left as it is";
    }
    writeFile(path_, document + "\n");
    LockableFile file(path_.c_str(), false);
    EXPECT_NO_THROW(editAndSave(file, [](ConfigurationData&) {})) << "a final line break is whitespace";
}

// ---- a file replaced by rename -------------------------------------------------------

std::string aliasOf(const ConfigurationData& data, const std::string& token) {
    return getEntryString(data.getEntry(token), "alias", kStoredAttributes);
}

TEST_F(DurableSave, AHolderFollowsAFileReplacedByRenameForItsViewItsSavesAndItsLock) {
    const std::string token = "PCI:VEN_7F3A&DEV_3D91/PXI1/5";
    LockableFile holder(path_.c_str(), false);
    FakeProvider provider;
    {
        FakeIterator none({});
        Configuration configuration(holder, none, provider);
        EXPECT_EQ(aliasOf(configuration.data(), token), "old5");
    }

    replaceByRename(path_, documentOf(60, "edited"));

    {
        FakeIterator none({});
        Configuration configuration(holder, none, provider);
        EXPECT_EQ(aliasOf(configuration.data(), token), "edited5") << "the holder's view is the edited file";
        EXPECT_FALSE(otherProcessCanLock(path_)) << "the lock is on the file the path names";
        qvjsonlh::replaceStringMember(configuration.data().getEntry(token).attributes(kStoredAttributes),
                                      "alias", "saved5");
        configuration.save();
    }
    const std::string onDisk = readFile(path_);
    EXPECT_NE(onDisk.find("\"saved5\""), std::string::npos) << "the save reached the edited file";
    EXPECT_NE(onDisk.find("\"edited6\""), std::string::npos) << "and kept the edit";
    EXPECT_TRUE(otherProcessCanLock(path_));
}

TEST_F(DurableSave, ASaveIntoAFileReplacedWhileLockedIsRefusedAndTheNextLockSeesTheReplacement) {
    const std::string token = "PCI:VEN_7F3A&DEV_3D91/PXI1/5";
    const std::string edited = documentOf(60, "edited");
    LockableFile holder(path_.c_str(), false);
    FakeProvider provider;
    {
        FakeIterator none({});
        Configuration configuration(holder, none, provider);
        replaceByRename(path_, edited);
        qvjsonlh::replaceStringMember(configuration.data().getEntry(token).attributes(kStoredAttributes),
                                      "alias", "late");
        const Payload payload = expectQverr([&] { configuration.save(); });
        EXPECT_EQ(payload.code(), kEndOfData);
        EXPECT_EQ(payload.orderedData(),
                  (std::vector<std::string>{
                      commentElement("File was replaced by another file; reload it and save again"),
                      pathUsage(path_)}));
        // Neither the save nor its side file reached the file the path names.
        EXPECT_TRUE(readFile(path_) == edited);
        EXPECT_FALSE(exists(sideOf(path_)));
        EXPECT_FALSE(exists(partOf(path_)));
    }
    EXPECT_TRUE(textUnderLock(path_) == edited);
    FakeIterator none({});
    Configuration configuration(holder, none, provider);
    EXPECT_EQ(aliasOf(configuration.data(), token), "edited5") << "reloaded, the holder sees the replacement";
    qvjsonlh::replaceStringMember(configuration.data().getEntry(token).attributes(kStoredAttributes), "alias",
                                  "again");
    configuration.save();
    EXPECT_NE(readFile(path_).find("\"again\""), std::string::npos) << "and saves into it";
}

TEST_F(DurableSave, AHolderOfAReplacedFileLeavesTheSideFilesToTheHolderOfThePath) {
    const Edit& edit = edits().front();
    const std::string edited = documentOf(60, "edited");
    LockableFile holder(path_.c_str(), false);
    holder.lock();
    SecondChunk fault{1};
    {
        FileStepHookScope hook(failSecondChunk, &fault);
        EXPECT_THROW(editAndSave(holder, edit.apply), qverr::Exception);
    }
    ASSERT_TRUE(exists(sideOf(path_)));
    replaceByRename(path_, edited);
    // The file the path names now is being saved by its own holder.
    writeFile(partOf(path_), "another holder's save");
    std::string text;
    holder.read(text);
    EXPECT_EQ(readFile(partOf(path_)), "another holder's save");
    holder.unlock();

    ::unlink(partOf(path_).c_str());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(textUnderLock(path_) == edited)
        << "the replaced file's side file is not copied into the new one";
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(exists(sideOf(path_)));
}

// ---- the side file ------------------------------------------------------------------

TEST_F(DurableSave, ASideFileIsRestoredOnlyWhenItIsCompleteAndMeantForTheFileAsAnInterruptedRewriteLeftIt) {
    const std::string before = readFile(path_);
    const std::string saved = documentOf(70, "saved");
    ASSERT_GT(saved.size(), before.size());
    const std::string copy = dir_.file("other.config");
    struct Case {
        const char* name;
        std::function<void()> plant;
        const std::string& expected;
    } const cases[] = {
        {"complete, the file untouched", [&] { crashAfterSideFile(path_, saved, FileStep::kWrite); }, saved},
        {"complete, the file torn after its first chunk",
         [&] {
             crashAfterSideFile(path_, saved, FileStep::kWrite);
             writeFile(path_, saved.substr(0, 4096) + before.substr(4096));
         },
         saved},
        {"empty", [&] { writeFile(sideOf(path_), ""); }, before},
        {"a bare document", [&] { writeFile(sideOf(path_), saved); }, before},
        {"torn",
         [&] {
             crashAfterSideFile(path_, saved, FileStep::kReserve);
             const std::string side = readFile(sideOf(path_));
             writeFile(sideOf(path_), side.substr(0, side.size() - 100));
         },
         before},
        {"a changed byte",
         [&] {
             crashAfterSideFile(path_, saved, FileStep::kReserve);
             std::string side = readFile(sideOf(path_));
             side[side.size() - 10] ^= 1;
             writeFile(sideOf(path_), side);
         },
         before},
        {"another file's",
         [&] {
             writeFile(copy, before);
             crashAfterSideFile(copy, saved, FileStep::kWrite);
             ASSERT_EQ(::rename(sideOf(copy).c_str(), sideOf(path_).c_str()), 0);
         },
         before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path_, before);
        c.plant();
        ::testing::internal::CaptureStderr();
        const std::string seen = textUnderLock(path_);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(seen == c.expected) << seen.size() << " bytes";
        EXPECT_FALSE(exists(sideOf(path_)));
        if (&c.expected == &before) {
            EXPECT_NE(printed.find("Discarded side file " + sideOf(path_)), std::string::npos) << printed;
        }
    }
}

TEST_F(DurableSave, AnEditAfterAnInterruptedSaveIsKept) {
    const std::string saved = documentOf(70, "saved");
    const std::string edited = documentOf(60, "edited");
    struct Case {
        const char* how;
        std::function<void()> edit;
    } const cases[] = {
        {"in place", [&] { writeFile(path_, edited); }},
        {"by rename", [&] { replaceByRename(path_, edited); }},
        {"in place, one byte",
         [&] {
             std::string text = readFile(path_);
             text[10] = ' ';
             writeFile(path_, text);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        writeFile(path_, documentOf(60, "old"));
        crashAfterSideFile(path_, saved, FileStep::kWrite);
        c.edit();
        const std::string expected = readFile(path_);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(textUnderLock(path_) == expected);
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(exists(sideOf(path_)));
    }
}

TEST_F(DurableSave, WhatLiesUnderTheSideFilesNamesNeitherBlocksNorLeaksNorStopsSaves) {
    const std::string before = readFile(path_);
    const std::string after = documentOf(3, "after");
    const std::string secret = dir_.file("secret");
    const std::string side = sideOf(path_);
    const bool root = geteuid() == 0;
    struct Case {
        const char* name;
        std::function<void()> plant;
    } const cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(side.c_str(), 0666), 0); }},
        {"a hard link to a private file", [&] { ASSERT_EQ(::link(secret.c_str(), side.c_str()), 0); }},
        {"a symbolic link to a private file", [&] { ASSERT_EQ(::symlink(secret.c_str(), side.c_str()), 0); }},
        {"a directory", [&] { ASSERT_EQ(::mkdir(side.c_str(), 0777), 0); }},
        {"a directory under the part name", [&] { ASSERT_EQ(::mkdir(partOf(path_).c_str(), 0777), 0); }},
        // Never read whole: its first bytes say it is no side file.
        {"a hard link to a file of a terabyte",
         [&] {
             const std::string huge = dir_.file("huge");
             const int made = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
             ASSERT_GE(made, 0);
             const bool sized = ::ftruncate(made, off_t{1} << 40) == 0;
             ::close(made);
             if (sized) {
                 ASSERT_EQ(::link(huge.c_str(), side.c_str()), 0);
             }
         }},
        {"a complete side file of another user",
         [&] {
             if (!root) return;
             crashAfterSideFile(path_, documentOf(70, "planted"), FileStep::kReserve);
             ASSERT_EQ(::chown(side.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path_, before);
        writeFile(secret, "{\"secret\": 1}");
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        if (root) {
            ASSERT_EQ(::chown(secret.c_str(), 65534, 65534), 0);
        }
        c.plant();
        ::testing::internal::CaptureStderr();
        // A second save finds what the first one left.
        EXPECT_EQ(inChild([&] {
                      return lockReadAndSave(path_, before, after) * 10 +
                             lockReadAndSave(path_, after, after + " ");
                  }),
                  0);
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(readFile(path_) == after + " ");
        EXPECT_EQ(readFile(secret), "{\"secret\": 1}");
        ::rmdir(side.c_str());
        ::rmdir(partOf(path_).c_str());
        ::unlink(side.c_str());
    }
}

TEST_F(DurableSave, ASaveThatCannotGrowTheFileLeavesItAndNoSideFile) {
    const std::string before = readFile(path_);
    const std::string longer = documentOf(70, "longer");
    {
        LockableFile file(path_.c_str(), false);
        FileStepHookScope hook([](FileStep step, void*) { return step == FileStep::kReserve ? ENOSPC : 0; },
                               nullptr);
        file.lock();
        const Payload payload =
            expectQverr([&] { file.write(longer.data(), longer.data() + longer.size()); });
        EXPECT_EQ(payload.errorNumber(), ENOSPC);
        file.unlock();
    }
    EXPECT_TRUE(readFile(path_) == before);
    EXPECT_FALSE(exists(sideOf(path_))) << "left behind, it would hold the room the next save needs";
    EXPECT_FALSE(exists(partOf(path_)));

    // A save stopped before it reserved the room, finished where the room is
    // lacking: the old text stays, the side file goes, the lock is taken.
    crashAfterSideFile(path_, longer, FileStep::kReserve);
    {
        FileStepHookScope hook([](FileStep step, void*) { return step == FileStep::kReserve ? ENOSPC : 0; },
                               nullptr);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(textUnderLock(path_) == before);
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_FALSE(exists(sideOf(path_)));
}

TEST_F(DurableSave, AUserWhoCannotWriteTheDirectorySavesInPlace) {
    const std::string before = readFile(path_);
    const std::string after = documentOf(3, "after");
    ASSERT_EQ(::chmod(path_.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
    const int code = inChild([&] {
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) return 1;
        capturePrinted();
        if (lockReadAndSave(path_, before, after) != 0) return 2;
        if (readFile(path_) != after) return 3;
        const std::string said = "Saving " + path_ +
                                 " in place, not crash-safe: cannot create a side file in " + dir_.path() +
                                 ": Permission denied";
        if (gPrinted.find(said) == std::string::npos || gPrinted.find('\n') != gPrinted.size() - 1) return 4;
        return 0;
    });
    ::chmod(dir_.path().c_str(), 0755);
    EXPECT_EQ(code, 0);
}

// Others may make names in a directory of mode 1733 but not list it: the
// side file is made and named, but the directory cannot be opened to sync
// it. The save goes in place, and its debug line names the step that failed.
TEST_F(DurableSave, ADirectoryThatCannotBeSyncedSavesInPlaceNamingTheSync) {
    if (geteuid() != 0) GTEST_SKIP() << "the directory must be another user's";
    const std::string before = readFile(path_);
    const std::string after = documentOf(3, "after");
    ASSERT_EQ(::chmod(path_.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir_.path().c_str(), 01733), 0);
    const int code = inChild([&] {
        if (setresuid(65534, 65534, 65534) != 0) return 1;
        capturePrinted();
        if (lockReadAndSave(path_, before, after) != 0) return 2;
        if (readFile(path_) != after) return 3;
        const std::string said = "Saving " + path_ + " in place, not crash-safe: cannot sync the directory " +
                                 dir_.path() + ": Permission denied";
        if (gPrinted.find(said) == std::string::npos) {
            std::fprintf(stderr, "printed: %s\n", gPrinted.c_str());
            return 4;
        }
        return exists(sideOf(path_)) ? 5 : 0;
    });
    ::chmod(dir_.path().c_str(), 0755);
    EXPECT_EQ(code, 0) << "4: the debug line does not name the directory's sync, 5: the side file was left";
}

// Saves `text` and expects the refusal of a save into a file that the path
// no longer names.
void expectRefusedAsReplaced(LockableFile& holder, const std::string& text, const std::string& path) {
    const Payload payload = expectQverr([&] { holder.write(text.data(), text.data() + text.size()); });
    EXPECT_EQ(payload.code(), kEndOfData);
    EXPECT_EQ(
        payload.orderedData(),
        (std::vector<std::string>{
            commentElement("File was replaced by another file; reload it and save again"), pathUsage(path)}));
}

// An editor renames its file over the path at the `sync`th sync of a save
// (the side file's, the directory's, the file's), and with `plant` another
// holder of the new file has its own side file under the name by then.
struct RenameDuringSave {
    int sync;
    bool plant;
    std::string path;
    std::string edited;
    int syncs = 0;
};

int renameAtSync(FileStep step, void* context) {
    RenameDuringSave& race = *static_cast<RenameDuringSave*>(context);
    if ((step != FileStep::kSync && step != FileStep::kSyncDirectory) || ++race.syncs != race.sync) return 0;
    replaceByRename(race.path, race.edited);
    // Renamed into place, as a holder does with its own.
    if (race.plant) replaceByRename(sideOf(race.path), "another holder's side file");
    return 0;
}

TEST_F(DurableSave, ASaveIntoAFileReplacedDuringItIsRefusedAndRemovesOnlyItsOwnSideFile) {
    const std::string edited = documentOf(60, "edited");
    const std::string text = documentOf(70, "late");
    for (const int sync : {1, 2, 3}) {
        for (const bool plant : {false, true}) {
            SCOPED_TRACE("renamed at sync " + std::to_string(sync) +
                         (plant ? ", another side file planted" : ""));
            writeFile(path_, documentOf(60, "old"));
            LockableFile holder(path_.c_str(), false);
            holder.lock();
            RenameDuringSave race{sync, plant, path_, edited};
            {
                FileStepHookScope hook(renameAtSync, &race);
                expectRefusedAsReplaced(holder, text, path_);
            }
            holder.unlock();
            EXPECT_GE(race.syncs, sync) << "the editor's rename happened";
            EXPECT_TRUE(readFile(path_) == edited);
            EXPECT_FALSE(exists(partOf(path_)));
            if (plant) {
                EXPECT_EQ(readFile(sideOf(path_)), "another holder's side file")
                    << "not this save's to remove";
                ::unlink(sideOf(path_).c_str());
            } else {
                EXPECT_FALSE(exists(sideOf(path_))) << "this save's own side file goes";
            }
        }
    }
}

TEST(LockableFileNames, ANameAsLongAsTheDirectoryTakesLoadsAndSaves) {
    TempDir dir;
    const std::size_t longest = static_cast<std::size_t>(::pathconf(dir.path().c_str(), _PC_NAME_MAX));
    ASSERT_GE(longest, 255u);
    const std::string before = documentOf(3, "old");
    // The side file's name is 7 bytes longer than the file's; it is made
    // without a name until complete.
    for (const std::size_t length : {longest - 12, longest - 11, longest - 7, longest - 6, longest}) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        const std::string path = dir.file(std::string(length, 'n'));
        writeFile(path, before);
        const bool crashSafe = length + 7 <= longest;
        const std::string said = "Saving " + path + " in place, not crash-safe";
        const int code = inChild([&] {
            capturePrinted();
            LockableFile file(path.c_str(), false);
            editAndSave(file, edits().front().apply);
            if (textUnderLock(path) == before) return 1;
            return (gPrinted.find(said) != std::string::npos) != crashSafe ? 0 : 2;
        });
        EXPECT_EQ(code, 0) << "1: not saved, 2: the debug line does not match the way it was saved";
        EXPECT_NE(readFile(path), before);
        EXPECT_FALSE(exists(sideOf(path)));
        ::unlink(path.c_str());
    }
}

// Saves `text` under a file-size limit of `limit` bytes with the default
// action of SIGXFSZ, which kills the process. 0 when saved, 1 when refused
// with EFBIG, -SIGXFSZ when killed.
int saveUnderLimit(const std::string& path, const std::string& text, rlim_t limit) {
    return inChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit bound{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &bound) != 0) return 10;
        LockableFile file(path.c_str(), false);
        file.lock();
        int code = 0;
        try {
            file.write(text.data(), text.data() + text.size());
        } catch (const qverr::Exception& error) {
            code = Payload(error).errorNumber() == EFBIG ? 1 : 11;
        }
        file.unlock();
        return code;
    });
}

TEST_F(DurableSave, AFileSizeLimitNeverRaisesASignalAndSavesInPlaceWhatOnlyTheSideFileExceeds) {
    const std::string before = readFile(path_);
    const std::string text = before + std::string(1000, ' ');
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(saveUnderLimit(path_, text, text.size() + 8), 0) << "the text fits, its side file does not";
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(readFile(path_) == text);
    EXPECT_FALSE(exists(partOf(path_)));

    writeFile(path_, before);
    EXPECT_EQ(saveUnderLimit(path_, text, before.size() + 8), 1) << "nor does the text";
    EXPECT_TRUE(readFile(path_) == before);
    EXPECT_FALSE(exists(sideOf(path_)));
    EXPECT_FALSE(exists(partOf(path_)));
}

TEST_F(DurableSave, AFileSizeLimitBelowTheTextWritesNothingAndRaisesNoSignalInPlaceOrOnRestore) {
    // A file longer than the limit, a text that is shorter than the file but
    // still beyond the limit: there is no room to reserve, and a write past
    // the limit raises SIGXFSZ even inside the file.
    const std::string before = documentOf(110, "old");
    const std::string text = documentOf(95, "new");
    ASSERT_GT(before.size(), text.size());
    const rlim_t limit = text.size() - 500;
    writeFile(path_, before);
    // A directory under the side file's name makes the save go in place.
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "through the side file");
        if (inPlace) {
            ASSERT_EQ(::mkdir(sideOf(path_).c_str(), 0700), 0);
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(saveUnderLimit(path_, text, limit), 1) << "refused with EFBIG, not killed";
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(readFile(path_) == before) << "nothing was written";
        ::rmdir(sideOf(path_).c_str());
    }

    // A restore beyond the limit is left for a process that may write that
    // much; the lock fails without a signal and without touching the file.
    crashAfterSideFile(path_, text, FileStep::kWrite, 2);
    const std::string torn = readFile(path_);
    const int code = inChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit bound{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &bound) != 0) return 10;
        capturePrinted();
        LockableFile file(path_.c_str(), false);
        try {
            file.lock();
            return 1;
        } catch (const qverr::Exception& error) {
            if (Payload(error).errorNumber() != EFBIG) return 2;
        }
        return gPrinted.find("Left side file " + sideOf(path_)) != std::string::npos ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "1: locked, 2: another error, 3: no debug line";
    EXPECT_TRUE(readFile(path_) == torn);
    ASSERT_TRUE(exists(sideOf(path_)));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(textUnderLock(path_) == text) << "a process without the limit restores it";
    ::testing::internal::GetCapturedStderr();
}

TEST_F(DurableSave, ASideFileWithAnotherLinkIsRestoredLikeAnyOther) {
    const std::string saved = documentOf(70, "saved");
    crashAfterSideFile(path_, saved, FileStep::kWrite, 2);
    // A backup taken with hard links after the crash.
    const std::string backup = dir_.file("backup.saving");
    ASSERT_EQ(::link(sideOf(path_).c_str(), backup.c_str()), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(textUnderLock(path_) == saved);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(exists(sideOf(path_)));
    EXPECT_TRUE(exists(backup));
}

// Moves the file away at the first write of the held file and puts a new
// one at the path, as an editor that does not lock would.
struct NewFileAtPath {
    std::string path;
    std::string text;
    bool done = false;
};

int newFileAtFirstWrite(FileStep step, void* context) {
    NewFileAtPath& editor = *static_cast<NewFileAtPath*>(context);
    if (step == FileStep::kWrite && !editor.done) {
        editor.done = true;
        writeFile(editor.path, editor.text);
    }
    return 0;
}

TEST_F(DurableSave, ASaveThatFoundNothingAtThePathRefusesWhenAFileIsThereAtItsEnd) {
    const std::string edited = documentOf(5, "edited");
    LockableFile holder(path_.c_str(), false);
    holder.lock();
    ASSERT_EQ(::rename(path_.c_str(), dir_.file("moved.config").c_str()), 0);
    NewFileAtPath editor{path_, edited};
    {
        FileStepHookScope hook(newFileAtFirstWrite, &editor);
        const std::string text = documentOf(3, "late");
        expectRefusedAsReplaced(holder, text, path_);
    }
    holder.unlock();
    EXPECT_TRUE(editor.done);
    EXPECT_TRUE(readFile(path_) == edited);

    // With still nothing at the path at its end, the held file is all there is.
    LockableFile alone(path_.c_str(), false);
    alone.lock();
    ASSERT_EQ(::rename(path_.c_str(), dir_.file("alone.config").c_str()), 0);
    const std::string text = documentOf(4, "kept");
    alone.write(text.data(), text.data() + text.size());
    alone.unlock();
    EXPECT_TRUE(readFile(dir_.file("alone.config")) == text);
}

// Another holder's save, run from inside this one: the path is replaced by
// a new file, whose holder locks it (discarding this save's side file, which
// names the file this save holds) and is killed in its own rewrite.
struct HolderDuringSave {
    std::string path;
    std::string replacement;
    std::string text;
    bool done = false;
};

int holderAtFirstReservation(FileStep step, void* context) {
    HolderDuringSave& other = *static_cast<HolderDuringSave*>(context);
    if (step != FileStep::kReserve || other.done) return 0;
    other.done = true;
    replaceByRename(other.path, other.replacement);
    ::testing::internal::CaptureStderr();
    crashAfterSideFile(other.path, other.text, FileStep::kWrite, 2);
    ::testing::internal::GetCapturedStderr();
    return 0;
}

TEST_F(DurableSave, ASaveNeverRemovesAnotherHoldersSideFileThatGotItsSideFilesInodeNumber) {
    const std::string replacement = documentOf(60, "replacement");
    const std::string theirs = documentOf(70, "theirs");
    // Three times: the file system may or may not give the number out again.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        writeFile(path_, documentOf(60, "old"));
        LockableFile holder(path_.c_str(), false);
        holder.lock();
        HolderDuringSave other{path_, replacement, theirs};
        {
            FileStepHookScope hook(holderAtFirstReservation, &other);
            const std::string text = documentOf(70, "mine");
            const Payload payload =
                expectQverr([&] { holder.write(text.data(), text.data() + text.size()); });
            EXPECT_EQ(payload.code(), kEndOfData);
        }
        holder.unlock();
        ASSERT_TRUE(other.done);
        ASSERT_TRUE(exists(sideOf(path_))) << "the other holder's side file was removed";
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(textUnderLock(path_) == theirs);
        ::testing::internal::GetCapturedStderr();
    }
}

// ---- calls that some file systems refuse ---------------------------------------------

// Makes the calls of one step fail as a file system that cannot do them
// does, and notes whether a complete side file was in place when the save
// reserved room for the file's new text.
struct RefusedCall {
    FileStep step;
    int error;
    int times;  // how many of the step's calls fail; 0: every one
    bool noUnnamedFiles;
    std::string side;
    int failed = 0;
    bool sideFileAtRewrite = false;
};

int refuseCall(FileStep step, void* context) {
    RefusedCall& call = *static_cast<RefusedCall*>(context);
    if (step == FileStep::kCreate && call.noUnnamedFiles) return EOPNOTSUPP;
    if (step == FileStep::kReserve) {
        struct stat side;
        call.sideFileAtRewrite = ::lstat(call.side.c_str(), &side) == 0 && side.st_size > 0;
    }
    if (step != call.step || (call.times != 0 && call.failed == call.times)) return 0;
    ++call.failed;
    return call.error;
}

// How many names in `directory` start with `prefix`.
int namesStartingWith(const std::string& directory, const std::string& prefix) {
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) return -1;
    int count = 0;
    while (const struct dirent* entry = ::readdir(listing)) {
        if (std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0) ++count;
    }
    ::closedir(listing);
    return count;
}

TEST_F(DurableSave, ACallTheFileSystemCannotMakeFallsToTheNextFormAndTheSaveStillSaves) {
    const std::string before = readFile(path_);
    // Longer, so that the save reserves room once its side file is in place.
    const std::string text = documentOf(70, "new");
    struct Case {
        const char* name;
        FileStep step;
        int error;
        int times;
        bool noUnnamedFiles;
        bool saved;
        bool crashSafe;
    } const cases[] = {
        {"the unnamed side file cannot be linked: EOPNOTSUPP", FileStep::kRename, EOPNOTSUPP, 1, false, true,
         true},
        {"the unnamed side file cannot be linked: EXDEV", FileStep::kRename, EXDEV, 1, false, true, true},
        {"the unnamed side file cannot be linked: EMLINK", FileStep::kRename, EMLINK, 1, false, true, true},
        {"no /proc to link the unnamed side file by, nor the right to the direct form", FileStep::kRename,
         ENOENT, 1, false, true, true},
        {"the directory cannot be synced: EINVAL", FileStep::kSyncDirectory, EINVAL, 0, false, true, true},
        {"no rename without replacing: EOPNOTSUPP", FileStep::kRename, EOPNOTSUPP, 1, true, true, true},
        {"no side file can be named at all: saved in place", FileStep::kRename, EMLINK, 0, false, true,
         false},
        // A failure of the disk is no refusal of the file system's: the
        // save fails and the file keeps its text.
        {"the link fails with EIO", FileStep::kRename, EIO, 1, false, false, false},
        {"the directory sync fails with EIO", FileStep::kSyncDirectory, EIO, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path_, before);
        RefusedCall call{c.step, c.error, c.times, c.noUnnamedFiles, sideOf(path_)};
        LockableFile file(path_.c_str(), false);
        file.lock();
        ::testing::internal::CaptureStderr();
        {
            FileStepHookScope hook(refuseCall, &call);
            if (c.saved) {
                EXPECT_NO_THROW(file.write(text.data(), text.data() + text.size()));
            } else {
                const Payload payload =
                    expectQverr([&] { file.write(text.data(), text.data() + text.size()); });
                EXPECT_EQ(payload.code(), kEndOfData);
                EXPECT_EQ(payload.errorNumber(), EIO);
            }
        }
        const std::string printed = ::testing::internal::GetCapturedStderr();
        file.unlock();
        EXPECT_GT(call.failed, 0) << "the call was never made";
        EXPECT_TRUE(readFile(path_) == (c.saved ? text : before)) << printed;
        EXPECT_EQ(call.sideFileAtRewrite, c.crashSafe) << printed;
        EXPECT_FALSE(exists(sideOf(path_)));
        EXPECT_EQ(namesStartingWith(dir_.path(), "qvorvel.config.saving"), 0) << "a part was left behind";
    }
}

// ---- a side file that cannot be removed ------------------------------------------------

TEST(SideFileAppliedOnce, ARestoredSideFileThatCannotBeRemovedIsNeverAppliedAgain) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    struct Case {
        const char* name;
        uid_t crashed;
        mode_t directoryMode;
    } const cases[] = {
        {"root's save in root's directory", 0, 0755},
        {"another user's save in a sticky directory", 65534, 01777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        const std::string path = dir.file("qvorvel.config");
        writeFile(path, before);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        crashAfterSideFile(path, saved, FileStep::kWrite, 2, [&] { return become(c.crashed, 0); });
        ASSERT_EQ(::chmod(dir.path().c_str(), c.directoryMode), 0);
        // 65533 restores the save, saves the earlier text again, and locks
        // once more: its save stands. Then a save of its own, killed in the
        // rewrite, is restored by the next lock through the reused side file.
        const int code = inChild([&] {
            if (!become(65533, 0)) return 10;
            if (lockReadAndSave(path, saved, before) != 0) return 1;
            if (textUnderLock(path) != before) return 2;
            return 0;
        });
        EXPECT_EQ(code, 0) << "1: not restored, 2: the acknowledged save was undone";
        ASSERT_TRUE(exists(sideOf(path)));
        EXPECT_EQ(readFile(sideOf(path)), "") << "inert between saves";
        const std::string later = documentOf(80, "later");
        crashAfterSideFile(path, later, FileStep::kWrite, 2, [] { return become(65533, 0); });
        EXPECT_EQ(inChild([&] { return become(65532, 0) && textUnderLock(path) == later ? 0 : 1; }), 0)
            << "the reused side file made the save crash-safe";
    }
}

// Applied once, root's side file stays where 65533 may neither remove nor
// empty it. Beside it 65533 saves in place, even the text it was written
// over, which no later lock undoes; only where 65533 cannot read it (it may
// then be an interrupted save) are reads and saves refused, naming it.
TEST(SideFileAppliedOnce, ASideFileThatCanBeNeitherRemovedNorEmptiedLetsSavesGoInPlaceUnlessItIsUnreadable) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    struct Case {
        const char* name;
        mode_t sideMode;
        bool refused;
    } const cases[] = {
        {"readable", 0644, false},
        {"unreadable", 0600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("qvorvel.config");
        writeFile(path, before);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        crashAfterSideFile(path, saved, FileStep::kWrite, 2);
        const std::string torn = readFile(path);
        ASSERT_EQ(::chmod(sideOf(path).c_str(), c.sideMode), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const int code = inChild([&] {
            if (!become(65533, 0)) return 10;
            capturePrinted();
            LockableFile file(path.c_str(), false);
            file.lock();
            // What 65533 cannot read may be a save cut short: the text is
            // then not handed out, torn or not.
            std::string seen;
            if (c.refused ? !readRefusedAsUnreadable(file, path, 0) : (file.read(seen), seen != saved)) return 1;
            try {
                file.write(before.data(), before.data() + before.size());
                if (c.refused) return 2;
            } catch (const qverr::Exception& error) {
                const Payload payload(error);
                const std::vector<std::string> expected{
                    commentElement("Side file " + sideOf(path) +
                                   " of user 0 cannot be read by this user, and may hold an interrupted "
                                   "save that only a user who can read it can restore. Lock the file as "
                                   "such a user, or remove the side file, and save again"),
                    pathUsage(sideOf(path))};
                if (!c.refused || payload.code() != kEndOfData || payload.orderedData() != expected) return 3;
            }
            file.unlock();
            return gPrinted.find(leftLine(path, 0)) != std::string::npos ? 0 : 4;
        });
        EXPECT_EQ(code, 0) << "1: not restored, or the text read beside what may be an interrupted save, "
                              "2: saved beside it, 3: another outcome of the save, 4: the side file not named";
        EXPECT_TRUE(readFile(path) == (c.refused ? torn : before));
        // Root judges it: restored where it is the interrupted save, stale
        // beside the text 65533 saved over it.
        EXPECT_TRUE(textUnderLock(path) == (c.refused ? saved : before)) << "root removes it";
        EXPECT_FALSE(exists(sideOf(path)));
    }
}

// Makes the creation of a side file without a name fail as on a file system
// that cannot, so that the save takes a name of its own.
int noUnnamedFiles(FileStep step, void*) { return step == FileStep::kCreate ? EOPNOTSUPP : 0; }

TEST(SideFileLeftovers, AnotherUsersPartLeftInAStickyDirectoryDoesNotStopTheNextSaveFromBeingCrashSafe) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "made without a name" : "under a name of its own");
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        const std::string path = dir.file("qvorvel.config");
        writeFile(path, before);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        // What a save of another user killed while it wrote its part leaves.
        ASSERT_EQ(inChild([&] {
                      if (!become(65532, 0)) return 10;
                      writeFile(partOf(path), "half a side fi");
                      writeFile(partOf(path) + ".Ab12Cd", "half a side fi");
                      return 0;
                  }),
                  0);
        crashAfterSideFile(path, saved, FileStep::kWrite, 2, [&] {
            if (!unnamed) testing::setFileStepHook(noUnnamedFiles, nullptr);
            return become(65533, 0);
        });
        ASSERT_NE(readFile(path), before) << "killed in its rewrite";
        EXPECT_EQ(inChild([&] { return become(65534, 0) && textUnderLock(path) == saved ? 0 : 1; }), 0);
        EXPECT_EQ(readFile(sideOf(path)), "") << "65533's, which 65534 may not remove: emptied";
    }
}

// Puts `before` in the file `path` (0666) of the sticky directory `dir`,
// beside an empty side file of the lodger's of `sideMode`, which others may
// not remove.
void besideLodgersEmptySideFile(const TempDir& dir, const std::string& path, const std::string& before,
                                mode_t sideMode) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    writeFile(path, before);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(inChild([&] {
                  if (!become(kLodger, 0)) return 10;
                  writeFile(sideOf(path), "");
                  return ::chmod(sideOf(path).c_str(), sideMode);
              }),
              0);
}

TEST(SideFileLeftovers, AnotherUsersEmptySideFileThatCanBeNeitherRemovedNorWrittenLetsSavesGoInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    for (const mode_t sideMode : {0644, 0600}) {
        SCOPED_TRACE(sideMode == 0644 ? "readable" : "unreadable");
        TempDir dir;
        const std::string path = dir.file("qvorvel.config");
        const std::string before = documentOf(60, "old");
        ASSERT_NO_FATAL_FAILURE(besideLodgersEmptySideFile(dir, path, before, sideMode));
        const std::string after = documentOf(70, "new");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(inChild([&] {
                      if (!become(kNeighbour, 0)) return 10;
                      return lockReadAndSave(path, before, after);
                  }),
                  0)
            << "an inert side file refuses no save";
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(readFile(path) == after);
        EXPECT_EQ(readFile(sideOf(path)), "");
    }
}

// Its owner made it when the file was readable by everyone; now others may
// only write the file. It is emptied, but no save puts its text there.
TEST(SideFileLeftovers, AnotherUsersEmptySideFileThatOthersMayReadIsNeverReusedForAFileTheyMayNot) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    TempDir dir;
    const std::string path = dir.file("qvorvel.config");
    const std::string before = documentOf(60, "old");
    ASSERT_NO_FATAL_FAILURE(besideLodgersEmptySideFile(dir, path, before, 0666));
    ASSERT_EQ(::chown(path.c_str(), kNeighbour, kNeighbour), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0662), 0);
    const std::string after = documentOf(70, "new");
    struct Watch {
        std::string side;
        off_t largest = 0;
    };
    const int code = inChild([&] {
        if (!become(kNeighbour, 0)) return 10;
        capturePrinted();
        static Watch watch;
        watch.side = sideOf(path);
        FileStepHookScope hook(
            [](FileStep, void*) {
                struct stat info;
                if (::lstat(watch.side.c_str(), &info) == 0)
                    watch.largest = std::max(watch.largest, info.st_size);
                return 0;
            },
            nullptr);
        if (lockReadAndSave(path, before, after) != 0) return 1;
        if (watch.largest != 0) return 2;
        return gPrinted.find(emptiedLine(path) + " of user " + std::to_string(kLodger)) != std::string::npos
                   ? 0
                   : 3;
    });
    EXPECT_EQ(code, 0) << "1: the save failed, 2: the text went to a side file others may read, 3: not said";
    EXPECT_TRUE(readFile(path) == after);
    EXPECT_EQ(readFile(sideOf(path)), "");
}

// Fails the second chunk of the file's rewrite with EIO, whether or not the
// save first wrote a side file.
int failSecondChunkOfTheRewrite(FileStep step, void* context) {
    int& writes = *static_cast<int*>(context);
    if (step == FileStep::kReserve) writes = 0;
    if (step != FileStep::kWrite || writes < 0) return 0;
    return ++writes == 2 ? EIO : 0;
}

TEST(SideFileLeftovers, AnotherUsersEmptySideFileThisUserMayWriteButNotReadIsNeverReused) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    TempDir dir;
    const std::string path = dir.file("qvorvel.config");
    ASSERT_NO_FATAL_FAILURE(besideLodgersEmptySideFile(dir, path, documentOf(60, "old"), 0622));
    const std::string failed = documentOf(70, "failed");
    const std::string after = documentOf(80, "new");
    ::testing::internal::CaptureStderr();
    const int code = inChild([&] {
        if (!become(kNeighbour, 0)) return 10;
        {
            LockableFile file(path.c_str(), false);
            file.lock();
            int writes = -1;
            FileStepHookScope hook(failSecondChunkOfTheRewrite, &writes);
            try {
                file.write(failed.data(), failed.data() + failed.size());
                return 1;
            } catch (const qverr::Exception&) {
            }
        }
        // Its own next lock must not find a save of its own that it can
        // neither read nor finish, and that refuses its saves.
        textUnderLock(path);
        LockableFile file(path.c_str(), false);
        file.lock();
        file.write(after.data(), after.data() + after.size());
        file.unlock();
        return 0;
    });
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << "1: the failing step was not reached, 99: a later save failed\n" << printed;
    EXPECT_TRUE(readFile(path) == after);
    EXPECT_TRUE(readFile(sideOf(path)).empty()) << "written, though its writer cannot read it back";
}

// Kills the process at the step whose number (from 1) it holds, after
// making a side file without a name fail as where the file system cannot.
int killAtStepWithoutUnnamedFiles(FileStep step, void* context) {
    if (step == FileStep::kCreate) return EOPNOTSUPP;
    return killAtStep(step, context);
}

TEST(SideFileLeftovers, AProcessKilledAtAnyStepOfASaveThroughAReusedOrNamedSideFileLeavesTheOldOrTheNewText) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string before = documentOf(60, "old");
    const std::string after = documentOf(70, "new");
    struct Way {
        const char* name;
        testing::FileStepHook hook;
        bool reused;
    } const ways[] = {
        {"reusing another user's emptied side file", killAtStep, true},
        {"under a name of its own", killAtStepWithoutUnnamedFiles, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        const std::string path = dir.file("qvorvel.config");
        ::testing::internal::CaptureStderr();
        int step = 1;
        for (;; ++step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            ::unlink(sideOf(path).c_str());
            writeFile(path, before);
            ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
            if (way.reused) {
                // 65532 leaves an empty side file that 65533 may write but not remove.
                ASSERT_EQ(inChild([&] {
                              if (!become(65532, 0)) return 10;
                              writeFile(sideOf(path), "");
                              return ::chmod(sideOf(path).c_str(), 0666);
                          }),
                          0);
            }
            const int code = inChild([&] {
                if (!become(65533, 0)) return 10;
                LockableFile file(path.c_str(), false);
                file.lock();
                int remaining = step;
                testing::setFileStepHook(way.hook, &remaining);
                file.write(after.data(), after.data() + after.size());
                file.unlock();
                return 0;
            });
            if (code == 0) break;
            ASSERT_EQ(code, -SIGKILL);
            const int seen = inChild([&] {
                if (!become(65534, 0)) return 10;
                const std::string text = textUnderLock(path);
                return text == before ? 1 : text == after ? 2 : 3;
            });
            EXPECT_TRUE(seen == 1 || seen == 2) << "1: old, 2: new, 3: a mixture, else: failed: " << seen;
            // Whatever is left under the name is never applied again.
            EXPECT_TRUE(!exists(sideOf(path)) || readFile(sideOf(path)).empty());
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_GT(step, 8);
    }
}

// ---- a file replaced while processes wait for it ---------------------------------------

// Adds one to the count the file holds, under the lock, `times` times.
int increment(const std::string& path, int times) {
    LockableFile file(path.c_str(), false);
    for (int i = 0; i < times; ++i) {
        file.lock();
        std::string text;
        file.read(text);
        const std::string next = std::to_string(std::stoi(text) + 1);
        file.write(next.data(), next.data() + next.size());
        file.unlock();
    }
    return 0;
}

// An outside editor that plays by the rules: it locks the file the path
// names, writes what it read to a new file and renames that over the path.
int editByRename(const std::string& path, int times) {
    for (int i = 0; i < times; ++i) {
        int fd = -1;
        for (;;) {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
            struct stat held;
            struct stat atPath;
            if (fstat(fd, &held) == 0 && ::stat(path.c_str(), &atPath) == 0 && held.st_ino == atPath.st_ino)
                break;
            ::close(fd);
        }
        char buffer[64];
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, 0);
        if (count <= 0) return 2;
        const std::string fresh = path + ".edit";
        writeFile(fresh, std::string(buffer, static_cast<std::size_t>(count)));
        if (::rename(fresh.c_str(), path.c_str()) != 0) return 3;
        ::close(fd);
    }
    return 0;
}

TEST(LockableFileFollow, ProcessesIncrementingBesideEditorsThatSaveByRenameLoseNothing) {
    TempDir dir;
    const std::string path = dir.file("count");
    writeFile(path, "0");
    constexpr int kProcesses = 3;
    constexpr int kIncrements = 80;
    constexpr int kEditors = 2;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses + kEditors; ++p) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(60);  // a deadlock fails instead of hanging
            int code = 99;
            try {
                code = p < kProcesses ? increment(path, kIncrements) : editByRename(path, 100);
            } catch (...) {
            }
            _exit(code);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_EQ(readFile(path), std::to_string(kProcesses * kIncrements));
}

TEST(LockableFileFollow, APathThatNeverSettlesFailsTheLockAndLeavesTheSideFilesAlone) {
    TempDir dir;
    const std::string path = dir.file("busy.config");
    writeFile(path, "first");
    LockableFile file(path.c_str(), false);
    replaceByRename(path, "second");
    // The holder of the file the path names is saving.
    writeFile(partOf(path), "another holder's save");
    static std::string replaced;
    replaced = path;
    testing::setFollowTimeLimit(std::chrono::milliseconds(200));
    testing::setFollowHook([](void*) { replaceByRename(replaced, "again"); }, nullptr);
    const Payload payload = expectQverr([&] { file.lock(); });
    testing::setFollowHook(nullptr, nullptr);
    testing::setFollowTimeLimit(std::chrono::milliseconds(0));
    EXPECT_EQ(payload.code(), -52007);
    EXPECT_EQ(payload.orderedData(),
              (std::vector<std::string>{commentElement("File kept being replaced while it was being locked"),
                                        pathUsage(path)}));
    EXPECT_EQ(readFile(partOf(path)), "another holder's save");
    EXPECT_TRUE(otherProcessCanLock(path));
    file.lock();
    std::string text;
    file.read(text);
    file.unlock();
    EXPECT_EQ(text, "again") << "once the path settles, the lock follows it";
}

// ---- a side file let go only once what it vouches for is durable ----------------------

// Watches a lock's steps: its first sync (of the file, before it lets a
// whole save go), failed with `syncError`, and whether the side file was
// still whole under its name then and nothing had opened it for writing.
struct LetGoWatch {
    std::string side;
    std::string whole;
    int syncError = 0;
    bool synced = false;
    bool wholeAtSync = false;
    bool openedBeforeSync = false;

    static int hook(FileStep step, void* context) {
        LetGoWatch& w = *static_cast<LetGoWatch*>(context);
        if (step == FileStep::kOpen && !w.synced) w.openedBeforeSync = true;
        if (step != FileStep::kSync || w.synced) return 0;
        w.synced = true;
        w.wholeAtSync = exists(w.side) && readFile(w.side) == w.whole;
        return w.syncError;
    }
};

// How a killed save leaves a whole save of the file under the side file's
// name, what the next lock then reads, and who takes that lock.
struct LetGoCase {
    const char* name;
    FileStep killedAt;
    int occurrence;
    uid_t saver;        // whose save was killed
    uid_t locker;       // whose lock lets it go
    mode_t directory;   // the directory's mode
    bool changedAfter;  // the file was changed by hand after the crash
    bool restored;      // the lock applies it: its restore's own sync comes first
    bool emptyStays;    // the lock may not remove it, and empties it for reuse
};

// A lock that finds a whole save of the file syncs the file before it empties
// the side file, removes its name or empties it for reuse, so that a power
// loss right after cannot leave a mixture with nothing to restore. Where that
// sync fails, the side file stays whole and the lock fails naming the file
// and the cause; the next lock lets it go.
TEST(SideFileLetGo, TheFileIsSyncedBeforeAWholeSaveOfItIsEmptiedRemovedOrReusedAndAFailedSyncKeepsIt) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(50, "new");
    const std::string edited = documentOf(55, "edited");
    const LetGoCase cases[] = {
        // Killed at the sync of its rewrite: every byte of its text written,
        // none of it known to be on the disk.
        {"finished, its rewrite not synced", FileStep::kSync, 1, kNeighbour, kNeighbour, 0777, false, false,
         false},
        {"stale beside the old text: killed before its rewrite", FileStep::kWrite, 1, kNeighbour, kNeighbour,
         0777, false, false, false},
        {"stale beside a file changed after the crash", FileStep::kWrite, 2, kNeighbour, kNeighbour, 0777,
         true, false, false},
        {"applied: killed in its rewrite", FileStep::kWrite, 2, kNeighbour, kNeighbour, 0777, false, true,
         false},
        // Root's 0644 side file: the neighbour may remove its name but not
        // write it, so its name goes unemptied.
        {"finished, removed unemptied", FileStep::kSync, 1, kRoot, kNeighbour, 0777, false, false, false},
        // The lodger's, in a sticky directory: emptied and kept for reuse.
        {"finished, emptied for reuse", FileStep::kSync, 1, kLodger, kNeighbour, 01777, false, false, true},
    };
    for (const LetGoCase& c : cases) {
        for (const int syncError : {0, EIO}) {
            SCOPED_TRACE(std::string(c.name) + (syncError != 0 ? "; the sync fails" : ""));
            TempDir dir;
            ASSERT_EQ(::chmod(dir.path().c_str(), c.directory), 0);
            const std::string path = dir.file("qvorvel.config");
            const std::string side = sideOf(path);
            writeFile(path, before, c.emptyStays ? 0666 : 0644);
            ASSERT_EQ(::chown(path.c_str(), kNeighbour, kNeighbour), 0);
            const uid_t saver = c.saver;
            ASSERT_NO_FATAL_FAILURE(crashAfterSideFile(path, saved, c.killedAt, c.occurrence,
                                                       [saver] { return become(saver, 0); }));
            if (c.changedAfter) {
                // In place, as an editor that does not lock would.
                const int held = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                ASSERT_GE(held, 0);
                ASSERT_EQ(::write(held, edited.data(), edited.size()), static_cast<ssize_t>(edited.size()));
                ::close(held);
            }
            const std::string expected = c.restored || c.killedAt == FileStep::kSync ? saved
                                         : c.changedAfter                            ? edited
                                                                                     : before;
            const std::string whole = readFile(side);
            const std::string file = readFile(path);
            const std::string fsyncWords = "Failed to fsync file " + path +
                                           " (Input/output error), so side file " + side +
                                           ", which a power loss may yet need, is left as it is. Try again: "
                                           "that may succeed";
            const int code = inChild([&] {
                if (!become(c.locker, 0)) return 10;
                LetGoWatch watch{side, whole, syncError};
                std::string read;
                try {
                    FileStepHookScope hook(LetGoWatch::hook, &watch);
                    read = textUnderLock(path);
                    if (syncError != 0) return 1;
                } catch (const qverr::Exception& error) {
                    if (syncError == 0) return 2;
                    const Payload payload(error);
                    if (payload.code() != kEndOfData || payload.errorNumber() != EIO) return 3;
                    // A restore's own sync fails as any rewrite's does.
                    if (!c.restored &&
                        payload.orderedData() !=
                            std::vector<std::string>{commentElement(fsyncWords), pathUsage(path)})
                        return 4;
                }
                if (!watch.synced || !watch.wholeAtSync) return 5;
                if (watch.openedBeforeSync) return 6;
                return syncError != 0 || read == expected ? 0 : 7;
            });
            EXPECT_EQ(code, 0)
                << "1: a failed sync let the lock go on, 2: the lock failed where nothing did, 3: "
                   "not -52012 with EIO, 4: not said so, 5: not synced while the side file was "
                   "whole under its name, 6: opened for emptying before the sync, 7: another text "
                   "was read";
            if (syncError != 0) {
                EXPECT_TRUE(readFile(side) == whole) << "the side file was not left as it was";
                if (!c.restored) {
                    EXPECT_TRUE(readFile(path) == file) << "the file was changed";
                }
            }
            // The next lock, which nothing fails, lets it go.
            EXPECT_EQ(inChild([&] { return become(c.locker, 0) && textUnderLock(path) == expected ? 0 : 1; }),
                      0);
            if (c.emptyStays) {
                EXPECT_TRUE(exists(side) && readFile(side).empty()) << "not emptied for reuse";
            } else {
                EXPECT_FALSE(exists(side));
            }
        }
    }
}

// ---- a finished save written again before it is let go ----------------------------------

// Records a lock's writes of the file and syncs, in order, whether the side
// file was still whole under its name at each, and fails the `failAt`th
// occurrence of `failing` with EIO.
struct WriteAgainWatch {
    WriteAgainWatch(std::string sideFile, std::string wholeSave, FileStep failingStep = FileStep::kLook,
                    int failingAt = 0)
        : side(std::move(sideFile)), whole(std::move(wholeSave)), failing(failingStep), failAt(failingAt) {}

    std::string side;
    std::string whole;
    FileStep failing;
    int failAt;
    std::vector<FileStep> steps;
    // Up to the first sync.
    bool wholeThroughout = true;
    int seen = 0;

    static int hook(FileStep step, void* context) {
        WriteAgainWatch& w = *static_cast<WriteAgainWatch*>(context);
        if (step != FileStep::kWrite && step != FileStep::kSync && step != FileStep::kOpen) return 0;
        const bool synced = std::find(w.steps.begin(), w.steps.end(), FileStep::kSync) != w.steps.end();
        w.steps.push_back(step);
        if (!synced && !(exists(w.side) && readFile(w.side) == w.whole)) w.wholeThroughout = false;
        return step == w.failing && ++w.seen == w.failAt ? EIO : 0;
    }
    // Writes came first, then the sync that lets the save go: the text went
    // to the file again before that sync, with the side file whole.
    bool wroteBeforeSync(std::size_t writes) const {
        if (steps.size() < writes + 1) return false;
        for (std::size_t i = 0; i < writes; ++i) {
            if (steps[i] != FileStep::kWrite) return false;
        }
        return steps[writes] == FileStep::kSync && wholeThroughout;
    }
};

// A save killed after its rewrite, before its side file went, leaves the
// file holding its text, which a failed writeback may have left clean in
// memory, never written: a sync alone would pass over it. The lock that lets
// that save go writes its text over the file again, from the side file,
// before its sync; a write that fails fails the lock and keeps the side file
// whole, as a failing sync does, and so does a sync that fails, after which
// the next lock writes again. A save that never began its rewrite is only
// synced: its text must not reach the file.
TEST(SideFileLetGo, AFinishedSaveIsWrittenAgainBeforeTheSyncThatLetsItGo) {
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(50, "new");
    const std::size_t writes = (saved.size() + 4095) / 4096;
    ASSERT_GT(writes, 1u) << "the text should take several writes";
    struct Row {
        const char* name;
        FileStep killedAt;  // of the save killed after its side file was named
        int occurrence;
        FileStep failing;  // what fails in the first lock, EIO
        int failAt;
        bool writtenAgain;  // the first lock writes the text again
        const char* words;  // the first lock's failure, or null
    } const rows[] = {
        {"finished", FileStep::kSync, 1, FileStep::kLook, 0, true, nullptr},
        {"finished; the first lock's sync fails", FileStep::kSync, 1, FileStep::kSync, 1, true,
         "Failed to fsync file "},
        {"finished; the first lock's write fails", FileStep::kSync, 1, FileStep::kWrite, 2, true,
         "Failed to write file "},
        {"stale beside the old text: killed before its rewrite", FileStep::kWrite, 1, FileStep::kLook, 0, false,
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.file("qvorvel.config");
        const std::string side = sideOf(path);
        writeFile(path, before);
        ASSERT_NO_FATAL_FAILURE(crashAfterSideFile(path, saved, row.killedAt, row.occurrence));
        const std::string expected = row.writtenAgain ? saved : before;
        ASSERT_TRUE(readFile(path) == expected);
        const std::string whole = readFile(side);

        WriteAgainWatch watch{side, whole, row.failing, row.failAt};
        {
            FileStepHookScope hook(WriteAgainWatch::hook, &watch);
            if (row.words != nullptr) {
                const Payload payload = expectQverr([&] { textUnderLock(path); });
                EXPECT_EQ(payload.code(), kEndOfData);
                EXPECT_EQ(payload.errorNumber(), EIO);
                EXPECT_EQ(payload.orderedData(),
                          (std::vector<std::string>{
                              commentElement(row.words + path + " (Input/output error), so side file " + side +
                                             ", which a power loss may yet need, is left as it is. Try again: "
                                             "that may succeed"),
                              pathUsage(path)}));
            } else {
                EXPECT_TRUE(textUnderLock(path) == expected);
            }
        }
        if (row.failing == FileStep::kWrite) {
            // It stops at its second chunk, before any sync.
            EXPECT_EQ(watch.steps, (std::vector<FileStep>{FileStep::kWrite, FileStep::kWrite}));
        } else if (row.writtenAgain) {
            EXPECT_TRUE(watch.wroteBeforeSync(writes)) << "not written again before the sync";
        } else {
            ASSERT_FALSE(watch.steps.empty());
            EXPECT_EQ(watch.steps.front(), FileStep::kSync) << "the old text's save was written";
            EXPECT_EQ(std::count(watch.steps.begin(), watch.steps.end(), FileStep::kWrite), 0);
        }
        if (row.words != nullptr) {
            EXPECT_TRUE(readFile(side) == whole) << "the side file was not left as it was";
            EXPECT_TRUE(readFile(path) == saved);
            // The next lock, which nothing fails, writes again before its sync.
            WriteAgainWatch next{side, whole};
            {
                FileStepHookScope hook(WriteAgainWatch::hook, &next);
                EXPECT_TRUE(textUnderLock(path) == saved);
            }
            EXPECT_TRUE(next.wroteBeforeSync(writes)) << "the next lock did not write again before its sync";
        }
        EXPECT_FALSE(exists(side));
        EXPECT_TRUE(readFile(path) == expected);
    }
}

// A save whose own sync fails leaves its side file for the next lock, or
// for its holder's next read, which write its text again before they sync.
TEST(SideFileLetGo, ASaveWhoseOwnSyncFailedIsWrittenAgainByWhoeverFinishesIt) {
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(50, "new");
    const std::size_t writes = (saved.size() + 4095) / 4096;
    for (const bool sameHolder : {true, false}) {
        SCOPED_TRACE(sameHolder ? "its holder reads next" : "another holder locks next");
        TempDir dir;
        const std::string path = dir.file("qvorvel.config");
        const std::string side = sideOf(path);
        writeFile(path, before);
        LockableFile file(path.c_str(), false);
        file.lock();
        {
            // The side file's own sync comes first, then the rewrite's.
            struct Count {
                int syncs = 0;
            } count;
            FileStepHookScope hook(
                [](FileStep step, void* context) {
                    return step == FileStep::kSync && ++static_cast<Count*>(context)->syncs == 2 ? EIO : 0;
                },
                &count);
            const Payload payload = expectQverr([&] { file.write(saved.data(), saved.data() + saved.size()); });
            EXPECT_EQ(payload.code(), kEndOfData);
            EXPECT_EQ(payload.errorNumber(), EIO);
        }
        ASSERT_TRUE(exists(side)) << "the save's side file went with its sync unknown";
        ASSERT_TRUE(readFile(path) == saved);
        WriteAgainWatch watch{side, readFile(side)};
        std::string text;
        if (sameHolder) {
            FileStepHookScope hook(WriteAgainWatch::hook, &watch);
            file.read(text);
            file.unlock();
        } else {
            file.unlock();
            FileStepHookScope hook(WriteAgainWatch::hook, &watch);
            text = textUnderLock(path);
        }
        EXPECT_TRUE(text == saved);
        EXPECT_TRUE(watch.wroteBeforeSync(writes)) << "not written again before the sync";
        EXPECT_FALSE(exists(side));
    }
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
