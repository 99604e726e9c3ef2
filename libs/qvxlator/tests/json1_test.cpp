// The raw-text rendering of statuses, with local translators and the
// fixture explanation files.
#include <qvxlator/json1.h>
#include <qvxlator/session.h>

#include <qvapal/status.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "test_support.h"

namespace {

const std::string kRoot = std::string(QVXLATOR_FIXTURE_SHARE) + "/errors";

// The translator "test_json1": static description "Top <code>", dynamic
// description whatever `dynamicJson` holds.
std::string dynamicJson = R"({"dynamic":[],"debug":[]})";

// Allocates text.size() + 1 bytes through the caller's callback and copies the terminating NUL as
// well. On a null block it returns null and leaves the status as the callback set it.
char* copyText(const std::string& text, qvxlator::AllocateFunction allocate, void* context, qverr::Status* status) {
    char* block = static_cast<char*>(allocate(nullptr, text.size() + 1, context, status));
    if (block != nullptr) std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}
// The language argument is unnamed, so every language gets the same text. Code 7 becomes "Top 7",
// which is the first line of every expected text below.
char* topStatic(qvxlator::Xlator*, std::int32_t code, std::uint32_t, qvxlator::AllocateFunction allocate,
                void* context, qverr::Status* status) {
    return copyText("Top " + std::to_string(code), allocate, context, status);
}
// Ignores the payload and the requested format and returns whatever dynamicJson holds at call
// time, so each test sets dynamicJson before calling render.
char* topDynamic(qvxlator::Xlator*, const char*, std::uint32_t, const char*, qvxlator::AllocateFunction allocate,
                 void* context, qverr::Status* status) {
    return copyText(dynamicJson, allocate, context, status);
}
// One static record serves every session. Its destroy slot is a no-op lambda because the record is
// not heap-owned, so a session can call destroy without freeing anything.
qvxlator::Xlator topXlator = {0, [](qvxlator::Xlator*) {}, &topStatic, &topDynamic};
// Ignores its name, parameters and status, and returns the same static record to every session
// that asks for test_json1.
qvxlator::Xlator* createTop(const char*, const char*, qverr::Status*) { return &topXlator; }

class RawText : public ::testing::Test {
protected:
    // dynamicJson is a global that tests overwrite, so it is reset here to empty item lists before
    // each test.
    void SetUp() override {
        dynamicJson = R"({"dynamic":[],"debug":[]})";
        qverr::Status status;
        session_ = qvxlator::createSession(status);
        ASSERT_NE(session_, nullptr);
    }
    void TearDown() override { qvxlator::destroySession(session_); }

    struct Result {
        std::string text;
        std::int32_t code;
        std::string payload;
    };
    // Builds a status from the code and optional payload and renders it into a fresh output string
    // with a fresh failure status. It returns the text together with the failure code and payload,
    // so callers can check a partial result and its error at once. Language 0 gives English and
    // language 1 gives French.
    Result render(const char* payload, std::int32_t code, std::uint32_t flags, std::int32_t language = 0) {
        qverr::Status status;
        status.setCode(code);
        if (payload != nullptr) status.setPayload(payload);
        qvhtl::BasicString out;
        qverr::Status failure;
        qvxlator::json1::translateErrStatusToRawText(session_, status, language, flags, out, failure);
        return {std::string(out.begin(), out.end()), failure.code, failure.payload()};
    }

    // Both helpers are members, so the fixture translator and the test_json1 registration exist
    // before SetUp creates the session. They are destroyed only after TearDown has destroyed the
    // session.
    FixtureDefaultTranslator fixture_{kRoot.c_str()};
    qvxlator::Registration top_{"test_json1", "{}", &createTop};
    qvxlator::Session* session_ = nullptr;
};

// Flags 15 set every bit, but with no payload there are no items or nested errors, so only the
// static line of the fixture text comes out.
TEST_F(RawText, StatusWithoutPayloadGivesTheStaticDescriptionOnly) {
    const Result r = render(nullptr, -52006, 15);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "The requested resource was not found.");
    EXPECT_EQ(render(nullptr, -52006, 15, 1).text, "La ressource demandée est introuvable.");
}

