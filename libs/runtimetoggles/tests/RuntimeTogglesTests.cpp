/*
 * Tests for the toggle sets and for OrderedMap, using GoogleTest. The SettingsTree fixture writes
 * settings files under a scratch base directory, laid out the way the sets build their path. Sets
 * are created over that base through makeToggles. The query helper calls isEnabled and returns the
 * value together with the status code and the recorded site number. Most cases check both the
 * answer and the exact site a status was raised at. They also check the once-per-name and
 * once-per-accessor caching, the lifetime of shared documents, the handling of failed statuses,
 * and concurrent queries. A last test checks key cutting and removal in OrderedMap directly.
 */
#include <runtimetoggles/RuntimeToggles.h>

#include <gtest/gtest.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvapal::tStatus;
using Toggles = runtime_toggles::RuntimeToggles<bool, bool, 6>;
using runtime_toggles::SystemSettingsAccessor;

// Sections in the written files start with this component text, since a set looks up the component
// followed by the toggle name.
constexpr const char kComponent[] = "qvorvelvudeviexpert";
constexpr const char kToggle[] = "QuintaMorrowSupportEnabled";

// A base directory standing for "/var/local", removed afterwards.
class SettingsTree : public ::testing::Test {
protected:
    // Mirrors the path a set builds with vendor "tavrix" and file name "features.ini". Passing
    // another component places the file where a set with that component will look.
    std::string settingsFile(const std::string& component = kComponent) const {
        return base_ + "/tavrix/systemsettings/" + component + "_features.ini";
    }
    void writeSettings(const std::string& content, const std::string& component = kComponent) const {
        const std::string path = settingsFile(component);
        // Parent directories are created because the scratch base starts empty and a component
        // containing slashes adds further levels.
        fs::create_directories(fs::path(path).parent_path());
        qvtestsupport::writeFile(path, content);
    }
    // One toggle's section in the file.
    static std::string section(const std::string& value, const std::string& name = kToggle) {
        // For example, section("True") gives "[qvorvelvudeviexpertQuintaMorrowSupportEnabled]"
        // followed by "Value=True".
        return "[" + std::string(kComponent) + name + "]\nValue=" + value + "\n";
    }

    std::unique_ptr<Toggles> makeToggles(SystemSettingsAccessor& accessor, const char* component = kComponent,
                                         const char* fileName = "features.ini",
                                         const char* vendor = "tavrix") const {
        tStatus status;
        auto toggles = std::make_unique<Toggles>(accessor, component, fileName, vendor, base_.c_str(), status);
        // Each set is built from a fresh status and a working accessor, so any non-zero code here
        // means the constructor itself failed.
        EXPECT_EQ(status.code, 0);
        return toggles;
    }

    struct Answer {
        bool value;
        std::int64_t code;
        std::uint64_t line;
    };
    static Answer query(Toggles& toggles, const char* name, bool defaultValue = false) {
        tStatus status;
        // Starts opposite to the default, so a set that leaves value untouched is seen as
        // returning the wrong answer rather than passing by chance.
        bool value = !defaultValue;  // must be overwritten
        toggles.isEnabled(name, &defaultValue, &value, status);
        if (status.code != 0) {
            EXPECT_STREQ(status.file, "RuntimeToggles");
        }
        return {value, status.code, status.line};
    }

    qvtestsupport::ScratchDir scratch_{"runtimetoggles"};
    // Initialised from scratch_, which works only because scratch_ is declared, and so
    // constructed, first.
    std::string base_ = scratch_.path();
};

