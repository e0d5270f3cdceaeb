// The setup dialog on a virtual X server. Without a display the test runs itself again under xvfb-run.

#include "platform/os/setup_dialog.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

const std::vector<std::string> kModes = {"800x600", "1024x768", "1280x720"};

// True when this process has a display; otherwise runs the current test in a copy of this program under
// xvfb-run and records its result.
bool haveDisplayOrRunUnderXvfb() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return true;
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "xvfb-run is missing (scripts/install-deps.sh)";
        return false;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    EXPECT_GT(length, 0);
    const std::string command = std::string("xvfb-run -a '") + self +
                                "' --gtest_filter=" + info->test_suite_name() + "." + info->name() +
                                " > /dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test failed under xvfb-run: " << command;
    return false;
}

void pushKey(SDL_EventType type, SDL_Scancode code) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

TEST(SetupDialog, EnterStartsWithTheChoicesShownAndThePictureIsPainted) {
    if (!haveDisplayOrRunUnderXvfb()) return;
    std::vector<uint8_t> red(16 * 16 * 4);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    os::SetupChoices choices;  // 1024x768, full screen, vsync
    std::string error;
    uint8_t pictureArea[4] = {};
    const auto outcome = os::runSetupDialog(kModes, {red.data(), 16, 16}, choices, error, [&](int frame) {
        if (frame == 3) {
            // The frame just drawn: the middle of the picture's area (left column of the dialog).
            GLint viewport[4] = {};
            glGetIntegerv(GL_VIEWPORT, viewport);
            glReadBuffer(GL_BACK);
            glReadPixels(60, viewport[3] - 1 - 160, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pictureArea);
        }
        if (frame == 4) pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
        if (frame == 6) pushKey(SDL_KEYUP, SDL_SCANCODE_RETURN);
        ASSERT_LT(frame, 100) << "the dialog did not end";
    });
    ASSERT_EQ(outcome, os::SetupOutcome::Start) << error;
    EXPECT_EQ(choices.modeIndex, 1);
    EXPECT_FALSE(choices.windowed);
    EXPECT_TRUE(choices.vsync);
    EXPECT_EQ(pictureArea[0], 255);
    EXPECT_EQ(pictureArea[1], 0);
    EXPECT_EQ(pictureArea[2], 0);
}

// The monitors are listed by SDL display index; one remembered from a run with more monitors than now
// is replaced by the first, not kept as an index no window can be placed on.
TEST(SetupDialog, TheMonitorListHasTheDisplaysAndAMissingOneBecomesTheFirst) {
    if (!haveDisplayOrRunUnderXvfb()) return;
    os::SetupChoices choices;
    choices.display = 7;
    std::string error;
    std::vector<std::string> listed;
    const auto outcome = os::runSetupDialog(kModes, {}, choices, error, [&](int frame) {
        if (frame == 1) listed = os::displayNames();
        if (frame == 2) pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
        if (frame == 4) pushKey(SDL_KEYUP, SDL_SCANCODE_RETURN);
        ASSERT_LT(frame, 100) << "the dialog did not end";
    });
    ASSERT_EQ(outcome, os::SetupOutcome::Start) << error;
    ASSERT_EQ(int(listed.size()), SDL_GetNumVideoDisplays());
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0].rfind("1: ", 0), 0u) << listed[0];
    EXPECT_NE(listed[0].find("x"), std::string::npos) << "with its desktop size: " << listed[0];
    EXPECT_EQ(choices.display, 0);
}

void pushClick() {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    event.button.clicks = 1;
    SDL_PushEvent(&event);
}

// Clicks where the dialog's layout puts the controls (dialog units of 1.5 x 1.625 pixels): the "Windowed"
// and "VSync" boxes, then "Exit".
TEST(SetupDialog, ClicksToggleTheCheckBoxesAndExitEndsTheDialog) {
    if (!haveDisplayOrRunUnderXvfb()) return;
    os::SetupChoices choices;
    std::string error;
    struct Click {
        int frame, x, y;
    };
    const Click clicks[] = {{2, 174, 136}, {10, 174, 162}, {18, 253, 312}};
    const auto outcome = os::runSetupDialog(kModes, {}, choices, error, [&](int frame) {
        for (const Click& click : clicks) {
            if (frame == click.frame) SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), click.x, click.y);
            if (frame == click.frame + 3) pushClick();
        }
        ASSERT_LT(frame, 100) << "the dialog did not end";
    });
    EXPECT_EQ(outcome, os::SetupOutcome::Exit) << error;
    EXPECT_TRUE(choices.windowed);
    EXPECT_FALSE(choices.vsync);
}

TEST(SetupDialog, ClosingTheWindowMeansExit) {
    if (!haveDisplayOrRunUnderXvfb()) return;
    os::SetupChoices choices;
    std::string error;
    const auto outcome = os::runSetupDialog(kModes, {}, choices, error, [](int frame) {
        if (frame == 2) {
            SDL_Event event{};
            event.type = SDL_QUIT;
            SDL_PushEvent(&event);
        }
        ASSERT_LT(frame, 100) << "the dialog did not end";
    });
    EXPECT_EQ(outcome, os::SetupOutcome::Exit) << error;
}

}  // namespace
