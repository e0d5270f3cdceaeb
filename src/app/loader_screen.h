#pragma once
// The loader screen: the loader picture over the whole screen and, over it, the left part of the bar
// picture growing with the progress, on a background that fades from white to black. Shown while the
// demo description loads and its scenes are prepared (the timeline calls `drawLoaderScreen` with the
// fraction of work done).

#include "render/textures/texture_handle.h"

namespace app {

// Reads the size of render target 0 and loads "loader.jpg" and "loader_bar.jpg" as textures, the way
// scripts load theirs: a missing file stops the demo ("Error loading texture (name) - Abort"); bytes that
// do not decode give an empty handle.
void initLoaderScreen();
// One loader frame for `progress` in 0..1. Escape held down ends the process with exit code 1.
void drawLoaderScreen(float progress);
// Draws the left `fraction` of `image` over the left `fraction` of the screen; nothing for an empty handle.
void drawLoaderQuad(const render::TextureHandle& image, float fraction);

}  // namespace app
