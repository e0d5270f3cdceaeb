/*
 * Formats the progress figures into one line and decides after each frame whether to print it,
 * measuring speed against the wall time since construction.
 */
#include "app/render_progress.h"

#include <cmath>
#include <cstdio>

namespace app {

std::string progressText(const ProgressFigures& f) {
    char text[160];
    int used = std::snprintf(text, sizeof text, "frame %lld/%lld  t %.2f s", (long long)f.frame,
                             (long long)f.frames, f.demoTime);
    // Speed and time left are appended after the frame part only once a speed has been measured.
    if (f.speed > 0.0)
        std::snprintf(text + used, sizeof text - size_t(used), "  %.2fx real time  %.0f s left", f.speed,
                      std::ceil(f.wallSecondsLeft));
    return text;
}

RenderProgress::RenderProgress(double fps, bool terminal) : fps_(fps), terminal_(terminal) {}

void RenderProgress::frameDone(int64_t frame, int64_t frames, double demoTime) {
    const bool last = frame >= frames;
    // A terminal rewrites on every 10th frame and on the last; a log prints when a tenth is
    // crossed: of 300 frames, frame 30 prints (1 against 0), frame 31 does not.
    const bool due = terminal_ ? frame % 10 == 0 || last : frame * 10 / frames != (frame - 1) * 10 / frames;
    if (!due) return;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    ProgressFigures figures{frame, frames, demoTime, 0.0, 0.0};
    if (wall > 0.0) {
        // Frame 60 at 30 fps is 2 demo seconds; after 1 wall second that is 2x, and the 240 frames
        // left then take 4 s.
        figures.speed = double(frame) / fps_ / wall;
        figures.wallSecondsLeft = double(frames - frame) / fps_ / figures.speed;
    }
    const std::string text = progressText(figures);
    if (terminal_) {
        std::fprintf(stderr, "\rdemoplayer: %s   ", text.c_str());
        lineOpen_ = true;
    } else {
        std::fprintf(stderr, "demoplayer: %s\n", text.c_str());
    }
}

void RenderProgress::finish() {
    if (lineOpen_) std::fprintf(stderr, "\n");
    lineOpen_ = false;
}

}  // namespace app
