// What each outermost lock pays to find the directory that holds the
// configuration file. The lock used to take realpath() of the path and stat()
// the result, then, before it looked at the side file, stat() the path again
// to check that it still named the file held; it now follows the path as the
// kernel does and holds the directory (HeldDirectory::take), which it lets go
// at the unlock (release). The old step is the floor to beat: each follow
// reports the old step's time over its own, measured in the same run, as
// "ratio" (floor time / measure time, as the other benchmarks report; at
// least 1 is the goal).
//
// Every measure runs on one file a few directories deep under /tmp, by its
// own path and through a symbolic link at the name the caller gives (with
// an absolute and with a relative text), where following does more. The
// follow is also measured on a file right in the scratch directory, where
// realpath() has the fewest names to look at: the old step at its cheapest.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "HeldDirectory.h"

namespace {

using qvjsonconfig::detail::HeldDirectory;

// How the path reaches the file.
enum class Way {
    kDirect,        // .../a/b/c/qvorvel.config
    kLink,          // .../qvorvel-link.config -> /tmp/.../a/b/c/qvorvel.config
    kRelativeLink,  // .../qvorvel-relative.config -> a/b/c/qvorvel.config
};

// Where the file lies in the scratch directory: in a/b/c, or right in it
// (the links then beside it, the relative one's text its bare name).
enum class Depth { kDeep, kShallow };

void fail(const char* what) {
    std::perror(what);
    std::abort();
}

// A scratch directory under /tmp holding a/b/c/qvorvel.config (or, shallow,
// qvorvel.config) and the two links to it, removed with it.
class Scratch {
  public:
    explicit Scratch(Depth depth = Depth::kDeep) {
        char pattern[] = "/tmp/bench_lockablefile-XXXXXX";
        if (mkdtemp(pattern) == nullptr) fail("mkdtemp");
        root_ = pattern;
        for (const char* dir : {"/a", "/a/b", "/a/b/c"}) {
            if (::mkdir((root_ + dir).c_str(), 0700) != 0) fail("mkdir");
        }
        const char* const name = depth == Depth::kDeep ? "a/b/c/qvorvel.config" : "qvorvel.config";
        file_ = root_ + "/" + name;
        std::ofstream(file_, std::ios::binary) << R"({"version": 1, "oldest_compatible_version": 1, "devices": {}})"
                                               << '\n';
        link_ = root_ + "/qvorvel-link.config";
        relativeLink_ = root_ + "/qvorvel-relative.config";
        if (::symlink(file_.c_str(), link_.c_str()) != 0) fail("symlink");
        if (::symlink(name, relativeLink_.c_str()) != 0) fail("symlink");
    }
    ~Scratch() {
        ::unlink(relativeLink_.c_str());
        ::unlink(link_.c_str());
        ::unlink((file_ + ".saving").c_str());
        ::unlink(file_.c_str());
        for (const char* dir : {"/a/b/c", "/a/b", "/a", ""}) ::rmdir((root_ + dir).c_str());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& path(Way way) const {
        return way == Way::kDirect ? file_ : way == Way::kLink ? link_ : relativeLink_;
    }

  private:
    std::string root_;
    std::string file_;
    std::string link_;
    std::string relativeLink_;
};

// The file as the lock holds it: an fstat of its open descriptor, done once
// outside the timed loop, as the old lock's was outside its realpath step.
struct stat heldOf(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) fail("open");
    struct stat held;
    if (::fstat(descriptor, &held) != 0) fail("fstat");
    ::close(descriptor);
    return held;
}

// The old step, as each outermost lock ran it before.
void oldStep(const std::string& path) {
    char* const real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) fail("realpath");
    std::string resolved(real);
    std::free(real);
    struct stat atPath;
    if (::stat(resolved.c_str(), &atPath) != 0) fail("stat");
    benchmark::DoNotOptimize(atPath.st_ino);
    struct stat again;
    if (::stat(path.c_str(), &again) != 0) fail("stat");
    benchmark::DoNotOptimize(again.st_ino);
}

// The new step, as each outermost lock and its unlock run it now.
void newStep(HeldDirectory& directory, const std::string& path, const struct stat& held) {
    const bool found = directory.take(path, held);
    benchmark::DoNotOptimize(found);
    directory.release();
}

