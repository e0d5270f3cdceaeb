// Where a headless run without --render puts its film: named after the demo, in the working folder,
// never in the demo's own folder.

#include "app/default_render_target.h"

#include <gtest/gtest.h>

namespace app::testing {
namespace {

TEST(DefaultRenderTarget, NamedAfterTheDemoAndNeverInsideIt) {
    struct Case {
        const char* name;
        std::string target, working;
        bool video;
        std::string out;
    };
    // Each case gives the target as typed, the working folder and whether a video can be made.
    // With video the film is NAME.mp4; without it, it is a NAME-frames folder. A loose demo is
    // named after its folder.
    const Case cases[] = {
        {"no target: demo.dat", "", "/home/u", true, "/home/u/demo.mp4"},
        {"a package's name without .dat", "../films/party.dat", "/home/u/x", true, "/home/u/x/party.mp4"},
        {"frames without ffmpeg", "party.dat", "/home/u", false, "/home/u/party-frames"},
        {"a loose demo elsewhere: in the working folder", "demos/flight/main.demo", "/home/u", true,
         "/home/u/flight.mp4"},
        {"backslashes as the demo wrote them", "demos\\flight\\main.demo", "/home/u", false,
         "/home/u/flight-frames"},
        {"played from its own folder: beside it", "main.demo", "/home/u/flight", true, "/home/u/flight.mp4"},
        {"played from inside its folder: beside it", "../main.demo", "/home/u/flight/shots", false,
         "/home/u/flight-frames"},
        {"a sibling folder with a longer name is not inside", "../flight/main.demo", "/home/u/flight2", true,
         "/home/u/flight2/flight.mp4"},
    };
    for (const Case& c : cases) EXPECT_EQ(defaultRenderTarget(c.target, c.working, c.video), c.out) << c.name;
}

}  // namespace
}  // namespace app::testing
