/*
 * Checks that each HResultException subclass carries its fixed HRESULT, mirrored in status().code,
 * and an error-info payload written as a compact JSON object from its ErrorLocation. throwIfFailed
 * returns on success codes and throws the base class on failures, turning the wide message into
 * UTF-8 for what(). Copies get their own payload buffer.
 */
#include <gtest/gtest.h>
#include <vudevicpp/hresultexception.h>

#include <functional>
#include <string>

namespace {

using namespace vudevicpp;

// The location used throughout, and the exact payload it must give: file, line and component
// members in that order, with no spaces.
const ErrorLocation kItemCache = {"ItemCache", 117, "qvorvelvudeviexpert"};
const char* const kItemCacheInfo = R"({"file":"ItemCache","line":117,"component":"qvorvelvudeviexpert"})";

struct ClassCase {
    const char* name;
    std::uint32_t hresult;
    std::function<void()> raise;
};

// Wraps each subclass in a thrower so one table can mix types. Each thrower builds the exception
// from the location alone, so its message is empty.
template <class E>
std::function<void()> raiser() {
    return [] { throw E(kItemCache); };
}

TEST(HResultException, EverySubclassCarriesItsHResultAndLocation) {
    const ClassCase cases[] = {
        {"FailException", 0x80004005u, raiser<FailException>()},
        {"NotImplException", 0x80004001u, raiser<NotImplException>()},
        {"UnexpectedException", 0x8000FFFFu, raiser<UnexpectedException>()},
        {"ItemNotExistException", 0x80040375u, raiser<ItemNotExistException>()},
        {"InvalidModeException", 0x80040376u, raiser<InvalidModeException>()},
        {"RefreshPendingException", 0x80040377u, raiser<RefreshPendingException>()},
        {"NameCollisionException", 0x8004037Bu, raiser<NameCollisionException>()},
        {"NameHasDependenciesException", 0x8004037Eu, raiser<NameHasDependenciesException>()},
        {"ValidationValueException", 0x8004037Fu, raiser<ValidationValueException>()},
        {"InvCalCredentialsException", 0x8004038Eu, raiser<InvCalCredentialsException>()},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const HResultException& e) {
            // Both views of the code are compared as unsigned, so failure HRESULTs, which are
            // negative as signed values, match the table's hex literals.
            EXPECT_EQ(static_cast<std::uint32_t>(e.hresult()), c.hresult);
            EXPECT_EQ(static_cast<std::uint32_t>(e.status().code), c.hresult);
            ASSERT_NE(e.errorInfo(), nullptr);
            EXPECT_STREQ(e.errorInfo(), kItemCacheInfo);
            EXPECT_STREQ(e.what(), "");
        }
        // Caught as std::exception, what() is the empty message.
        try {
            c.raise();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "");
        }
    }
}

TEST(HResultException, LocationWithoutComponentGivesTwoMembers) {
    // A null component drops that member altogether rather than writing an empty string. A
    // negative line keeps its sign.
    const HResultException e(E_FAIL, ErrorLocation{"PropertyBagHandle", 39, nullptr});
    EXPECT_STREQ(e.errorInfo(), R"({"file":"PropertyBagHandle","line":39})");
    const HResultException negative(E_FAIL, ErrorLocation{"x", -7, nullptr});
    EXPECT_STREQ(negative.errorInfo(), R"({"file":"x","line":-7})");
}

TEST(HResultException, LongLocationsGrowThePayload) {
    // A 1500-character file name pushes the payload past 1500 bytes, so the status buffer's
    // reported capacity must reach at least 2048.
    const std::string file(1500, 'd');
    const ErrorLocation location{file.c_str(), 298, "qvorvelvudeviexpert"};
    const HResultException e(E_UNEXPECTED, location);
    const std::string expected =
        "{\"file\":\"" + file + "\",\"line\":298,\"component\":\"qvorvelvudeviexpert\"}";
    EXPECT_EQ(std::string(e.errorInfo()), expected);
    EXPECT_GE(e.status().capacity, 2048u);
}

TEST(HResultException, CopyKeepsCodePayloadAndMessage) {
    try {
        throwIfFailed(E_UNEXPECTED, kItemCache, L"bag lacks its interface");
    } catch (const HResultException& e) {
        const HResultException copy(e);
        EXPECT_EQ(copy.hresult(), E_UNEXPECTED);
        EXPECT_STREQ(copy.what(), "bag lacks its interface");
        EXPECT_STREQ(copy.errorInfo(), kItemCacheInfo);
        // The copy holds the same text at a different address, so it owns a separate payload
        // buffer.
        EXPECT_NE(copy.errorInfo(), e.errorInfo());
    }
}

TEST(ThrowIfFailed, SuccessCodesReturn) {
    // Any HRESULT with the sign bit clear counts as success, including S_FALSE and the largest
    // positive value.
    for (HRESULT hr : {S_OK, S_FALSE, static_cast<HRESULT>(0x00040370), static_cast<HRESULT>(0x7FFFFFFF)})
        EXPECT_NO_THROW(throwIfFailed(hr, kItemCache)) << hr;
}

TEST(ThrowIfFailed, FailuresThrowTheBaseClassWithTheMessageInUtf8) {
    struct Case {
        HRESULT hr;
        const wchar_t* message;
        const char* what;
    };
    // A null message and an empty one both give an empty what(). Non-ASCII text, up to a character
    // outside the Basic Multilingual Plane, becomes multi-byte UTF-8.
    const Case cases[] = {
        {E_FAIL, nullptr, ""},
        {E_FAIL, L"", ""},
        {static_cast<HRESULT>(0x80040375), L"Ger\u00E4t \u2192 \U0001F4E1",
         "Ger\xC3\xA4t \xE2\x86\x92 \xF0\x9F\x93\xA1"},
        // A value without a UTF-8 form becomes a question mark.
        {E_UNEXPECTED, L"a\x80000000z", "a?z"},
    };
    for (const Case& c : cases) {
        try {
            throwIfFailed(c.hr, kItemCache, c.message);
            ADD_FAILURE() << "nothing thrown for " << c.hr;
        } catch (const ItemNotExistException&) {
            ADD_FAILURE() << "a subclass was thrown";
        } catch (const HResultException& e) {
            EXPECT_EQ(e.hresult(), c.hr);
            EXPECT_EQ(std::string(e.what()), std::string(c.what));
            EXPECT_STREQ(e.errorInfo(), kItemCacheInfo);
        }
    }
}

}  // namespace
