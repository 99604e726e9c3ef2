/*
 * Tests the debug configuration store against real files in a scratch directory. They cover
 * creating and rewriting documents, refused and malformed texts, version checks, device entry
 * rules, removal, saves that fail partway, replaced files and concurrent stores. Each test uses
 * the DebugConfigurationStore fixture, whose LockableFile and plain factory outlive every store it
 * opens. open makes a store, and failureOfOpen captures the code and payload of a refused
 * construction. Expected contents go through formatted, so comparisons match a save's bytes
 * exactly. Lock release is probed with otherProcessCanLock, and the inner steps of a save are
 * counted or broken through the file-step hook.
 */
#include <jyvudevicommon/debugConfigStorage/DebugConfiguration.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <qverr/exception.h>
#include <qverr/json.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvkzl/errors.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/LockProbe.h>
#include <qvtestsupport/ScratchDir.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/numeric/conversion/cast.hpp>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nQVJYVudEVICommon100::DebugConfiguration;
using nQVJYVudEVICommon100::DebugDeviceEntry;
using nQVJYVudEVICommon100::DebugDeviceEntryFactory;
using nQVJYVudEVICommon100::DebugDeviceSettings;

// ---- fixtures ------------------------------------------------------------------

class TempDir : public qvtestsupport::ScratchDir {
  public:
    TempDir() : ScratchDir("jyvudevicommon") {}
};

using qvtestsupport::readFile;
using qvtestsupport::writeFile;

// cJSON's formatted print of a JSON text: what the store writes.
std::string formatted(const std::string& json) {
    // Parsing and reprinting with the store's own printer turns any literal, whatever its spacing
    // or line breaks, into the exact bytes a save writes.
    qvjsonlh::CppJson tree(json);
    return qvjsonlh::printFormatted(tree.get());
}

// A debug-configuration file with a given content, and a store over it.
class DebugConfigurationStore : public ::testing::Test {
  protected:
    void write(const std::string& content) { writeFile(path_, content); }
    std::string content() const { return readFile(path_); }

    // Each call constructs a new store, which locks and reads the file; the lock lasts until the
    // returned pointer is destroyed.
    std::unique_ptr<DebugConfiguration> open() { return std::make_unique<DebugConfiguration>(file_, factory_); }

    // The code of the qverr exception the store's construction throws, or 0.
    std::int32_t failureOfOpen() {
        // A store that opens is destroyed at once, releasing the lock. Only qverr exceptions are
        // caught, so Boost overflow and std exceptions reach the test unchanged.
        try {
            open();
        } catch (const qverr::ExceptionBase& error) {
            // Kept for tests comparing error details; callers clear payload_ first wherever a
            // stale payload from an earlier case would mislead.
            payload_ = error.status().payload();
            return error.code();
        }
        return 0;
    }

    TempDir dir_;
    std::string path_ = dir_.file("qv-orvel.config");
    // One file object serves every store of a test, since the store keeps a reference to it and it
    // must outlive them.
    LockableFile file_{path_.c_str(), true};
    DebugDeviceEntryFactory factory_;
    std::string payload_;
};

DebugDeviceSettings settings(std::uint32_t number, bool outOfProcess) {
    DebugDeviceSettings result;
    // Set only for completeness: the store never reads hasDebugSessionConfiguration, so the tests
    // vary just the number and the flag.
    result.hasDebugSessionConfiguration = 1;
    result.debugSessionConfiguration = number;
    result.serverIsOutOfProcess = outOfProcess;
    return result;
}

using qvtestsupport::otherProcessCanLock;

// ---- reading and writing the document ----------------------------------------------

TEST_F(DebugConfigurationStore, EmptyFileStartsTheNewDocumentAndWritesItOnce) {
    // Nothing is written first, so the store starts from the new document and getDevice adds A
    // with the given 1 and false.
    auto store = open();
    auto entry = store->getDevice("A", settings(1, false), false);
    EXPECT_EQ(entry->getDebugSessionConfiguration(), 1);
    EXPECT_FALSE(entry->getServerIsOutOfProcess());

    EXPECT_TRUE(store->save());
    EXPECT_EQ(content(), formatted(R"({"version": 1, "devices": {"A": {"debugSessionConfiguration": 1,
                                       "ServerIsOutOfProcess": false}}})"));
    // The second save prints the same text it just wrote, now equal to lastText_, so nothing is
    // written.
    EXPECT_FALSE(store->save());
}

TEST_F(DebugConfigurationStore, StoreOverAnEmptyFileWritesEvenWithoutChanges) {
    auto store = open();
    // An empty read leaves lastText_ empty, which never equals a print, so even an untouched store
    // writes the new document.
    EXPECT_TRUE(store->save());
    EXPECT_EQ(content(), formatted(R"({"version": 1, "devices": {}})"));
}

TEST_F(DebugConfigurationStore, SameContentInAnotherLayoutIsRewrittenByTheFirstSave) {
    const std::string canonical =
        formatted(R"({"version": 1, "devices": {"A": {"debugSessionConfiguration": 4,
                      "ServerIsOutOfProcess": true}}})");
    // Compact text with the same content parses fine, but its bytes differ from the formatted
    // print, so the first save rewrites it and the second finds nothing new.
    write(R"({"version":1,"devices":{"A":{"debugSessionConfiguration":4,"ServerIsOutOfProcess":true}}})");
    {
        auto store = open();
        EXPECT_TRUE(store->save());
        EXPECT_FALSE(store->save());
    }
    EXPECT_EQ(content(), canonical);
    // A later store reads the canonical text, whose print matches it, so it has nothing to write.
    auto store = open();
    EXPECT_FALSE(store->save());
}

