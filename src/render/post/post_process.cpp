/*
 * Builds and runs a blur made of 17 shifted full-screen quads drawn back and forth between two
 * render-target textures. createBlur fills one vertex buffer with the quads, each offset from the
 * screen rectangle by multiples of two step lengths taken from the width and strength. It also
 * records each quad's weight and target-switch code. executePostProcess copies the current frame
 * into the first texture, then draws the quads in table order, each sampling one texture while
 * rendering into the other, with weight × k in the texture factor. It switches targets where a
 * quad's code says so, then puts back the render target and sampler states and turns z writes on.
 */
#include "render/post/post_process.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "platform/gfx/vertex_buffer.h"
#include "render/color_packing.h"

namespace render {
namespace {

struct QuadVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 28);

// For targetSwitch, as executePostProcess reads it: 0 keeps the current target, -1 makes the first
// texture the target and samples the second, and -2 does the reverse.
struct QuadRecipe {
    float dxF, dxG, dyF, dyG;  // the shift as multiples of f and g
    float weight;
    int32_t targetSwitch;
};

// The table of the 17 quads, in drawing order.
constexpr QuadRecipe kQuadTable[PostProcessData::kQuads] = {
    {0, 0, 0, 0, 0.3f, 0},   {1, 0, 0, 0, 0.6f, 0},  {-1, 0, 0, 0, 0.6f, 0}, {2, 0, 0, 0, 0.45f, -1},
    {-2, 0, 0, 0, 0.45f, 0}, {0, 1, 0, 0, 0.6f, -2}, {0, -1, 0, 0, 0.6f, 0}, {0, 2, 0, 0, 0.45f, -2},
    {0, -2, 0, 0, 0.45f, 0}, {0, 0, 1, 0, 0.6f, -1}, {0, 0, -1, 0, 0.6f, 0}, {0, 0, 2, 0, 0.45f, -2},
    {0, 0, -2, 0, 0.45f, 0}, {0, 0, 0, 1, 0.6f, -2}, {0, 0, 0, -1, 0.6f, 0}, {0, 0, 0, 2, 0.45f, -1},
    {0, 0, 0, -2, 0.45f, 0},
};

// Level 0 is the full-size surface, the one that is drawn into and copied.
gfx::Surface* levelZero(gfx::Texture* texture) {
    gfx::Surface* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    return surface;
}

}  // namespace

PostProcessData::~PostProcessData() {
    if (quadBuffer) quadBuffer->Release();
}

PostProcessHandle createBlur(int32_t width, int32_t height, double strength) {
    if (!engine.device) return {};
    auto* data = new PostProcessData;
    // 1904 bytes is exactly 17 quads × 4 vertices × 28 bytes.
    if (engine.device->CreateVertexBuffer(1904, D3DUSAGE_WRITEONLY, data->fvf, D3DPOOL_DEFAULT,
                                          &data->quadBuffer, nullptr) != D3D_OK) {
        delete data;
        return {};
    }
    void* locked = nullptr;
    data->quadBuffer->Lock(0, 0, &locked, 0);
    const float w = float(width), h = float(height);
    // These are two step lengths in pixels. At width 640 and strength 1, f = 640 / 128 × 2 = 10
    // and g = 15, so quad 1 moves right by 10, quad 3 by 20 and quad 5 by 15.
    const float f = float(double(width) / 128 * strength * 2), g = float(double(width) / 128 * strength * 3);
    // These are the pre-transformed (rhw 1) corners of the w × h screen rectangle, with UVs
    // covering the whole texture, in strip order.
    const QuadVertex full[4] = {{0, 0, 0, 1, 0xffffffffu, 0, 0},
                                {w, 0, 0, 1, 0xffffffffu, 1, 0},
                                {0, h, 0, 1, 0xffffffffu, 0, 1},
                                {w, h, 0, 1, 0xffffffffu, 1, 1}};
    auto* vertices = static_cast<QuadVertex*>(locked);
    for (uint32_t quad = 0; quad < PostProcessData::kQuads; ++quad) {
        const QuadRecipe& recipe = kQuadTable[quad];
        const float dx = recipe.dxF * f + recipe.dxG * g, dy = recipe.dyF * f + recipe.dyG * g;
        for (int corner = 0; corner < 4; ++corner) {
            QuadVertex v = full[corner];
            v.x += dx;
            v.y += dy;
            // Quad n occupies vertices 4n to 4n + 3, which matches the start vertex the draw loop
            // passes.
            vertices[quad * 4 + corner] = v;
        }
        data->weights[quad] = recipe.weight;
        data->targetSwitch[quad] = recipe.targetSwitch;
    }
    data->quadBuffer->Unlock();
    return PostProcessHandle::create(data);
}

