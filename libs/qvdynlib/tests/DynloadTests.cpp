/*
 * Exercises the loader wrappers, the payload each failure writes, symbol-name formatting and the
 * library owners against a small test library whose path the build supplies. Payload parses a
 * status's JSON text with cJSON, so tests compare members by name and by order. isLoaded probes
 * the process without loading anything, which shows whether open and close really happened. Tests
 * that start by asserting the library is absent rely on every earlier test closing each handle it
 * opened. bind binds a function table one symbol at a time, giving each lookup its own status and
 * merging it into one binding status.
 */
#include <qvdynlib/AutoLib.h>
#include <qvdynlib/dynload.h>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>

#ifndef QVDYNLIB_TESTLIB_PATH
#error "QVDYNLIB_TESTLIB_PATH must name the test library"
#endif

namespace {

constexpr char kTestLib[] = QVDYNLIB_TESTLIB_PATH;
constexpr int kFlags = RTLD_NOW | RTLD_GLOBAL;

// True when the library at `path` is currently loaded in this process.
bool isLoaded(const char* path) {
    // RTLD_NOLOAD returns a handle only when the library is already mapped; that handle raises the
    // reference count, so it is closed again at once.
    void* probe = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (probe != nullptr) ::dlclose(probe);
    ::dlerror();
    return probe != nullptr;
}

// The payload of a status as a tree, with text accessors.
class Payload {
public:
    explicit Payload(const qverr::Status& status) : root_(cJSON_Parse(status.payload())) {}
    ~Payload() { cJSON_Delete(root_); }
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;

    // A null object looks the member up at the top level. Numbers come back as decimal text, so
    // "line" compares as a string. A missing or other-typed member reads as "<absent>", which no
    // expectation here equals.
    std::string text(const char* object, const char* member) const {
        const cJSON* outer = object != nullptr ? cJSON_GetObjectItemCaseSensitive(root_, object) : root_;
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(outer, member);
        if (cJSON_IsString(item)) return item->valuestring;
        if (cJSON_IsNumber(item)) return std::to_string(item->valueint);
        return "<absent>";
    }
    // Member names of the top level, in order.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        // Walking child and next keeps the order in which the members were written.
        for (const cJSON* m = root_ != nullptr ? root_->child : nullptr; m != nullptr; m = m->next) {
            result.emplace_back(m->string);
        }
        return result;
    }

private:
    cJSON* root_;
};

// The location members come first, then the two objects that raise adds.
const std::vector<std::string> kPayloadMembers = {"error_constant", "file",           "line",
                                                  "component",      "qvdynlib_debug", "internal_error"};

TEST(Dynload, LoadsTheLibraryAndFindsItsSymbols) {
    qverr::Status status;
    void* library = qvdynlib::load(kTestLib, kFlags, status);
    ASSERT_NE(library, nullptr);
    auto answer = reinterpret_cast<int (*)()>(qvdynlib::getSymbol(library, "qvdt_answer", status));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(status.text, nullptr) << "success writes no payload";
    EXPECT_EQ(qvdynlib::close(library), 0);
    // A null handle is answered with -1 and never reaches dlclose.
    EXPECT_EQ(qvdynlib::close(nullptr), -1);
}

TEST(Dynload, MissingLibraryReportsPathAndLoaderMessage) {
    // The path does not exist, so the loader's message is expected to name it.
    const std::string path = std::string(kTestLib) + ".absent";
    qverr::Status status;
    EXPECT_EQ(qvdynlib::load(path.c_str(), kFlags, status), nullptr);
    // load calls dlerror once more after raising, which leaves this thread's error state empty.
    EXPECT_EQ(::dlerror(), nullptr) << "the loader's error state must be cleared";
    EXPECT_EQ(status.code, -52005);
    Payload payload(status);
    EXPECT_EQ(payload.names(), kPayloadMembers);
    EXPECT_EQ(payload.text(nullptr, "error_constant"), "qvapalerr_invalidParameter");
    EXPECT_EQ(payload.text(nullptr, "file"), "dynload");
    EXPECT_EQ(payload.text(nullptr, "line"), "65");
    EXPECT_EQ(payload.text(nullptr, "component"), "qvorvelvudeviexpert");
    EXPECT_EQ(payload.text("qvdynlib_debug", "debug"), "failed to qvdynlib_load library");
    EXPECT_EQ(payload.text("qvdynlib_debug", "path"), path);
    EXPECT_EQ(payload.text("internal_error", "api"), "dlerror");
    const std::string message = payload.text("internal_error", "string");
    // The loader's wording is not fixed, so only the presence of the path is checked.
    EXPECT_NE(message.find(path), std::string::npos) << message;
}