TEST_F(DebugConfigurationStore, ChangesStayInTheDocumentUntilSave) {
    // Starting from formatted text means any change in the file could only come from a write.
    write(formatted(R"({"version": 1, "devices": {}})"));
    const std::string before = content();
    {
        auto store = open();
        // B exists only in the document; the store ends without save, and destruction never saves.
        store->getDevice("B", settings(3, true), false);
    }
    EXPECT_EQ(content(), before);
}

TEST_F(DebugConfigurationStore, SettingsSurviveAReopen) {
    {
        auto store = open();
        store->getDevice("dev 1", settings(7, true), false);
        store->getDevice("dev 2", settings(0, false), false);
        ASSERT_TRUE(store->save());
    }
    auto store = open();
    // Without overwrite, 99 and false apply only to a new device, so dev 1 keeps 7 and true.
    auto one = store->getDevice("dev 1", settings(99, false), false);
    EXPECT_EQ(one->getDebugSessionConfiguration(), 7);
    EXPECT_TRUE(one->getServerIsOutOfProcess());
    EXPECT_EQ(store->getDevice("dev 2", settings(99, true), false)->getDebugSessionConfiguration(), 0);
    // Both devices existed and nothing changed, so the print equals the text read.
    EXPECT_FALSE(store->save());
}

TEST_F(DebugConfigurationStore, StoreHoldsTheFileLockForItsLife) {
    {
        auto store = open();
        // The probe must fail while the store lives and succeed once it is destroyed and has
        // unlocked.
        EXPECT_FALSE(otherProcessCanLock(path_));
    }
    EXPECT_TRUE(otherProcessCanLock(path_));
}

TEST_F(DebugConfigurationStore, FailedWriteKeepsTheLastTextSoTheNextSaveTriesAgain) {
    write(formatted(R"({"version": 1, "devices": {}})"));
    const std::string before = content();
    auto store = open();
    // A 4096-byte name makes the next text far longer than the old one, so the size limit below
    // falls inside the new text.
    store->getDevice(std::string(4096, 'x'), settings(1, false), false);

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // The limit sits 16 bytes above the old text's size: enough for the old content, nowhere near
    // enough for the new.
    limit.rlim_cur = before.size() + 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Ignoring SIGXFSZ turns the oversize write into a failing call instead of a signal that ends
    // the process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    bool threw = false;
    try {
        store->save();
    } catch (const qverr::ExceptionBase& error) {
        threw = true;
        EXPECT_EQ(error.code(), -52012);
    }
    // Limit and handler are restored before any check, so the reads and the retry below run
    // unrestricted.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_TRUE(threw);
    // The failed save left the old bytes in place and lastText_ untouched, so the retry sees a
    // difference and writes the long name.
    EXPECT_EQ(content(), before);
    EXPECT_TRUE(store->save());
    EXPECT_NE(content().find(std::string(4096, 'x')), std::string::npos);
}

// ---- refused files ------------------------------------------------------------------

// Fails the second write call into the file itself, once the side file
// holding the new text is complete.
int failSecondChunkOfTheFile(qvjsonconfig::testing::FileStep step, void* context) {
    // Trace: the counter starts at -1, so writes into the side file are ignored. kRename sets it
    // to 0, the next write makes 1, and the one after makes 2 and returns EIO.
    int& writesAfterRename = *static_cast<int*>(context);
    if (step == qvjsonconfig::testing::FileStep::kRename) writesAfterRename = 0;
    if (step != qvjsonconfig::testing::FileStep::kWrite || writesAfterRename < 0) return 0;
    return ++writesAfterRename == 2 ? EIO : 0;
}

TEST_F(DebugConfigurationStore, ASaveThatFailedPartWayIsFinishedWhenTheFileIsOpenedAgain) {
    const auto nameOf = [](int i) { return "device-" + std::to_string(i); };
    {
        auto store = open();
        for (int i = 0; i < 300; ++i) store->getDevice(nameOf(i), settings(i, false), false);
        ASSERT_TRUE(store->save());
    }
    // Over 8192 bytes, a save needs several write calls, so failing the second one leaves the file
    // partly rewritten.
    ASSERT_GT(content().size(), 2 * 4096u) << "a save takes several write calls";
    {
        auto store = open();
        // Overwrite is true, so every one of the 300 devices gets new values and the print differs
        // throughout.
        for (int i = 0; i < 300; ++i) store->getDevice(nameOf(i), settings(1000 + i, true), true);
        int writesAfterRename = -1;
        qvjsonconfig::testing::setFileStepHook(failSecondChunkOfTheFile, &writesAfterRename);
        EXPECT_THROW(store->save(), qverr::Exception);
        qvjsonconfig::testing::setFileStepHook(nullptr, nullptr);
        // Reaching 2 proves the failure struck after the rename, inside the file itself, not while
        // the side file was written.
        ASSERT_EQ(writesAfterRename, 2) << "the file itself was partly rewritten";
    }
    auto store = open();
    for (int i : {0, 150, 299}) {
        const auto entry = store->getDevice(nameOf(i), settings(0, false), false);
        // The first, middle and last devices all show the failed save's values, so the next open
        // completed that write.
        EXPECT_EQ(entry->getDebugSessionConfiguration(), 1000 + i);
        EXPECT_TRUE(entry->getServerIsOutOfProcess());
    }
    // False because the file now holds the failed save's exact text, which the reopened store
    // prints identically.
    EXPECT_FALSE(store->save()) << "the file holds exactly the text of the failed save";
    // No side file named after the path plus .saving may remain once the open has recovered.
    EXPECT_NE(::access((path_ + ".saving").c_str(), F_OK), 0);
}

