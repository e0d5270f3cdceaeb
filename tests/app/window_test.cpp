// The player in a real window, on a virtual X server (xvfb-run): started without the dialog, windowed, it
// shows the demo's clear colour; the screenshot is read back from the window's own framebuffer.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/dx/image.h"

namespace {

namespace fs = std::filesystem;

TEST(PlayerWindow, ShowsTheClearColourInAWindowUnderXvfb) {
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null 2>&1"), 0)
        << "xvfb-run is missing (scripts/install-deps.sh)";
    const fs::path folder = fs::temp_directory_path() / ("player_window_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* file : {"splash.jpg", "loader.jpg", "loader_bar.jpg"})
        fs::copy_file(fs::path(DP_SOURCE_DIR "/examples/showcase") / file, folder / file);
    // A demo without scenes: every frame is the default clear colour.
    std::ofstream(folder / "main.demo") << "5\n{LAYER\n}LAYER\n{TIMETAGS\n}TIMETAGS\n\n{LIGHTS\n}LIGHTS\n";

    const std::string command = "cd '" + folder.string() + "' && xvfb-run -a -s '-screen 0 1024x768x24' '" +
                                DP_BINARY_DIR
                                "/src/app/demoplayer' main.demo --no-dialog --windowed --mode 800x600 "
                                "--screenshot 0.5 window.png > output.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "player failed; see " << folder / "output.txt";

    std::ifstream file(folder / "window.png", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    dx::Image window;
    std::string error;
    ASSERT_TRUE(dx::decodeImage(bytes.data(), bytes.size(), window, error)) << error;
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(window.height, 600);
    size_t wrong = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) wrong += (window.pixel(x, y) & 0xffffffu) != 0x000040u;
    EXPECT_EQ(wrong, 0u) << "pixels that are not the clear colour (0, 0, 64)";
    fs::remove_all(folder);
}

}  // namespace
