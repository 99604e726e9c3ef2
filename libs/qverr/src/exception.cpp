/*
 * Turns error statuses into thrown exceptions: each exception carries its own Status, and what()
 * returns that status's JSON payload. The throw helpers move or copy a caller's error status into
 * a fresh Exception and throw it. Every helper does nothing for a non-negative code, or while
 * another exception is already unwinding, so a cleanup path never throws a second exception.
 */
#include <qverr/exception.h>

namespace qverr {

ExceptionBase::ExceptionBase(std::int32_t code, const SourceLocation& location) noexcept {
    status_.setCodeAtLocation(code, location);
}

// The source is const here, so what mergeMove takes from it depends on how status_ is declared in
// the header.
ExceptionBase::ExceptionBase(const ExceptionBase& other) noexcept { status_.mergeMove(other.status_); }

ExceptionBase::~ExceptionBase() = default;

const char* ExceptionBase::what() const noexcept { return status_.payload(); }

Exception::Exception(std::int32_t code, const SourceLocation& location) noexcept
    : ExceptionBase(code, location) {}

Exception::Exception(const Exception& other) noexcept : std::exception(other), ExceptionBase(other) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return ExceptionBase::what(); }

// Throws from a destructor, which is why it is noexcept(false); an error still pending when the
// status goes out of scope becomes an Exception.
ThrowingStatus::~ThrowingStatus() noexcept(false) {
    if (code < 0 && std::uncaught_exceptions() == 0) {
        Exception exception;
        exception.status().mergeMove(*this);
        // Leaves this status a success with no payload before throwing, whether or not mergeMove
        // took the buffer over, so the base destructor has nothing of the error left to handle.
        reset();
        throw exception;
    }
    // The base destructor releases the buffer.
}

void throwIfError(const nQVAPALS100::tStatus& platformStatus) {
    if (platformStatus.code >= 0) return;
    if (std::uncaught_exceptions() > 0) return;
    Exception exception;
    convertAPALStatus(platformStatus, exception.status());
    throw exception;
}

void throwIfError(Status& status) {
    if (!status.isError() || std::uncaught_exceptions() > 0) return;
    Exception exception;
    exception.status().mergeMove(status);
    throw exception;
}

void throwCopyIfError(const Status& status) {
    if (!status.isError() || std::uncaught_exceptions() > 0) return;
    Exception exception;
    exception.status().merge(status);
    throw exception;
}

}  // namespace qverr
