/*
 * Checks how an exception caught by a catch-all becomes a status code and raise location. Standard
 * exceptions and non-class throws get fixed codes at the caller's raise site. A qverr exception
 * with a negative code keeps its own code and location. A zero or positive qverr code becomes a
 * generic fault at the raise site. Further cases cover payload decoding, shortening of long file
 * names, and the rule that an error already in the status is kept.
 */
#include <gtest/gtest.h>
#include <qverr/exception.h>
#include <simzarpplugin/exceptionmapping.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>

namespace {

using simZARPplugin::RaiseSite;

constexpr RaiseSite kSite{"SimDeviceList", 79};

// Runs `thrower` and maps what it throws the way a plug-in operation does.
nQVAPALS100::tStatus mapped(const std::function<void()>& thrower, nQVAPALS100::tStatus status = {}) {
    try {
        thrower();
    } catch (...) {
        // Called only inside the catch handler, because it reads the exception currently being
        // handled.
        simZARPplugin::mapCurrentException(status, kSite);
    }
    return status;
}

// A status-carrying exception raised at `file`:`line` by "qvorvelvudeviexpert".
void throwQverr(std::int32_t code, const char* file, std::int32_t line) {
    // The component name here is longer than nine characters, so the mapped status is expected to
    // hold a shortened form.
    const qverr::SourceLocation location{file, line, "qvorvelvudeviexpert", "qvapalerr_resourceNotFound"};
    qverr::Exception exception;
    exception.status().setCodeAt(code, location);
    throw exception;
}

void expectAtSite(const nQVAPALS100::tStatus& status, std::int64_t code) {
    EXPECT_EQ(status.code, code);
    EXPECT_STREQ(status.component, "qvorvelvu");
    EXPECT_STREQ(status.file, "SimDeviceList");
    EXPECT_EQ(status.line, 79u);
}

TEST(ExceptionMapping, StandardExceptionsGetTheirPlatformCodesAtTheRaiseSite) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::int64_t code;
    };
    // A thrown int lands on the same generic code as std::runtime_error, because it matches no
    // known exception class.
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, -52000},
        {"invalid_argument", [] { throw std::invalid_argument("x"); }, -52005},
        {"bad_cast", [] { throw std::bad_cast(); }, -52004},
        {"system_error", [] { throw std::system_error(std::make_error_code(std::errc::io_error)); }, -52008},
        {"other std::exception", [] { throw std::runtime_error("x"); }, -52003},
        // A logic_error that is not invalid_argument must not be taken for one.
        {"out_of_range", [] { throw std::out_of_range("x"); }, -52003},
        {"not an exception class", [] { throw 42; }, -52003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectAtSite(mapped(c.thrower), c.code);
    }
}

TEST(ExceptionMapping, QverrErrorKeepsItsOwnCodeAndRaiseSite) {
    const nQVAPALS100::tStatus status = mapped([] { throwQverr(-52006, "src/Configuration.cpp", 214); });
    EXPECT_EQ(status.code, -52006);
    EXPECT_STREQ(status.component, "qvorvelvu");  // the first nine characters
    EXPECT_STREQ(status.file, "src/Configuration.cpp");
    EXPECT_EQ(status.line, 214u);
}

TEST(ExceptionMapping, QverrZeroOrWarningBecomesAFaultAtTheRaiseSite) {
    // A default-constructed qverr exception has code zero, and 52012 is positive; neither keeps
    // its own code or location, and both become -52003 at kSite.
    expectAtSite(mapped([] { throw qverr::Exception(); }), -52003);
    expectAtSite(mapped([] { throwQverr(52012, "src/Reader.cpp", 12); }), -52003);
}

// Without a payload nothing gives a location, so component and file stay empty and line stays 0.
TEST(ExceptionMapping, QverrWithoutPayloadCarriesOnlyItsCode) {
    const nQVAPALS100::tStatus status = mapped([] {
        qverr::Exception exception;
        exception.status().setCode(-52013);
        throw exception;
    });
    EXPECT_EQ(status.code, -52013);
    EXPECT_STREQ(status.component, "");
    EXPECT_STREQ(status.file, "");
    EXPECT_EQ(status.line, 0u);
}

// In the first case a 120-character name keeps its last 100 characters. In the second case the
// name is 119 characters, and the expected text is the 96 characters after the three backslashes.
TEST(ExceptionMapping, LongFileKeepsItsLastHundredCharactersWithoutLeadingBackslashes) {
    const std::string tail = std::string(99, 'b') + "Z";
    {
        const std::string file = std::string(20, 'a') + tail;  // 120 characters
        const nQVAPALS100::tStatus status = mapped([&] { throwQverr(-52006, file.c_str(), 5); });
        EXPECT_EQ(std::string(status.file), tail);
    }
    {
        const std::string file = std::string(20, 'a') + "\\\\\\" + tail.substr(3);
        const nQVAPALS100::tStatus status = mapped([&] { throwQverr(-52006, file.c_str(), 5); });
        EXPECT_EQ(std::string(status.file), tail.substr(3));
    }
    {
        // Exactly 100 characters are kept whole, backslashes and all.
        const std::string file = "\\" + std::string(99, 'c');
        const nQVAPALS100::tStatus status = mapped([&] { throwQverr(-52006, file.c_str(), 5); });
        EXPECT_EQ(std::string(status.file), file);
    }
}

TEST(ExceptionMapping, PayloadTextsAreDecodedAndMissingLineReadsAsZero) {
    const nQVAPALS100::tStatus status = mapped([] {
        qverr::Exception exception;
        exception.status().setCode(-52005);
        exception.status().setPayload(R"({"component":"q\u0076x","file":"dir\\\"name\".cpp"})");
        throw exception;
    });
    EXPECT_EQ(status.code, -52005);
    EXPECT_STREQ(status.component, "qvx");
    EXPECT_STREQ(status.file, "dir\\\"name\".cpp");
    EXPECT_EQ(status.line, 0u);
}

// The same earlier error is passed to both throwers, so both the qverr path and the
// standard-exception path must leave its code and file alone.
TEST(ExceptionMapping, EarlierErrorWins) {
    nQVAPALS100::tStatus earlier;
    earlier.setCode(-52024, "first", "first.cpp", 1);
    for (const std::function<void()>& thrower :
         {std::function<void()>([] { throwQverr(-52006, "x.cpp", 2); }),
          std::function<void()>([] { throw std::bad_alloc(); })}) {
        const nQVAPALS100::tStatus status = mapped(thrower, earlier);
        EXPECT_EQ(status.code, -52024);
        EXPECT_STREQ(status.file, "first.cpp");
    }
}

// A zero-code exception must not overwrite the status, which stays at its default 0.
TEST(ExceptionMapping, StatusFromExceptionIgnoresZeroCodes) {
    nQVAPALS100::tStatus status;
    simZARPplugin::statusFromException(qverr::Exception(), status);
    EXPECT_EQ(status.code, 0);
}

}  // namespace
