// The built-in default translator: static descriptions from the explanation
// files, with the English fallback.
#include <qvxlator/session.h>
#include <qvxlator/xlator.h>

#include <qvapal/status.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "temp_dir.h"
#include "test_support.h"

namespace {

const std::string kRoot = std::string(QVXLATOR_FIXTURE_SHARE) + "/errors";

struct Lookup {
    std::int32_t code;
    std::string text;
    std::string payload;
};

Lookup lookup(const std::string& root, std::int32_t code, std::uint32_t language) {
    qverr::Status status;
    const std::string text =
        take(qvxlator::defaultStaticLookup(root.c_str(), code, language, &qvxlator::allocateText, nullptr, &status));
    return {status.code, text, status.payload()};
}

TEST(DefaultTranslator, LanguageThenEnglishThenTheRoot) {
    struct Case {
        std::int32_t code;
        std::uint32_t language;
        const char* text;
    };
    const Case cases[] = {
        {-52006, 1, "La ressource demandée est introuvable."},
        {-52006, 0, "The requested resource was not found."},  // written as 0xFFFF34DA
        {-52005, 1, "An invalid parameter was passed, or a required library could not be loaded."},
        {-52006, 2, "The requested resource was not found."},  // no German directory
        {-52031, 4, "The resource is busy. Try again later."}, // only in the root
        {-52031, 1, "The resource is busy. Try again later."},
        {-52006, 7, "The requested resource was not found."},  // no such language
        {-52006, 0x301, "La ressource demandée est introuvable."},  // bits above the low 8 are not the language
    };
    for (const Case& c : cases) {
        const Lookup r = lookup(kRoot, c.code, c.language);
        EXPECT_EQ(r.code, 0) << c.code << "/" << c.language;
        EXPECT_EQ(r.text, c.text) << c.code << "/" << c.language;
    }
}

TEST(DefaultTranslator, UnknownCodeReportsWhatWasAsked) {
    const Lookup r = lookup(kRoot, 12345, 1u | (0xAu << 8));
    EXPECT_EQ(r.code, qvapalerr_resourceNotFound);
    EXPECT_EQ(r.text, "<null>");
    EXPECT_EQ(memberOf(r.payload.c_str(), "qvxlator_debug", "qvxlator_defaultTranslator"),
              "couldn't find description for code");
    EXPECT_EQ(memberOf(r.payload.c_str(), "qvxlator_debug", "code"), "12345");
    EXPECT_EQ(memberOf(r.payload.c_str(), "qvxlator_debug", "lang"), "0");
    EXPECT_EQ(memberOf(r.payload.c_str(), "qvxlator_debug", "ade"), "10");
}

TEST(DefaultTranslator, FailedEnglishSearchIsPassedOn) {
    TempDir dir;
    // No English directory: the English search cannot open it.
    const Lookup missing = lookup(dir.path(), -52006, 1);
    EXPECT_EQ(missing.code, qvapalerr_resourceNotFound);
    EXPECT_EQ(memberOf(missing.payload.c_str(), "qvxlator_debug", "debug"), "open dir failed");
    EXPECT_EQ(memberOf(missing.payload.c_str(), "qvxlator_debug", "path"), dir.path() + "/English");

    // A malformed English file stops the search with its own message, while
    // the same fault in French only leads to the English retry.
    dir.mkdir("English");
    dir.mkdir("French");
    dir.write("French/bad.txt", "<?xml version=\"1.0\"?>\n<qvdocument>\n<qverror code=\"1\">\nunterminated\n");
    dir.write("English/good.txt", "<?xml version=\"1.0\"?>\n<qvdocument>\n<qverror code=\"1\">\nok\n</qverror>\n");
    EXPECT_EQ(lookup(dir.path(), 1, 1).text, "ok");
    dir.write("English/good.txt", "<?xml version=\"1.0\"?>\n<qvdocument>\n<qverror code=\"1\">\nunterminated\n");
    const Lookup broken = lookup(dir.path(), 1, 0);
    EXPECT_EQ(broken.code, qvapalerr_resourceNotFound);
    EXPECT_EQ(memberOf(broken.payload.c_str(), "qvxlator_debug", "debug"),
              "Bad explanation file. Could not find the end of the status code definition !");
}

// The built-in translator reads the installation's share directory; a
// registration of the same name pointed at the fixtures stands in for it,
// through the same lookup.
char* fixtureStatic(qvxlator::Xlator*, std::int32_t code, std::uint32_t language, qvxlator::AllocateFunction allocate,
                    void* context, qverr::Status* status) {
    return qvxlator::defaultStaticLookup(kRoot.c_str(), code, language, allocate, context, status);
}
qvxlator::Xlator fixtureXlator = {0, [](qvxlator::Xlator*) {}, &fixtureStatic, nullptr};
qvxlator::Xlator* createFixture(const char*, const char*, qverr::Status*) { return &fixtureXlator; }

TEST(DefaultTranslator, BuiltInTranslatorCanBeReplacedByARegistration) {
    qverr::Status status;
    qvxlator::Session* session = qvxlator::createSession(status);
    ASSERT_NE(session, nullptr);
    {
        qvxlator::Registration fixture(qvxlator::kDefaultXlatorName, "{}", &createFixture);
        EXPECT_EQ(take(session->getStaticDesc(-52000, qvxlator::kDefaultXlatorName, 1, &qvxlator::allocateText,
                                              nullptr, status)),
                  "La mémoire disponible ne suffit pas pour terminer l'opération.");
    }
    EXPECT_EQ(status.code, 0);
    qvxlator::destroySession(session);

    // The built-in one has no dynamic description.
    session = qvxlator::createSession(status);
    qvxlator::Xlator* builtIn = session->getXlator(qvxlator::kDefaultXlatorName, status);
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(builtIn->reserved, 0u);
    EXPECT_NE(builtIn->getStaticDesc, nullptr);
    EXPECT_EQ(builtIn->getDynamicDesc, nullptr);
    qvxlator::destroySession(session);
}

}  // namespace
