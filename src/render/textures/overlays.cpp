/*
 * Draws a texture over the frame as one two-triangle strip, either in screen space from pixel
 * positions or in clip space for the vertex-shader paths. Each public call does nothing without a
 * texture and a device. drawStrip binds the texture to stage 0, turns depth writes off for the
 * draw and back on afterwards, and draws from user memory, so no vertex buffer is needed.
 */
#include "render/textures/overlays.h"

#include <cstring>

#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "render/state_recipes.h"

namespace render {
namespace {

struct ScreenVertex {
    float x, y, z, rhw, u, v;
};
struct SpaceVertex {
    float x, y, z, u, v;
};

template <class Vertex>
void drawStrip(const TextureHandle& texture, DWORD fvf, const Vertex (&quad)[4]) {
    gfx::Device* device = engine.device;
    device->SetTexture(0, texture.get());
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetFVF(fvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
}

void drawScreenQuad(const TextureHandle& texture, float left, float top, float right, float bottom, float tu0,
                    float tv0, float tu1, float tv1) {
    // The vertex order top-left, top-right, bottom-left, bottom-right forms the strip's two
    // triangles. rhw 1 with z 0 gives pre-transformed vertices at the near plane.
    const ScreenVertex quad[4] = {{left, top, 0, 1, tu0, tv0},
                                  {right, top, 0, 1, tu1, tv0},
                                  {left, bottom, 0, 1, tu0, tv1},
                                  {right, bottom, 0, 1, tu1, tv1}};
    drawStrip(texture, D3DFVF_XYZRHW | D3DFVF_TEX1, quad);
}

void drawClipSpaceQuad(const TextureHandle& texture) {
    // The clip-space corners (-1, 1) to (1, -1) cover the whole viewport, with v running downward.
    const SpaceVertex quad[4] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
    drawStrip(texture, D3DFVF_XYZ | D3DFVF_TEX1, quad);
}

bool ready(const TextureHandle& texture) {
    return texture.get() && engine.device;
}

}  // namespace

void renderOverlay(const TextureHandle& texture, int x, int y) {
    if (!ready(texture)) return;
    // The half-pixel shift lines texel centres up with pixel centres under Direct3D 9's
    // rasterisation rules. For x = 0 on a 640-wide screen the quad spans -0.5 to 639.5.
    const float left = float(x) - 0.5f, top = float(y) - 0.5f;
    drawScreenQuad(texture, left, top, float(engine.screenWidth) + left, float(engine.screenHeight) + top, 0,
                   0, 1, 1);
}

void renderOverlayForVertexShader(const TextureHandle& texture) {
    if (ready(texture)) drawClipSpaceQuad(texture);
}

void renderSupersampleOverlayForVertexShader(const TextureHandle& texture) {
    if (!ready(texture)) return;
    gfx::Device* device = engine.device;
    D3DMATRIX saved{};
    device->GetTransform(D3DTS_VIEW, &saved);
    // Draws the quad four times, with the view matrix translated by (0,0), (1,0), (0,1) and (1,1).
    // The saved view matrix is restored afterwards.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            D3DMATRIX shift{};
            shift._11 = shift._22 = shift._33 = shift._44 = 1;
            shift._41 = float(i);
            shift._42 = float(j);
            device->SetTransform(D3DTS_VIEW, &shift);
            drawClipSpaceQuad(texture);
        }
    // Finishes with the blendOp_null recipe, which leaves blending off.
    applyBlendOpNull();
    device->SetTransform(D3DTS_VIEW, &saved);
}

void renderRegionOverlay(const TextureHandle& texture, float x, float y, float sw, float sh, float tu0,
                         float tv0, float tu1, float tv1) {
    if (!ready(texture)) return;
    const int32_t w = engine.screenWidth, h = engine.screenHeight;
    const float halfWidth = sw * float(w) * 0.5f, halfHeight = sh * float(h) * 0.5f;
    // x and y are offsets from the centre in fractions of the screen, and w / 2 is integer
    // division. For w = 640, x = 0.25 and sw = 0.5: cx = 160 + 320 = 480 and halfWidth = 160, so
    // the quad spans 320 to 639.
    const float cx = float(w) * x + float(w / 2), cy = float(h) * y + float(h / 2);
    drawScreenQuad(texture, cx - halfWidth, cy - halfHeight, cx + halfWidth - 1, cy + halfHeight - 1, tu0,
                   tv0, tu1, tv1);
}

}  // namespace render
