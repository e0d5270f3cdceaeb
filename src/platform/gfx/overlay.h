#pragma once
// An on-screen overlay drawn with Dear ImGui on the device's OpenGL context: the frame's panels are built
// by a callback and drawn into the framebuffer bound for drawing. The overlay only draws; it never reads
// input (the player polls its keys itself), so it needs no window backend.

#include <functional>
#include <string>

struct ImGuiContext;

namespace gfx {

class Overlay {
public:
    // The colour of a panel's background, straight alpha (tests derive expected pixels from it).
    static constexpr float kPanelBackground[4] = {0.05f, 0.05f, 0.08f, 0.80f};

    // Needs a current OpenGL 3.3 context; the overlay lives no longer than it.
    Overlay();
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // One overlay frame of `width` x `height` pixels, `seconds` after the previous one: `build` makes the
    // ImGui windows, which are then drawn.
    void draw(int width, int height, double seconds, const std::function<void()>& build);

private:
    ImGuiContext* context_ = nullptr;
};

}  // namespace gfx