void executePostProcess(const PostProcessHandle& blur, const TextureHandle& first,
                        const TextureHandle& second, float k) {
    gfx::Device* device = engine.device;
    gfx::Texture* a = first.get();
    gfx::Texture* b = second.get();
    // Both textures must be render targets because each one is drawn into. They must differ
    // because every pass reads one while writing the other.
    if (!device || !blur.get() || !blur->quadBuffer || !a || !b || a == b ||
        !(a->usage() & D3DUSAGE_RENDERTARGET) || !(b->usage() & D3DUSAGE_RENDERTARGET))
        return;
    const PostProcessData& data = *blur.get();
    gfx::Surface* surfaceA = levelZero(a);
    gfx::Surface* surfaceB = levelZero(b);
    gfx::Surface* old = nullptr;
    device->GetRenderTarget(0, &old);

    device->EndScene();
    // The second texture is the first target, because the opening quads sample the first texture,
    // which receives the frame copy below.
    device->SetRenderTarget(0, surfaceB);
    device->BeginScene();
    // The frame so far into the first texture: the screen's rectangle, within the target (a rectangle
    // beyond it would make the whole copy fail).
    const RECT screen{0, 0, std::min<int32_t>(engine.screenWidth, int32_t(old->desc().Width)),
                      std::min<int32_t>(engine.screenHeight, int32_t(old->desc().Height))};
    if (screen.right > 0 && screen.bottom > 0)
        device->StretchRect(old, &screen, surfaceA, nullptr, D3DTEXF_LINEAR);

    device->SetTexture(0, a);
    device->SetFVF(data.fvf);
    device->SetStreamSource(0, data.quadBuffer, 0, data.stride);
    const D3DSAMPLERSTATETYPE saved[4] = {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_ADDRESSU,
                                          D3DSAMP_ADDRESSV};
    DWORD savedValues[4] = {};
    // The four sampler states are read first so they can be put back after the passes.
    for (int i = 0; i < 4; ++i) device->GetSamplerState(0, saved[i], &savedValues[i]);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // Clears the second texture to transparent black before the first quads are drawn into it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);

    int32_t lastSwitch = 0;
    for (uint32_t quad = 0; quad < data.quadCount && quad < PostProcessData::kQuads; ++quad) {
        // lastSwitch keeps the last nonzero code. With all 17 quads, that is quad 15's -1, which
        // leaves the result in the first texture and skips the copy below.
        if (data.targetSwitch[quad] != 0) lastSwitch = data.targetSwitch[quad];
        if (data.targetSwitch[quad] == -1) {
            device->EndScene();
            device->SetRenderTarget(0, surfaceA);
            device->BeginScene();
            device->SetTexture(0, b);
        } else if (data.targetSwitch[quad] == -2) {
            device->EndScene();
            device->SetRenderTarget(0, surfaceB);
            device->BeginScene();
            device->SetTexture(0, a);
        }
        // factorByte turns weights[quad] × k into a byte, which goes in the texture factor's top
        // (alpha) byte; the other channels stay 0.
        device->SetRenderState(D3DRS_TEXTUREFACTOR, factorByte(data.weights[quad] * k) << 24);
        device->DrawPrimitive(D3DPRIMITIVETYPE(data.primitiveType), 4 * quad, data.primitivesPerQuad);
    }

    for (int i = 0; i < 4; ++i) device->SetSamplerState(0, saved[i], savedValues[i]);
    device->EndScene();
    // The result is in the second texture unless the last switch made the first one the target.
    if (lastSwitch != -1) device->StretchRect(surfaceB, nullptr, surfaceA, nullptr, D3DTEXF_NONE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    // The original target returns before the scene is reopened for the rest of the frame.
    device->SetRenderTarget(0, old);
    device->BeginScene();
    device->SetTexture(0, nullptr);
    // Releases the references that GetSurfaceLevel and GetRenderTarget added to the three
    // surfaces.
    surfaceA->Release();
    surfaceB->Release();
    old->Release();
}

}  // namespace render
