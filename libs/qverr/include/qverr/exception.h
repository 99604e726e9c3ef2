// Exceptions that carry a failed status, and the bridges from statuses to
// exceptions.
//
// Throw sites follow one sequence: construct a local qverr::Exception, raise
// the code into its status with setCodeAt (or use the constructor from a code
// and a location), optionally append payload members, throw the local. The
// thrown copy takes the payload over instead of duplicating it.
#ifndef QVERR_EXCEPTION_H
#define QVERR_EXCEPTION_H

#include <qvapal/status.h>
#include <qverr/status.h>

#include <cstdint>
#include <exception>

namespace qverr {

class ExceptionBase {
public:
    ExceptionBase() noexcept = default;
    // Raises `code` at `location` without an "error_constant" member.
    ExceptionBase(std::int32_t code, const SourceLocation& location) noexcept;
    // Takes the source's payload over (the source keeps its code, loses its
    // text), so that throwing and catching by value never copies the text.
    ExceptionBase(const ExceptionBase& other) noexcept;
    ExceptionBase& operator=(const ExceptionBase&) = delete;
    virtual ~ExceptionBase();

    // The whole JSON payload, or "" when there is none.
    virtual const char* what() const noexcept;

    Status& status() noexcept { return status_; }
    const Status& status() const noexcept { return status_; }
    std::int32_t code() const noexcept { return status_.code; }

private:
    // Mutable because copying transfers the buffer out of the source.
    mutable Status status_;
};

class Exception : public virtual std::exception, public virtual ExceptionBase {
public:
    Exception() noexcept = default;
    Exception(std::int32_t code, const SourceLocation& location) noexcept;
    Exception(const Exception& other) noexcept;
    Exception& operator=(const Exception&) = delete;
    ~Exception() override;

    const char* what() const noexcept override;
};

// A status for one scope whose destructor throws qverr::Exception when it
// holds an error and no other exception is propagating; a warning or success
// never throws. The buffer is released in every case.
class ThrowingStatus : public Status {
public:
    ThrowingStatus() noexcept = default;
    ~ThrowingStatus() noexcept(false);
};

// Throws qverr::Exception carrying `platformStatus` (see convertAPALStatus)
// when its code is negative and no other exception is propagating.
void throwIfError(const nQVAPALS100::tStatus& platformStatus);

// Throws qverr::Exception carrying `status` when it holds an error and no
// other exception is propagating; the payload is taken over (`status` keeps
// its code, loses its text). A warning or success returns.
void throwIfError(Status& status);
// As above, but the exception carries a copy and `status` stays as it is.
void throwCopyIfError(const Status& status);

}  // namespace qverr

#endif
