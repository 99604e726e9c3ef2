/*
 * Tests Exception, ThrowingStatus and the throwIfError helpers. what() returns the payload text,
 * and copying an Exception moves the payload buffer out of the source. Both catch bases see the
 * same code and text, and only negative codes throw. Several cases run the throwing helpers from
 * destructors during unwinding and check that they stay quiet, so the propagating exception is not
 * replaced.
 */
#include <qverr/exception.h>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace qverr {
namespace {

// Members in SourceLocation order: file, line, component and error constant, matching the payload
// keys seen below.
const SourceLocation kSite{"LockableFile", 240, "qvorvelvudeviexpert", "nQVAPALS100::tStatus::kEndOfData"};

TEST(Exception, WhatIsThePayloadOrEmpty) {
    Exception empty;
    ASSERT_NE(empty.what(), nullptr);
    EXPECT_STREQ(empty.what(), "");
    const ExceptionBase& base = empty;
    EXPECT_STREQ(base.what(), "");

    // The constructor form records the location without an error_constant member, unlike setCodeAt
    // below.
    Exception raised(-52006, kSite);
    EXPECT_EQ(raised.code(), -52006);
    EXPECT_STREQ(raised.what(), R"({"file":"LockableFile","line":240,"component":"qvorvelvudeviexpert"})");
}

TEST(Exception, CopyTakesThePayloadOver) {
    Exception source;
    source.status().setCodeAt(-52012, kSite);
    const char* const buffer = source.status().text;
    const std::string payload = source.what();

    // Copying takes the source's buffer pointer itself. The source keeps its code but is left with
    // no payload, so its what() is empty.
    Exception copy(source);
    EXPECT_EQ(copy.status().text, buffer);
    EXPECT_EQ(copy.what(), payload);
    EXPECT_EQ(copy.code(), -52012);
    EXPECT_EQ(source.status().text, nullptr);
    EXPECT_EQ(source.code(), -52012);
    EXPECT_STREQ(source.what(), "");
}

TEST(Exception, CaughtAsEitherBaseWithCodeAndPayload) {
    auto raise = [] {
        Exception e;
        e.status().setCodeAt(-52012, kSite);
        // payloadCursor(2) returns the closing brace, so debug lands after the location members.
        e.status().addString(e.status().payloadCursor(2), "debug", "Failed to read file");
        throw e;
    };
    const std::string expected =
        R"({"error_constant":"nQVAPALS100::tStatus::kEndOfData","file":"LockableFile","line":240,)"
        R"("component":"qvorvelvudeviexpert","debug":"Failed to read file"})";
    try {
        raise();
        FAIL();
    } catch (const ExceptionBase& e) {
        EXPECT_EQ(e.status().code, -52012);
        EXPECT_EQ(e.what(), expected);
    }
    try {
        raise();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), expected);
    }
}

// Positive and zero codes leave the guard's destructor quiet.
TEST(ThrowingStatus, WarningAndSuccessNeverThrow) {
    EXPECT_NO_THROW({
        ThrowingStatus s;
        s.setCodeAt(52012, kSite);
    });
    EXPECT_NO_THROW({ ThrowingStatus s; });
}

// The guard throws from its destructor at scope exit, after the detail member was added, so what()
// equals the final text.
TEST(ThrowingStatus, ErrorThrowsItsPayload) {
    std::string payload;
    try {
        ThrowingStatus s;
        s.setCodeAt(-52005, kSite);
        s.addString(s.payloadCursor(2), "detail", "x");
        payload = s.text;
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), -52005);
        EXPECT_EQ(e.what(), payload);
        return;
    }
    FAIL() << "no exception";
}

// A throw from the destructor during this unwinding would call std::terminate; the test passes
// only if the runtime_error arrives intact.
TEST(ThrowingStatus, SilentWhileAnotherExceptionPropagates) {
    try {
        ThrowingStatus s;
        s.setCodeAt(-52005, kSite);
        throw std::runtime_error("first");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    } catch (...) {
        FAIL() << "the guard replaced the propagating exception";
    }
}

// Builds a platform record from a code, component, file and line.
nQVAPALS100::tStatus platform(std::int64_t code) {
    nQVAPALS100::tStatus p;
    p.setCode(code, "qvorvelvudeviexpert", "qvapal/protons/enumeration/linuxU", 77);
    return p;
}

TEST(ThrowIfError, ThrowsOnlyForErrors) {
    EXPECT_NO_THROW(throwIfError(nQVAPALS100::tStatus{}));
    EXPECT_NO_THROW(throwIfError(platform(52012)));
    try {
        throwIfError(platform(-52006));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), -52006);
        // The component comes out cut to the record's fixed-size component field, since
        // convertAPALStatus reads at most that many bytes.
        EXPECT_STREQ(e.what(),
                     R"({"file":"qvapal/protons/enumeration/linuxU","line":77,"component":"qvorvelvu"})");
    }
}

struct ThrowsInDestructor {
    ~ThrowsInDestructor() { throwIfError(platform(-52006)); }
};

TEST(ThrowIfError, SilentWhileAnotherExceptionPropagates) {
    try {
        ThrowsInDestructor guard;
        throw std::runtime_error("first");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
}

// With code 0, setCode refuses, yet the payload is still set, so every row starts with the same
// text.
void setUp(Status& s, std::int32_t code) {
    s.setCode(code);
    s.setPayload(R"({"x":1})");
}

// The status form: the moving throw takes the payload over, the copying one
// leaves it for later calls; warnings and success never throw.
TEST(ThrowIfErrorStatus, MovesOrCopiesTheErrorAndIgnoresTheRest) {
    struct Case {
        std::int32_t code;
        bool copy;
        bool throws;
    };
    const Case cases[] = {{0, false, false},      {52012, false, false}, {-52006, false, true},
                          {0, true, false},       {52012, true, false},  {-52006, true, true}};
    for (const Case& c : cases) {
        Status status;
        setUp(status, c.code);
        bool thrown = false;
        try {
            if (c.copy) {
                throwCopyIfError(status);
            } else {
                throwIfError(status);
            }
        } catch (const Exception& e) {
            thrown = true;
            EXPECT_EQ(e.code(), c.code);
            EXPECT_STREQ(e.what(), R"({"x":1})");
        }
        EXPECT_EQ(thrown, c.throws) << c.code;
        // Only the moving form that actually throws empties the payload; the code is kept in every
        // case.
        const bool moved = c.throws && !c.copy;
        EXPECT_EQ(status.code, c.code);
        EXPECT_STREQ(status.payload(), moved ? "" : R"({"x":1})") << c.code << (c.copy ? " copy" : " move");
    }
}

// Throws an error status from a destructor to check that both forms stay quiet during unwinding.
struct StatusThrowsInDestructor {
    bool copy;
    ~StatusThrowsInDestructor() {
        Status status;
        setUp(status, -52006);
        if (copy) {
            throwCopyIfError(status);
        } else {
            throwIfError(status);
        }
    }
};

TEST(ThrowIfErrorStatus, SilentWhileAnotherExceptionPropagates) {
    for (const bool copy : {false, true}) {
        try {
            StatusThrowsInDestructor guard{copy};
            throw std::runtime_error("first");
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "first");
        }
    }
}

}  // namespace
}  // namespace qverr
