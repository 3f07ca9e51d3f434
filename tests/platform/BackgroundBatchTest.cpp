// The batch written on a thread of its own: nothing is named before the commit, a file that
// cannot be staged ends the batch before it, failures come in file order, and a batch dropped or
// destroyed before its commit leaves nothing.

#include "platform/BackgroundBatch.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::TemporaryFolder;
using Names = std::vector<std::string>;

Names namesIn(const fs::path& folder) {
    Names names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string failureOf(platform::BackgroundBatch& batch) {
    try {
        batch.commit();
    } catch (const std::system_error& error) {
        return error.what();
    }
    return "no failure";
}

// Files larger together than what may wait in memory: stage() then waits for the thread.
TEST(BackgroundBatch, CommitNamesEveryFileGivenWithItsEndingAndTime) {
    TemporaryFolder folder;
    fs::create_directories(folder / "out");
    const std::string large(8 << 20, 'x');
    const std::timespec received{1117812263, 0};
    platform::BackgroundBatch batch;
    for (int i = 0; i < 4; ++i)
        batch.stage(folder / "out" / std::to_string(i), i % 2 ? large : "small", "\r\n", received);
    EXPECT_EQ(batch.size(), 4u);
    EXPECT_EQ(batch.bytes(), 2 * (large.size() + 2) + 2 * 7);
    EXPECT_TRUE(namesIn(folder / "out").empty());
    batch.commitInBackground();
    batch.commit();
    EXPECT_EQ(batch.committed(), 4u);
    EXPECT_EQ(namesIn(folder / "out"), (Names{"0", "1", "2", "3"}));
    EXPECT_EQ(TemporaryFolder::readFile(folder / "out/2"), "small\r\n");
    EXPECT_EQ(TemporaryFolder::readFile(folder / "out/3"), large + "\r\n");
    struct stat info {};
    ASSERT_EQ(::stat((folder / "out/3").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, received.tv_sec);
}

TEST(BackgroundBatch, AFileThatCannotBeStagedEndsTheBatchBeforeIt) {
    TemporaryFolder folder;
    fs::create_directories(folder / "out");
    platform::BackgroundBatch batch;
    batch.stage(folder / "out/one", "one", "", std::nullopt);
    batch.stage(folder / "missing/two", "two", "", std::nullopt);
    batch.stage(folder / "out/three", "three", "", std::nullopt);
    EXPECT_EQ(failureOf(batch),
              "Cannot create '" + (folder / "missing/two").string() + "': No such file or directory");
    EXPECT_EQ(batch.committed(), 1u);
    EXPECT_EQ(namesIn(folder / "out"), (Names{"one"}));
}

// A name that cannot be given comes before a later file that could not be staged.
TEST(BackgroundBatch, TheFirstFailureInFileOrderIsTheOneThrown) {
    TemporaryFolder folder;
    fs::create_directories(folder / "out/taken");
    platform::BackgroundBatch batch;
    batch.stage(folder / "out/one", "one", "", std::nullopt);
    batch.stage(folder / "out/taken", "two", "", std::nullopt);
    batch.stage(folder / "missing/three", "three", "", std::nullopt);
    EXPECT_EQ(failureOf(batch), "Cannot replace '" + (folder / "out/taken").string() + "': Is a directory");
    EXPECT_EQ(batch.committed(), 1u);
    EXPECT_EQ(namesIn(folder / "out"), (Names{"one", "taken"}));
    EXPECT_TRUE(fs::is_directory(folder / "out/taken"));
}

TEST(BackgroundBatch, ABatchDiscardedOrDestroyedUncommittedLeavesNothing) {
    TemporaryFolder folder;
    fs::create_directories(folder / "out");
    {
        platform::BackgroundBatch destroyed;
        for (int i = 0; i < 50; ++i)
            destroyed.stage(folder / "out" / std::to_string(i), "data", "", std::nullopt);
    }
    EXPECT_TRUE(fs::is_empty(folder / "out"));

    platform::BackgroundBatch batch;
    batch.stage(folder / "out/dropped", "dropped", "", std::nullopt);
    batch.discard();
    EXPECT_EQ(batch.size(), 0u);
    EXPECT_TRUE(fs::is_empty(folder / "out"));
    // A discarded batch starts again.
    batch.stage(folder / "out/kept", "kept", "", std::nullopt);
    batch.commit();
    EXPECT_EQ(namesIn(folder / "out"), (Names{"kept"}));
}

} // namespace