TEST_F(DebugConfigurationStore, AnEditMadeAfterAFailedSaveIsKept) {
    const auto nameOf = [](int i) { return "device-" + std::to_string(i); };
    {
        auto store = open();
        for (int i = 0; i < 300; ++i) store->getDevice(nameOf(i), settings(i, false), false);
        ASSERT_TRUE(store->save());
    }
    {
        auto store = open();
        // Same interrupted save as above, so a side file holding the new text is left behind.
        for (int i = 0; i < 300; ++i) store->getDevice(nameOf(i), settings(1000 + i, true), true);
        int writesAfterRename = -1;
        qvjsonconfig::testing::setFileStepHook(failSecondChunkOfTheFile, &writesAfterRename);
        EXPECT_THROW(store->save(), qverr::Exception);
        qvjsonconfig::testing::setFileStepHook(nullptr, nullptr);
    }
    // Someone repairs the file by hand before the store is opened again.
    write(R"({"version": 1, "devices": {"edited": {"debugSessionConfiguration": 5}}})");
    const std::string edited = content();
    ::testing::internal::CaptureStderr();
    // Stderr is captured around the open and discarded; its content is not part of the check.
    auto store = open();
    ::testing::internal::GetCapturedStderr();
    // The hand edit wins: the open leaves it untouched and discards the failed save's side file.
    EXPECT_EQ(content(), edited);
    EXPECT_EQ(store->getDevice("edited", settings(0, false), false)->getDebugSessionConfiguration(), 5);
    EXPECT_NE(::access((path_ + ".saving").c_str(), F_OK), 0);
}

TEST_F(DebugConfigurationStore, ASaveIntoAFileReplacedWithoutTheLockIsRefused) {
    write(R"({"version": 1, "devices": {"A": {"debugSessionConfiguration": 1}}})");
    const std::string replacement = R"({"version": 1, "devices": {"B": {"debugSessionConfiguration": 2}}})";
    {
        auto store = open();
        store->getDevice("A", settings(9, true), true);
        const std::string fresh = path_ + ".edit";
        writeFile(fresh, replacement);
        // rename puts a different file at the path while the store that read the old one still
        // holds the lock.
        ASSERT_EQ(::rename(fresh.c_str(), path_.c_str()), 0);
        try {
            store->save();
            ADD_FAILURE() << "the save went into the replaced file";
        } catch (const qverr::ExceptionBase& error) {
            EXPECT_EQ(error.code(), -52012);
            const std::string payload = error.status().payload();
            // The payload carries both the explanation and the path, so the user learns which file
            // to reload.
            EXPECT_NE(payload.find("File was replaced by another file; reload it and save again"), std::string::npos);
            EXPECT_NE(payload.find(path_), std::string::npos) << payload;
        }
        // The refused save wrote nothing: the replacement is intact.
        EXPECT_EQ(content(), replacement);
    }
    auto store = open();
    EXPECT_EQ(store->getDevice("B", settings(0, false), false)->getDebugSessionConfiguration(), 2)
        << "the next store reads the file the path names";
    // After a fresh open the same edit saves normally, and the file holds both A and the
    // replacement's B.
    store->getDevice("A", settings(9, true), true);
    EXPECT_TRUE(store->save());
    EXPECT_NE(content().find("\"B\""), std::string::npos);
    EXPECT_NE(content().find("\"A\""), std::string::npos);
}

TEST_F(DebugConfigurationStore, VersionsOtherThanOneAreRefused) {
    struct Case {
        const char* version;
        std::int32_t code;  // 0: accepted
        std::int32_t reportedVersion;
    };
    // A version is read as an unsigned number and truncated, so 1.5 counts as 1 and 0.9 as 0. The
    // last column is the file version the payload reports.
    const Case cases[] = {
        {"1", 0, 0},
        {"1.5", 0, 0},
        {"2", qvkzl::kErrorFileTooNewForSoftware, 2},
        {"0", qvkzl::kErrorSoftwareTooNewForFile, 0},
        {"0.9", qvkzl::kErrorSoftwareTooNewForFile, 0},
        // Read unsigned, compared signed: 2^31 is below 1.
        {"2147483648", qvkzl::kErrorSoftwareTooNewForFile, INT32_MIN},
        {"\"1\"", -52004, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Each case rewrites the whole file; a refused open unlocked it, so the next write and
        // open proceed.
        write(std::string(R"({"version": )") + c.version + R"(, "devices": {}})");
        // Cleared so that a case accepted after a refused one is not judged by the earlier
        // payload.
        payload_.clear();
        EXPECT_EQ(failureOfOpen(), c.code);
        if (c.code == qvkzl::kErrorFileTooNewForSoftware || c.code == qvkzl::kErrorSoftwareTooNewForFile) {
            qvjsonlh::CppJson payload(payload_);
            // Version refusals name the source DebugConfiguration with the fixed values 197 for
            // too new and 207 for too old, plus the translator name.
            EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(payload.get(), "file")), "DebugConfiguration");
            EXPECT_EQ(qvjsonlh::getInt32Member(payload.get(), "line"),
                      c.code == qvkzl::kErrorFileTooNewForSoftware ? 197 : 207);
            EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(payload.get(), "translator")),
                      "kzlator_qvOrvelVudEVIExpert");
            const cJSON* data =
                qvjsonlh::getMember(qvjsonlh::getMember(payload.get(), "translator_info"), "ordered_data");
            // Three usages in a fixed order: the file's version, then 1 as supported and 1 as
            // oldest compatible, each typed int32_t.
            ASSERT_EQ(cJSON_GetArraySize(data), 3);
            const char* usages[] = {"kUsageTypeFileVersion", "kUsageTypeSupportedVersion",
                                    "kUsageTypeOldestCompatibleVersion"};
            const std::int32_t values[] = {c.reportedVersion, 1, 1};
            for (int i = 0; i < 3; ++i) {
                const cJSON* element = qvjsonlh::getArrayItem(data, static_cast<std::uint64_t>(i));
                EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(element, "usage")), usages[i]);
                EXPECT_EQ(qvjsonlh::getInt32Member(element, "value"), values[i]);
                EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(element, "value_type")), "int32_t");
            }
        }
    }
}

