#include <qvcmn/unicode.h>
#include <vudevicpp/hosttext.h>
#include <vudevicpp/hresultexception.h>

#include <cwchar>

namespace vudevicpp {


HResultException::HResultException(HRESULT hr, const ErrorLocation& location) {
    // The code is stored directly: the precedence rules of a status do not
    // apply to a fresh exception.
    status_.code = hr;
    // Running out of memory here leaves a shorter, still well-formed payload.
    writeErrorLocation(status_.payloadCursor(2), status_.grower(), location);
}

HResultException::HResultException(HRESULT hr, const ErrorLocation& location, std::string message)
    : HResultException(hr, location) {
    message_ = std::move(message);
}

HResultException::HResultException(const HResultException& other)
    : std::exception(other), message_(other.message_) {
    status_.assign(other.status_);
    status_.code = other.status_.code;
}

HResultException::~HResultException() = default;

const char* HResultException::what() const noexcept { return message_.c_str(); }

const char* HResultException::errorInfo() const noexcept { return status_.text; }

char* writeErrorLocation(char* cursor, const qverr::json::Grower& grower,
                         const ErrorLocation& location) noexcept {
    cursor = qverr::json::addString(cursor, "file", location.file != nullptr ? location.file : "", grower);
    cursor = qverr::json::addInt32(cursor, "line", location.line, grower);
    if (location.component != nullptr)
        cursor = qverr::json::addString(cursor, "component", location.component, grower);
    return cursor;
}

void throwIfFailed(HRESULT hr, const ErrorLocation& location, const wchar_t* message) {
    if (hr >= 0) return;
    // Converting first: a failure to convert propagates in place of the
    // exception, which is then built in place, never copied.
    std::string text = message != nullptr ? toUtf8(message) : std::string();
    throw HResultException(hr, location, std::move(text));
}

}  // namespace vudevicpp