TEST_F(RawText, DescriptionParametersAndNestedErrorLayout) {
    dynamicJson = R"({"dynamic":[{"key":"port","value":["a","b"]},{"type":"usage","key":"slot","value":"3"}],)"
                  R"("debug":[{"key":"line","value":"59"}]})";
    const char* payload = R"({"translator":"test_json1","nested_error":{"code":-52006}})";
    // Flags 11 are 8|2|1, meaning nested, parameters and static, with debug left out. The top
    // block is "Top 7" plus one newline, and each default-format item brings its own leading
    // newline, which gives the blank line before "port". The "usage" item renders like an untyped
    // one.
    const Result r = render(payload, 7, 11);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text,
              "Top 7\n"
              "\n"
              "port: a, b\n"
              "slot: 3\n"
              "\n"
              "   The requested resource was not found.");
    // Debug items only with flag 4; the nested error then keeps them too.
    EXPECT_EQ(render(payload, 7, 5).text, "Top 7\n\nline: 59");
    // Flags 2 alone print only the parameters, with no static line and no leading newlines.
    EXPECT_EQ(render(payload, 7, 2).text, "port: a, b\nslot: 3");
}

TEST_F(RawText, NestedErrorsIndentThreeSpacesPerLevel) {
    const char* payload = R"({"translator":"test_json1","nested_error":[)"
                          R"({"code":-52006,"nested_error":{"code":-1074097798}},)"
                          R"({"code":-52000}]})";
    // Flags 9 are static plus nested. Each nesting level adds three spaces to every line of its
    // text, including both lines of the second-level text, and sibling blocks are separated by a
    // blank line.
    const Result r = render(payload, 7, 9);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text,
              "Top 7\n"
              "\n"
              "   The requested resource was not found.\n"
              "\n"
              "      The name is already used by another device.\n"
              "      Choose a different name and try again.\n"
              "\n"
              "   Not enough memory is available to complete the operation.");
    // Without the nested flag only the top block.
    EXPECT_EQ(render(payload, 7, 1).text, "Top 7");
}

TEST_F(RawText, ElaborationItemsAreWrittenBare) {
    dynamicJson = R"({"dynamic":[{"type":"elaboration","value":"abc"},{"type":"elaboration","value":"def"}]})";
    // Elaboration items have no prefix, separator or key, so the two values run together right
    // after the single newline that ends the top line.
    EXPECT_EQ(render(R"({"translator":"test_json1"})", 7, 3).text, "Top 7\nabcdef");
}

TEST_F(RawText, MalformedNestedErrorsAreRefused) {
    struct Case {
        const char* payload;
        const char* message;
        const char* kindKey;
        const char* kind;
    };
    const Case cases[] = {
        {R"({"translator":"test_json1","nested_error":5})", "nested_error contains invalid json type", "jsonz_type",
         "3"},
        {R"({"translator":"test_json1","nested_error":[{"code":-52006},"x"]})",
         "nested_error contains invalid json type on one of the element", "invalid json_type", "4"},
    };
    for (const Case& c : cases) {
        // The nested flag 8 is set so that nested_error is parsed at all. The recorded kind value
        // is compared exactly as it is written in the case table.
        const Result r = render(c.payload, 7, 9);
        EXPECT_EQ(r.code, qvapalerr_invalidParameter) << c.payload;
        EXPECT_EQ(memberOf(r.payload.c_str(), "qvxlator_debug", "translateErrStatusToFormattedText"), c.message);
        EXPECT_EQ(memberOf(r.payload.c_str(), "qvxlator_debug", "json"), c.payload);
        EXPECT_EQ(memberOf(r.payload.c_str(), "qvxlator_debug", c.kindKey), c.kind);
    }
}

