#pragma once
// The authors' transport: keys that pause and resume, step one frame, jump between time tags, loop
// between two marks and change the playback speed, plus the screenshot and overlay keys. It works by
// moving the frame loop's clock origin, as the arrow keys do, so everything that reads demo time (scripts,
// the music re-sync, a script's time jump) keeps working unchanged. Each key acts once per press.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/os/keys.h"

namespace app {

struct KeyHelp {
    const char* key;
    const char* does;
};
// Every key of live play with what it does, for --help and the overlay.
const std::vector<KeyHelp>& playbackKeys();

class Transport {
public:
    // Playback speeds the speed keys step through.
    static constexpr std::array<double, 8> kSpeeds = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};
    // A frame step lands on the next frame of a render at this rate, so a paused author sees the
    // pictures a default render would hold.
    static constexpr double kStepFps = 30.0;

    struct Outcome {
        bool jumped = false;        // the demo time moved by more than the clock: the music must follow
        bool pauseChanged = false;  // paused() changed this frame
        bool speedChanged = false;  // speed() changed this frame
        bool screenshot = false;    // the screenshot key was pressed
    };

    // Reads the keys and moves `clockStart` (the clock reading at demo time 0) for this frame, the clock
    // reading `now`. `tags` are the demo's time tags in seconds (any order).
    Outcome update(uint32_t now, uint32_t& clockStart, const std::vector<float>& tags);

    bool paused() const { return paused_; }
    double speed() const { return kSpeeds[size_t(speedIndex_)]; }
    std::optional<float> loopStart() const { return loopA_; }
    std::optional<float> loopEnd() const { return loopB_; }
    bool overlayVisible() const { return overlay_; }

private:
    bool pressed(os::Key key);
    void followClock(uint32_t now, uint32_t& clockStart);
    static void jumpTo(double seconds, uint32_t now, uint32_t& clockStart);
    bool jumpToTag(bool forward, uint32_t now, uint32_t& clockStart, const std::vector<float>& tags) const;

    std::array<bool, os::kKeyCount> wasDown_{};
    std::optional<uint32_t> lastNow_;
    double carryMs_ = 0.0;  // the part of a millisecond the speed left over, carried to the next frame
    int speedIndex_ = 3;
    bool paused_ = false;
    bool overlay_ = false;
    std::optional<float> loopA_, loopB_;
};

}  // namespace app
