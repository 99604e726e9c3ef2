// A configuration file in the lower layer of an overlay whose layers lie on
// different file systems, as on a read-only system image with a writable
// layer: copied up at its first open for writing, it keeps reporting its
// lower inode number under the device number the overlay gives the lower
// layer, while every new file beside it, the side file included, reports
// the one it gives the upper layer. A save killed in its rewrite must still
// be restored there.
#include <fcntl.h>
#include <qverr/exception.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "MountSupport.h"
#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

struct Layers {
    const char* name;
    // The lower layer on ext4 from a loop image; otherwise on a tmpfs of
    // its own. The upper and work directories are always on another tmpfs.
    bool lowerOnExt4;
    // The overlay is unmounted and mounted again over the same layers
    // between the crash and the lock, as at a reboot.
    bool mountedAgain;
};

void PrintTo(const Layers& layers, std::ostream* out) { *out << layers.name; }

class Overlay : public ::testing::TestWithParam<Layers> {};

std::string identity(const char* what, const struct stat& info) {
    return std::string(what) + " device " + std::to_string(info.st_dev) + " inode " +
           std::to_string(info.st_ino);
}

TEST_P(Overlay, ASaveKilledInItsRewriteOfACopiedUpLowerFileIsRestored) {
    const Layers& layers = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "mounts need root";
    TempDir dir;
    const std::string lowerDir = dir.file("lower");
    const std::string writable = dir.file("writable");
    const std::string merged = dir.file("merged");
    for (const std::string& made : {lowerDir, writable, merged})
        ASSERT_EQ(::mkdir(made.c_str(), 0755), 0) << made;

    // Declared in the order they are set up, so that they are undone in the
    // reverse one whichever way the test ends.
    std::optional<LoopDevice> loop;
    std::optional<Mounted> lower;
    if (layers.lowerOnExt4) {
        if (!exists("/dev/loop-control")) GTEST_SKIP() << "no loop devices here";
        const std::string image = dir.file("lower.img");
        if (!makeExt4(image)) GTEST_SKIP() << "mkfs.ext4 cannot be run here";
        loop.emplace(image);
        if (!loop->attached())
            GTEST_SKIP() << "no loop device can be attached: " << std::strerror(loop->error());
        lower.emplace(loop->path(), lowerDir);
        if (!lower->mounted())
            GTEST_SKIP() << "a loop device cannot be mounted: " << std::strerror(lower->error());
    } else {
        lower.emplace("tmpfs", lowerDir, "tmpfs", "size=16m");
        if (!lower->mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted: " << std::strerror(lower->error());
    }
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    // Written before the overlay is mounted: a lower layer must not change
    // under a mounted overlay.
    writeFile(lowerDir + "/qvorvel.config", before);

    Mounted upper("tmpfs", writable, "tmpfs", "size=16m");
    ASSERT_TRUE(upper.mounted()) << std::strerror(upper.error());
    const std::string upperDir = writable + "/upper";
    const std::string workDir = writable + "/work";
    ASSERT_EQ(::mkdir(upperDir.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(workDir.c_str(), 0755), 0);
    const std::string options = "lowerdir=" + lowerDir + ",upperdir=" + upperDir + ",workdir=" + workDir;
    std::optional<Mounted> overlay;
    overlay.emplace("overlay", merged, "overlay", options);
    if (!overlay->mounted()) {
        const int error = overlay->error();
        if (error == ENODEV || error == EPERM)
            GTEST_SKIP() << "no overlay can be mounted here: " << std::strerror(error);
        FAIL() << "overlay " << options << ": " << std::strerror(error);
    }

    const std::string path = merged + "/qvorvel.config";
    ASSERT_NO_FATAL_FAILURE(crashAfterSideFile(path, saved, FileStep::kWrite, 2));
    ASSERT_TRUE(exists(upperDir + "/qvorvel.config")) << "the file was not copied up";
    const std::string torn = readFile(path);
    ASSERT_TRUE(torn != before && torn != saved) << "the save did not tear the file";

    if (layers.mountedAgain) {
        ASSERT_TRUE(overlay->unmount()) << std::strerror(errno);
        overlay.reset();
        overlay.emplace("overlay", merged, "overlay", options);
        ASSERT_TRUE(overlay->mounted()) << "overlay " << options << ": " << std::strerror(overlay->error());
        ASSERT_TRUE(readFile(path) == torn);
    }

    struct stat file;
    struct stat side;
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    ASSERT_EQ(::stat(sideOf(path).c_str(), &side), 0);
    const std::string seenIds = identity("file", file) + ", " + identity("side file", side);
    // Else this is no test of an overlay of two file systems.
    ASSERT_NE(file.st_dev, side.st_dev) << seenIds;

    ::testing::internal::CaptureStderr();
    std::string seen;
    std::string failure;
    try {
        seen = textUnderLock(path);
    } catch (const qverr::Exception& error) {
        failure = std::to_string(error.code()) + " " + error.what();
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(failure, "") << seenIds << "\n" << printed;
    EXPECT_TRUE(seen == saved) << (seen == torn ? "left torn; " : "") << seenIds << "\n" << printed;
    EXPECT_FALSE(exists(sideOf(path))) << seenIds << "\n" << printed;
}

INSTANTIATE_TEST_SUITE_P(
    Layers, Overlay,
    ::testing::Values(Layers{"LowerOnExt4", true, false}, Layers{"LowerOnExt4MountedAgain", true, true},
                      Layers{"LowerOnTmpfs", false, false}, Layers{"LowerOnTmpfsMountedAgain", false, true}),
    [](const ::testing::TestParamInfo<Layers>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
