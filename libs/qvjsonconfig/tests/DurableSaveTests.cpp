// Saves that survive a crash or a failed write at any step, and a file that
// is replaced by rename while it is held open.
#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/ConfigurationHelper.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

constexpr std::int32_t kEndOfData = -52012;

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::string sideOf(const std::string& path) { return path + ".saving"; }
std::string partOf(const std::string& path) { return path + ".saving.part"; }

// The file's text as a new holder sees it under the lock.
std::string textUnderLock(const std::string& path) {
    LockableFile file(path.c_str(), false);
    file.lock();
    std::string text;
    file.read(text);
    file.unlock();
    return text;
}

// A document of `count` devices, each with a few kilobytes between them, so
// that a save takes several write calls.
std::string documentOf(int count, const std::string& aliasPrefix) {
    qvjsonlh::CppJson document(defaultDocument());
    cJSON* devices = qvjsonlh::getMember(document.get(), "devices");
    for (int i = 0; i < count; ++i) {
        cJSON* stored = qvjsonlh::createObject();
        qvjsonlh::addMember(stored, "serial_number", qvjsonlh::createString(""));
        qvjsonlh::addMember(stored, "simulated", qvjsonlh::createBool(false));
        qvjsonlh::addMember(stored, "alias", qvjsonlh::createString(aliasPrefix + std::to_string(i)));
        qvjsonlh::addMember(stored, "note", qvjsonlh::createString(std::string(100, 'a' + i % 26)));
        qvjsonlh::addMember(devices, ("PCI:VEN_7F3A&DEV_3D91/PXI1/" + std::to_string(i)).c_str(), stored);
    }
    return qvjsonlh::printFormatted(document.get());
}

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

// Kills the process at the step whose number (from 1) it holds.
int killAtStep(FileStep, void* context) {
    int& remaining = *static_cast<int*>(context);
    if (--remaining == 0) ::kill(::getpid(), SIGKILL);
    return 0;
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
            EXPECT_TRUE(seen == before || seen == after)
                << "a mixture of " << seen.size() << " bytes (old " << before.size() << ", new " << after.size()
                << ")";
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

class FileStepHookScope {
  public:
    FileStepHookScope(testing::FileStepHook hook, void* context) { testing::setFileStepHook(hook, context); }
    ~FileStepHookScope() { testing::setFileStepHook(nullptr, nullptr); }
};

TEST_F(DurableSave, AWriteErrorOnTheSecondChunkIsReportedAndLeavesAWholeDocument) {
    const Edit& edit = edits().front();
    const std::string before = readFile(path_);
    const std::string after = savedText(edit);
    struct Case {
        const char* where;
        int phase;
        const std::string& reopened;  // what the next holder sees
    } const cases[] = {
        {"in the side file: the file was not touched", 0, before},
        {"in the file: the complete side file is copied back", 1, after},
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

TEST_F(DurableSave, ATornSideFileIsDiscardedAndACompleteOneIsCopiedBack) {
    const std::string before = readFile(path_);
    writeFile(partOf(path_), before.substr(0, 100));
    EXPECT_EQ(textUnderLock(path_), before);
    EXPECT_FALSE(exists(partOf(path_)));

    const std::string saved = documentOf(3, "saved");
    writeFile(sideOf(path_), saved);
    EXPECT_EQ(readFile(path_), before) << "nothing happens before the lock is taken";
    EXPECT_EQ(textUnderLock(path_), saved);
    EXPECT_FALSE(exists(sideOf(path_)));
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

// Writes `text` to a new file and renames it over `path`, as editors do.
void replaceByRename(const std::string& path, const std::string& text) {
    const std::string fresh = path + ".edit";
    writeFile(fresh, text);
    ASSERT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
}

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
        qvjsonlh::replaceStringMember(configuration.data().getEntry(token).attributes(kStoredAttributes), "alias",
                                      "saved5");
        configuration.save();
    }
    const std::string onDisk = readFile(path_);
    EXPECT_NE(onDisk.find("\"saved5\""), std::string::npos) << "the save reached the edited file";
    EXPECT_NE(onDisk.find("\"edited6\""), std::string::npos) << "and kept the edit";
    EXPECT_TRUE(otherProcessCanLock(path_));
}

TEST_F(DurableSave, ASaveIntoAFileReplacedWhileLockedLeavesTheNewFileAlone) {
    const std::string token = "PCI:VEN_7F3A&DEV_3D91/PXI1/5";
    const std::string edited = documentOf(60, "edited");
    LockableFile holder(path_.c_str(), false);
    FakeProvider provider;
    {
        FakeIterator none({});
        Configuration configuration(holder, none, provider);
        replaceByRename(path_, edited);
        qvjsonlh::replaceStringMember(configuration.data().getEntry(token).attributes(kStoredAttributes), "alias",
                                      "late");
        configuration.save();
        // Neither the save nor its side file reached the file the path names.
        EXPECT_TRUE(readFile(path_) == edited);
        EXPECT_FALSE(exists(sideOf(path_)));
    }
    EXPECT_TRUE(textUnderLock(path_) == edited);
    FakeIterator none({});
    Configuration configuration(holder, none, provider);
    EXPECT_EQ(aliasOf(configuration.data(), token), "edited5");
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
