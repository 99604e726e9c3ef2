/*
 * Exercises Configuration loading, saving and locking against a real file in a temporary
 * directory, using the fake device iterators, attribute provider and observer from TestSupport.
 * The fixture opens one LockableFile over that path, and open() builds a Configuration from it
 * with a FakeIterator over the given devices, the shared FakeProvider and an optional observer.
 * Tests then check the exact file text, the texts the observer was sent, the provider's recorded
 * calls and whether another process could take the file lock. A parameterized suite feeds
 * malformed files and checks the error code, line, stderr message, and that neither the file nor
 * its lock is left changed.
 */
#include <qvjsonconfig/AttributeProviders.h>
#include <qvjsonconfig/Configuration.h>

#include <boost/numeric/conversion/cast.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "TestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

class ConfigurationTest : public ::testing::Test {
  protected:
    // Members initialize in declaration order (dir_, path_, file_), which is what lets file_ take
    // path_.c_str() here.
    ConfigurationTest() : path_(dir_.file("qvorvel.config")), file_(path_.c_str(), true) {}

    // A configuration over the file with these devices present.
    std::unique_ptr<Configuration> open(std::vector<FakeDevice> devices = {},
                                        UpdateableInterface* observer = nullptr) {
        // The iterator is destroyed when open returns, so only the Configuration's constructor can
        // use it.
        FakeIterator iterator(std::move(devices));
        return std::make_unique<Configuration>(file_, iterator, provider_, observer);
    }

    // Returns the file's bytes as they are on disk, so layout differences are visible to the
    // tests.
    std::string fileText() const { return readFile(path_); }

    // Temporary directory that holds the configuration file for one test.
    TempDir dir_;
    // Full path of the file, also used for otherProcessCanLock and in expected stderr messages.
    std::string path_;
    // One lockable handle shared by every Configuration a test opens, so nested opens use the same
    // lock.
    LockableFile file_;
    // Records each provider call in calls and throws through failWith when that is set.
    FakeProvider provider_;
    // Collects the text of each written document in updates.
    RecordingObserver observer_;
};

// Token, serial number, interface path and an empty fourth field; the token and serial number
// appear in expected files.
const FakeDevice kModule = {"PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/S", "SN-01", "/dev/qv/qv0", {}};

// ---- loading and saving ------------------------------------------------------------

TEST_F(ConfigurationTest, AnEmptyFileBecomesAVersionOneDocumentPrintedAsCJsonPrintsIt) {
    // Loading an empty file with one present device writes the canonical document and reports it
    // once.
    auto configuration = open({kModule}, &observer_);
    const std::string expected =
        canonical(R"({"version": 1, "oldest_compatible_version": 1, "devices": {")" + kModule.token +
                  R"(": {"serial_number": "SN-01", "simulated": false}}})");
    EXPECT_EQ(fileText(), expected);
    // Written text has no trailing newline, so it must equal canonical() output byte for byte.
    EXPECT_NE(expected.back(), '\n');
    ASSERT_EQ(observer_.updates.size(), 1u);
    EXPECT_EQ(observer_.updates[0], expected);

    // Runtime attributes such as is_present and interface_path come from the device, not the file,
    // which holds only serial_number and simulated.
    const DeviceEntry& entry = configuration->data().getEntry(kModule.token);
    EXPECT_EQ(entry.getBool("is_present", kRuntimeAttributes), std::optional<bool>(true));
    EXPECT_EQ(getEntryString(entry, "interface_path", kRuntimeAttributes), "/dev/qv/qv0");
}

TEST_F(ConfigurationTest, AReloadOfAnUnchangedDocumentWritesNothing) {
    // The first open writes the canonical file; reset destroys that Configuration and releases its
    // lock.
    open({kModule}).reset();
    // Same content, other layout: equal documents are not rewritten.
    const std::string compact = R"({"version":1,"oldest_compatible_version":1,"devices":{")" + kModule.token +
                                R"(":{"serial_number":"SN-01","simulated":false}}})";
    // Same members in compact layout, so only the text differs from what a save would print.
    writeFile(path_, compact);

    auto configuration = open({kModule}, &observer_);
    // The load found an equal document, so neither load nor save writes, and the compact layout
    // stays.
    configuration->save();
    EXPECT_TRUE(observer_.updates.empty());
    EXPECT_EQ(fileText(), compact);
}

