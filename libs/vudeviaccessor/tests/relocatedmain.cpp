// main of the loading tests: the standard directories are fixed when the
// process starts, so the cases run in a child process started with the
// stand-in relocation library steered into a fresh temporary root, which is
// removed when the child ends. A process started with the root already set
// runs the cases itself. Built with QV_RELOCATED_BENCHMARK it runs
// benchmarks instead of test cases.
#ifdef QV_RELOCATED_BENCHMARK
#include <benchmark/benchmark.h>
#else
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#endif

#include <qvtestsupport/ScratchDir.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kRootVariable[] = "QVRELOCATIONS_STANDIN_ROOT";
// The standard directories moved into the root (a build may name others).
#ifndef QV_RELOCATED_NAMES
#define QV_RELOCATED_NAMES "multiarchlibdir"
#endif

int runRelocated(char** argv) {
    // Made before the child starts and removed once it has ended.
    std::unique_ptr<qvtestsupport::ScratchDir> scratch;
    try {
        scratch = std::make_unique<qvtestsupport::ScratchDir>("qvaccessor");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    const std::string& root = scratch->path();

    std::string libraryPath = QV_STANDIN_LIB_DIR;
    const char* inherited = std::getenv("LD_LIBRARY_PATH");
    if (inherited != nullptr && *inherited != '\0') libraryPath += std::string(":") + inherited;
    setenv(kRootVariable, root.c_str(), 1);
    setenv("QVRELOCATIONS_STANDIN_NAMES", QV_RELOCATED_NAMES, 1);
    setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);

    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        execv("/proc/self/exe", argv);
        std::perror("execv");
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    scratch.reset();
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    std::fprintf(stderr, "test process ended by signal %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(kRootVariable) == nullptr) return runRelocated(argv);
#ifdef QV_RELOCATED_BENCHMARK
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
#else
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
#endif
}