TEST(Dynload, MissingSymbolReportsItsName) {
    qverr::Status loadStatus;
    qvdynlib::AutoLib library(kTestLib, kFlags, loadStatus);
    ASSERT_TRUE(library.isLoaded());
    // Both ways a lookup fails: dlsym cannot find the name, or it finds qvdt_null_address at
    // address 0. Both must be reported alike.
    for (const char* symbol : {"qvdt_missing", "qvdt_null_address"}) {
        SCOPED_TRACE(symbol);
        qverr::Status status;
        EXPECT_EQ(qvdynlib::getSymbol(library.getLibraryHandle(), symbol, status), nullptr);
        EXPECT_EQ(::dlerror(), nullptr);
        EXPECT_EQ(status.code, -52005);
        Payload payload(status);
        EXPECT_EQ(payload.names(), kPayloadMembers);
        EXPECT_EQ(payload.text(nullptr, "file"), "dynload");
        EXPECT_EQ(payload.text(nullptr, "line"), "140");
        EXPECT_EQ(payload.text("qvdynlib_debug", "debug"), "failed to get symbol");
        EXPECT_EQ(payload.text("qvdynlib_debug", "qvdynlib_symbol"), symbol);
        EXPECT_EQ(payload.text("internal_error", "api"), "dlerror");
        const std::string message = payload.text("internal_error", "string");
        if (std::strcmp(symbol, "qvdt_missing") == 0) {
            EXPECT_NE(message.find("qvdt_missing"), std::string::npos) << message;
        } else {
            // For the null-address case the lookup itself succeeded, so the expected loader string
            // is empty.
            EXPECT_EQ(message, "") << "the loader has no message for a null address";
        }
    }
}

TEST(Dynload, AnEarlierErrorWinsAndNothingIsTried) {
    qverr::Status status;
    ASSERT_TRUE(status.setCode(-1));
    ASSERT_NE(status.setPayload(R"({"first":true})"), nullptr);
    // Without this precondition, the probe after load could not tell whether dlopen ran.
    ASSERT_FALSE(isLoaded(kTestLib));
    EXPECT_EQ(qvdynlib::load(kTestLib, kFlags, status), nullptr);
    EXPECT_FALSE(isLoaded(kTestLib)) << "dlopen must not have been called";

    qverr::Status loadStatus;
    qvdynlib::AutoLib library(kTestLib, kFlags, loadStatus);
    ASSERT_TRUE(library.isLoaded());
    // Even a symbol that exists is not looked up while the status holds an error.
    EXPECT_EQ(qvdynlib::getSymbol(library.getLibraryHandle(), "qvdt_answer", status), nullptr);
    EXPECT_EQ(qvdynlib::getSymbol(library.getLibraryHandle(), "qvdt_missing", status), nullptr);
    EXPECT_EQ(status.code, -1);
    // An unchanged payload shows that raise added nothing.
    EXPECT_STREQ(status.payload(), R"({"first":true})");
}