TEST_F(ConfigurationTest, AnEmptyFileWithoutDevicesIsStillWritten) {
    // With no devices the empty file is still replaced by a document with an empty devices object,
    // reported once.
    open({}, &observer_);
    EXPECT_EQ(fileText(), canonical(R"({"version": 1, "oldest_compatible_version": 1, "devices": {}})"));
    EXPECT_EQ(observer_.updates.size(), 1u);
}

TEST_F(ConfigurationTest, OlderOrRicherFilesAreRewrittenWithTheThreeMembers) {
    // Unknown members "comment" and "extra" are dropped and the missing oldest_compatible_version
    // is added.
    writeFile(path_, R"({"comment": "hand made", "version": 1, "devices": {}, "extra": [1, 2]})");
    open();
    EXPECT_EQ(fileText(), canonical(R"({"version": 1, "oldest_compatible_version": 1, "devices": {}})"));
}

TEST_F(ConfigurationTest, PresentDevicesKeepTheirStoredAttributesAndMoveBehindAbsentOnes) {
    // Three stored devices, only "present" reported by the iterator; "simulated" is marked present
    // without being reported.
    writeFile(path_, canonical(R"({"version": 1, "oldest_compatible_version": 1, "devices": {
        "present": {"alias": "keep me", "serial_number": "old", "simulated": false},
        "absent": {"alias": "gone", "serial_number": "A-1"},
        "simulated": {"alias": "sim", "simulated": true}}})"));
    // The reported serial number "new" replaces the stored "old" while the stored alias is kept.
    const FakeDevice present = {"present", "new", "/dev/qv/qv3", {}};
    auto configuration = open({present});

    // Absent and simulated entries keep their file order, the present one moves last; missing
    // members are added ("simulated": false, empty serial_number).
    EXPECT_EQ(fileText(), canonical(R"({"version": 1, "oldest_compatible_version": 1, "devices": {
        "absent": {"alias": "gone", "serial_number": "A-1", "simulated": false},
        "simulated": {"alias": "sim", "simulated": true, "serial_number": ""},
        "present": {"alias": "keep me", "serial_number": "new", "simulated": false}}})"));

    const ConfigurationData& data = configuration->data();
    EXPECT_EQ(data.getEntry("absent").getBool("is_present", kRuntimeAttributes), std::optional<bool>(false));
    EXPECT_EQ(data.getEntry("simulated").getBool("is_present", kRuntimeAttributes),
              std::optional<bool>(true));
    EXPECT_EQ(data.getEntry("present").getBool("is_present", kRuntimeAttributes), std::optional<bool>(true));

    // The provider saw the file's attributes of the present device, with its
    // previous entry still in the data.
    ASSERT_EQ(provider_.calls.size(), 4u);
    // The fourth call is the one made with the device, and the file's member is what it saw as
    // stored.
    EXPECT_TRUE(provider_.calls[3].withDevice);
    EXPECT_TRUE(provider_.calls[3].previousEntryVisible);
    EXPECT_EQ(provider_.calls[3].storedBefore,
              canonical(R"({"alias": "keep me", "serial_number": "old", "simulated": false})"));
}

