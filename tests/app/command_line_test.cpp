/*
 * Tests parseCommandLine and usageText. Valid argument lists fill Options in any order with the
 * given values or the defaults, each bad list fails with one line naming its problem, and the help
 * text lists every option row and every playback key together with its description.
 */
#include "app/command_line.h"

#include "app/transport.h"

#include <gtest/gtest.h>

namespace app::testing {
namespace {

// Options and the package name are mixed freely; --no-vsync clears vsync.
TEST(CommandLine, ReadsThePackageAndOptionsInAnyOrder) {
    Options o;
    std::string error;
    ASSERT_TRUE(parseCommandLine(
        {"--no-dialog", "demo.dat", "--mode", "1280x720", "--windowed", "--no-vsync"}, o, error))
        << error;
    EXPECT_EQ(o.target, "demo.dat");
    EXPECT_EQ(o.mode, "1280x720");
    EXPECT_TRUE(o.windowed && o.noDialog && !o.vsync);

    // Both "--render=out" and separate values are read; --to is optional, so it is dereferenced
    // only after being given.
    Options r;
    ASSERT_TRUE(parseCommandLine({"--render=out", "--fps", "60", "--from", "1.5", "--to", "3"}, r, error))
        << error;
    EXPECT_EQ(r.renderOut, "out");
    EXPECT_EQ(r.fps, 60.0);
    EXPECT_EQ(r.from, 1.5);
    EXPECT_EQ(*r.to, 3.0);

    // A screenshot request alone makes the run offline.
    Options s;
    ASSERT_TRUE(parseCommandLine({"x/main.demo", "--screenshot", "2.5", "shot.png"}, s, error)) << error;
    EXPECT_EQ(s.screenshotTime, 2.5);
    EXPECT_EQ(s.screenshotOut, "shot.png");
    EXPECT_TRUE(s.offline());

    Options sized;
    ASSERT_TRUE(parseCommandLine({"--headless", "--size", "3840x2160", "--fps", "25"}, sized, error))
        << error;
    EXPECT_EQ(sized.sizeWidth, 3840);
    EXPECT_EQ(sized.sizeHeight, 2160);
    EXPECT_FALSE(sized.to) << "no --to: the whole demo";

    // No arguments at all is valid and leaves the defaults: no package, 1024x768, vsync on, not
    // windowed.
    Options empty;
    ASSERT_TRUE(parseCommandLine({}, empty, error));
    EXPECT_TRUE(empty.target.empty());
    EXPECT_EQ(empty.mode, "1024x768");
    EXPECT_TRUE(empty.vsync);
    EXPECT_FALSE(empty.windowed);
}

TEST(CommandLine, RejectsBadInputWithOneLineNamingTheProblem) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // Several cases are valid on their own but fail in combination, such as --fps or --size
    // without --render, or --render together with --screenshot.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--mode"}, "--mode needs 1 argument"},
        {{"--mode", "big"}, "WIDTHxHEIGHT"},
        {{"--mode", "800x600x2"}, "WIDTHxHEIGHT"},
        {{"--render", "out", "--fps", "0"}, "--fps"},
        {{"--render", "out", "--fps", "abc"}, "--fps needs a number"},
        {{"--render", "out", "--from", "-1"}, "--from"},
        {{"--render", "out", "--from", "3", "--to", "2"}, "--to must be later"},
        {{"--fps", "30"}, "go with --render"},
        {{"--size", "640x360"}, "--size goes with --render"},
        {{"--render", "a", "--size", "640"}, "--size needs WIDTHxHEIGHT"},
        {{"--render", "a", "--size", "0x360"}, "--size needs WIDTHxHEIGHT"},
        {{"--render", "a", "--size", "20000x100"}, "at most 16384"},
        {{"--render", "a", "--screenshot", "1", "b.png"}, "cannot be used together"},
        {{"--screenshot", "1"}, "--screenshot needs 2 arguments"},
        {{"a.dat", "b.dat"}, "only one package"},
        {{"--windowed=yes"}, "takes no value"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parseCommandLine(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        // A message must stay on one line, so no case may produce a newline.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(CommandLine, HelpListsEveryOptionOfTheTable) {
    const std::string help = usageText();
    for (const OptionRow& option : optionTable())
        EXPECT_NE(help.find(option.name), std::string::npos) << option.name;
    // The playback keys follow the options, each with what it does.
    const size_t keys = help.find("keys while playing:");
    ASSERT_NE(keys, std::string::npos) << help;
    for (const KeyHelp& key : playbackKeys()) {
        // The +1 steps past the newline. When the key is not found, npos + 1 wraps to 0, which the
        // assertion below catches.
        const size_t at = help.find(std::string("\n  ") + key.key + " ", keys) + 1;
        ASSERT_NE(at, 0u) << key.key;
        // at points at the first of the two indent spaces, so at + 2 + the key's length is just
        // after the key. The description must be the first non-space text from there; with key
        // "F1", the spaces after it are skipped.
        EXPECT_EQ(help.find(key.does, at), help.find_first_not_of(' ', at + 2 + std::string(key.key).size()))
            << key.key;
    }
}

}  // namespace
}  // namespace app::testing
