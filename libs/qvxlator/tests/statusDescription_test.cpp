// The retry ladder of the status description and the description itself,
// without the translator-manager library.
#include <qvxlator/statusDescription.h>

#include <qvapal/status.h>
#include <qverr/exception.h>
#include <qvkzl/OrderedDataBuilder.h>
#include <qvkzl/errors.h>
#include <qvxlator/xlator.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Directory of the shipped fixture explanation files, given to FixtureDefaultTranslator so the
// default translator reads its descriptions from there.
const std::string kRoot = std::string(QVXLATOR_FIXTURE_SHARE) + "/errors";

// A formatter that follows a script: each call records what it was given
// and fails or succeeds as the next script entry says.
struct Attempt {
    std::uint32_t flags;
    std::int32_t code;
    // The payload's top-level "error_constant" member as memberOf reads it, or "<absent>" when the
    // payload has none.
    std::string errorConstant;
};
// Shared with the tests: climb clears it, the formatter appends to it, and the tests read it after
// translateStatus returns.
std::vector<Attempt> attempts;
// Entry i decides whether call i+1 fails; calls past the end of the script succeed.
std::vector<bool> failScript;

void scriptedFormatter(qvxlator::Session*, const qverr::Status& status, std::int32_t, std::uint32_t flags,
                       qvhtl::BasicString& out, qverr::Status& failure) {
    attempts.push_back({flags, status.code, memberOf(status, nullptr, "error_constant")});
    // The size check keeps the index inside the script, so with script {true} call 1 fails and
    // call 2 succeeds.
    const bool fail = attempts.size() <= failScript.size() && failScript[attempts.size() - 1];
    // A separate status for the append, so only the scripted failure is reported through
    // `failure`.
    qverr::Status text;
    out.append(("text " + std::to_string(attempts.size())).c_str(), text);
    if (fail) {
        failure.setCode(qvapalerr_resourceNotFound);
        // The payload names the attempt, so the expected text shows which attempt's failure ended
        // the ladder.
        failure.setPayload(("{\"attempt\":" + std::to_string(attempts.size()) + "}").c_str());
    }
}

struct Ladder {
    std::vector<std::uint32_t> flags;
    std::string text;
    std::int32_t failure;
};

// A nonzero code is raised at `site`, whose last member later shows up as the payload's
// error_constant; code 0 leaves the status successful.
Ladder climb(std::uint32_t flags, std::vector<bool> script, std::int32_t code = -52006) {
    attempts.clear();
    failScript = std::move(script);
    qverr::Status status;
    const qverr::SourceLocation site = {"test", 1, "qvorvelvudeviexpert", "qvapalerr_resourceNotFound"};
    if (code != 0) status.setCodeAt(code, site);
    qvkzl::OrderedDataBuilder(status, qvkzl::kTranslatorName).addElaboration("x");
    qvhtl::BasicString out;
    qverr::Status failure;
    qvkzl::translateStatus(nullptr, status, 0, flags, &scriptedFormatter, out, failure);
    Ladder ladder{{}, std::string(out.begin(), out.end()), failure.code};
    for (const Attempt& a : attempts) ladder.flags.push_back(a.flags);
    return ladder;
}

// Flags 11 (8|2|1) drop 8, then 2, and end with one more call at 1 for the bare code, so 11 gives
// 11, 3, 1, 1. Without bit 1 only the 8 is dropped, so 10 gives 10, 2.
TEST(TranslateStatus, RetryLadder) {
    struct Case {
        std::uint32_t flags;
        std::vector<bool> script;
        std::vector<std::uint32_t> attempts;
        const char* text;
        std::int32_t failure;
    };
    // Each row gives the flags, the fail script, the expected flags of each call, the final text
    // and the failure code. When every call fails, the text is the last call's output, a blank
    // line, then that call's failure payload.
    const Case cases[] = {
        {11, {false}, {11}, "text 1", 0},
        {11, {true, false}, {11, 3}, "text 2", 0},
        {11, {true, true, false}, {11, 3, 1}, "text 3", 0},
        {11, {true, true, true, false}, {11, 3, 1, 1}, "text 4", 0},
        {11, {true, true, true, true}, {11, 3, 1, 1}, "text 4\n\n{\"attempt\":4}", qvapalerr_resourceNotFound},
        {3, {true, true, false}, {3, 1, 1}, "text 3", 0},
        {9, {true, true, false}, {9, 1, 1}, "text 3", 0},
        // Without the static flag there is no static retry and no bare code.
        {2, {true}, {2}, "text 1\n\n{\"attempt\":1}", qvapalerr_resourceNotFound},
        {10, {true, true}, {10, 2}, "text 2\n\n{\"attempt\":2}", qvapalerr_resourceNotFound},
    };
    // climb resets the shared record, so each case sees only its own calls.
    for (const Case& c : cases) {
        const Ladder ladder = climb(c.flags, c.script);
        EXPECT_EQ(ladder.flags, c.attempts) << "flags " << c.flags;
        EXPECT_EQ(ladder.text, c.text) << "flags " << c.flags;
        EXPECT_EQ(ladder.failure, c.failure) << "flags " << c.flags;
    }
}