TEST_F(DebugConfigurationStore, VersionsOutside32BitsThrowTheOverflowExceptions) {
    // -1 lies below the unsigned range and 2^32 above it, so both fail in the conversion before
    // any comparison.
    write(R"({"version": -1, "devices": {}})");
    EXPECT_THROW(open(), boost::numeric::negative_overflow);
    write(R"({"version": 4294967296, "devices": {}})");
    EXPECT_THROW(open(), boost::numeric::positive_overflow);
    // Each failure unlocked the file.
    EXPECT_TRUE(otherProcessCanLock(path_));
}

TEST_F(DebugConfigurationStore, MalformedDocumentsAreRefusedAndLeftAsTheyAre) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::int32_t code;
    };
    // Each case must fail with its code, leave the file's bytes as written and release the lock.
    // The s suffix keeps the trailing NULs in the string. Repeated names count ignoring ASCII case
    // at every level, top-level members included.
    const Case cases[] = {
        {"{\"version\": 1, \"devices\": ", -52005},  // not JSON
        {"garbage", -52005},
        {"[1, 2]", -52004},                               // not an object
        {R"({"devices": {}})", -52006},                   // no version
        {R"({"version": 1})", -52006},                    // no devices
        {R"({"version": 1, "devices": []})", -52004},     // devices not an object
        {R"({"version": 1, "devices": {"A": 5}})", -52004},  // a device that is not an object
        // The tail of an older, longer text after the document, or zeros.
        {"{\"version\": 1, \"devices\": {}}\n\t}\n}", -52005},
        {"{\"version\": 1, \"devices\": {}}\0\0"s, -52005},
        // Names given twice.
        {R"({"version": 1, "devices": {"A": {}, "B": {}, "A": {}}})", -52013},
        {R"({"version": 1, "devices": {"A": {"ServerIsOutOfProcess": true, "serverisoutofprocess": false}}})",
         -52013},
        {R"({"version": 1, "Version": 1, "devices": {}})", -52013},
        {R"({"version": 1, "devices": {}, "Devices": {"A": {}}})", -52013},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        write(c.text);
        EXPECT_EQ(failureOfOpen(), c.code);
        EXPECT_EQ(content(), c.text);
        EXPECT_TRUE(otherProcessCanLock(path_));
    }
}

// cJSON would read these numbers as infinities and a save would write them
// as null: the text is refused with the very error of text that is not JSON.
TEST_F(DebugConfigurationStore, ANumberNoDoubleHoldsIsRefusedAsTextThatIsNotJson) {
    // An unterminated document first captures the payload of genuine non-JSON; every overflowing
    // number must then give exactly that payload.
    write("{\"version\": 1, \"devices\": ");
    ASSERT_EQ(failureOfOpen(), -52005);
    const std::string notJson = payload_;
    // Overflow is probed in a device member, as a negative value, inside an array under an unknown
    // member, and in the version.
    for (const char* text : {
             R"({"version": 1, "devices": {"A": {"debugSessionConfiguration": 1e999}}})",
             R"({"version": 1, "devices": {"A": {"debugSessionConfiguration": -1e400}}})",
             R"({"version": 1, "devices": {"A": {"other": [15E761]}}})",
             R"({"version": 1e400, "devices": {}})",
         }) {
        SCOPED_TRACE(text);
        write(text);
        payload_.clear();
        EXPECT_EQ(failureOfOpen(), -52005);
        EXPECT_EQ(payload_, notJson);
        EXPECT_EQ(content(), text);
        EXPECT_TRUE(otherProcessCanLock(path_));
    }
}

TEST_F(DebugConfigurationStore, MemberNamesOfTheDocumentIgnoreCase) {
    // Every document member is spelled in another case; reading still finds them all.
    write(R"({"VERSION": 1, "Devices": {"A": {"DebugSessionConfiguration": 5, "serverisoutofprocess": true}}})");
    auto store = open();
    auto entry = store->getDevice("A", settings(0, false), false);
    EXPECT_EQ(entry->getDebugSessionConfiguration(), 5);
    EXPECT_TRUE(entry->getServerIsOutOfProcess());

    // A setter replaces the member it found, keeping its place and name.
    entry->setDebugSessionConfiguration(6);
    ASSERT_TRUE(store->save());
    // The print keeps VERSION, Devices and DebugSessionConfiguration as spelled, with 6 in the old
    // member's place.
    EXPECT_EQ(content(), formatted(R"({"VERSION": 1, "Devices": {"A": {"DebugSessionConfiguration": 6,
                                       "serverisoutofprocess": true}}})"));
}

// ---- device entries ---------------------------------------------------------------

