// Operating-system errors as exceptions of the utility library.
#pragma once

#include <cstdint>

#include <qvcmn/exceptions.h>
#include <qvcmn/string.h>

namespace qv::cmn::osdep {

class OSException : public qv::cmn::exception::Exception {
public:
    OSException(std::int32_t line, const char* file, const NarrowString& message, std::int32_t osError)
        : Exception(line, file), message_(message), osError_(osError)
    {
    }

    const char* what() const noexcept override { return message_.c_str(); }
    std::int32_t code() const noexcept override { return 42; }
    virtual std::int32_t osError() const noexcept { return osError_; }

private:
    NarrowString message_;
    std::int32_t osError_;
};

// What every failed system call of the library throws. code() is 0 for error
// number 0, 7 for ENOENT and 42 for any other number.
class PosixError : public OSException {
public:
    // From the current errno: strerror's text and the number.
    PosixError(std::int32_t line, const char* file);
    PosixError(std::int32_t line, const char* file, const NarrowString& message, std::int32_t osError)
        : OSException(line, file, message, osError)
    {
    }

    std::int32_t code() const noexcept override;

private:
    struct CapturedErrno {
        int number;
    };
    PosixError(std::int32_t line, const char* file, CapturedErrno captured);
};

}  // namespace qv::cmn::osdep
