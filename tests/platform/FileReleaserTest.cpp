// The releaser of replaced files: a held file outlives its replacement until it is let go of, the
// files held stay within a bound, and no descriptor is kept past the releaser.

#include "platform/FileReleaser.h"
#include "platform/DurableWrite.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using testsupport::TemporaryFolder;

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// Whether this process has the file `old` open although no name is left for it.
bool holdsUnnamed(const struct stat& old) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) == 0 && info.st_dev == old.st_dev &&
            info.st_ino == old.st_ino)
            return info.st_nlink == 0;
    }
    return false;
}

TEST(FileReleaser, AHeldFileOutlivesItsReplacementUntilTheReleaserLetsGo) {
    TemporaryFolder folder;
    const std::size_t before = openDescriptors();
    struct stat old {};
    {
        platform::FileReleaser releaser;
        folder.writeFile("target", "old");
        ASSERT_EQ(::stat((folder / "target").c_str(), &old), 0);
        releaser.hold(folder / "target");
        releaser.hold(folder / "absent");
        EXPECT_EQ(releaser.holding(), 1u);

        folder.writeFile("replacement", "new");
        fs::rename(folder / "replacement", folder / "target");
        EXPECT_EQ(TemporaryFolder::readFile(folder / "target"), "new");
        EXPECT_TRUE(holdsUnnamed(old));
        releaser.release();
    }
    EXPECT_FALSE(holdsUnnamed(old));
    EXPECT_EQ(openDescriptors(), before);
}

// More replacements than the bound: every target is replaced, no more than the bound are held
// (a quarter of the descriptors the process may open, at most 1,024), and none are left after.
TEST(FileReleaser, ABatchReplacesEveryFileAndHoldsNoMoreThanTheBound) {
    TemporaryFolder folder;
    constexpr int kFiles = 1100;
    for (int i = 0; i < kFiles; ++i)
        folder.writeFile("files/" + std::to_string(i), "old");
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const std::size_t before = openDescriptors();
    {
        platform::FileReleaser releaser;
        platform::ChangeBatch batch(&releaser);
        for (int i = 0; i < kFiles; ++i) {
            platform::DurableFileWriter writer(folder / "files" / std::to_string(i));
            writer.write("new " + std::to_string(i));
            writer.commit();
        }
        batch.flush();
        EXPECT_LE(releaser.holding(), std::min<std::size_t>(limit.rlim_cur / 4, 1024));
    }
    EXPECT_EQ(openDescriptors(), before);
    for (int i = 0; i < kFiles; ++i)
        ASSERT_EQ(TemporaryFolder::readFile(folder / "files" / std::to_string(i)),
                  "new " + std::to_string(i));
}

} // namespace
