#pragma once
// A texture drawn as a screen overlay on stage 0: a two-triangle strip, with depth writes off for the
// draw (directly on the device) and every other state the caller's.

#include "render/textures/texture_handle.h"

namespace render {

// A screen-sized quad moved by (x, y) pixels, with Direct3D's half-pixel offset so texels land 1:1 on
// pixels of a screen-sized texture.
void renderOverlay(const TextureHandle& texture, int x, int y);
// The clip-space full-screen quad, for an active vertex shader that passes positions through.
void renderOverlayForVertexShader(const TextureHandle& texture);
// That quad four times with the view moved by (0..1, 0..1); then the blendOp_null recipe and the view as
// it was.
void renderSupersampleOverlayForVertexShader(const TextureHandle& texture);
// A quad centred at (x, y) screen fractions from the screen's centre, scaled by (sw, sh) of the screen,
// showing the texture region (tu0, tv0) - (tu1, tv1).
void renderRegionOverlay(const TextureHandle& texture, float x, float y, float sw, float sh, float tu0,
                         float tv0, float tu1, float tv1);

}  // namespace render
