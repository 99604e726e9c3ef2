#include <qvcmn/osdep/oserror.h>

#include <cerrno>
#include <cstring>

namespace qv::cmn::osdep {

namespace {

NarrowString describe(int number)
{
    char buffer[256];
    // The GNU form returns the text, in buffer or static.
    return NarrowString(strerror_r(number, buffer, sizeof buffer));
}

}  // namespace

// errno is read once, before describe() can change it.
PosixError::PosixError(std::int32_t line, const char* file) : PosixError(line, file, CapturedErrno{errno}) {}

PosixError::PosixError(std::int32_t line, const char* file, CapturedErrno captured)
    : PosixError(line, file, describe(captured.number), captured.number)
{
}

std::int32_t PosixError::code() const noexcept
{
    const std::int32_t number = osError();
    if (number == 0) return 0;
    if (number == ENOENT) return 7;
    return 42;
}

}  // namespace qv::cmn::osdep
