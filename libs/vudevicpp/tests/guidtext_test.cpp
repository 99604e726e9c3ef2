/*
 * Checks that qvStringToGuid accepts only the braced, hyphenated 38-character text form, in either
 * letter case, returning 0 and filling the GUID. Every rejected input, null included, must return
 * 1 and zero the output.
 */
#include <gtest/gtest.h>
#include <vudevicpp/guidtext.h>

#include <cstring>

namespace {

TEST(QvStringToGuid, ParsesTheTextFormAndRejectsEverythingElse) {
    const GUID expected = {0x0011AABB, 0xCC44, 0x5566, {0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}};
    GUID guid = {};
    EXPECT_EQ(qvStringToGuid(L"{0011AABB-cc44-5566-7788-99aabbccddee}", &guid), 0);
    EXPECT_EQ(guid, expected);

    const GUID zero = {};
    const wchar_t* const rejected[] = {
        L"0011AABB-CC44-5566-7788-99AABBCCDDEE",     // no braces
        L"{0011AABB-CC44-5566-7788-99AABBCCDDEE}}",  // 39 characters
        L"{0011AABB-CC44 5566-7788-99AABBCCDDEE}",   // space for a hyphen
        L"{0011AABG-CC44-5566-7788-99AABBCCDDEE}",   // not a digit
        L"",
        nullptr,
    };
    for (const wchar_t* text : rejected) {
        // Preloading a non-zero value shows that a rejection clears the output rather than leaving
        // it as it was.
        guid = expected;
        EXPECT_EQ(qvStringToGuid(text, &guid), 1) << (text ? "text" : "null");
        EXPECT_EQ(guid, zero);
    }
}

}  // namespace