TEST_F(DebugConfigurationStore, ExistingDeviceKeepsItsValuesUnlessOverwritten) {
    write(formatted(R"({"version": 1, "devices": {"A": {"debugSessionConfiguration": 2,
                        "ServerIsOutOfProcess": true}}})"));
    auto store = open();
    // Without overwrite, the existing 2 and true stay, and nothing changed, so save writes
    // nothing.
    auto kept = store->getDevice("A", settings(9, false), false);
    EXPECT_EQ(kept->getDebugSessionConfiguration(), 2);
    EXPECT_TRUE(kept->getServerIsOutOfProcess());
    EXPECT_FALSE(store->save());

    // With overwrite, the same entry object is returned and given 9 and false, which makes the
    // next save write.
    auto replaced = store->getDevice("A", settings(9, false), true);
    EXPECT_EQ(replaced, kept);  // one entry per device
    EXPECT_EQ(kept->getDebugSessionConfiguration(), 9);
    EXPECT_FALSE(kept->getServerIsOutOfProcess());
    EXPECT_TRUE(store->save());
}

TEST_F(DebugConfigurationStore, DeviceNamesAreMatchedByteForByte) {
    write(formatted(R"({"version": 1, "devices": {"a": {"debugSessionConfiguration": 2,
                        "ServerIsOutOfProcess": true}}})"));
    auto store = open();
    // Exact matching misses a, so A becomes a new device with 3 and false, appended after a.
    auto upper = store->getDevice("A", settings(3, false), false);
    EXPECT_EQ(upper->getDebugSessionConfiguration(), 3);
    EXPECT_EQ(store->getDevice("a", settings(0, false), false)->getDebugSessionConfiguration(), 2);
    ASSERT_TRUE(store->save());
    EXPECT_EQ(content(), formatted(R"({"version": 1, "devices": {
        "a": {"debugSessionConfiguration": 2, "ServerIsOutOfProcess": true},
        "A": {"debugSessionConfiguration": 3, "ServerIsOutOfProcess": false}}})"));
}

TEST_F(DebugConfigurationStore, OddMemberValuesReadAsAbsentOrFalse) {
    struct Case {
        const char* device;
        bool hasNumber;
        std::int32_t number;
        bool outOfProcess;
    };
    // Truncation toward zero gives 3 from 3.9 and -2 from -2.5. A string or null number reads as
    // absent, a flag of 1 or the string true reads false, and INT32_MAX still fits.
    const Case cases[] = {
        {R"({})", false, 0, false},
        {R"({"debugSessionConfiguration": "x", "ServerIsOutOfProcess": 1})", false, 0, false},
        {R"({"debugSessionConfiguration": null, "ServerIsOutOfProcess": "true"})", false, 0, false},
        {R"({"debugSessionConfiguration": 3.9, "ServerIsOutOfProcess": true})", true, 3, true},
        {R"({"debugSessionConfiguration": -2.5, "ServerIsOutOfProcess": false})", true, -2, false},
        {R"({"debugSessionConfiguration": 2147483647})", true, INT32_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        write(std::string(R"({"version": 1, "devices": {"D": )") + c.device + "}}");
        auto store = open();
        // 77 and true never apply here, since D exists and overwrite is false; only the file's
        // values are read.
        auto entry = store->getDevice("D", settings(77, true), false);
        EXPECT_EQ(entry->getDebugSessionConfiguration().has_value(), c.hasNumber);
        if (c.hasNumber) {
            EXPECT_EQ(*entry->getDebugSessionConfiguration(), c.number);
        }
        EXPECT_EQ(entry->getServerIsOutOfProcess(), c.outOfProcess);
    }
}

TEST_F(DebugConfigurationStore, NumberOutsideThe32BitRangeThrowsOnRead) {
    // 4294967295 opens without complaint, as nothing converts the member at load; only the entry's
    // getter converts it and overflows.
    write(R"({"version": 1, "devices": {"D": {"debugSessionConfiguration": 4294967295}}})");
    auto store = open();
    auto entry = store->getDevice("D", settings(0, false), false);
    EXPECT_THROW(entry->getDebugSessionConfiguration(), boost::numeric::positive_overflow);
}

TEST_F(DebugConfigurationStore, SettersAddMissingMembersAtTheEnd) {
    write(R"({"version": 1, "devices": {"D": {"note": "kept"}}})");
    auto store = open();
    auto entry = store->getDevice("D", settings(0, false), false);
    // The flag is set before the number, so the appended members follow that order after the kept
    // note.
    entry->setServerIsOutOfProcess(true);
    // 4000000000 exceeds INT32_MAX, but the setter takes uint32 and the file holds it unchanged.
    entry->setDebugSessionConfiguration(4000000000u);
    ASSERT_TRUE(store->save());
    EXPECT_EQ(content(), formatted(R"({"version": 1, "devices": {"D": {"note": "kept",
                                       "ServerIsOutOfProcess": true, "debugSessionConfiguration": 4000000000}}})"));
}

TEST_F(DebugConfigurationStore, ADeviceNamedTwiceIsRefusedWithItsName) {
    // Keeping the first would let the second come back, with its old
    // settings, once the first was removed and the store saved.
    const std::string text = R"({"version": 1, "devices": {"D": {"debugSessionConfiguration": 1},
                                        "D": {"debugSessionConfiguration": 2}}})";
    write(text);
    EXPECT_EQ(failureOfOpen(), -52013);
    // The payload names the collision constant and the repeated device under kUsageTypeToken.
    EXPECT_NE(payload_.find("\"error_constant\":\"qvapalerr_objectNameCollision\""), std::string::npos) << payload_;
    EXPECT_NE(payload_.find("\"usage\":\"kUsageTypeToken\",\"value\":\"D\""), std::string::npos) << payload_;
    EXPECT_EQ(content(), text);
    EXPECT_TRUE(otherProcessCanLock(path_));
}