TEST_F(ConfigurationTest, APresentDeviceIsRebuiltFromTheFileWhatEverTheFirstPassMadeOfIt) {
    // The first pass (no device) leaves one file member as it is and
    // completes the other ("simulated" missing); either way the rebuild
    // starts from the file's member while the first pass's entry stays
    // untouched, and a document that came out as the file holds is neither
    // written now nor by a later save or load.
    struct Case {
        // Label shown by SCOPED_TRACE.
        const char* what;
        // Device member as written to the file.
        const char* member;
        // What the first pass is expected to leave of that member.
        const char* firstPass;
    };
    // Only the second member lacks "simulated", so only it is completed by the first pass.
    const Case cases[] = {
        {"left as it was", R"({"alias": "a", "serial_number": "SN-01", "simulated": false})",
         R"({"alias": "a", "serial_number": "SN-01", "simulated": false})"},
        {"completed", R"({"alias": "a", "serial_number": "SN-01"})",
         R"({"alias": "a", "serial_number": "SN-01", "simulated": false})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both devices in the file are also reported present by the iterator used below.
        const std::string text =
            canonical(R"({"version": 1, "oldest_compatible_version": 1, "devices": {")" + kModule.token +
                      "\": " + c.member + R"(, "other": {"serial_number": "SN-02", "simulated": false}}})");
        writeFile(path_, text);
        // provider_ is shared across cases, so its calls are cleared before each load.
        provider_.calls.clear();
        // Fresh observer per case; observer_ is left for the reopen at the end, so the last check
        // covers both cases.
        RecordingObserver observer;
        {
            auto configuration = open({kModule, {"other", "SN-02", "/dev/qv/qv1", {}}}, &observer);
            // Two first-pass calls, then two rebuilds: calls[2] rebuilds kModule, calls[3]
            // rebuilds "other".
            ASSERT_EQ(provider_.calls.size(), 4u);
            EXPECT_EQ(provider_.calls[2].storedBefore, canonical(c.member));
            EXPECT_EQ(provider_.calls[2].previousStored, canonical(c.firstPass));
            EXPECT_EQ(provider_.calls[3].storedBefore,
                      canonical(R"({"serial_number": "SN-02", "simulated": false})"));

            // For example, the "completed" case differs from its first pass by the added
            // "simulated": false, so exactly one write is expected.
            const bool completed = std::string(c.member) != c.firstPass;
            EXPECT_EQ(observer.updates.size(), completed ? 1u : 0u);
            const std::string loaded = fileText();
            // Only an untouched member keeps the file byte-identical; a completed one causes a
            // canonical rewrite.
            if (!completed) {
                EXPECT_EQ(loaded, text);
            }
            // A save straight after the load finds the document equal to the file and writes
            // nothing.
            configuration->save();
            EXPECT_EQ(fileText(), loaded);

            // An edit is still seen against what the file holds.
            FakeProvider::setString(configuration->data().getEntry(kModule.token).attributes(kStoredAttributes),
                                    "alias", "b");
            configuration->save();
            EXPECT_NE(fileText().find("\"b\""), std::string::npos);
        }
        // Reopening after the saved edit must find an equal document and write nothing.
        const std::string saved = fileText();
        open({kModule, {"other", "SN-02", "/dev/qv/qv1", {}}}, &observer_).reset();
        EXPECT_EQ(fileText(), saved);
    }
    EXPECT_TRUE(observer_.updates.empty()) << "an unchanged file was written";
}

TEST_F(ConfigurationTest, AProviderFailingWhileAPresentDeviceIsRebuiltLeavesEverythingAsItWas) {
    // Entry "a" comes first, so the failing third call is the rebuild of kModule after both
    // first-pass calls.
    const std::string text =
        canonical(R"({"version": 1, "oldest_compatible_version": 1, "devices": {"a": {"serial_number": "", "simulated": false}, ")" +
                  kModule.token + R"(": {"serial_number": "SN-01", "simulated": false}}})");
    writeFile(path_, text);
    int calls = 0;
    provider_.failWith = [&] {
        if (++calls == 3) throw std::runtime_error("provider failed");
    };
    // The provider's exception propagates out of the constructor; afterwards the file text is
    // unchanged and the lock is free.
    EXPECT_THROW(open({kModule}), std::runtime_error);
    EXPECT_EQ(fileText(), text);
    EXPECT_TRUE(otherProcessCanLock(path_));

    provider_.failWith = nullptr;
    // The canonical file is equal to the loaded document, so the successful reload writes nothing
    // and keeps both entries.
    auto configuration = open({kModule}, &observer_);
    EXPECT_TRUE(observer_.updates.empty());
    EXPECT_EQ(configuration->data().entries().size(), 2u);
}

TEST_F(ConfigurationTest, EditsAreSavedOnceAndReportedToTheObserver) {
    auto configuration = open({kModule}, &observer_);
    ASSERT_EQ(observer_.updates.size(), 1u);

    ConfigurationData& data = configuration->data();
    // An entry added through data() is only on disk after save().
    data.addEntry("SIM:1", qvjsonlh::parseOrThrow(R"({"simulated": true})"), qvjsonlh::createObject());
    configuration->save();
    EXPECT_NE(fileText().find("\"SIM:1\""), std::string::npos);
    ASSERT_EQ(observer_.updates.size(), 2u);
    // The observer receives exactly the text that was written.
    EXPECT_EQ(observer_.updates[1], fileText());

    configuration->save();
    EXPECT_EQ(observer_.updates.size(), 2u) << "an unchanged document was written again";

    // Removing an entry counts as a change and produces a third write.
    data.removeEntry("SIM:1");
    configuration->save();
    EXPECT_EQ(fileText().find("\"SIM:1\""), std::string::npos);
    EXPECT_EQ(observer_.updates.size(), 3u);
}

