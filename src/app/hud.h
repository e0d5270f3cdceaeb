#pragma once
// The authors' overlay (F1): demo time and time tags, the frame-time graph and frame rate, the transport
// (pause, speed, loop marks), the active scenes of each layer with their progress, the playback keys, and
// the last lines the program printed, warnings highlighted.
// Live play only: it draws into the window after the frame went to any sink, so screenshots and renders
// never show it. Hidden, it costs the frame loop one clock reading. Problems (a scriplet that does not
// compile after a change) are shown even when the overlay is hidden.

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace demo {
class Demo;
}
namespace gfx {
class Overlay;
}
namespace os {
class LogTail;
struct LogLine;
}  // namespace os

namespace app {

class Transport;

class Hud {
public:
    // `demo` (may be null) supplies tags and scenes; it outlives the overlay.
    explicit Hud(const demo::Demo* demo);
    ~Hud();

    // Once per frame, before Present: notes the frame time and, while the transport shows the overlay,
    // has the device draw it over this frame's window picture.
    void frame(float demoTime, const Transport& transport);

    // Where the problems to show come from (live reload's compile errors): while there are any, they are
    // on screen whether or not the overlay is.
    void setProblemSource(std::function<std::vector<std::string>()> source) {
        problemSource_ = std::move(source);
    }

    // Where the printed lines the panel ends with come from (may be null; outlives the overlay).
    void setLogSource(const os::LogTail* log) { log_ = log; }
    // The printed lines the panel shows, oldest first: the last kLogLines of the log source.
    static constexpr size_t kLogLines = 8;
    std::vector<os::LogLine> logLines() const;

    // The overlay's text at demo time `t`, line by line (what the panel shows besides the graph).
    std::vector<std::string> statusLines(float t, const Transport& transport) const;
    // Frames per second over the frame times noted so far (0 before two frames).
    double framesPerSecond() const;

private:
    void draw(int width, int height);

    const demo::Demo* demo_;
    std::unique_ptr<gfx::Overlay> overlay_;  // made when first shown, on the device's context
    static constexpr size_t kFrameHistory = 120;
    std::array<float, kFrameHistory> frameMs_{};
    size_t frameCount_ = 0;
    std::chrono::steady_clock::time_point lastFrame_{};
    bool shown_ = false;
    float time_ = 0.0f;
    const Transport* transport_ = nullptr;
    std::function<std::vector<std::string>()> problemSource_;
    const os::LogTail* log_ = nullptr;
    std::vector<std::string> problems_;
};

}  // namespace app