TEST_F(DebugConfigurationStore, NamesDifferingInCaseAreTwoDevices) {
    write(R"({"version": 1, "devices": {"D": {"debugSessionConfiguration": 1},
                                        "d": {"debugSessionConfiguration": 2}}})");
    {
        auto store = open();
        // Removal goes by exact bytes, so only D leaves, and d keeps its object and its value 2.
        store->removeDevice("D");
        ASSERT_TRUE(store->save());
    }
    auto store = open();
    EXPECT_EQ(store->getDevice("d", settings(0, false), false)->getDebugSessionConfiguration(), 2);
    EXPECT_EQ(content(), formatted(R"({"version": 1, "devices": {"d": {"debugSessionConfiguration": 2}}})"));
}

TEST_F(DebugConfigurationStore, NameWithANulByteIsRefused) {
    auto store = open();
    // The explicit length keeps the NUL; getDevice and removeDevice both refuse it before touching
    // the document.
    const std::string name("A\0B", 3);
    EXPECT_THROW(store->getDevice(name, settings(0, false), false), std::invalid_argument);
    EXPECT_THROW(store->removeDevice(name), std::invalid_argument);
}

// ---- removing devices -------------------------------------------------------------

TEST_F(DebugConfigurationStore, RemovingAnUnknownDeviceChangesNothing) {
    write(formatted(R"({"version": 1, "devices": {"A": {"debugSessionConfiguration": 0,
                        "ServerIsOutOfProcess": false}}})"));
    auto store = open();
    // B is absent and a differs from A in case, so both removals are quiet no-ops and nothing is
    // written.
    EXPECT_NO_THROW(store->removeDevice("B"));
    EXPECT_NO_THROW(store->removeDevice("a"));
    EXPECT_FALSE(store->save());
}

TEST_F(DebugConfigurationStore, RemovedDeviceLeavesTheFileAndStartsAfreshWhenAskedAgain) {
    write(formatted(R"({"version": 1, "devices": {"A": {"debugSessionConfiguration": 4,
                        "ServerIsOutOfProcess": true}, "B": {"debugSessionConfiguration": 5,
                        "ServerIsOutOfProcess": false}}})"));
    auto store = open();
    store->removeDevice("A");
    ASSERT_TRUE(store->save());
    EXPECT_EQ(content(), formatted(R"({"version": 1, "devices": {"B": {"debugSessionConfiguration": 5,
                                       "ServerIsOutOfProcess": false}}})"));
    // Asking again after the removal adds A as a new device, so the given 1 applies although
    // overwrite is false.
    EXPECT_EQ(store->getDevice("A", settings(1, false), false)->getDebugSessionConfiguration(), 1);
}

// Two devices whose names differ only in case: removing one must leave the
// other's object in place, since its entry still points at it.
TEST_F(DebugConfigurationStore, RemovalTakesTheDeviceOfExactlyThatName) {
    // Both orders are run: a lookup ignoring case would land on a different member depending on
    // which comes first.
    for (const bool upperFirst : {true, false}) {
        SCOPED_TRACE(upperFirst ? "upper first" : "lower first");
        const std::string upper = R"("A": {"debugSessionConfiguration": 1, "ServerIsOutOfProcess": true})";
        const std::string lower = R"("a": {"debugSessionConfiguration": 2, "ServerIsOutOfProcess": false})";
        write(std::string(R"({"version": 1, "devices": {)") + (upperFirst ? upper : lower) + ", " +
              (upperFirst ? lower : upper) + "}}");
        auto store = open();
        auto kept = store->getDevice("a", settings(0, false), false);
        // kept refers to a's object, so removing A must leave that object in the document for the
        // getter and setter below.
        store->removeDevice("A");
        EXPECT_EQ(kept->getDebugSessionConfiguration(), 2);
        kept->setServerIsOutOfProcess(true);
        ASSERT_TRUE(store->save());
        EXPECT_EQ(content(), formatted(R"({"version": 1, "devices": {"a": {"debugSessionConfiguration": 2,
                                           "ServerIsOutOfProcess": true}}})"));
    }
}

// findDevice's refusal, seen through a store that exposes it.
class ProbingStore : public DebugConfiguration {
  public:
    using DebugConfiguration::DebugConfiguration;
    using DebugConfiguration::findDevice;
};

TEST_F(DebugConfigurationStore, LookupOfAnUnknownDeviceNamesItInThePayload) {
    ProbingStore store(file_, factory_);
    try {
        // findDevice is protected and reachable here only through ProbingStore's
        // using-declaration.
        store.findDevice("missing one");
        FAIL() << "no exception";
    } catch (const qverr::ExceptionBase& error) {
        EXPECT_EQ(error.code(), qvkzl::kErrorDeviceEntryNotFound);
        qvjsonlh::CppJson payload(error.status().payload());
        EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(payload.get(), "kUsageTypeToken")), "missing one");
        EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(payload.get(), "file")), "DebugConfiguration");
        // The site's fixed value 147 and the component appear, and no error_constant, since
        // kEntryNotFound carries none.
        EXPECT_EQ(qvjsonlh::getInt32Member(payload.get(), "line"), 147);
        EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(payload.get(), "component")), "qvorvelvudeviexpert");
        EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(payload.get(), "error_constant"), nullptr);
    }
}

// ---- reusing the parsed document across stores ------------------------------------------
//
// Stores over an unchanged file reuse the document an earlier store parsed;
// none of that may show in what is read or written.

int countWriteSteps(qvjsonconfig::testing::FileStep step, void* context) {
    // Returning 0 lets every step proceed; only kWrite steps are counted.
    if (step == qvjsonconfig::testing::FileStep::kWrite) ++*static_cast<int*>(context);
    return 0;
}

