/*
 * Turns key presses into changes of the clock origin, speed, pause, loop marks and overlay, once
 * per frame through update. update first lets followClock absorb the time that speed or pause held
 * back, then applies each key as an edge, then the loop. Jumps rewrite clockStart outright, so
 * demo time read afterwards already includes them.
 */
#include "app/transport.h"

#include <algorithm>
#include <cmath>

#include "app/frame_loop.h"

namespace app {

const std::vector<KeyHelp>& playbackKeys() {
    static const std::vector<KeyHelp> keys = {
        {"Left / Right", "seek half a second back / ahead"},
        {"Space", "pause / resume"},
        {".", "step one frame (1/30 s) and pause"},
        {"Page Up / Page Down", "jump to the previous / next time tag"},
        {"[ / ]", "set the loop start (A) / end (B): playback repeats A to B"},
        {"Backspace", "clear the loop"},
        {"- / =", "slower / faster, 0.25x to 4x (the music follows)"},
        {"0", "normal speed"},
        {"F12", "screenshot: a PNG named after the demo time, in the folder the player started in"},
        {"F1", "show / hide the overlay (time, tags, frame times, scenes, log)"},
        {"Escape", "quit"},
    };
    return keys;
}

bool Transport::pressed(os::Key key) {
    const bool down = os::keyDown(key);
    // True only on the frame the key goes down; holding the key gives no repeat.
    bool& was = wasDown_[size_t(key)];
    const bool edge = down && !was;
    was = down;
    return edge;
}

// Demo time moves `speed` milliseconds per clock millisecond, none while paused: the origin takes up the
// difference, with the fractions carried so a slowed demo does not drift.
void Transport::followClock(uint32_t now, uint32_t& clockStart) {
    // The first call only records the clock reading.
    if (lastNow_) {
        // The signed difference stays right when the 32-bit millisecond clock wraps.
        const double elapsed = double(int32_t(now - *lastNow_));
        const double advance = paused_ ? 0.0 : elapsed * speed();
        carryMs_ += elapsed - advance;
        // At 0.5x, 3 ms elapsed advance 1.5 ms: the carry is 1.5, so clockStart moves 1 ms later
        // and 0.5 waits for the next frame.
        const double whole = std::floor(carryMs_);
        carryMs_ -= whole;
        clockStart += uint32_t(int32_t(whole));
    }
    lastNow_ = now;
}

void Transport::jumpTo(double seconds, uint32_t now, uint32_t& clockStart) {
    // Negative times clamp to 0; 2.5 s at clock 10000 gives clockStart 7500.
    clockStart = now - uint32_t(int32_t(std::llround(std::max(0.0, seconds) * 1000.0)));
}

bool Transport::jumpToTag(bool forward, uint32_t now, uint32_t& clockStart,
                          const std::vector<float>& tags) const {
    const double time = demoTime(now, clockStart);
    // A sorted copy, since the tags come in any order.
    std::vector<float> sorted = tags;
    std::sort(sorted.begin(), sorted.end());
    // A millisecond of slack: the clock has millisecond steps, so a tag just jumped to reads as "here".
    if (forward) {
        const auto next =
            std::find_if(sorted.begin(), sorted.end(), [&](float t) { return t > time + 0.001; });
        if (next == sorted.end()) return false;
        jumpTo(*next, now, clockStart);
        return true;
    }
    const auto previous =
        std::find_if(sorted.rbegin(), sorted.rend(), [&](float t) { return t < time - 0.001; });
    // With no earlier tag, going back lands on 0 and still counts as a jump.
    jumpTo(previous == sorted.rend() ? 0.0 : double(*previous), now, clockStart);
    return true;
}

Transport::Outcome Transport::update(uint32_t now, uint32_t& clockStart, const std::vector<float>& tags) {
    Outcome outcome;
    followClock(now, clockStart);
    if (pressed(os::Key::Space)) {
        paused_ = !paused_;
        outcome.pauseChanged = true;
    }
    if (pressed(os::Key::Period)) {
        const double time = demoTime(now, clockStart);
        // At 1.0 s this lands on 31/30 s; the 1e-6 makes a time already on a frame go to the next
        // frame, not the same one.
        jumpTo((std::floor(time * kStepFps + 1e-6) + 1.0) / kStepFps, now, clockStart);
        // Reported as a pause change only if playback was running.
        outcome.pauseChanged |= !paused_;
        paused_ = true;
        outcome.jumped = true;
    }
    if (pressed(os::Key::PageUp)) outcome.jumped |= jumpToTag(false, now, clockStart, tags);
    if (pressed(os::Key::PageDown)) outcome.jumped |= jumpToTag(true, now, clockStart, tags);
    if (pressed(os::Key::LeftBracket)) loopA_ = demoTime(now, clockStart);
    if (pressed(os::Key::RightBracket)) loopB_ = demoTime(now, clockStart);
    if (pressed(os::Key::Backspace)) loopA_ = loopB_ = std::nullopt;
    const int speedBefore = speedIndex_;
    if (pressed(os::Key::Minus)) speedIndex_ = std::max(0, speedIndex_ - 1);
    if (pressed(os::Key::Equals)) speedIndex_ = std::min(int(kSpeeds.size()) - 1, speedIndex_ + 1);
    // Index 3 is the 1.0 entry.
    if (pressed(os::Key::Digit0)) speedIndex_ = 3;
    outcome.speedChanged = speedIndex_ != speedBefore;
    outcome.screenshot = pressed(os::Key::F12);
    if (pressed(os::Key::F1)) overlay_ = !overlay_;
    // The loop: past B, playback goes back to A (0 when only B is set). A mark at or after B is no loop.
    const float start = loopA_.value_or(0.0f);
    // Checked after the keys, so a mark set this frame already counts: with A at 2, B at 5 and
    // time 5.01, playback jumps to 2.
    if (loopB_ && *loopB_ > start && demoTime(now, clockStart) > *loopB_) {
        jumpTo(start, now, clockStart);
        outcome.jumped = true;
    }
    return outcome;
}

}  // namespace app