// Destroying an unsaved Configuration releases the lock and leaves the added entry out of the
// file.
TEST_F(ConfigurationTest, DestructionUnlocksWithoutSaving) {
    {
        auto configuration = open();
        EXPECT_FALSE(otherProcessCanLock(path_));
        configuration->data().addEntry("unsaved", qvjsonlh::createObject(), qvjsonlh::createObject());
    }
    EXPECT_TRUE(otherProcessCanLock(path_));
    EXPECT_EQ(fileText().find("unsaved"), std::string::npos);
}

TEST_F(ConfigurationTest, AFailedSaveKeepsTheFileAndIsRetriedByTheNextSave) {
    auto configuration = open({kModule}, &observer_);
    const std::string before = fileText();
    // A 64 KiB string makes the document larger than the 4096 passed to FileSizeLimit below.
    qvjsonlh::CppJson big(qvjsonlh::createObject());
    qvjsonlh::addMember(big.get(), "notes", qvjsonlh::createString(std::string(64 * 1024, 'x')));
    // release() hands the raw cJSON pointer to addEntry.
    configuration->data().addEntry("big", big.release(), qvjsonlh::createObject());
    {
        // While this limit is in scope, save fails with a qverr error whose payload expectQverr
        // returns.
        FileSizeLimit limit(4096);
        const Payload payload = expectQverr([&] { configuration->save(); });
        EXPECT_EQ(payload.code(), -52012);
    }
    // After the failed save the file and observer are as before, and the next save still sees the
    // big entry as unsaved and writes it.
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(observer_.updates.size(), 1u);

    configuration->save();
    EXPECT_NE(fileText().find("\"big\""), std::string::npos);
    EXPECT_EQ(observer_.updates.size(), 2u);
}

// ---- tokens that differ only in case -----------------------------------------------------

TEST_F(ConfigurationTest, CaseVariantTokensLoadAsSeparateDevices) {
    writeFile(path_, canonical(R"({"version": 1, "oldest_compatible_version": 1, "devices": {
        "TOK": {"alias": "upper", "serial_number": "U", "simulated": false},
        "tok": {"alias": "lower", "serial_number": "L", "simulated": false}}})"));
    // Only the lower-case token is reported present.
    auto configuration = open({{"tok", "fresh", "/dev/qv/qv1", {}}});
    ConfigurationData& data = configuration->data();

    // The present device was rebuilt from its own stored attributes.
    EXPECT_EQ(getEntryString(data.getEntry("tok"), "alias", kStoredAttributes), "lower");
    // The reported serial number replaces the stored one, while the alias stays the stored
    // "lower".
    EXPECT_EQ(getEntryString(data.getEntry("tok"), "serial_number", kStoredAttributes), "fresh");
    // The other device is intact (reading it after the present device's
    // entry was replaced is a use after free if the wrong member was freed).
    EXPECT_EQ(getEntryString(data.getEntry("TOK"), "alias", kStoredAttributes), "upper");
    EXPECT_EQ(data.getEntry("TOK").getBool("is_present", kRuntimeAttributes), std::optional<bool>(false));

    // Removing "tok" must leave "TOK" readable, since the lookup distinguishes case.
    data.removeEntry("tok");
    EXPECT_EQ(getEntryString(data.getEntry("TOK"), "serial_number", kStoredAttributes), "U");
    configuration->save();
    // The saved file keeps the absent upper-case device with its stored attributes.
    EXPECT_EQ(fileText(), canonical(R"({"version": 1, "oldest_compatible_version": 1, "devices": {
        "TOK": {"alias": "upper", "serial_number": "U", "simulated": false}}})"));
}

TEST_F(ConfigurationTest, AnEditOfOneOfTwoCaseVariantTokensIsSaved) {
    // Already canonical, and no device is present, so loading writes nothing.
    const std::string original = canonical(R"({"version": 1, "oldest_compatible_version": 1, "devices": {
        "A": {"x": 1, "serial_number": "", "simulated": false},
        "a": {"x": 1, "serial_number": "", "simulated": false}}})");
    writeFile(path_, original);
    auto configuration = open();
    EXPECT_EQ(fileText(), original);

    // Edits the lower-case entry's stored object directly, with case-sensitive replacement so "A"
    // is untouched.
    cJSON* lower = configuration->data().getEntry("a").attributes(kStoredAttributes);
    cJSON_ReplaceItemInObjectCaseSensitive(lower, "x", qvjsonlh::createUInt32(2));
    configuration->save();
    EXPECT_EQ(fileText(), canonical(R"({"version": 1, "oldest_compatible_version": 1, "devices": {
        "A": {"x": 1, "serial_number": "", "simulated": false},
        "a": {"x": 2, "serial_number": "", "simulated": false}}})"));
}

