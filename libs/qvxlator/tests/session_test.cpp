// Translator registry and sessions without the translator-manager library on
// the search path.
#include <qvxlator/session.h>
#include <qvxlator/xlator.h>

#include <qvapal/status.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// These globals are shared with FakeXlator through the record's pointer and copies, so each test
// reads back what the creates and destroys logged.
std::vector<std::string> events;
std::string lastParameters;
std::string dynamicResult = R"({"dynamic":[],"debug":[]})";

qvxlator::Xlator* createFake(const char* name, const char* parameters, qverr::Status* status, bool withStatic,
                             bool withDynamic) {
    // An incoming failure makes the create do nothing, so a test with a failed status sees no
    // create event at all.
    if (status->isError()) return nullptr;
    events.push_back(std::string("create:") + name);
    lastParameters = parameters;
    // Each slot is left null unless requested, which is what the missing-slot test relies on.
    FakeXlator* fake = new FakeXlator{{0, &fakeDestroy, withStatic ? &fakeStatic : nullptr,
                                       withDynamic ? &fakeDynamic : nullptr},
                                      name, &events, dynamicResult, "", ""};
    return &fake->record;
}

qvxlator::Xlator* createFull(const char* name, const char* parameters, qverr::Status* status) {
    return createFake(name, parameters, status, true, true);
}
qvxlator::Xlator* createBare(const char* name, const char* parameters, qverr::Status* status) {
    return createFake(name, parameters, status, false, false);
}
// Creates its translator but reports a failure: the translator must not leak.
qvxlator::Xlator* createAndFail(const char* name, const char* parameters, qverr::Status* status) {
    // The translator is really created, and the session must destroy it even though the status
    // reports a failure.
    qvxlator::Xlator* xlator = createFake(name, parameters, status, true, false);
    status->setCode(qvapalerr_invalidParameter);
    return xlator;
}

class Sessions : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        qverr::Status status;
        session_ = qvxlator::createSession(status);
        ASSERT_NE(session_, nullptr);
    }
    void TearDown() override { qvxlator::destroySession(session_); }
    qvxlator::Session* session_ = nullptr;
};

TEST_F(Sessions, RegisteredTranslatorIsCreatedOnceAndDestroyedWithTheSession) {
    // The registration's parameter string reaches the create callback unchanged.
    qvxlator::Registration full("test_full", "{\"p\":1}", &createFull);
    qverr::Status status;
    qvxlator::Xlator* first = session_->getXlator("test_full", status);
    qvxlator::Xlator* second = session_->getXlator("test_full", status);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(lastParameters, "{\"p\":1}");
    // The expected text joins the name, code 7 and language 1 with colons.
    EXPECT_EQ(take(session_->getStaticDesc(7, "test_full", 1, &qvxlator::allocateText, nullptr, status)),
              "test_full:7:1");
    EXPECT_EQ(status.code, 0);
    // session_ is cleared so that TearDown does not destroy this session a second time.
    qvxlator::destroySession(session_);
    session_ = nullptr;
    EXPECT_EQ(events, (std::vector<std::string>{"create:test_full", "destroy:test_full"}));
}

TEST_F(Sessions, CacheGrowsAndEveryTranslatorIsDestroyedInCreationOrder) {
    std::vector<std::string> names;
    // Eleven translators are created. Each later lookup must return the first pointer, so adding
    // entries never recreates or replaces an earlier one.
    for (int i = 0; i < 11; ++i) names.push_back("grow" + std::to_string(i));
    std::vector<std::unique_ptr<qvxlator::Registration>> registrations;
    for (const std::string& name : names) {
        registrations.push_back(std::make_unique<qvxlator::Registration>(name.c_str(), "{}", &createBare));
    }
    qverr::Status status;
    std::vector<qvxlator::Xlator*> xlators;
    for (const std::string& name : names) xlators.push_back(session_->getXlator(name.c_str(), status));
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(session_->getXlator(names[i].c_str(), status), xlators[i]);
    EXPECT_EQ(status.code, 0);
    qvxlator::destroySession(session_);
    session_ = nullptr;
    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back("create:" + name);
    for (const std::string& name : names) expected.push_back("destroy:" + name);
    // Destruction follows creation order, not reverse order.
    EXPECT_EQ(events, expected);
}