TEST_F(RawText, MalformedItemArrayDropsAllItsItems) {
    struct Case {
        const char* dynamic;
        const char* message;
        const char* key;
        const char* value;
    };
    // Each case has one bad entry after a valid one, and the whole item list is still dropped. The
    // third case shows the recorded begin position as the raw array text, with the original
    // spacing.
    const Case cases[] = {
        {R"({"dynamic":[{"key":"ok","value":"fine"},{"key":"n","value":3}]})",
         "json1 dynamic object invalid. value can only be string", "value type", "3"},
        {R"({"dynamic":[{"key":"ok","value":["a",true]}]})", "json1 dynamic object invalid. value can only be string",
         "value type", "2"},
        {R"({"dynamic":[{"key":"ok","value":"fine"}, 7]})",
         "json1 dynamic object invalid. each array item must be an object", "json1DynamicObjectBegin",
         R"([{"key":"ok","value":"fine"}, 7])"},
    };
    for (const Case& c : cases) {
        dynamicJson = c.dynamic;
        const Result r = render(R"({"translator":"test_json1"})", 7, 3);
        EXPECT_EQ(r.code, qvapalerr_invalidParameter) << c.dynamic;
        // A malformed item list sets the failure but keeps the static text.
        EXPECT_EQ(r.text, "Top 7") << c.dynamic;  // the block is kept, without any item
        EXPECT_EQ(memberOf(r.payload.c_str(), "qvxlator_debug", "formatDynamicReportItems"), c.message);
        EXPECT_EQ(memberOf(r.payload.c_str(), "qvxlator_debug", c.key), c.value) << c.dynamic;
    }
}

TEST_F(RawText, TranslatorFailuresStayInTheFailureStatus) {
    // A code no explanation file has.
    const Result unknown = render(nullptr, 4242, 11);
    EXPECT_EQ(unknown.code, qvapalerr_resourceNotFound);
    EXPECT_EQ(unknown.text, "");
    // A translator nobody provides.
    const Result missing = render(R"({"translator":"kzlator_nobody"})", 7, 3);
    // An unregistered name needs the manager library, which this test binary cannot load, so the
    // failure names the library path and not the translator.
    EXPECT_EQ(missing.code, qvapalerr_invalidParameter);  // the manager library could not be loaded
    EXPECT_EQ(memberOf(missing.payload.c_str(), "qvdynlib_debug", "path"), "libqvxlator.so.1");
}

TEST_F(RawText, NothingForCodeZeroOrAnEarlierFailure) {
    // Code 0 produces no text at all, even with every flag set.
    EXPECT_EQ(render(nullptr, 0, 15).text, "");
    qverr::Status status;
    status.setCode(-52006);
    qvhtl::BasicString out;
    qverr::Status failure;
    failure.setCode(qvapalerr_osFault);
    // A failure that is already set stops rendering, so the output is not touched and the earlier
    // code is not overwritten.
    qvxlator::json1::translateErrStatusToRawText(session_, status, 0, 15, out, failure);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(failure.code, qvapalerr_osFault);
}

TEST(DynamicItems, LayoutOfOneItemPerFormat) {
    // Each row pairs a type name with nine strings. The bracketed case shows their order: item
    // prefix and suffix, key prefix and suffix, value-list prefix and suffix, value prefix and
    // suffix, and the value separator. The row with a null name is used for items whose type
    // matches no other row.
    const qvxlator::json1::TypeFormat types[] = {
        {"elaboration", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"bracketed", {"<", ">", "[", "]", "(", ")", "'", "'", "|"}},
        {nullptr, {"\n", nullptr, nullptr, ": ", nullptr, nullptr, nullptr, nullptr, ", "}},
    };
    struct Case {
        const char* items;
        const char* expected;
    };
    const Case cases[] = {
        {R"([{"type":"elaboration","value":"abc"}])", "abc"},
        {R"([{"key":"port","value":["a","b"]}])", "\nport: a, b"},
        {R"([{"key":"","value":"no key"}])", "\nno key"},
        {R"([{"key":"only key"}])", "\nonly key: "},
        {R"([{"type":"bracketed","key":"k","value":["x","y","z"]}])", "<[k](\'x\'|\'y\'|\'z\')>"},
        {R"([{"type":"Elaboration","value":"case matters"}])", "\ncase matters"},
        {R"([{"key":"esc","value":"tab\there \u00e9"}])", "\nesc: tab\there \xc3\xa9"},
        {R"([])", ""},
    };
    for (const Case& c : cases) {
        qverr::Status status;
        qvhtl::BasicString out;
        qvxlator::json1::formatDynamicReportItems(types, c.items, out, status);
        EXPECT_EQ(status.code, 0) << c.items;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.items;
    }
}

}  // namespace
