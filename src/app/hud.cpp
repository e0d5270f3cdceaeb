/*
 * Runs the authors' overlay. frame() is called once per frame: it stores the interval since the
 * previous frame in a ring of kFrameHistory entries, keeps the demo time and a pointer to the
 * transport, and installs or removes the device's draw callback only when visibility changes. The
 * device then calls draw() with the window size, which builds a status panel with the frame-time
 * graph, the playback keys and the log tail, plus a problems window that appears even when the
 * panel is hidden. The destructor removes the callback because it captures this.
 */
#include "app/hud.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "app/transport.h"
#include "demo/demo.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "platform/gfx/overlay.h"
#include "platform/os/log_tail.h"

namespace app {
namespace {

// At most 159 characters are kept; the pattern may use up to three doubles, and unused arguments
// are ignored.
std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// Example: paused at speed 1.5 with only loop start 2 set gives "paused  1.50x  loop 2.00 - (set
// B)"; with only the end 7 set, the loop reads "0 - 7.00".
std::string transportLine(const Transport& transport) {
    std::string line = transport.paused() ? "paused" : "playing";
    line += format("  %.2fx", transport.speed());
    if (transport.loopStart() || transport.loopEnd()) {
        line += "  loop " +
                (transport.loopStart() ? format("%.2f", *transport.loopStart()) : std::string("0")) + " - " +
                (transport.loopEnd() ? format("%.2f", *transport.loopEnd()) : std::string("(set B)"));
    }
    return line;
}

// Bottom left, in the font's fixed-width cells, so a caret stays under the column it marks.
void drawProblems(const std::vector<std::string>& problems, int height) {
    if (problems.empty()) return;
    // Pivot (0, 1) anchors the window's bottom-left corner 8 px in from the screen's bottom-left.
    ImGui::SetNextWindowPos(ImVec2(8, float(height) - 8), ImGuiCond_Always, ImVec2(0, 1));
    ImGui::Begin(
        "problems", nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs);
    for (const std::string& problem : problems)
        ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.35f, 1.0f), "%s", problem.c_str());
    ImGui::End();
}

// The printed lines under the keys; warnings in the problems' warm colour so they stand out.
void drawLog(const std::vector<os::LogLine>& lines) {
    if (lines.empty()) return;
    ImGui::Separator();
    for (const os::LogLine& line : lines) {
        if (line.warning) {
            ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.3f, 1.0f), "%s", line.text.c_str());
        } else {
            ImGui::TextUnformatted(line.text.c_str());
        }
    }
}

}  // namespace

Hud::Hud(const demo::Demo* demo) : demo_(demo) {}

Hud::~Hud() {
    // The callback captures this, so it is cleared whenever this Hud installed one and a device
    // still exists.
    if (shown_ && engine.device) engine.device->setWindowOverlay({});
}

void Hud::frame(float demoTime, const Transport& transport) {
    const auto now = std::chrono::steady_clock::now();
    // The first frame has no previous time, so the first interval is recorded on the second call,
    // each one overwriting the oldest slot.
    if (frameCount_ > 0)
        frameMs_[frameCount_ % kFrameHistory] =
            std::chrono::duration<float, std::milli>(now - lastFrame_).count();
    ++frameCount_;
    lastFrame_ = now;
    time_ = demoTime;
    transport_ = &transport;
    // Problems are fetched every frame, so the overlay appears as soon as any is reported, even
    // with the panel toggled off.
    if (problemSource_) problems_ = problemSource_();
    const bool show = transport.overlayVisible() || !problems_.empty();
    // The device is told only when visibility flips, not on every frame.
    if (show == shown_ || !engine.device) return;
    shown_ = show;
    if (shown_)
        engine.device->setWindowOverlay([this](int width, int height) { draw(width, height); });
    else
        engine.device->setWindowOverlay({});
}

std::vector<os::LogLine> Hud::logLines() const {
    // Without a log source the list is empty.
    return log_ ? log_->last(kLogLines) : std::vector<os::LogLine>{};
}