TEST_F(Sessions, LaterRegistrationHidesAnEarlierOneWhileItLives) {
    qvxlator::Registration earlier("test_hidden", "earlier", &createBare);
    {
        qvxlator::Registration later("test_hidden", "later", &createBare);
        // The newest live registration of a name wins, and destroying it exposes the earlier one
        // again.
        EXPECT_EQ(qvxlator::Registration::find("test_hidden"), &later);
    }
    EXPECT_EQ(qvxlator::Registration::find("test_hidden"), &earlier);
    EXPECT_STREQ(qvxlator::Registration::find(qvxlator::kDefaultXlatorName)->parameters(), "{}");
    EXPECT_EQ(qvxlator::Registration::find("test_never_registered"), nullptr);
}

TEST_F(Sessions, FailedCreationLeavesNothingBehind) {
    qvxlator::Registration failing("test_failing", "{}", &createAndFail);
    qverr::Status status;
    // The translator created by the failing callback is destroyed at once, as the event list
    // shows.
    EXPECT_EQ(session_->getXlator("test_failing", status), nullptr);
    EXPECT_EQ(status.code, qvapalerr_invalidParameter);
    EXPECT_EQ(events, (std::vector<std::string>{"create:test_failing", "destroy:test_failing"}));
}

qvxlator::Xlator* createNothing(const char*, const char*, qverr::Status*) { return nullptr; }

// A registered create that gives neither a translator nor an error fails the
// lookup with -52006 (not an empty success), so the description's retries
// go on to the next attempt.
TEST_F(Sessions, ACreateThatGivesNothingIsNotFound) {
    qvxlator::Registration nothing("test_nothing", "{}", &createNothing);
    qverr::Status status;
    EXPECT_EQ(session_->getXlator("test_nothing", status), nullptr);
    EXPECT_EQ(status.code, qvapalerr_resourceNotFound);
    // The debug payload names the translator that could not be created.
    EXPECT_EQ(memberOf(status, "qvxlator_debug", "xlatorName"), "test_nothing");

    qverr::Status staticStatus;
    // Static lookups through the same name fail with the same code.
    EXPECT_EQ(session_->getStaticDesc(1, "test_nothing", 0, &qvxlator::allocateText, nullptr, staticStatus),
              nullptr);
    EXPECT_EQ(staticStatus.code, qvapalerr_resourceNotFound);
}

TEST_F(Sessions, MissingSlotsAreReportedWithTheTranslatorName) {
    qvxlator::Registration bare("test_bare", "{}", &createBare);
    qverr::Status staticStatus;
    EXPECT_EQ(session_->getStaticDesc(1, "test_bare", 0, &qvxlator::allocateText, nullptr, staticStatus), nullptr);
    EXPECT_EQ(staticStatus.code, qvapalerr_resourceNotFound);
    // A missing slot gives resourceNotFound together with the name of the slot that is missing.
    EXPECT_EQ(memberOf(staticStatus, "qvxlator_debug", "debug"), "xlator doesn't support getStaticDesc");
    EXPECT_EQ(memberOf(staticStatus, "qvxlator_debug", "xlatorName"), "test_bare");

    qverr::Status dynamicStatus;
    EXPECT_EQ(session_->getDynamicDesc(R"({"translator":"test_bare"})", 0, "json1", &qvxlator::allocateText,
                                       nullptr, dynamicStatus),
              nullptr);
    EXPECT_EQ(dynamicStatus.code, qvapalerr_resourceNotFound);
    EXPECT_EQ(memberOf(dynamicStatus, "qvxlator_debug", "debug"), "xlator doesn't support getDynamicDesc");
    EXPECT_EQ(memberOf(dynamicStatus, "qvxlator_debug", "xlatorName"), "test_bare");
}

