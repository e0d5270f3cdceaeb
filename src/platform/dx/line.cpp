/*
 * Draws screen-space polylines as triangle lists of pre-transformed, coloured vertices.
 * segmentVertices turns one segment into strips laid across it and carries antialiasing coverage
 * in vertex alpha. Draw joins all segments of a polyline into one draw call. Begin records the
 * states listed in kStates and kStage, the vertex format and texture 0, then sets its own; End
 * writes the saved values back. Draw brackets itself with Begin and End when the caller has not
 * begun.
 */
#include "platform/dx/line.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/device.h"
#include "platform/gfx/texture.h"

namespace dx {

namespace {

// Begin sets each of these eight render states, so all of them are saved and restored.
constexpr D3DRENDERSTATETYPE kStates[8] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,    D3DRS_DESTBLEND,
                                           D3DRS_ZENABLE,          D3DRS_CULLMODE,    D3DRS_ALPHATESTENABLE,
                                           D3DRS_FOGENABLE,        D3DRS_ZWRITEENABLE};
// Begin sets only four of these stage states, but the two second arguments are saved and restored
// too, so stage 0 ends exactly as it was found.
constexpr D3DTEXTURESTAGESTATETYPE kStage[6] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
// Screen position with reciprocal w plus a diffuse colour, the layout of Vertex.
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Scales the colour's alpha by the coverage clamped to 0..1 and keeps RGB. For example, 0x80FF0000
// at coverage 0.5 gives 128 × 0.5 = 64, so 0x40FF0000.
D3DCOLOR withAlpha(D3DCOLOR color, float coverage) {
    const float a = float(color >> 24) * std::clamp(coverage, 0.0f, 1.0f);
    return (uint32_t(std::lround(a)) << 24) | (color & 0xffffffu);
}

}  // namespace

Line* Line::create(gfx::Device* device) {
    return device ? new Line(device) : nullptr;
}

// The reference taken here is dropped in the destructor.
Line::Line(gfx::Device* device) : device_(device) {
    device_->AddRef();
}

Line::~Line() {
    // An open Begin is ended first so the device states are back before the device is released.
    if (begun_) End();
    device_->Release();
}

std::vector<Line::Vertex> Line::segmentVertices(LinePoint a, LinePoint b, float width, bool antialias,
                                                D3DCOLOR color) {
    std::vector<Vertex> out;
    const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    // A zero-length segment, or a width that is zero, negative or NaN, yields no vertices.
    if (len == 0 || !(width > 0)) return out;
    // The unit normal, so the offsets below are in pixels.
    const float nx = -dy / len, ny = dx / len;  // across the line
    // Strips across the line: (offset from the centre line, coverage) at each edge of each strip.
    auto strip = [&](float from, float to, float coverFrom, float coverTo) {
        const Vertex a0{a.x + nx * from, a.y + ny * from, 0, 1, withAlpha(color, coverFrom)};
        const Vertex b0{b.x + nx * from, b.y + ny * from, 0, 1, withAlpha(color, coverFrom)};
        const Vertex a1{a.x + nx * to, a.y + ny * to, 0, 1, withAlpha(color, coverTo)};
        const Vertex b1{b.x + nx * to, b.y + ny * to, 0, 1, withAlpha(color, coverTo)};
        // Each strip is two triangles, six vertices.
        out.insert(out.end(), {a0, b0, a1, a1, b0, b1});
    };
    const float half = width / 2;
    if (!antialias) {
        strip(-half, half, 1, 1);
        return out;
    }
    // A line thinner than a pixel never covers one fully: its peak coverage is its width.
    const float core = std::max(half - 0.5f, 0.0f), peak = std::min(width, 1.0f);
    // Width 3: half is 1.5, core is 1 and peak is 1, giving a solid strip from -1 to 1 and fringes
    // out to ±2 fading from 1 to 0. Width 0.5: core is 0, there is no solid strip, and the two
    // fringes meet at the centre line with alpha 0.5.
    if (core > 0) strip(-core, core, 1, 1);
    strip(core, core + 1, peak, 0);
    strip(-core - 1, -core, 0, peak);
    return out;
}

HRESULT Line::Begin() {
    if (begun_) return D3DERR_INVALIDCALL;
    for (int i = 0; i < 8; ++i) device_->GetRenderState(kStates[i], &savedStates_[i]);
    for (int i = 0; i < 6; ++i) device_->GetTextureStageState(0, kStage[i], &savedStage_[i]);
    device_->GetFVF(&savedFvf_);
    // GetTexture hands back a reference, which End releases after putting the texture back.
    device_->GetTexture(0, &savedTexture_);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_ZENABLE, 0);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    device_->SetRenderState(D3DRS_FOGENABLE, 0);
    device_->SetTexture(0, nullptr);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device_->SetFVF(kFvf);
    begun_ = true;
    return D3D_OK;
}

HRESULT Line::Draw(const LinePoint* points, uint32_t count, D3DCOLOR color) {
    if (!points || count < 2) return D3DERR_INVALIDCALL;
    // When the caller has not called Begin, this draw saves and restores the states itself.
    const bool own = !begun_;
    if (own) Begin();
    std::vector<Vertex> vertices;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const auto segment = segmentVertices(points[i], points[i + 1], width_, antialias_, color);
        vertices.insert(vertices.end(), segment.begin(), segment.end());
    }
    // Every segment adds a multiple of six vertices, so dividing by three counts whole triangles.
    if (!vertices.empty())
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, uint32_t(vertices.size() / 3), vertices.data(),
                                 sizeof(Vertex));
    if (own) End();
    return D3D_OK;
}

HRESULT Line::End() {
    if (!begun_) return D3DERR_INVALIDCALL;
    for (int i = 0; i < 8; ++i) device_->SetRenderState(kStates[i], savedStates_[i]);
    for (int i = 0; i < 6; ++i) device_->SetTextureStageState(0, kStage[i], savedStage_[i]);
    device_->SetFVF(savedFvf_);
    device_->SetTexture(0, savedTexture_);
    // SetTexture has taken its own reference by this point, so the one from Begin can be released.
    if (savedTexture_) savedTexture_->Release();
    savedTexture_ = nullptr;
    begun_ = false;
    return D3D_OK;
}

}  // namespace dx