// Checks once that the new step finds and holds the directory, so that the
// loop times the way a lock takes, not one of its failures.
void checkFollows(const std::string& path, const struct stat& held) {
    HeldDirectory directory;
    if (!directory.take(path, held) || !directory.held()) {
        std::fprintf(stderr, "%s: not followed (%s)\n", path.c_str(), directory.unfollowed().c_str());
        std::abort();
    }
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Each iteration runs the old step and `measure` once each, in alternating
// order, each timed on its own, so that what a shared machine does meanwhile
// falls on both alike. Reports both mean times (`measure`'s as `counter`)
// and the old step's over `measure`'s as "ratio"; the framework's own time
// is that of the pair.
template <class Measure>
void againstOld(benchmark::State& state, const std::string& path, const char* counter, Measure&& measure) {
    Clock::duration old{};
    Clock::duration measured{};
    bool oldFirst = true;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (oldFirst) {
            oldStep(path);
            const Clock::time_point middle = Clock::now();
            measure();
            const Clock::time_point end = Clock::now();
            old += middle - start;
            measured += end - middle;
        } else {
            measure();
            const Clock::time_point middle = Clock::now();
            oldStep(path);
            const Clock::time_point end = Clock::now();
            measured += middle - start;
            old += end - middle;
        }
        oldFirst = !oldFirst;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["old_us"] = seconds(old) / iterations * 1e6;
    state.counters[counter] = seconds(measured) / iterations * 1e6;
    state.counters["ratio"] = seconds(old) / seconds(measured);
}

// The new step beside the old one: the figure to keep at least 1.
void BM_FollowAgainstRealpath(benchmark::State& state, Way way, Depth depth) {
    Scratch scratch(depth);
    const std::string& path = scratch.path(way);
    const struct stat held = heldOf(path);
    checkFollows(path, held);
    HeldDirectory directory;
    againstOld(state, path, "new_us", [&] { newStep(directory, path, held); });
}

// The whole outermost lock and unlock (mutex, whole-file lock, following the
// path, the look at the side file's name) beside the old step, for context:
// what a user pays per transaction.
void BM_LockUnlockAgainstRealpath(benchmark::State& state, Way way) {
    Scratch scratch;
    const std::string& path = scratch.path(way);
    checkFollows(path, heldOf(path));
    LockableFile file(path.c_str(), false);
    againstOld(state, path, "lock_us", [&] {
        file.lock();
        file.unlock();
    });
}

// Each step alone, for the framework's own timing and for profiling.
void BM_OldStep(benchmark::State& state, Way way) {
    Scratch scratch;
    const std::string& path = scratch.path(way);
    for (auto _ : state) oldStep(path);
}

void BM_NewStep(benchmark::State& state, Way way) {
    Scratch scratch;
    const std::string& path = scratch.path(way);
    const struct stat held = heldOf(path);
    checkFollows(path, held);
    HeldDirectory directory;
    for (auto _ : state) newStep(directory, path, held);
}

BENCHMARK_CAPTURE(BM_FollowAgainstRealpath, Direct, Way::kDirect, Depth::kDeep)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FollowAgainstRealpath, Link, Way::kLink, Depth::kDeep)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FollowAgainstRealpath, RelativeLink, Way::kRelativeLink, Depth::kDeep)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FollowAgainstRealpath, ShallowDirect, Way::kDirect, Depth::kShallow)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FollowAgainstRealpath, ShallowLink, Way::kLink, Depth::kShallow)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FollowAgainstRealpath, ShallowRelativeLink, Way::kRelativeLink, Depth::kShallow)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LockUnlockAgainstRealpath, Direct, Way::kDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LockUnlockAgainstRealpath, Link, Way::kLink)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LockUnlockAgainstRealpath, RelativeLink, Way::kRelativeLink)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OldStep, Direct, Way::kDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OldStep, Link, Way::kLink)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OldStep, RelativeLink, Way::kRelativeLink)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewStep, Direct, Way::kDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewStep, Link, Way::kLink)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewStep, RelativeLink, Way::kRelativeLink)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
