#pragma once
// Key polling. The player never handles input events: once per frame it asks whether a key is held
// down, Escape first (then the arrows and the authors' transport keys). The source behind the question is
// the window (which pumps its events when asked for Escape, so it stays responsive), nothing at all when
// headless, or a scripted source in tests.

#include <array>
#include <cstdint>
#include <functional>

namespace os {

enum class Key : uint8_t {
    Escape,
    Left,
    Right,
    // The authors' transport and overlay (app/transport.h says what each does).
    Space,
    Period,
    PageUp,
    PageDown,
    LeftBracket,
    RightBracket,
    Backspace,
    Minus,
    Equals,
    Digit0,
    F1,
    F12,
};
constexpr int kKeyCount = int(Key::F12) + 1;

class KeySource {
public:
    virtual ~KeySource() = default;
    virtual bool isDown(Key key) = 0;
};

// No keyboard: nothing is ever down.
class NoKeys : public KeySource {
public:
    bool isDown(Key) override { return false; }
};

// Keys decided by a function, for tests and offline runs.
class ScriptedKeys : public KeySource {
public:
    explicit ScriptedKeys(std::function<bool(Key)> decide) : decide_(std::move(decide)) {}
    bool isDown(Key key) override { return decide_(key); }

private:
    std::function<bool(Key)> decide_;
};

// The process-wide key source (no keys until one is installed; the caller keeps it alive).
void useKeySource(KeySource* source);
bool keyDown(Key key);

}  // namespace os
