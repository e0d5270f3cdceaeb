// Change notices for watched files: writes in place and editors' rename-over saves are seen, once each;
// other files of the folder are not.

#include "platform/os/file_watcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class FileWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the folder after the process id keeps concurrently running test processes out of
        // each other's files.
        folder = fs::temp_directory_path() / ("file_watcher_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "sub");
    }
    void TearDown() override { fs::remove_all(folder); }
    // The temporary stream is flushed and closed at the end of the statement, so the write has
    // finished before changes() is called.
    void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path folder;
};

TEST_F(FileWatcherTest, ReportsWritesAndRenamesOfWatchedFilesOnly) {
    write(folder / "a.as", "1");
    write(folder / "sub" / "b.as", "1");
    write(folder / "other.txt", "1");
    os::FileWatcher watcher;
    std::string error;
    ASSERT_TRUE(watcher.watch((folder / "a.as").string(), error)) << error;
    // This path is given with a ".." step, yet the later notice must name folder/sub/b.as, so
    // watched paths are reported in their normal form.
    ASSERT_TRUE(watcher.watch((folder / "sub" / ".." / "sub" / "b.as").string(), error)) << error;
    EXPECT_TRUE(watcher.changes().empty());

    write(folder / "a.as", "2");
    write(folder / "a.as", "3");
    write(folder / "other.txt", "2");
    // Two writes to a.as collapse into one notice, and other.txt sits in the same folder but is
    // not reported because it is not watched.
    EXPECT_EQ(watcher.changes(), (std::vector<std::string>{(folder / "a.as").string()}))
        << "twice written, once told";
    // changes() empties what it returns, so a second call with no new writes yields nothing.
    EXPECT_TRUE(watcher.changes().empty());

    // An editor's save: a new file renamed over the old one.
    write(folder / "sub" / "b.as.tmp", "2");
    // The rename replaces the watched file with another one, and a watch that only followed the
    // old file would miss this save.
    fs::rename(folder / "sub" / "b.as.tmp", folder / "sub" / "b.as");
    EXPECT_EQ(watcher.changes(), (std::vector<std::string>{(folder / "sub" / "b.as").string()}));
}

TEST_F(FileWatcherTest, AMissingFolderIsAnErrorNamingIt) {
    os::FileWatcher watcher;
    std::string error;
    // The watch fails because the folder holding the file does not exist, and the error must name
    // that folder.
    EXPECT_FALSE(watcher.watch((folder / "gone" / "a.as").string(), error));
    EXPECT_NE(error.find((folder / "gone").string()), std::string::npos) << error;
}

}  // namespace
