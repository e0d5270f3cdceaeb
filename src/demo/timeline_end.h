#pragma once
// Where a demo's timeline ends, for renders of the whole demo: the latest scene end, once the time tags
// that move scenes are applied. A timeline with an open-ended scene has no end of its own (the music or
// a script's end request decides).

#include <optional>

namespace demo {

class Demo;

// The latest end of any scene, in seconds; none when a scene runs open-ended or there are no scenes.
std::optional<float> timelineEnd(const Demo& demo);

}  // namespace demo
