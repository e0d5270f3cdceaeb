/*
 * Draws the loading screen through the device. initLoaderScreen must run first: it stores the size
 * of render target 0 in shellState and loads both pictures, and drawLoaderScreen and
 * drawLoaderQuad then read them. Each drawLoaderScreen call is a whole frame: clear, full picture,
 * bar cut to the progress, present.
 */
#include "app/loader_screen.h"

#include <cstdio>
#include <cstdlib>

#include "app/shell_state.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"
#include "platform/os/keys.h"
#include "render/textures/texture_handler.h"

namespace app {

void initLoaderScreen() {
    gfx::Surface* target = nullptr;
    engine.device->GetRenderTarget(0, &target);
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    // GetRenderTarget adds a reference to the surface, and only its description is needed, so it
    // is released at once.
    target->Release();
    shellState.targetWidth = int32_t(desc.Width);
    shellState.targetHeight = int32_t(desc.Height);
    shellState.loaderImage = render::loadTextureFile("loader.jpg");
    shellState.loaderBarImage = render::loadTextureFile("loader_bar.jpg");
}

void drawLoaderScreen(float progress) {
    if (os::keyDown(os::Key::Escape)) std::exit(1);
    gfx::Device* device = engine.device;
    device->BeginScene();
    // The background grey comes from the progress: 0 gives 255 (white), 0.5 gives 127, and 1 gives
    // 0 (black). The mask keeps the value to one byte.
    const uint32_t grey = uint32_t(int32_t(255.0f - 255.0f * progress)) & 0xffu;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, grey, grey, grey), 1.0f,
                  0);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    drawLoaderQuad(shellState.loaderImage, 1.0f);
    drawLoaderQuad(shellState.loaderBarImage, progress);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

void drawLoaderQuad(const render::TextureHandle& image, float fraction) {
    if (!image.get()) return;
    gfx::Device* device = engine.device;
    struct Vertex {
        float x, y, z, rhw, u, v;
    };
    // Only the width shrinks, and u stops at fraction, so the bar is cropped rather than squeezed:
    // a fraction of 0.25 on an 800-wide target draws x 0..200 with u 0..0.25.
    const float w = float(shellState.targetWidth) * fraction, h = float(shellState.targetHeight);
    // No half-pixel offset: the picture is meant to cover exactly the pixels whose centres lie inside.
    const Vertex quad[4] = {
        {0, 0, 0, 1, 0, 0}, {w, 0, 0, 1, fraction, 0}, {0, h, 0, 1, 0, 1}, {w, h, 0, 1, fraction, 1}};
    device->SetTexture(0, image.get());
    // Depth testing and writing are off, so the quad covers whatever is already there. Depth
    // writes are switched back on after the draw.
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
}

}  // namespace app