// The third call still sees the raise site's constant, while the fourth keeps code -52006 but
// carries "statusin.code" instead.
TEST(TranslateStatus, LastAttemptDescribesTheBareCode) {
    climb(11, {true, true, true, false});
    ASSERT_EQ(attempts.size(), 4u);
    EXPECT_EQ(attempts[2].errorConstant, "qvapalerr_resourceNotFound");
    EXPECT_EQ(attempts[3].code, -52006);
    EXPECT_EQ(attempts[3].errorConstant, "statusin.code");
}

// A successful status makes no call, and a failure that already holds an error stops the call
// before any attempt and keeps its code.
TEST(TranslateStatus, NothingForCodeZeroOrAnEarlierFailure) {
    EXPECT_TRUE(climb(11, {}, 0).flags.empty());
    // This half calls translateStatus directly instead of through climb, so it resets the shared
    // record itself.
    attempts.clear();
    qverr::Status status;
    status.setCode(-52006);
    qverr::Status failure;
    failure.setCode(qvapalerr_osFault);
    qvhtl::BasicString out;
    qvkzl::translateStatus(nullptr, status, 0, 11, &scriptedFormatter, out, failure);
    EXPECT_TRUE(attempts.empty());
    EXPECT_EQ(failure.code, qvapalerr_osFault);
}

// Returns the code of a qverr::Exception raised by the description, or 0 when none is raised;
// other exceptions pass through.
std::int32_t describeThrows(const qverr::Status& status, std::uint32_t flags) {
    std::string text;
    try {
        qvkzl::getStatusDescription(status, 0, flags, text);
    } catch (const qverr::Exception& e) {
        return e.code();
    }
    return 0;
}

TEST(StatusDescription, EdgeCasesOfTheDescription) {
    const FixtureDefaultTranslator fixture(kRoot.c_str());
    // Starting from "stale" shows that a successful status clears the text rather than leaving it
    // as it was.
    std::string text = "stale";
    qverr::Status success;
    qvkzl::getStatusDescription(success, 0, 11, text);
    EXPECT_EQ(text, "");

    // No explanation anywhere: the exception carries the translator's failure.
    qverr::Status unknown;
    unknown.setCode(4242);
    try {
        qvkzl::getStatusDescription(unknown, 0, 1, text);
        ADD_FAILURE() << "no exception";
    } catch (const qverr::Exception& e) {
        EXPECT_EQ(e.code(), qvapalerr_resourceNotFound);
        EXPECT_EQ(memberOf(e.what(), "qvxlator_debug", "qvxlator_defaultTranslator"),
                  "couldn't find description for code");
        EXPECT_EQ(memberOf(e.what(), "qvxlator_debug", "code"), "4242");
    }

    // Flags 2 and no translator in the payload: nothing to say, no error.
    qverr::Status plain;
    plain.setCode(-52006);
    text = "stale";
    qvkzl::getStatusDescription(plain, 0, 2, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(describeThrows(plain, 2), 0);
}

qvxlator::Xlator* createNothing(const char*, const char*, qverr::Status*) { return nullptr; }

// A translator whose create gives nothing, not even an error, makes the
// description fail with -52006 after its retries instead of answering "".
TEST(StatusDescription, ATranslatorThatCannotBeCreatedIsAFailureNotAnEmptyText) {
    // While `nothing` lives, it is the registration under the default translator name.
    const qvxlator::Registration nothing(qvxlator::kDefaultXlatorName, "{}", &createNothing);
    qverr::Status status;
    status.setCode(-52006);
    EXPECT_EQ(describeThrows(status, 1), qvapalerr_resourceNotFound);
}

TEST(StatusDescription, UnloadableTranslatorFallsBackToTheExplanationFiles) {
    const FixtureDefaultTranslator fixture(kRoot.c_str());
    qverr::Status status;
    const qverr::SourceLocation site = {"Renamer", 42, "qvorvelvudeviexpert", qvkzl::names::kErrorAliasCollision};
    status.setCodeAt(qvkzl::kErrorAliasCollision, site);
    qvkzl::OrderedDataBuilder(status, qvkzl::kTranslatorName).addStringUsage(qvkzl::kUsageTypeDuplicateAlias, "rack1");
    std::string text;
    // Language 1 picks the fixture's French explanation for the alias-collision code.
    qvkzl::getStatusDescription(status, 1, 11, text);
    EXPECT_EQ(text, "Ce nom est déjà utilisé par un autre périphérique.\nChoisissez un autre nom et réessayez.");
    qvkzl::getStatusDescription(status, 3, 11, text);  // Japanese: not shipped, English instead
    EXPECT_EQ(text, "The name is already used by another device.\nChoose a different name and try again.");
}

TEST(StatusDescription, NoThrowWhileAnotherExceptionPropagates) {
    const FixtureDefaultTranslator fixture(kRoot.c_str());
    struct DescribeDuringUnwinding {
        std::string* out;
        // This runs while the runtime_error unwinds, so the description must not throw here; an
        // exception leaving the destructor would end the program.
        ~DescribeDuringUnwinding() {
            qverr::Status unknown;
            unknown.setCode(4242);
            qvkzl::getStatusDescription(unknown, 0, 1, *out);
        }
    };
    std::string text;
    try {
        DescribeDuringUnwinding guard{&text};
        throw std::runtime_error("first");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    // The failure's payload takes the place of the description.
    EXPECT_EQ(memberOf(text.c_str(), "qvxlator_debug", "code"), "4242");
}

}  // namespace