// Counts the write steps of every save made while it lives.
class WriteCounter {
  public:
    // The constructor installs the hook and the destructor clears it, so no other hook can be in
    // use while a counter lives.
    WriteCounter() { qvjsonconfig::testing::setFileStepHook(countWriteSteps, &writes_); }
    ~WriteCounter() { qvjsonconfig::testing::setFileStepHook(nullptr, nullptr); }
    WriteCounter(const WriteCounter&) = delete;
    WriteCounter& operator=(const WriteCounter&) = delete;
    int writes() const { return writes_; }

  private:
    int writes_ = 0;
};

// Two devices with different values, so a store that confused them would read wrong numbers.
const char kTwoDevices[] = R"({"version": 1, "devices": {"A": {"debugSessionConfiguration": 1,
    "ServerIsOutOfProcess": false}, "B": {"debugSessionConfiguration": 2, "ServerIsOutOfProcess": true}}})";

// What a refresh does: ask for its device without overwriting, save.
std::pair<std::optional<std::int32_t>, bool> refresh(DebugConfiguration& store, const std::string& name) {
    // 7 and true apply only when the device is missing, so refreshing a present device must change
    // nothing.
    const auto entry = store.getDevice(name, settings(7, true), false);
    store.save();
    // Read after save, so the values show what the store kept rather than what was asked for.
    return {entry->getDebugSessionConfiguration(), entry->getServerIsOutOfProcess()};
}

TEST_F(DebugConfigurationStore, RepeatedRefreshesThatChangeNothingWriteNothing) {
    write(formatted(kTwoDevices));
    const std::string before = content();
    WriteCounter counter;
    // Three rounds of stores over an unchanged file, each refreshing both devices.
    for (int round = 0; round < 3; ++round) {
        auto store = open();
        EXPECT_EQ(refresh(*store, "A"), std::make_pair(std::optional<std::int32_t>(1), false));
        EXPECT_EQ(refresh(*store, "B"), std::make_pair(std::optional<std::int32_t>(2), true));
        // The same settings given again change nothing either.
        store->getDevice("B", settings(2, true), true);
        EXPECT_FALSE(store->save());
    }
    // Zero write steps across all rounds: no save touched the file, not even with identical bytes.
    EXPECT_EQ(counter.writes(), 0);
    EXPECT_EQ(content(), before);
}

TEST_F(DebugConfigurationStore, OutsideEditBetweenStoresIsSeen) {
    const std::string original = formatted(kTwoDevices);
    write(original);
    { refresh(*open(), "A"); }
    // Same length, one digit different: only the bytes tell it apart.
    std::string edited = original;
    // Finds the 1 of A's number: the first 1 followed by a comma after A's name.
    const auto digit = edited.find("1,", edited.find("\"A\""));
    ASSERT_NE(digit, std::string::npos);
    edited[digit] = '9';
    write(edited);
    {
        auto store = open();
        // The same-length edit is read, so A reads 9, and the store, changing nothing, keeps the
        // edit on disk.
        EXPECT_EQ(refresh(*store, "A").first, 9);
        EXPECT_EQ(content(), edited);
    }
    // Back to the first text, after a store reused it once more.
    write(original);
    { EXPECT_EQ(refresh(*open(), "A").first, 1); }
    // An edit that breaks the rules is refused, not hidden by an earlier
    // good document.
    write(R"({"version": 1, "devices": {"A": {}, "A": {}}})");
    // The broken text is refused like any other open, even straight after a good document.
    EXPECT_EQ(failureOfOpen(), -52013);
    write(original);
    { EXPECT_EQ(refresh(*open(), "A").first, 1); }
}

TEST_F(DebugConfigurationStore, ChangeAfterAReusedLoadIsWritten) {
    const std::string original = formatted(kTwoDevices);
    write(original);
    { refresh(*open(), "A"); }
    WriteCounter counter;
    {
        auto store = open();
        // B gets 5 and false by overwrite; the first save writes them, the second finds nothing
        // new.
        store->getDevice("B", settings(5, false), true);
        EXPECT_TRUE(store->save());
        EXPECT_FALSE(store->save());
    }
    EXPECT_EQ(content(), formatted(R"({"version": 1, "devices": {"A": {"debugSessionConfiguration": 1,
        "ServerIsOutOfProcess": false}, "B": {"debugSessionConfiguration": 5, "ServerIsOutOfProcess": false}}})"));
    { refresh(*open(), "A"); }
    {
        // A change made through an entry, not through getDevice.
        auto store = open();
        // The setter edits A's object directly; the print then differs, so save writes.
        store->getDevice("A", settings(0, false), false)->setServerIsOutOfProcess(true);
        EXPECT_TRUE(store->save());
    }
    {
        auto store = open();
        // The next store reads the saved true and, having changed nothing, writes nothing.
        EXPECT_TRUE(store->getDevice("A", settings(0, false), false)->getServerIsOutOfProcess());
        EXPECT_FALSE(store->save());
    }
    // Writes did happen, so the hook was live during these saves.
    EXPECT_GT(counter.writes(), 0);
}

