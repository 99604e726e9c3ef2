// The utility library's exception family. Every failure inside qv::cmn is
// thrown as one of these, by value, carrying the line and module name of its
// throw site; handlers catch by reference to the specific class or to
// qv::cmn::exception::Exception.
#pragma once

#include <cstdint>
#include <exception>

namespace qv::cmn::exception {

class Exception : public std::exception {
public:
    Exception(std::int32_t line, const char* file) noexcept : line_(line), file_(file) {}
    ~Exception() override = default;

    const char* what() const noexcept override { return "unspecified exception"; }
    virtual std::int32_t code() const noexcept { return -1; }

    std::int32_t line() const noexcept { return line_; }
    // Module name of the throw site (a constant text, never owned).
    const char* file() const noexcept { return file_; }

private:
    std::int32_t line_;
    const char* file_;
};

// The codes are 32-bit patterns handed out as signed numbers.
#define QVCMN_DECLARE_EXCEPTION(Name, Text, Code)                                   \
    class Name : public Exception {                                                 \
    public:                                                                         \
        using Exception::Exception;                                                 \
        const char* what() const noexcept override { return Text; }                 \
        std::int32_t code() const noexcept override                                 \
        {                                                                           \
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(Code));     \
        }                                                                           \
    }

QVCMN_DECLARE_EXCEPTION(OutOfRange, "Out of range", 0x8ABC7007u);
QVCMN_DECLARE_EXCEPTION(BufferOverflow, "Buffer overflowed", 0x8ABC7017u);
QVCMN_DECLARE_EXCEPTION(BadGuidString, "Badly formatted Guid string.", 0x8ABC7032u);
QVCMN_DECLARE_EXCEPTION(InvalidArgument, "Invalid argument(s)", 0x8ABC700Fu);
QVCMN_DECLARE_EXCEPTION(InvalidSequence, "Invalid UTF8 encoding sequence", 0x8ABC7030u);
QVCMN_DECLARE_EXCEPTION(InvalidLocale, "Invalid locale", 0x8ABC7024u);
QVCMN_DECLARE_EXCEPTION(UnableToConvert, "Unable to convert.", 0x8ABC7034u);

#undef QVCMN_DECLARE_EXCEPTION

}  // namespace qv::cmn::exception

namespace qv::cmn::osdep {

// Host and address look-up failure; keeps the base's code (-1).
class NotResolvedException : public qv::cmn::exception::Exception {
public:
    using Exception::Exception;
    const char* what() const noexcept override
    {
        return "Not able to resolve the network name or address";
    }
};

}  // namespace qv::cmn::osdep