TEST(Dynload, AWarningIsReplacedByTheLoadError) {
    qverr::Status status;
    ASSERT_TRUE(status.setCode(52012));
    // A positive code is only a warning: load still tries, and its failure replaces the code with
    // -52005.
    EXPECT_EQ(qvdynlib::load("qvdynlib-no-such-library.so", kFlags, status), nullptr);
    EXPECT_EQ(status.code, -52005);
    // And with a warning only, the load goes ahead.
    qverr::Status warned;
    ASSERT_TRUE(warned.setCode(52012));
    qvdynlib::AutoLib library(kTestLib, kFlags, warned);
    EXPECT_TRUE(library.isLoaded());
    // A successful load leaves the warning in place.
    EXPECT_EQ(warned.code, 52012);
}

TEST(Dynload, NullArgumentsAreRefusedNotPassedToTheLoader) {
    // A null path would open the main program, a null handle would search
    // the whole process: both are refused like a missing library or symbol.
    qverr::Status nullPath;
    EXPECT_EQ(qvdynlib::load(nullptr, kFlags, nullPath), nullptr);
    EXPECT_EQ(nullPath.code, -52005);
    // The path member is written as an empty string when the path is null.
    EXPECT_EQ(Payload(nullPath).text("qvdynlib_debug", "path"), "");

    qverr::Status nullHandle;
    // malloc is present in the process, so reaching dlsym with a null handle could have found it;
    // a null result shows the call was refused.
    EXPECT_EQ(qvdynlib::getSymbol(nullptr, "malloc", nullHandle), nullptr);
    EXPECT_EQ(nullHandle.code, -52005);
    EXPECT_EQ(Payload(nullHandle).text("qvdynlib_debug", "qvdynlib_symbol"), "malloc");

    qverr::Status nullSymbol;
    qvdynlib::AutoLib library(kTestLib, kFlags, nullSymbol);
    // The handle comes from a load that succeeded with this same status, so the status is still
    // clean here.
    EXPECT_EQ(qvdynlib::getSymbol(library.getLibraryHandle(), nullptr, nullSymbol), nullptr);
    EXPECT_EQ(nullSymbol.code, -52005);
}

TEST(FormatSymbolName, JoinsPrefixNameAndSuffixOrLeavesNothing) {
    char buffer[256];
    EXPECT_TRUE(qvdynlib::formatSymbolName(buffer, sizeof buffer, "", "rfplat_open", ""));
    EXPECT_STREQ(buffer, "rfplat_open");
    EXPECT_TRUE(qvdynlib::formatSymbolName(buffer, sizeof buffer, "pre_", "name", "_v2"));
    EXPECT_STREQ(buffer, "pre_name_v2");
    EXPECT_TRUE(qvdynlib::formatSymbolName(buffer, sizeof buffer, nullptr, "name", nullptr));
    EXPECT_STREQ(buffer, "name");

    // 255 characters plus the NUL fill 256 bytes exactly; with 256 characters snprintf reports
    // 256, which is not below the size, so the buffer is emptied.
    const std::string exact(255, 'x');
    EXPECT_TRUE(qvdynlib::formatSymbolName(buffer, sizeof buffer, "", exact.c_str(), ""));
    EXPECT_EQ(std::string(buffer), exact);
    // A cut name could bind a different function: nothing is left instead.
    const std::string tooLong(256, 'x');
    EXPECT_FALSE(qvdynlib::formatSymbolName(buffer, sizeof buffer, "", tooLong.c_str(), ""));
    EXPECT_STREQ(buffer, "");
    // Size 0 returns false before snprintf runs, so the buffer is not touched.
    EXPECT_FALSE(qvdynlib::formatSymbolName(buffer, 0, "", "a", ""));
}

// A function table in the style of the hardware-library tables: one pointer
// per name, bound one by one, each lookup with a fresh status merged into
// the binding status.
struct TestTable {
    using Answer = int (*)();
    using Add = int (*)(int, int);
    using Name = const char* (*)();
    // The fields interleave found and missing symbols, so the test can check which failure the
    // binding status keeps.
    Answer answer = nullptr;
    Add missingFirst = nullptr;
    Add add = nullptr;
    Name missingSecond = nullptr;
    Name name = nullptr;
};

