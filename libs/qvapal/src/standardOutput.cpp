#include <qvapal/standardOutput.h>
#include <stdio_ext.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qvapal {
namespace {

// The errno of the first failed flushStandardOutput, 0 before one.
std::atomic<int> gFirstFlushError{0};

}  // namespace

void flushStandardOutput() noexcept {
    if (std::fflush(stdout) == 0) return;
    int none = 0;
    gFirstFlushError.compare_exchange_strong(none, errno != 0 ? errno : EIO);
}

int closeStandardOutput(const char* tool, int exitStatus) noexcept {
    const bool failedBefore = std::ferror(stdout) != 0;
    const bool pending = __fpending(stdout) != 0;
    errno = 0;
    const bool closeFailed = std::fclose(stdout) != 0;
    const int closeError = errno;
    if (!failedBefore && (!closeFailed || (closeError == EBADF && !pending))) return exitStatus;
    int cause = closeFailed && closeError != 0 ? closeError : gFirstFlushError.load();
    // A write inside printf that failed, with nothing written after it,
    // leaves no cause behind.
    if (cause == 0) cause = EIO;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", tool, std::strerror(cause));
    return 1;
}

}  // namespace qvapal