double Hud::framesPerSecond() const {
    // frameCount_ calls have recorded frameCount_ - 1 intervals, capped at the ring size. With
    // three calls, slots 2 and 1 hold intervals; 16 and 18 ms give 1000 × 2 / 34 ≈ 58.8 fps.
    const size_t noted = std::min(frameCount_ > 0 ? frameCount_ - 1 : 0, kFrameHistory);
    if (noted == 0) return 0.0;
    double total = 0.0;
    for (size_t i = 0; i < noted; ++i) total += frameMs_[(frameCount_ - 1 - i) % kFrameHistory];
    return total > 0.0 ? 1000.0 * double(noted) / total : 0.0;
}

std::vector<std::string> Hud::statusLines(float t, const Transport& transport) const {
    std::vector<std::string> lines;
    lines.push_back(format("time %.3f s   %.1f fps", t, framesPerSecond()));
    lines.push_back(transportLine(transport));
    if (!demo_) return lines;
    // Tags in time order, the one playback last passed marked.
    std::vector<std::pair<float, std::string>> tags;
    for (const auto& [name, seconds] : demo_->timeTags) tags.emplace_back(seconds, name);
    std::sort(tags.begin(), tags.end());
    for (size_t i = 0; i < tags.size(); ++i) {
        // A tag is current when it is at or before t and the next tag is later. With tags at 0, 5
        // and 9 and t = 6, the tag at 5 is marked; before the first tag, none is.
        const bool current = tags[i].first <= t && (i + 1 == tags.size() || tags[i + 1].first > t);
        lines.push_back((current ? "> tag " : "  tag ") + tags[i].second + format(" %.2f", tags[i].first));
    }
    for (size_t layer = 0; layer < demo_->layers.size(); ++layer) {
        for (const demo::Scene& scene : demo_->layers[layer]) {
            if (!scene.enabled || !scene.activeAt(t)) continue;
            // An end of -1 marks an open-ended scene. An empty or inverted range shows 0% instead
            // of dividing by zero; start 10, end 20 and t = 15 give 50%.
            const bool openEnded = scene.end == -1;
            const double progress = openEnded || scene.end <= scene.start
                                        ? 0.0
                                        : 100.0 * (t - scene.start) / (scene.end - scene.start);
            lines.push_back(format("layer %.0f  ", double(layer)) + scene.name +
                            (openEnded
                                 ? format("  from %.2f s", scene.start)
                                 : format("  %.0f%%  (%.2f - %.2f s)", progress, scene.start, scene.end)));
        }
    }
    return lines;
}

void Hud::draw(int width, int height) {
    if (!overlay_) overlay_ = std::make_unique<gfx::Overlay>();
    overlay_->draw(width, height,
                   frameCount_ > 1 ? frameMs_[(frameCount_ - 1) % kFrameHistory] / 1000.0 : 0.0, [&] {
                       drawProblems(problems_, height);
                       // The problems window has already been drawn, so it shows even when the
                       // panel is off.
                       if (!transport_->overlayVisible()) return;
                       ImGui::SetNextWindowPos(ImVec2(8, 8));
                       ImGui::SetNextWindowBgAlpha(gfx::Overlay::kPanelBackground[3]);
                       ImGui::Begin("demoplayer", nullptr,
                                    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoInputs);
                       for (const std::string& line : statusLines(time_, *transport_))
                           ImGui::TextUnformatted(line.c_str());
                       // The graph in history order, oldest first.
                       std::array<float, kFrameHistory> ordered{};
                       for (size_t i = 0; i < kFrameHistory; ++i)
                           ordered[i] = frameMs_[(frameCount_ + i) % kFrameHistory];
                       // The scale is fixed at 0 to 50 ms, so slower frames are clipped at the
                       // top.
                       ImGui::PlotLines("ms", ordered.data(), int(ordered.size()), 0, nullptr, 0.0f, 50.0f,
                                        ImVec2(240, 48));
                       ImGui::Separator();
                       for (const KeyHelp& key : playbackKeys()) ImGui::Text("%-20s %s", key.key, key.does);
                       drawLog(logLines());
                       ImGui::End();
                   });
}

}  // namespace app
