/*
 * Picks where an offline render ends, by priority and with its reason, and counts the frames up to
 * that end.
 */
#include "app/render_end.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace app {

RenderEnd renderEnd(std::optional<double> to, std::optional<float> timelineEnd, double musicSeconds,
                    double from, double fallbackSeconds) {
    if (to) return {*to, "--to"};
    if (timelineEnd) return {double(*timelineEnd), "the end of the last scene"};
    if (musicSeconds > 0.0) return {musicSeconds, "the end of the music"};
    return {from + fallbackSeconds, "no end known (open-ended scenes, no music yet)"};
}

int64_t framesBetween(double from, double end, double fps) {
    // From 0 to 10 s at 30 fps this gives 300; the 1e-6 stops float error from adding a 301st
    // frame, and an end not after `from` still gives 1.
    return std::max<int64_t>(1, int64_t(std::ceil((end - from) * fps - 1e-6)));
}

}  // namespace app