// Changes left unsaved, one per kind, must not reach the next store.
TEST_F(DebugConfigurationStore, UnsavedChangesDoNotOutliveTheirStore) {
    const std::string original = formatted(kTwoDevices);
    // One unsaved change of each kind: overwrite, setter, new device, removal, and removal
    // followed by re-adding.
    const std::vector<std::pair<const char*, std::function<void(DebugConfiguration&)>>> changes = {
        {"overwrite", [](DebugConfiguration& s) { s.getDevice("A", settings(8, true), true); }},
        {"entry setter", [](DebugConfiguration& s) { s.getDevice("A", settings(0, false), false)->setDebugSessionConfiguration(8); }},
        {"new device", [](DebugConfiguration& s) { s.getDevice("C", settings(8, true), false); }},
        {"removal", [](DebugConfiguration& s) { s.removeDevice("A"); }},
        {"removal and re-adding", [](DebugConfiguration& s) {
             s.removeDevice("B");
             s.getDevice("B", settings(2, true), false);
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        // Each kind starts from the formatted original and one refreshing store that writes
        // nothing.
        write(original);
        { refresh(*open(), "A"); }
        { change.second(*open()); }
        EXPECT_EQ(content(), original);
        auto store = open();
        EXPECT_EQ(refresh(*store, "A"), std::make_pair(std::optional<std::int32_t>(1), false));
        // C is absent unless a change leaked, so this removal is a no-op. The save below can only
        // be false if the document equals the file's text.
        store->removeDevice("C");
        EXPECT_FALSE(store->save()) << "the store saw a document other than the file's";
        EXPECT_EQ(content(), original);
    }
}

TEST_F(DebugConfigurationStore, ReusedDocumentInAnotherLayoutIsStillRewrittenAtTheFirstSave) {
    // The compact text of kTwoDevices: valid, but not the store's formatted print.
    const std::string compact =
        R"({"version":1,"devices":{"A":{"debugSessionConfiguration":1,"ServerIsOutOfProcess":false},)"
        R"("B":{"debugSessionConfiguration":2,"ServerIsOutOfProcess":true}}})";
    // Two rounds repeat the whole sequence after the file was reformatted in between.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        write(compact);
        { open(); }                                // parsed, then kept unsaved
        { open()->getDevice("A", settings(0, false), false); }  // reused, kept again
        // Two stores read the compact text without saving; the third store's first save must still
        // rewrite it into the formatted print.
        auto store = open();
        EXPECT_TRUE(store->save());
        EXPECT_EQ(content(), formatted(kTwoDevices));
    }
}

// Threads refreshing their own devices in two files, as items do, each
// through a file object of its own: every device keeps its own settings.
TEST_F(DebugConfigurationStore, ConcurrentStoresOverTwoFilesKeepEveryDevice) {
    // Two files, four threads, forty rounds: the round's parity picks the file, so each thread
    // meets the others' devices in both files.
    const std::string paths[] = {path_, dir_.file("second.config")};
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string name = "dev" + std::to_string(t);
            try {
                for (int round = 0; round < kRounds; ++round) {
                    // A file object and factory per round, as each item has its own; only the file
                    // lock orders the stores.
                    LockableFile file(paths[round % 2].c_str(), true);
                    DebugDeviceEntryFactory factory;
                    DebugConfiguration store(file, factory);
                    // Overwrite is false, so a present device keeps its settings, and a lost
                    // number means another store's save dropped it.
                    const auto entry = store.getDevice(name, settings(100 + t, t % 2 == 1), false);
                    store.save();
                    if (entry->getDebugSessionConfiguration() != 100 + t) failures[t] = name + " lost its number";
                }
            } catch (const std::exception& error) {
                // An exception becomes that thread's failure text instead of escaping the thread.
                failures[t] = error.what();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& failure : failures) EXPECT_EQ(failure, "");
    // Each file must end with all four devices, each holding its own number 100 + t.
    for (const auto& path : paths) {
        qvjsonlh::CppJson document(readFile(path));
        const cJSON* devices = qvjsonlh::getMember(document.get(), "devices");
        for (int t = 0; t < kThreads; ++t) {
            const cJSON* device = qvjsonlh::getMember(devices, ("dev" + std::to_string(t)).c_str());
            EXPECT_EQ(qvjsonlh::getInt32Member(device, "debugSessionConfiguration"), 100 + t);
        }
    }
}

// ---- exchangeable factory -------------------------------------------------------------

class MarkingEntry : public DebugDeviceEntry {
  public:
    using DebugDeviceEntry::DebugDeviceEntry;
};

class MarkingFactory : public DebugDeviceEntryFactory {
  public:
    // Records each name it makes an entry for, so the test can see when entries are created.
    boost::shared_ptr<DebugDeviceEntry> create(const std::string& name, cJSON* member) const override {
        created.push_back(name);
        return boost::shared_ptr<DebugDeviceEntry>(new MarkingEntry(name, member));
    }
    // The plain new-device object plus an origin marker, proving that new devices come from this
    // factory.
    qvjsonlh::CppJson defaultJson() const override {
        qvjsonlh::CppJson object = DebugDeviceEntryFactory::defaultJson();
        qvjsonlh::CppJson mark(qvjsonlh::createString("new"));
        qvjsonlh::addMember(object.get(), "origin", mark.get());
        mark.release();
        return object;
    }
    // mutable because create is const.
    mutable std::vector<std::string> created;
};

TEST_F(DebugConfigurationStore, EntriesAndNewDevicesComeFromTheFactory) {
    // B comes before A in the file, the reverse of the map's byte order.
    write(R"({"version": 1, "devices": {"B": {}, "A": {}}})");
    MarkingFactory factory;
    DebugConfiguration store(file_, factory);
    // Load made entries for both devices in document order, B before A.
    EXPECT_EQ(factory.created, (std::vector<std::string>{"B", "A"}));

    auto entry = store.getDevice("C", settings(2, true), false);
    // The new device's entry is the factory's own type.
    EXPECT_NE(dynamic_cast<MarkingEntry*>(entry.get()), nullptr);
    ASSERT_TRUE(store.save());
    // The settings replace the two default members in place, so origin, added last by the factory,
    // stays last.
    EXPECT_EQ(content(), formatted(R"({"version": 1, "devices": {"B": {}, "A": {}, "C": {
        "debugSessionConfiguration": 2, "ServerIsOutOfProcess": true, "origin": "new"}}})"));
}

}  // namespace