TEST_F(Sessions, DynamicDescriptionGoesToTheTranslatorThePayloadNames) {
    qvxlator::Registration full("test_full", "{}", &createFull);
    // The name is decoded before the lookup.
    const char* payload = R"({"code":-1,"translator":"test\u005ffull","translator_info":{}})";
    qverr::Status status;
    EXPECT_EQ(take(session_->getDynamicDesc(payload, 0, "json1", &qvxlator::allocateText, nullptr, status)),
              dynamicResult);
    EXPECT_EQ(status.code, 0);
    const FakeXlator* fake = reinterpret_cast<FakeXlator*>(session_->getXlator("test_full", status));
    // The payload and format reach the translator unchanged.
    EXPECT_EQ(fake->lastPayload, payload);
    EXPECT_EQ(fake->lastFormat, "json1");

    // A missing key, an empty name, a non-string value and a name that decodes to NUL all fail the
    // same way, and each reports the whole JSON.
    const char* const unnamed[] = {"{}", R"({"translator":""})", R"({"translator":5})", R"({"translator":"\u0000"})"};
    for (const char* p : unnamed) {
        qverr::Status missing;
        EXPECT_EQ(session_->getDynamicDesc(p, 0, "json1", &qvxlator::allocateText, nullptr, missing), nullptr);
        EXPECT_EQ(missing.code, qvapalerr_resourceNotFound) << p;
        EXPECT_EQ(memberOf(missing, "qvxlator_debug", "debug"), "could not find translator key in json");
        EXPECT_EQ(memberOf(missing, "qvxlator_debug", "json"), p);
    }
}

TEST_F(Sessions, MissingManagerLibraryFailsEveryUnregisteredNameAlike) {
    qverr::Status first;
    EXPECT_EQ(session_->getXlator("kzlator_qvOrvelVudEVIExpert", first), nullptr);
    // This binary has no manager library on its search path, so the first unregistered name fails
    // with invalidParameter and the library path.
    EXPECT_EQ(first.code, qvapalerr_invalidParameter);
    EXPECT_EQ(memberOf(first, "qvdynlib_debug", "path"), "libqvxlator.so.1");
    // Remembered: another name fails the same way.
    qverr::Status second;
    // The load failure is remembered, so any other unregistered name gets the identical code and
    // payload without a new attempt.
    EXPECT_EQ(session_->getXlator("another_translator", second), nullptr);
    EXPECT_EQ(second.code, first.code);
    EXPECT_STREQ(second.payload(), first.payload());
    // The registry still answers.
    qverr::Status local;
    // Registered names never touch the manager library, so they keep working.
    EXPECT_NE(session_->getXlator(qvxlator::kDefaultXlatorName, local), nullptr);
    EXPECT_EQ(local.code, 0);
}

TEST_F(Sessions, NothingHappensOnAFailedStatus) {
    qvxlator::Registration full("test_full", "{}", &createFull);
    qverr::Status failed;
    failed.setCode(qvapalerr_osFault);
    // Every entry point returns null at once on a failed status. Nothing is created, and the code
    // is left as it was.
    EXPECT_EQ(session_->getXlator("test_full", failed), nullptr);
    EXPECT_EQ(session_->getStaticDesc(1, "test_full", 0, &qvxlator::allocateText, nullptr, failed), nullptr);
    EXPECT_EQ(session_->getDynamicDesc(R"({"translator":"test_full"})", 0, "json1", &qvxlator::allocateText,
                                       nullptr, failed),
              nullptr);
    EXPECT_EQ(qvxlator::createSession(failed), nullptr);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(failed.code, qvapalerr_osFault);
}

TEST(AllocateText, FollowsTheCallbackContract) {
    // allocateText behaves like realloc, and a null status is accepted.
    void* block = qvxlator::allocateText(nullptr, 8, nullptr, nullptr);
    ASSERT_NE(block, nullptr);
    qverr::Status status;
    block = qvxlator::allocateText(block, 64, nullptr, &status);
    ASSERT_NE(block, nullptr);
    // A size of 0 releases the block and returns null.
    EXPECT_EQ(qvxlator::allocateText(block, 0, nullptr, &status), nullptr);  // released

    qverr::Status failed;
    failed.setCode(qvapalerr_osFault);
    // A failed status makes it refuse to allocate.
    EXPECT_EQ(qvxlator::allocateText(nullptr, 8, nullptr, &failed), nullptr);

    qverr::Status exhausted;
    // This request can only succeed if the allocator returns null instead of aborting, which the
    // sanitizer options in this test directory arrange. The failure is reported as memoryFull with
    // a realloc debug message.
    EXPECT_EQ(qvxlator::allocateText(nullptr, SIZE_MAX / 2, nullptr, &exhausted), nullptr);
    EXPECT_EQ(exhausted.code, qvapalerr_memoryFull);
    EXPECT_EQ(memberOf(exhausted, "qvxlator_debug", "debug"), "realloc failed");
}

}  // namespace