// Slots are bound in the listed order. Each target receives its address, or null, whether or not
// an earlier lookup failed.
void bind(void* library, TestTable& table, qverr::Status& bindingStatus) {
    struct Slot {
        const char* symbol;
        void** target;
    };
    const Slot slots[] = {
        {"qvdt_answer", reinterpret_cast<void**>(&table.answer)},
        {"qvdt_missing_first", reinterpret_cast<void**>(&table.missingFirst)},
        {"qvdt_add", reinterpret_cast<void**>(&table.add)},
        {"qvdt_missing_second", reinterpret_cast<void**>(&table.missingSecond)},
        {"qvdt_name", reinterpret_cast<void**>(&table.name)},
    };
    // The result of formatSymbolName is ignored because every listed name fits in 256 bytes.
    for (const Slot& slot : slots) {
        char symbol[256];
        qvdynlib::formatSymbolName(symbol, sizeof symbol, "", slot.symbol, "");
        // getSymbol does nothing once its status holds an error, so sharing one status would leave
        // every slot after the first failure unbound.
        qverr::Status scratch;
        scratch.setPayload(nullptr);
        *slot.target = qvdynlib::getSymbol(library, symbol, scratch);
        // The test below expects the merged status to keep the first failure of the set.
        bindingStatus.merge(scratch);
    }
}

TEST(AutoLibWithInterface, MissingSymbolLeavesOnlyThatFunctionUnavailable) {
    qverr::Status loadStatus;
    qvdynlib::AutoLibWithInterface<TestTable> library(kTestLib, kFlags, loadStatus);
    ASSERT_EQ(loadStatus.code, 0);
    qverr::Status bindingStatus;
    bind(library.getLibraryHandle(), library.getInterface(), bindingStatus);

    const TestTable& table = library.getInterface();
    ASSERT_NE(table.answer, nullptr);
    ASSERT_NE(table.add, nullptr);
    // operator-> reaches the same table that getInterface returns.
    ASSERT_NE(library->name, nullptr);
    EXPECT_EQ(table.answer(), 42);
    EXPECT_EQ(table.add(2, 3), 5);
    EXPECT_STREQ(table.name(), "qvdynlib test library");
    EXPECT_EQ(table.missingFirst, nullptr);
    EXPECT_EQ(table.missingSecond, nullptr);
    // The binding status keeps the first failure of the set.
    EXPECT_EQ(bindingStatus.code, -52005);
    // qvdt_missing_first comes before qvdt_missing_second in the slot list, so its name is the one
    // kept.
    EXPECT_EQ(Payload(bindingStatus).text("qvdynlib_debug", "qvdynlib_symbol"), "qvdt_missing_first");
}

TEST(AutoLibWithInterface, DestructionClosesTheLibrary) {
    ASSERT_FALSE(isLoaded(kTestLib));
    {
        qverr::Status status;
        qvdynlib::AutoLibWithInterface<TestTable> library(kTestLib, kFlags, status);
        EXPECT_TRUE(library.isLoaded());
        EXPECT_TRUE(isLoaded(kTestLib));
    }
    // Leaving the scope ran the destructor, which closed the only handle.
    EXPECT_FALSE(isLoaded(kTestLib));
    {
        qverr::Status status;
        qvdynlib::AutoLibWithInterface<TestTable> failed("qvdynlib-no-such-library.so", kFlags, status);
        EXPECT_FALSE(failed.isLoaded());
        EXPECT_EQ(failed.getLibraryHandle(), nullptr);
        EXPECT_EQ(status.code, -52005);
        // Even when loading fails, the table exists and is default-constructed, with every pointer
        // null.
        EXPECT_EQ(failed->answer, nullptr);
    }  // nothing to close
    // Through a pointer to the polymorphic owner, too.
    qverr::Status status;
    auto* owned = new qvdynlib::AutoLibWithInterface<TestTable>(kTestLib, kFlags, status);
    EXPECT_TRUE(isLoaded(kTestLib));
    // The virtual destructor runs through the base pointer and closes the library.
    delete owned;
    EXPECT_FALSE(isLoaded(kTestLib));
}

}  // namespace