// ---- files that cannot be loaded ---------------------------------------------------------

struct BadFile {
    // Suffix of the generated test name.
    const char* name;
    // Raw file text written before the load.
    const char* content;
    // Expected qverr code of the thrown error.
    std::int32_t code;  // 0: a Boost numeric-cast exception
    // Expected payload line.
    int line;           // 0: not checked
    // What the debug line says after the file's path: where the text stops
    // being JSON, or the device entry and member that stopped the load.
    const char* place;
};

// Combines the fixture with the BadFile parameter.
class BadFileTest : public ConfigurationTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, FailsClearlyAndLeavesTheFileAndItsLockAlone) {
    const BadFile& bad = GetParam();
    writeFile(path_, bad.content);
    ::testing::internal::CaptureStderr();
    try {
        // Must throw; reaching the next line fails the test.
        open({kModule}, &observer_);
        ADD_FAILURE() << "the file was accepted";
    } catch (const qverr::Exception& error) {
        const Payload payload(error);
        EXPECT_EQ(payload.code(), bad.code) << payload.text();
        if (bad.line != 0) {
            EXPECT_EQ(payload.line(), bad.line) << payload.text();
        }
    } catch (const boost::numeric::bad_numeric_cast&) {
        EXPECT_EQ(bad.code, 0);
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The stderr line is expected for both kinds of exception: the path, the case's place, then ":
    // ".
    EXPECT_NE(printed.find("Fatal configuration error! " + path_ + bad.place + ": "), std::string::npos) << printed;
    // The bad file is left byte for byte, nothing is reported and the lock is released.
    EXPECT_EQ(fileText(), bad.content);
    EXPECT_TRUE(observer_.updates.empty());
    EXPECT_TRUE(otherProcessCanLock(path_));
}

INSTANTIATE_TEST_SUITE_P(
    Configuration, BadFileTest,
    ::testing::Values(
        BadFile{"NotJson", "{\"version\": 1,", -52005, 20, " (line 1, column 15)"},
        BadFile{"Whitespace", " \n\t", -52005, 20, " (line 2, column 2)"},
        BadFile{"Garbage", "\x01\xFF\xFE", -52005, 20, " (line 1, column 2)"},
        // Columns count characters: the two-byte "\u00e9" is one.
        BadFile{"SecondLine", "{\"version\": 1,\n \"\u00e9\": tru}", -52005, 20, " (line 2, column 7)"},
        BadFile{"Array", "[1, 2]", -52004, 0, ""},
        BadFile{"VersionZero", R"({"version": 0, "devices": {}})", static_cast<std::int32_t>(0xBFFA917Eu),
                62, ""},
        BadFile{"TooNew", R"({"version": 2, "devices": {}})", static_cast<std::int32_t>(0xBFFA917Du), 68, ""},
        BadFile{"NegativeVersion", R"({"version": -1, "devices": {}})", 0, 0, ""},
        BadFile{"NoDevices", R"({"version": 1})", -52006, 0, ", member \"devices\""},
        BadFile{"DevicesArray", R"({"version": 1, "devices": []})", -52004, 0, ""},
        BadFile{"DeviceNotAnObject", R"({"version": 1, "devices": {"dev": 5}})", -52004, 0, ", device \"dev\""},
        BadFile{"DeviceIsNull", R"({"version": 1, "devices": {"dev": null}})", -52004, 0, ", device \"dev\""},
        BadFile{"DuplicateToken", R"({"version": 1, "devices": {"dev": {}, "other": {}, "dev": {}}})", -52013,
                37, ", device \"dev\""},
        // Any other name given twice, compared as it is looked up: ignoring
        // ASCII case.
        BadFile{"RepeatedAttribute", R"({"version": 1, "devices": {"dev": {"alias": "a", "Alias": "b"}}})",
                -52013, 0, ""},
        BadFile{"RepeatedVersion", R"({"version": 1, "VERSION": 1, "devices": {}})", -52013, 0, ""},
        BadFile{"RepeatedDevices", R"({"version": 1, "devices": {}, "Devices": {"dev": {}}})", -52013, 0, ""},
        BadFile{"TailOfAnOlderText", "{\"version\": 1, \"devices\": {}}\n\t}\n}", -52005, 20,
                " (line 2, column 2)"},
        // Numbers no double holds would be saved as null: refused where
        // they start, as text that is not JSON.
        BadFile{"NumberBeyondDoubles", R"({"version": 1, "devices": {"dev": {"device_id": 15E761}}})",
                -52005, 20, " (line 1, column 49)"},
        BadFile{"NegativeNumberBeyondDoubles",
                "{\"version\": 1, \"devices\": {\"\u00e9\": {\"alias\": \"1e999\",\n"
                " \"\u00e9t\u00e9\": -1e400}}}",
                -52005, 20, " (line 2, column 9)"},
        BadFile{"VersionBeyondDoubles", R"({"version": 1e400, "devices": {}})", -52005, 20,
                " (line 1, column 13)"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// A device entry that stops the load is named with the member that was
// missing or of the wrong type, so that the user knows what to fix.
TEST_F(ConfigurationTest, AMistypedMemberOfAStoredDeviceIsNamedWithItsDevice) {
    // Entry SIM:2 stores "simulated" as a string where SIM:1 stores a boolean.
    writeFile(path_, R"({"version": 1, "devices": {"SIM:1": {"simulated": true}, "SIM:2": {"simulated": "yes"}}})");
    // The library's provider and an iterator reporting no devices are used instead of the
    // fixture's fakes.
    IsSimulatedAndIsPresentAttributeProvider provider;
    FakeIterator none({});
    ::testing::internal::CaptureStderr();
    // Built without an observer, as the three-argument constructor allows.
    EXPECT_THROW(Configuration(file_, none, provider), qverr::Exception);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The message names both the device and the member, then ": {".
    EXPECT_NE(printed.find("Fatal configuration error! " + path_ + ", device \"SIM:2\", member \"simulated\": {"),
              std::string::npos)
        << printed;
}

TEST_F(ConfigurationTest, ARepeatedAttributeNameNamesTheMember) {
    // "ALIAS" repeats "alias" ignoring ASCII case and comes later in the object.
    writeFile(path_, R"({"version": 1, "devices": {"dev": {"alias": "a", "simulated": false, "ALIAS": "b"}}})");
    ::testing::internal::CaptureStderr();
    const Payload payload = expectQverr([&] { open(); });
    ::testing::internal::GetCapturedStderr();
    // The ordered data names the later spelling, "ALIAS", as it was found.
    EXPECT_EQ(payload.string("error_constant"), "qvapalerr_objectNameCollision");
    EXPECT_EQ(payload.orderedData(), std::vector<std::string>{tokenUsage("ALIAS")});
}

TEST_F(ConfigurationTest, ADuplicateTokenNamesTheToken) {
    // The second "dev" object triggers the error, and the token is named in the payload.
    writeFile(path_, R"({"version": 1, "devices": {"dev": {}, "dev": {}}})");
    const Payload payload = expectQverr([&] { open(); });
    EXPECT_EQ(payload.orderedData(), std::vector<std::string>{tokenUsage("dev")});
}

TEST_F(ConfigurationTest, AFailingProviderAbortsTheLoadWithoutWriting) {
    // Not canonical, so a completed load would rewrite it; the provider throws on its second call
    // first.
    writeFile(path_, R"({"version": 1, "devices": {"a": {}, "b": {}}})");
    int calls = 0;
    provider_.failWith = [&] {
        if (++calls == 2) throw std::runtime_error("provider failed");
    };
    EXPECT_THROW(open({kModule}), std::runtime_error);
    // The original non-canonical text must still be there, and the lock released.
    EXPECT_EQ(fileText(), R"({"version": 1, "devices": {"a": {}, "b": {}}})");
    EXPECT_TRUE(otherProcessCanLock(path_));
}

// ---- device sources -----------------------------------------------------------------------

TEST_F(ConfigurationTest, AFactoryMakesTheIteratorAndReleasesIt) {
    FakeFactory factory({kModule});
    {
        // The factory is asked for one iterator during construction, and it is no longer live once
        // construction ends.
        Configuration configuration(file_, &factory, provider_);
        EXPECT_EQ(factory.created, 1);
        EXPECT_EQ(factory.live, 0);
        EXPECT_NE(configuration.data().findEntry(kModule.token), nullptr);
    }
    // With no factory nothing is reported, so the kModule entry saved by the previous load is now
    // absent.
    Configuration none(file_, nullptr, provider_);
    EXPECT_EQ(none.data().getEntry(kModule.token).getBool("is_present", kRuntimeAttributes),
              std::optional<bool>(false));
}

TEST_F(ConfigurationTest, ADeviceReportedTwiceIsLoadedOnce) {
    // The same device twice still yields one entry with its serial number.
    auto configuration = open({kModule, kModule});
    EXPECT_EQ(configuration->data().entries().size(), 1u);
    EXPECT_EQ(
        getEntryString(configuration->data().getEntry(kModule.token), "serial_number", kStoredAttributes),
        "SN-01");
}

TEST_F(ConfigurationTest, ADeviceInTheFileReportedTwiceIsRebuiltFromTheFileBothTimes) {
    const std::string member = canonical(R"({"alias": "a", "serial_number": "old", "simulated": false})");
    // Not canonical, and the stored serial "old" differs from the reported "SN-01".
    writeFile(path_, "{\"version\": 1, \"devices\": {\"" + kModule.token + "\": " + member + "}}");
    auto configuration = open({kModule, kModule});
    // One first-pass call plus one rebuild for each report of kModule.
    ASSERT_EQ(provider_.calls.size(), 3u);
    EXPECT_EQ(provider_.calls[1].storedBefore, member);
    EXPECT_EQ(provider_.calls[2].storedBefore, member);
    // The second rebuild still starts from the file's member, while the previous stored entry is
    // the first rebuild's result.
    EXPECT_EQ(provider_.calls[2].previousStored,
              canonical(R"({"alias": "a", "serial_number": "SN-01", "simulated": false})"));
    EXPECT_EQ(configuration->data().entries().size(), 1u);
}

// ---- transactions ------------------------------------------------------------------------

TEST_F(ConfigurationTest, AnInnerTransactionKeepsTheOuterOnesLock) {
    auto outer = open();
    {
        // Uses the same file_ in the same process; it must neither block nor release the outer
        // lock when destroyed.
        Configuration inner(file_, nullptr, provider_);
        inner.data().addEntry("inner", qvjsonlh::createObject(), qvjsonlh::createObject());
        inner.save();
    }
    EXPECT_FALSE(otherProcessCanLock(path_)) << "the inner transaction released the outer one's file lock";
    // Only destroying the outer Configuration frees the lock.
    outer.reset();
    EXPECT_TRUE(otherProcessCanLock(path_));
}

TEST_F(ConfigurationTest, LoadingWaitsForAnotherProcessesTransaction) {
    // Pipe for the child's "loaded" signal.
    int toParent[2];
    // Pipe for the parent's "go on" signal.
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        try {
            // The child opens its own handle on the file rather than sharing the parent's file_.
            LockableFile own(path_.c_str(), false);
            FakeProvider provider;
            Configuration configuration(own, nullptr, provider);
            char signal = 'L';
            // Exit codes 1 to 3 tell which step failed; _exit skips atexit handlers and stdio
            // flushing in the forked child.
            if (::write(toParent[1], &signal, 1) != 1) _exit(2);
            if (::read(toChild[0], &signal, 1) != 1) _exit(3);
            configuration.data().addEntry("from the child", qvjsonlh::createObject(),
                                          qvjsonlh::createObject());
            configuration.save();
            _exit(0);
        } catch (...) {
            _exit(1);
        }
    }
    char signal = 0;
    // Waits until the child holds a loaded Configuration.
    ASSERT_EQ(::read(toParent[0], &signal, 1), 1);

    std::promise<bool> seen;
    // Loading in a thread lets the main thread notice it blocking.
    std::thread loader([&] {
        Configuration configuration(file_, nullptr, provider_);
        seen.set_value(configuration.data().findEntry("from the child") != nullptr);
    });
    std::future<bool> result = seen.get_future();
    // The load must still be waiting after 300 ms, while the child holds the configuration.
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "loaded while another process held the configuration";
    // Lets the child save its entry and exit, which should release its lock.
    ASSERT_EQ(::write(toChild[1], "G", 1), 1);
    // The load that was waiting must see the child's saved entry.
    EXPECT_TRUE(result.get());
    loader.join();

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have exited normally with code 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
