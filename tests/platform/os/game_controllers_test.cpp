// Game controllers, with a virtual pad standing in for a plugged-in one.

#include "platform/os/game_controllers.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(GameControllers, AVirtualPadReadsAsButtonsAndSticks) {
    // This SDL hint lets joystick events be delivered without a focused window, which a test run
    // does not have.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    std::array<os::ControllerState, 4> pads;
    // A false return means no controller subsystem could be read, so the test is skipped rather
    // than failed.
    if (!os::readGameControllers(pads)) GTEST_SKIP() << "no controller subsystem on this machine";
    EXPECT_FALSE(pads[0].connected);

    // The virtual device is typed as a game controller with every controller axis and button and
    // no hats, so SDL maps it as a standard pad.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    // Reading once before setting inputs picks the pad up at rest, as it would be when newly
    // plugged in.
    ASSERT_TRUE(os::readGameControllers(pads));  // the pad is opened at rest, as one plugged in is
    ASSERT_TRUE(pads[0].connected);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_Y, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);

    ASSERT_TRUE(os::readGameControllers(pads));
    ASSERT_TRUE(pads[0].connected);
    EXPECT_FALSE(pads[1].connected);
    // The three inputs set above must appear as exactly three true entries, at indices 3, 7 and
    // 11; every other button stays false.
    const bool expected[12] = {false, false, false, true, false, false, false, true, false, false, false, true};
    for (int b = 0; b < 12; ++b) EXPECT_EQ(pads[0].buttons[size_t(b)], expected[b]) << "button " << b;
    // A full-scale axis value of 32767 must read as 1.0, and the untouched right stick stays at 0.
    EXPECT_NEAR(pads[0].leftX, 1.0f, 1e-4);
    EXPECT_NEAR(pads[0].rightY, 0.0f, 1e-4);

    SDL_JoystickClose(joystick);
    // Detaching removes the device, and the next read must report slot 0 as disconnected.
    SDL_JoystickDetachVirtual(index);
    ASSERT_TRUE(os::readGameControllers(pads));
    EXPECT_FALSE(pads[0].connected) << "a pad pulled out is forgotten";
}

}  // namespace