TEST_F(SettingsTree, ValueTextsDecideTheToggle) {
    const struct {
        const char* text;
        bool defaultValue;
        bool expected;
        std::int64_t code;
        std::uint64_t line;
    } cases[] = {
        {"True", false, true, 0, 0},     {"tRUE", false, true, 0, 0},     {" TRUE ", false, true, 0, 0},
        {"False", true, false, 0, 0},    {"false", true, false, 0, 0},
        // Anything else is off, the default notwithstanding, without error.
        {"yes", false, false, 0, 0},     {"yes", true, false, 0, 0},      {"1", true, false, 0, 0},
        // An empty value is off and reported; the reader drops a key with
        // nothing after "=", which leaves the default.
        {"\"\"", true, false, -52003, 1084},
        {"", true, true, -52006, 1226},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("value \"") + c.text + "\" default " + (c.defaultValue ? "on" : "off"));
        writeSettings(section(c.text));
        tStatus status;
        // A new accessor in every case is needed, because a file is read once per accessor and
        // each case rewrites it.
        SystemSettingsAccessor accessor(status);
        auto toggles = makeToggles(accessor);
        const Answer answer = query(*toggles, kToggle, c.defaultValue);
        EXPECT_EQ(answer.value, c.expected);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.line, c.line);
        // Remembered: asked again, the same answer and no status.
        const Answer again = query(*toggles, kToggle, c.defaultValue);
        EXPECT_EQ(again.value, c.expected);
        EXPECT_EQ(again.code, 0);
    }
}

TEST_F(SettingsTree, MissingFileGivesTheDefaultOnceWithTheReadersCode) {
    tStatus status;
    SystemSettingsAccessor accessor(status);
    auto toggles = makeToggles(accessor);
    for (const bool defaultValue : {false, true}) {
        const std::string name = std::string("Toggle") + (defaultValue ? "On" : "Off");
        // The first name triggers the load and gets INI_ERROR_NO_FILE at site 1278. The second
        // name finds the cached empty document and gets a missing-key status, which is not checked
        // here.
        const Answer first = query(*toggles, name.c_str(), defaultValue);
        EXPECT_EQ(first.value, defaultValue);
        // The first name loads and reports; the file is not read again.
        if (!defaultValue) {
            EXPECT_EQ(first.code, INI_ERROR_NO_FILE);
            EXPECT_EQ(first.line, 1278u);
        }
    }
    // The path is built and kept even though no file exists there.
    EXPECT_STREQ(accessor.getPath(), settingsFile().c_str());

    // The file appearing later changes nothing for this accessor: the failed
    // load is cached as an empty document.
    writeSettings(section("True") + section("True", "Other"));
    const Answer again = query(*toggles, "ToggleOff");
    EXPECT_FALSE(again.value);
    EXPECT_EQ(again.code, 0);
    // A name never asked before reads the cached empty document, so it gets the default with
    // -52006 even though the new file has that section.
    const Answer other = query(*toggles, "Other");
    EXPECT_FALSE(other.value);
    EXPECT_EQ(other.code, -52006);
}

TEST_F(SettingsTree, SectionsNeedTheComponentPrefixAndTheValueKey) {
    writeSettings("[QuintaMorrowSupportEnabled]\nValue=True\n"
                  "[" + std::string(kComponent) + "NoValue]\nvalue2=True\n"
                  "[" + std::string(kComponent) + "CaseOfKey]\nVALUE=True\n");
    tStatus status;
    SystemSettingsAccessor accessor(status);
    auto toggles = makeToggles(accessor);

    // The file's unprefixed section does not match, because the lookup section is the component
    // followed by the name.
    const Answer unprefixed = query(*toggles, kToggle);
    EXPECT_FALSE(unprefixed.value);
    EXPECT_EQ(unprefixed.code, -52006);
    EXPECT_EQ(unprefixed.line, 1226u);
    EXPECT_EQ(query(*toggles, kToggle).code, 0);  // reported once

    // The section exists, but its only key is "value2", so "Value" is not found.
    EXPECT_EQ(query(*toggles, "NoValue").code, -52006);
    // Keys compare without regard to case, as the reader defines.
    EXPECT_TRUE(query(*toggles, "CaseOfKey").value);
}

TEST_F(SettingsTree, EmptyNamesAreInvalid) {
    writeSettings(section("True"));
    tStatus status;
    SystemSettingsAccessor accessor(status);
    auto toggles = makeToggles(accessor);
    const Answer empty = query(*toggles, "", true);
    EXPECT_TRUE(empty.value);
    EXPECT_EQ(empty.code, -52005);
    EXPECT_EQ(empty.line, 1232u);
    // The null name is looked up as the empty name, which the previous query already remembered
    // with its default true.
    const Answer null = query(*toggles, nullptr, true);
    EXPECT_TRUE(null.value);

    SystemSettingsAccessor noComponentAccessor(status);
    // The status reused here is still clean, so this accessor is created normally.
    auto noComponent = makeToggles(noComponentAccessor, "");
    const Answer answer = query(*noComponent, kToggle);
    // With an empty component the path lacks the component, the file is missing, and the load
    // fails before the empty component can be reported.
    EXPECT_EQ(answer.code, INI_ERROR_NO_FILE);  // loading comes first
    EXPECT_EQ(std::string(noComponentAccessor.getPath()), base_ + "/tavrix/systemsettings_features.ini");
}

