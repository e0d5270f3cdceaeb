// The setup dialog's last choices, kept per user in the XDG configuration folder.

#include "app/setup_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/video_modes.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

// Points XDG_CONFIG_HOME at a fresh temporary folder for each test and puts the old value back
// afterwards, so the user's real setup file is never read or written.
class SetupMemory : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time apart. The
        // remove_all clears anything left by an earlier run that crashed.
        folder = fs::temp_directory_path() / ("setup_memory_" + std::to_string(getpid()));
        fs::remove_all(folder);
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        if (previous) previous_ = previous;
        // Whether the variable was set is kept apart from its value, so an unset variable is unset
        // again rather than set to an empty string.
        hadPrevious_ = previous != nullptr;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    void TearDown() override {
        if (hadPrevious_)
            setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(folder);
    }
    fs::path folder;

private:
    std::string previous_;
    bool hadPrevious_ = false;
};

TEST_F(SetupMemory, ChoicesComeBackAsTheyWereStarted) {
    // The path is read from the environment when it is called, so it follows the variable that
    // SetUp just changed.
    EXPECT_EQ(setupMemoryPath(), (folder / "demoplayer" / "setup").string());
    os::SetupChoices choices;
    // With no file yet, recall returns false and leaves the choices alone.
    EXPECT_FALSE(recallSetupChoices(choices)) << "nothing remembered yet";
    choices.modeIndex = findVideoMode("1280x720");
    ASSERT_GE(choices.modeIndex, 0);
    choices.windowed = true;
    choices.vsync = false;
    choices.display = 2;
    std::string error;
    ASSERT_TRUE(rememberSetupChoices(choices, error)) << error;
    os::SetupChoices recalled;
    ASSERT_TRUE(recallSetupChoices(recalled));
    EXPECT_EQ(recalled.modeIndex, choices.modeIndex);
    EXPECT_TRUE(recalled.windowed);
    EXPECT_FALSE(recalled.vsync);
    EXPECT_EQ(recalled.display, 2) << "the monitor";
    // A successful write leaves no ".new" file next to the setup file.
    EXPECT_FALSE(fs::exists(setupMemoryPath() + ".new"));
}

TEST_F(SetupMemory, UnknownModesAndDamagedLinesAreSkipped) {
    fs::create_directories(folder / "demoplayer");
    // A mode not in the list, a "yes" that is not a number and a key this version does not know
    // must not fail the recall as a whole.
    std::ofstream(folder / "demoplayer" / "setup") << "mode 999x1\nwindowed yes\nvsync 0\nfuture 7\n";
    os::SetupChoices choices;
    choices.modeIndex = kDefaultVideoMode;
    ASSERT_TRUE(recallSetupChoices(choices));
    EXPECT_EQ(choices.modeIndex, kDefaultVideoMode) << "a mode the list does not have is not picked";
    EXPECT_FALSE(choices.windowed);
    EXPECT_FALSE(choices.vsync);
}

TEST_F(SetupMemory, OnlyAMonitorIndexIsTakenAsTheMonitor) {
    struct Case {
        const char* line;
        int display;  // what the recall leaves, starting from 1
    };
    // Only a plain, non-negative integer that fits in an int is taken. A minus sign, text, a
    // fraction, an overflow or an exponent leaves the starting 1.
    const Case cases[] = {
        {"display 0", 0},   {"display 3", 3},           {"display -1", 1},  {"display x", 1},
        {"display 2.5", 1}, {"display 99999999999", 1}, {"display 1e3", 1},
    };
    fs::create_directories(folder / "demoplayer");
    for (const Case& c : cases) {
        // Each temporary stream truncates the file, so every case reads only its own two lines.
        std::ofstream(folder / "demoplayer" / "setup") << "vsync 1\n" << c.line << "\n";
        os::SetupChoices choices;
        choices.display = 1;
        ASSERT_TRUE(recallSetupChoices(choices)) << c.line;
        EXPECT_EQ(choices.display, c.display) << c.line;
    }
    // A file of an earlier version, without the monitor, keeps the caller's.
    std::ofstream(folder / "demoplayer" / "setup") << "windowed 1\n";
    os::SetupChoices choices;
    choices.display = 1;
    ASSERT_TRUE(recallSetupChoices(choices));
    EXPECT_EQ(choices.display, 1);
}

TEST_F(SetupMemory, AnUnwritableFolderIsReported) {
    // A plain file at the folder's path stops the demoplayer folder under it from being created.
    std::ofstream(folder.string()) << "a file where the folder should be";
    std::string error;
    EXPECT_FALSE(rememberSetupChoices(os::SetupChoices{}, error));
    // The error text names the setup file, so the user can tell which write failed.
    EXPECT_NE(error.find("setup"), std::string::npos) << error;
    fs::remove(folder);
}

}  // namespace
}  // namespace app::testing
