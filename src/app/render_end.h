#pragma once
// Where an offline render stops. `--to` decides when given; otherwise the whole demo plays: to the end of
// its timeline, or to the end of its music when scenes run open-ended. A script's end request stops any
// render earlier. Asked again after every frame, since the music may start during the render.

#include <optional>
#include <string>

namespace app {

struct RenderEnd {
    double seconds = 0.0;
    std::string reason;  // for the line announcing the render: "--to", "the last scene's end", ...
};

// `timelineEnd`: the latest scene end, none for open-ended scenes; `musicSeconds`: the music's end in
// demo time, 0 without music. With neither, the render covers `fallbackSeconds` from `from`.
RenderEnd renderEnd(std::optional<double> to, std::optional<float> timelineEnd, double musicSeconds,
                    double from, double fallbackSeconds);

// Frames at from, from + 1/fps, ... strictly before `end`; at least one.
int64_t framesBetween(double from, double end, double fps);

}  // namespace app