TEST_F(SettingsTree, PathIsBuiltFromItsParts) {
    const struct {
        const char* vendor;
        const char* fileName;
        std::string expected;
    } cases[] = {
        {"tavrix", "features.ini", base_ + "/tavrix/systemsettings/qvorvelvudeviexpert_features.ini"},
        {"", "features.ini", base_ + "/systemsettings/qvorvelvudeviexpert_features.ini"},
        {"tavrix", "other.ini", base_ + "/tavrix/systemsettings/qvorvelvudeviexpert_other.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        tStatus status;
        SystemSettingsAccessor accessor(status);
        auto toggles = makeToggles(accessor, kComponent, c.fileName, c.vendor);
        // The path stays empty until a query loads, so each case shows only what that single query
        // built.
        EXPECT_STREQ(accessor.getPath(), "");  // nothing is read before the first query
        query(*toggles, kToggle);
        EXPECT_EQ(accessor.getPath(), c.expected);
    }

    tStatus status;
    SystemSettingsAccessor accessor(status);
    // An empty file name is reported at site 1501, before anything is written to the path, which
    // stays empty.
    auto noFileName = makeToggles(accessor, kComponent, "");
    const Answer answer = query(*noFileName, kToggle, true);
    EXPECT_TRUE(answer.value);
    EXPECT_EQ(answer.code, -52005);
    EXPECT_EQ(answer.line, 1501u);
    EXPECT_STREQ(accessor.getPath(), "");
}

TEST_F(SettingsTree, ProductionBaseDirectoryIsTheDefault) {
    tStatus status;
    SystemSettingsAccessor accessor(status);
    Toggles toggles(accessor, kComponent, "features.ini", "tavrix", status);
    ASSERT_EQ(status.code, 0);
    tStatus loadStatus;
    // Only the path is checked; whether a real file exists there does not matter, so the load
    // status is ignored.
    toggles.load(loadStatus);
    EXPECT_STREQ(accessor.getPath(), "/var/local/tavrix/systemsettings/qvorvelvudeviexpert_features.ini");
}

TEST_F(SettingsTree, LongComponentIsCutInPathAndSection) {
    // 600 characters; the slashes keep every path element short enough for
    // the file system, so that the file can exist.
    std::string component;
    while (component.size() < 600) component += "abcd/";
    // 600 is a multiple of five, so the resize keeps the length. The cut form is 511 characters,
    // which is kTextSize - 1.
    component.resize(600);
    const std::string cut = component.substr(0, 511);
    // The section is only the cut component, because the component copy fills the whole section
    // buffer and the toggle name is cut off.
    writeSettings("[" + cut + "]\nValue=True\n", cut);

    tStatus status;
    SystemSettingsAccessor accessor(status);
    auto toggles = makeToggles(accessor, component.c_str());
    // The section is the cut component: the name no longer fits.
    const Answer answer = query(*toggles, kToggle);
    EXPECT_EQ(answer.code, 0);
    EXPECT_TRUE(answer.value);
    EXPECT_EQ(accessor.getPath(), settingsFile(cut));
}

TEST_F(SettingsTree, SetReplacesTheRememberedAnswer) {
    writeSettings(section("True"));
    tStatus status;
    SystemSettingsAccessor accessor(status);
    auto toggles = makeToggles(accessor);
    ASSERT_TRUE(query(*toggles, kToggle).value);

    const bool off = false;
    toggles->set(kToggle, &off, status);
    EXPECT_EQ(status.code, 0);
    // A default of true would show through if set had not replaced the remembered true with false.
    EXPECT_FALSE(query(*toggles, kToggle, true).value);

    // A name never asked is not read from the file once set.
    const bool on = true;
    toggles->set("Unlisted", &on, status);
    // The file has no "Unlisted" section, so reading it would give -52006. A code of 0 shows the
    // set answer was used without reading.
    const Answer unlisted = query(*toggles, "Unlisted");
    EXPECT_TRUE(unlisted.value);
    EXPECT_EQ(unlisted.code, 0);

    toggles->set(kToggle, nullptr, status);
    // status is clean when set is called, so this code can only come from the null value.
    EXPECT_EQ(status.code, -52005);
}

TEST_F(SettingsTree, ClearAndReloadReadTheFileAgain) {
    writeSettings(section("True"));
    tStatus status;
    SystemSettingsAccessor accessor(status);
    auto toggles = makeToggles(accessor);
    ASSERT_TRUE(query(*toggles, kToggle).value);

    writeSettings(section("False"));
    // The file changed, but the remembered answer is still returned.
    EXPECT_TRUE(query(*toggles, kToggle).value);  // remembered
    toggles->clear(status);
    // clear removed both the document and every binding to it, leaving the accessor's maps empty.
    EXPECT_TRUE(accessor.getIniCache()->empty());
    EXPECT_TRUE(accessor.getBindings()->empty());
    // Nothing is remembered and no document is cached, so this query reads the edited file and
    // gets false despite the default.
    EXPECT_FALSE(query(*toggles, kToggle, true).value);

    writeSettings(section("True"));
    toggles->reload(status);
    EXPECT_EQ(status.code, 0);
    // reload loads at once instead of waiting for the next query.
    EXPECT_FALSE(accessor.getIniCache()->empty());  // loaded again at once
    EXPECT_TRUE(query(*toggles, kToggle).value);

    fs::remove(settingsFile());
    toggles->reload(status);
    // After the file is removed, reload's merged load status carries the reader's error.
    EXPECT_EQ(status.code, INI_ERROR_NO_FILE);
}

TEST_F(SettingsTree, SetsOnOneAccessorShareTheDocument) {
    writeSettings(section("True") + section("True", "Second"));
    tStatus status;
    SystemSettingsAccessor accessor(status);
    auto first = makeToggles(accessor);
    auto second = makeToggles(accessor);
    ASSERT_TRUE(query(*first, kToggle).value);

    // Read once per accessor: the edit is not seen by the second set.
    writeSettings(section("False") + section("False", "Second"));
    // The second set binds to the document the first set already loaded, so the edit is not seen.
    EXPECT_TRUE(query(*second, "Second").value);

    // The document outlives the first set while the second reads it.
    first.reset();
    EXPECT_FALSE(accessor.getIniCache()->empty());
    EXPECT_TRUE(query(*second, kToggle).value);
    // The last bound set goes, so the document is destroyed and the cache and bindings empty out.
    // The accessor's path remains.
    second.reset();
    EXPECT_TRUE(accessor.getIniCache()->empty());
    EXPECT_TRUE(accessor.getBindings()->empty());

    // A new set of the same accessor reads the edited file.
    auto third = makeToggles(accessor);
    // A cache miss on the kept path reads the file again, now giving false.
    EXPECT_FALSE(query(*third, kToggle, true).value);
}

TEST_F(SettingsTree, FailedStatusesDisableOrSkip) {
    writeSettings(section("True"));

    // A set initialised with a failed status answers nothing.
    tStatus status;
    SystemSettingsAccessor accessor(status);
    tStatus failed;
    // The file and site given are arbitrary; only the fatal code matters to the set.
    failed.setCode(-52008, "test", "test", 1);
    Toggles disabled(accessor, kComponent, "features.ini", "tavrix", base_.c_str(), failed);
    EXPECT_EQ(disabled.status().code, -52008);
    // Site 660 marks a failure passed in to the set's constructor.
    EXPECT_EQ(disabled.status().line, 660u);
    tStatus queryStatus;
    bool value = true;
    const bool defaultValue = false;
    disabled.isEnabled(kToggle, &defaultValue, &value, queryStatus);
    EXPECT_TRUE(value);  // untouched
    // The early return also leaves the query's status untouched.
    EXPECT_EQ(queryStatus.code, 0);

    // So does one over an accessor whose construction failed.
    tStatus accessorFailure;
    accessorFailure.setCode(-52003, "test", "test", 1);
    SystemSettingsAccessor broken(accessorFailure);
    EXPECT_EQ(broken.getStatus()->code, -52003);
    // The accessor keeps the given code, marked with its own creation site 307.
    EXPECT_EQ(broken.getStatus()->line, 307u);
    tStatus initStatus;
    Toggles overBroken(broken, kComponent, "features.ini", "tavrix", base_.c_str(), initStatus);
    EXPECT_EQ(initStatus.code, -52003);
    // Both reports carry the accessor's code: site 662 in the caller's status and site 663 in the
    // set's own.
    EXPECT_EQ(initStatus.line, 662u);
    EXPECT_EQ(overBroken.status().line, 663u);
    value = true;
    overBroken.isEnabled(kToggle, &defaultValue, &value, queryStatus);
    EXPECT_TRUE(value);

    // A caller's earlier failure gives the default and is not remembered.
    auto toggles = makeToggles(accessor);
    value = true;
    // With the caller's status already fatal, the set writes the default and returns before
    // loading.
    toggles->isEnabled(kToggle, &defaultValue, &value, failed);
    EXPECT_FALSE(value);
    EXPECT_EQ(failed.code, -52008);
    // No load happened, and the default was not remembered, so the next clean query below reads
    // the file.
    EXPECT_TRUE(accessor.getIniCache()->empty());
    EXPECT_TRUE(query(*toggles, kToggle).value);
}

TEST_F(SettingsTree, ConcurrentQueriesShareOneLoad) {
    std::string content;
    for (int i = 0; i < 16; ++i) content += section(i % 2 == 0 ? "True" : "False", "T" + std::to_string(i));
    writeSettings(content);
    tStatus status;
    SystemSettingsAccessor accessor(status);
    auto first = makeToggles(accessor);
    auto second = makeToggles(accessor);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Four threads share each of the two sets over one accessor, so remembered answers and
            // the shared document are hit from several threads at once.
            Toggles& toggles = t % 2 == 0 ? *first : *second;
            for (int round = 0; round < 50; ++round) {
                const int i = (t + round) % 16;
                const std::string name = "T" + std::to_string(i);
                tStatus s;
                // The default is the opposite of the expected answer, so a query that fell back to
                // the default counts as wrong.
                const bool defaultValue = i % 2 != 0;
                bool value = defaultValue;
                toggles.isEnabled(name.c_str(), &defaultValue, &value, s);
                // Even-numbered toggles are written "True" and odd ones "False"; any status also
                // counts as wrong.
                if (value != (i % 2 == 0) || s.code != 0) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(OrderedMap, TextKeysAreCutAndOrdered) {
    // With TextKey<4>, keys are stored and compared on at most 3 characters.
    runtime_toggles::OrderedMap<runtime_toggles::TextKey<4>, int> map;
    tStatus status;
    EXPECT_TRUE(map.assign("abcdef", 1, status));
    // The cut form names the same entry.
    ASSERT_NE(map.find("abc"), nullptr);
    // "abcxyz" compares equal to the stored "abc" on its first three characters.
    EXPECT_EQ(*map.find("abcxyz"), 1);
    EXPECT_EQ(map.find("ab"), nullptr);
    // "abc" names the same entry as "abcdef", so this replaces the value rather than adding a
    // second entry.
    EXPECT_TRUE(map.assign("abc", 2, status));
    EXPECT_EQ(*map.find("abcdef"), 2);
    for (const char* key : {"m", "b", "z", "a", ""}) map.assign(key, 0, status);
    // Removes the five zero-valued entries, the empty key included, while iterating the tree, and
    // leaves only "abc".
    map.eraseIf([](int value) { return value == 0; });
    EXPECT_EQ(*map.find("abc"), 2);
    EXPECT_FALSE(map.anyOf([](int value) { return value == 0; }));
    EXPECT_TRUE(map.erase("abc"));
    EXPECT_FALSE(map.erase("abc"));
    EXPECT_TRUE(map.empty());

    // A failed status allocates nothing.
    tStatus failed;
    failed.setCode(-1, "", "", 0);
    // A status that already holds an error makes assign return false before any node is added.
    EXPECT_FALSE(map.assign("q", 1, failed));
    EXPECT_TRUE(map.empty());
}

}  // namespace
