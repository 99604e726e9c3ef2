// Sessions with the stand-in translator-manager library on the search path.
#include <qvxlator/session.h>
#include <qvxlator/statusDescription.h>
#include <qvxlator/xlator.h>

#include <qvapal/status.h>
#include <qvkzl/OrderedDataBuilder.h>
#include <qvkzl/errors.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "test_support.h"

namespace {

// Neither name is registered locally, so looking up either one goes through the manager library.
constexpr char kProduct[] = "kzlator_qvOrvelVudEVIExpert";
constexpr char kStaticOnly[] = "kzlator_standin_static";

// RTLD_NOLOAD only returns a handle if the library is already loaded, and never loads it. The
// dlclose undoes the reference that this successful probe added.
bool managerLoaded() {
    void* handle = ::dlopen(qvxlator::kManagerLibrary, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle);
    return true;
}

// Keeps the stand-in loaded across sessions so that its call log survives.
class ManagerLog {
public:
    // Holding its own dlopen reference keeps the library, and the call log kept inside it, alive
    // between sessions. The log is reset at construction so each test sees only its own calls. If
    // the events symbol is missing, ready() reports false.
    ManagerLog() : handle_(::dlopen(qvxlator::kManagerLibrary, RTLD_NOW)) {
        if (handle_ == nullptr) return;
        events_ = reinterpret_cast<std::size_t (*)(char*, std::size_t)>(::dlsym(handle_, "qvxlatormgr_standin_events"));
        auto reset = reinterpret_cast<void (*)()>(::dlsym(handle_, "qvxlatormgr_standin_reset"));
        if (reset != nullptr) reset();
    }
    ~ManagerLog() {
        if (handle_ != nullptr) ::dlclose(handle_);
    }
    bool ready() const { return events_ != nullptr; }
    // Requires ready(). The first call with a null buffer returns the needed length, and one extra
    // byte leaves room for the terminator. The text is split on '\n', so anything after the last
    // newline is dropped.
    std::vector<std::string> events() const {
        std::vector<std::string> lines;
        std::string text(events_(nullptr, 0) + 1, '\0');
        events_(&text[0], text.size());
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }

private:
    void* handle_;
    std::size_t (*events_)(char*, std::size_t) = nullptr;
};

std::vector<std::string> localEvents;

// Logs the destroy, then frees the FakeXlator that createLocal allocated. The pointer it receives
// is the address of that object's record member.
void destroyLocal(qvxlator::Xlator* xlator) {
    localEvents.push_back("destroy:local");
    delete reinterpret_cast<FakeXlator*>(xlator);
}
qvxlator::Xlator* createLocal(const char* name, const char*, qverr::Status*) {
    // Has no dynamic slot, and sends its events to localEvents rather than the manager's log,
    // which shows who destroys which translator.
    FakeXlator* fake = new FakeXlator{{0, &destroyLocal, &fakeStatic, nullptr}, name, &localEvents, "", "", ""};
    return &fake->record;
}

TEST(ManagerSessions, OneLoadPerSessionAndEachTranslatorDestroyedByItsCreator) {
    ManagerLog log;
    ASSERT_TRUE(log.ready()) << "the stand-in manager library must be on LD_LIBRARY_PATH";
    localEvents.clear();
    qvxlator::Registration local("test_local", "{}", &createLocal);

    qverr::Status status;
    qvxlator::Session* session = qvxlator::createSession(status);
    ASSERT_NE(session, nullptr);
    // The session loads the manager only when a name that is not registered is first looked up.
    EXPECT_TRUE(log.events().empty());  // nothing is loaded before a name needs it
    qvxlator::Xlator* product = session->getXlator(kProduct, status);
    EXPECT_NE(product, nullptr);
    EXPECT_NE(session->getXlator("test_local", status), nullptr);
    // A second lookup returns the cached translator without another createXlator, which is why the
    // log holds one create per manager name.
    EXPECT_EQ(session->getXlator(kProduct, status), product);
    EXPECT_NE(session->getXlator(kStaticOnly, status), nullptr);
    EXPECT_EQ(status.code, 0);
    qvxlator::destroySession(session);

    // The manager creates its session once, destroys its translators in creation order and then
    // closes its session. The registered test_local translator never appears here because its own
    // destroy function handles it.
    EXPECT_EQ(log.events(), (std::vector<std::string>{"createSession", "createXlator:" + std::string(kProduct),
                                                      "createXlator:" + std::string(kStaticOnly),
                                                      "destroyXlator:" + std::string(kProduct),
                                                      "destroyXlator:" + std::string(kStaticOnly), "destroySession"}));
    EXPECT_EQ(localEvents, std::vector<std::string>{"destroy:local"});

    // A second session loads and opens its own manager session.
    session = qvxlator::createSession(status);
    session->getXlator(kProduct, status);
    qvxlator::destroySession(session);
    // A second session adds its own createSession, createXlator, destroyXlator and destroySession,
    // which gives 6 + 4 = 10 events. Index 6 is the first event of the new session.
    EXPECT_EQ(log.events().size(), 10u);
    EXPECT_EQ(log.events()[6], "createSession");
}

TEST(ManagerSessions, LibraryLivesAsLongAsTheSession) {
    // This assertion requires that no earlier test left the library loaded. ManagerLog drops its
    // reference when it is destroyed at the end of each test.
    ASSERT_FALSE(managerLoaded());
    qverr::Status status;
    qvxlator::Session* session = qvxlator::createSession(status);
    session->getXlator(qvxlator::kDefaultXlatorName, status);
    EXPECT_FALSE(managerLoaded());  // registered names never load it
    session->getXlator(kProduct, status);
    EXPECT_TRUE(managerLoaded());
    qvxlator::destroySession(session);
    // Destroying the session releases the session's reference to the library.
    EXPECT_FALSE(managerLoaded());
    EXPECT_EQ(status.code, 0);
}

TEST(ManagerSessions, FailedManagerSessionIsRememberedForTheSession) {
    ManagerLog log;
    ASSERT_TRUE(log.ready());
    ::setenv("QVXLATOR_STANDIN_FAIL_SESSION", "1", 1);
    qverr::Status status;
    qvxlator::Session* session = qvxlator::createSession(status);
    qverr::Status first;
    EXPECT_EQ(session->getXlator(kProduct, first), nullptr);
    qverr::Status second;
    EXPECT_EQ(session->getXlator(kStaticOnly, second), nullptr);
    ::unsetenv("QVXLATOR_STANDIN_FAIL_SESSION");
    qverr::Status third;
    EXPECT_EQ(session->getXlator(kProduct, third), nullptr);  // still remembered
    qvxlator::destroySession(session);

    EXPECT_EQ(first.code, qvapalerr_ioError);
    EXPECT_EQ(memberOf(first, "kzlator_debug", "debug"), "session refused");
    EXPECT_EQ(second.code, first.code);
    // The second name fails without a new attempt: it gets the identical code and payload, and the
    // log shows a single createSession.
    EXPECT_STREQ(second.payload(), first.payload());
    EXPECT_EQ(third.code, first.code);
    // Asked once; no manager session to destroy.
    EXPECT_EQ(log.events(), std::vector<std::string>{"createSession"});
}

TEST(ManagerSessions, UnknownNameFailsWithoutSpoilingTheSession) {
    qverr::Status status;
    qvxlator::Session* session = qvxlator::createSession(status);
    qverr::Status unknown;
    EXPECT_EQ(session->getXlator("kzlator_nobody", unknown), nullptr);
    EXPECT_EQ(unknown.code, qvapalerr_resourceNotFound);
    // A name the manager does not know fails on its own, and later lookups in the same session
    // still work.
    EXPECT_NE(session->getXlator(kProduct, status), nullptr);
    EXPECT_EQ(status.code, 0);
    qvxlator::destroySession(session);
}

TEST(ManagerSessions, ProductTranslatorDescribesCodesAndPayloads) {
    qverr::Status status;
    qvxlator::Session* session = qvxlator::createSession(status);
    // Language 1 asks the manager translator for the French static text.
    EXPECT_EQ(take(session->getStaticDesc(qvkzl::kErrorAliasCollision, kProduct, 1, &qvxlator::allocateText, nullptr,
                                          status)),
              "L'alias est déjà attribué à un autre périphérique.");

    qverr::Status raised;
    const qverr::SourceLocation site = {"Renamer", 42, "qvorvelvudeviexpert", qvkzl::names::kErrorAliasCollision};
    raised.setCodeAt(qvkzl::kErrorAliasCollision, site);
    // Adds an elaboration item and a duplicate-alias usage item to the payload for the manager
    // translator to describe.
    qvkzl::OrderedDataBuilder(raised, qvkzl::kTranslatorName)
        .addElaboration("while renaming")
        .addStringUsage(qvkzl::kUsageTypeDuplicateAlias, "rack1");
    const std::string json =
        take(session->getDynamicDesc(raised.payload(), 0, "json1", &qvxlator::allocateText, nullptr, status));
    // The usage key comes out in English for language 0. The debug items come from the source
    // location given to setCodeAt.
    EXPECT_EQ(json,
              R"({"dynamic":[{"type":"elaboration","value":"while renaming"},{"key":"Alias in use","value":"rack1"}],)"
              R"("debug":[{"key":"error_constant","value":"qvkzl::kErrorAliasCollision"},)"
              R"({"key":"file","value":"Renamer"},{"key":"line","value":"42"}]})");
    EXPECT_EQ(status.code, 0);
    qvxlator::destroySession(session);
}

TEST(ManagerDescriptions, ProductStatusWithParametersAndNestedError) {
    const FixtureDefaultTranslator fixture((std::string(QVXLATOR_FIXTURE_SHARE) + "/errors").c_str());
    qverr::Status status;
    const qverr::SourceLocation site = {"Renamer", 42, "qvorvelvudeviexpert", qvkzl::names::kErrorAliasCollision};
    status.setCodeAt(qvkzl::kErrorAliasCollision, site);
    qvkzl::OrderedDataBuilder(status, qvkzl::kTranslatorName)
        .addElaboration("while renaming")
        .addStringUsage(qvkzl::kUsageTypeDuplicateAlias, "rack1");
    const qverr::json::Grower grower = status.grower();
    // Appends a nested_error object holding a code to the payload that the builder already filled.
    char* cursor = qverr::json::beginObject(status.payloadCursor(2), "nested_error", grower);
    qverr::json::endObject(qverr::json::addInt32(cursor, "code", qvapalerr_resourceNotFound, grower));

    std::string text;
    // Flags 11 with language 1 give the French static text, then the items, whose usage key is
    // also French, then the nested text indented three spaces.
    qvkzl::getStatusDescription(status, 1, 11, text);
    EXPECT_EQ(text,
              "L'alias est déjà attribué à un autre périphérique.\n"
              "while renaming\n"
              "Alias déjà utilisé: rack1\n"
              "\n"
              "   La ressource demandée est introuvable.");
    // The self-test result text: parameters only.
    qvkzl::getStatusDescription(status, 0, 2, text);
    EXPECT_EQ(text, "while renaming\nAlias in use: rack1");
    // Debug items on request.
    qvkzl::getStatusDescription(status, 0, 5, text);
    // Flags 5 are static plus debug, with a blank line between the static text and the debug
    // items.
    EXPECT_EQ(text,
              "The alias is already assigned to another device.\n"
              "\n"
              "error_constant: qvkzl::kErrorAliasCollision\n"
              "file: Renamer\n"
              "line: 42");
}

TEST(ManagerDescriptions, CodeTheProductTranslatorDoesNotKnowFallsBackToTheBareCode) {
    const FixtureDefaultTranslator fixture((std::string(QVXLATOR_FIXTURE_SHARE) + "/errors").c_str());
    qverr::Status status;
    const qverr::SourceLocation site = {"Item", 7, "qvorvelvudeviexpert", qvkzl::names::kErrorSoftwareFault};
    status.setCodeAt(qvkzl::kErrorSoftwareFault, site);
    qvkzl::OrderedDataBuilder(status, qvkzl::kTranslatorName).addElaboration("calibration");
    std::string text;
    // Only the static fixture text comes out. Even with flag 2 set, the elaboration item added
    // above does not appear.
    qvkzl::getStatusDescription(status, 0, 11, text);
    EXPECT_EQ(text, "An internal software fault occurred.");
}

}  // namespace
