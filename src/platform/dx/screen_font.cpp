/*
 * Turns text into screen pixels: FreeType renders each string to a coverage bitmap, which is
 * uploaded once as a managed A8R8G8B8 texture (every byte 255 except coverage in the fourth) and
 * drawn as one pre-transformed quad. create checks its inputs and finds the face. The font holds a
 * device reference and the cached textures until destruction. DrawText takes its texture from
 * textureFor, which answers from cache_ or calls rasterize and uploads the result. DrawText saves
 * every state listed in the tables below, the FVF and the stage 0 texture, sets its own, draws,
 * and restores them all.
 */
#include "platform/dx/screen_font.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/device.h"
#include "platform/gfx/texture.h"

namespace dx {

namespace {

// Cap on cache_ entries. When it is reached, textureFor evicts the map's first entry, which is the
// lexicographically smallest text, not the oldest.
constexpr size_t kCachedTexts = 64;

// Every render state DrawText sets must appear here so it is read before the draw and written back
// afterwards; a state set but not listed would leak into later draws.
constexpr D3DRENDERSTATETYPE kStates[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,     D3DRS_DESTBLEND,
                                          D3DRS_ZENABLE,          D3DRS_ZWRITEENABLE, D3DRS_CULLMODE,
                                          D3DRS_ALPHATESTENABLE,  D3DRS_FOGENABLE,    D3DRS_LIGHTING};
// Stage 0 texture-stage states saved and restored around the draw, under the same rule as the
// render states.
constexpr D3DTEXTURESTAGESTATETYPE kStage[] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                               D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
// Stage 0 sampler states saved and restored around the draw.
constexpr D3DSAMPLERSTATETYPE kSampler[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER};

// Field order must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1: a screen-space position
// with rhw, a diffuse colour, and one uv pair.
struct TextVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

}  // namespace

// Fails with a message for a null device or a height of zero or less. A weight of 700 or more asks
// the library for the bold face, and the library appends its own reason when no face is found.
ScreenFont* ScreenFont::create(gfx::Device* device, FontLibrary& fonts, int height, int weight,
                               const std::string& face, std::string& error) {
    if (!device || height <= 0) {
        error += "no device or no height";
        return nullptr;
    }
    FT_Face ft = fonts.face(face, weight >= 700, error);
    if (!ft) return nullptr;
    return new ScreenFont(device, ft, height);
}

ScreenFont::ScreenFont(gfx::Device* device, FT_Face face, int height)
    : device_(device), face_(face), height_(height) {
    // Balanced by the Release in the destructor.
    device_->AddRef();
}

ScreenFont::~ScreenFont() {
    // Entries whose texture creation failed hold null and are skipped.
    for (auto& [text, cached] : cache_)
        if (cached.texture) cached.texture->Release();
    device_->Release();
}

ScreenFont::Raster ScreenFont::rasterize(const std::string& text) const {
    // Ascent plus descent is the height asked for.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, FT_Long(height_) << 6, 0, 0};
    // FreeType sizes and metrics are 26.6 fixed point, hence the shifts by 6. A height of 16 is
    // requested as 1024, and an ascender of 832 reads back as 13 pixels.
    FT_Request_Size(face_, &request);
    Raster r;
    // The truncated ascent is the baseline of the first line. Each later line's baseline is one
    // height_ lower.
    r.ascent = int(face_->size->metrics.ascender >> 6);
    const int lineHeight = height_;
    // First pass measures, second draws.
    std::vector<int> lineWidths(1, 0);
    // Bytes are taken as unsigned char, so Latin-1 bytes above 127 reach FT_Load_Char as code
    // points 128..255 rather than as negative values.
    for (unsigned char c : text) {
        if (c == '\n') {
            lineWidths.push_back(0);
            continue;
        }
        // A glyph that fails to load adds no width here and is also skipped in the drawing pass,
        // so both passes agree.
        if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT) == 0)
            lineWidths.back() += int(face_->glyph->advance.x >> 6);
    }
    // The widest line's summed advance plus two columns. Ink that reaches past this is dropped by
    // the bounds check below.
    r.width = std::max(1, *std::max_element(lineWidths.begin(), lineWidths.end()) + 2);
    // One height_ per line, so a trailing '\n' adds an empty line: "a\n" at height 16 gives a
    // raster 32 rows tall.
    r.height = lineHeight * int(lineWidths.size());
    r.coverage.assign(size_t(r.width) * size_t(r.height), 0);
    int penX = 0, baseline = r.ascent;
    for (unsigned char c : text) {
        if (c == '\n') {
            penX = 0, baseline += lineHeight;
            continue;
        }
        if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face_->glyph;
        const FT_Bitmap& bitmap = g->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column) {
                // bitmap_left is the ink's offset right of the pen, and bitmap_top is how far the
                // ink rises above the baseline, so it is subtracted from the row.
                const int x = penX + g->bitmap_left + int(column), y = baseline - g->bitmap_top + int(row);
                // Drops pixels outside the raster, such as ink left of a line's first pen position
                // or below the last line's height.
                if (x < 0 || y < 0 || x >= r.width || y >= r.height) continue;
                uint8_t& cell = r.coverage[size_t(y) * size_t(r.width) + size_t(x)];
                // Keeping the maximum lets overlapping glyphs keep the stronger coverage. The
                // source row stride is bitmap.pitch, which can exceed the bitmap width.
                cell = std::max(cell, bitmap.buffer[row * unsigned(bitmap.pitch) + column]);
            }
        penX += int(g->advance.x >> 6);
    }
    return r;
}

// Returns the cached texture and its size for a known text. Otherwise it may evict one entry,
// rasterizes the text and builds a new texture. A failed texture creation is cached as null too,
// so the same text keeps returning null without retrying.
gfx::Texture* ScreenFont::textureFor(const std::string& text, int& width, int& height) {
    if (auto it = cache_.find(text); it != cache_.end()) {
        width = it->second.width, height = it->second.height;
        return it->second.texture;
    }
    if (cache_.size() >= kCachedTexts) {
        if (cache_.begin()->second.texture) cache_.begin()->second.texture->Release();
        cache_.erase(cache_.begin());
    }
    const Raster r = rasterize(text);
    std::vector<uint8_t> rgba(size_t(r.width) * size_t(r.height) * 4, 255);
    // Every channel starts at 255 (white), and only each pixel's fourth byte is replaced by the
    // glyph coverage.
    for (size_t i = 0; i < r.coverage.size(); ++i) rgba[i * 4 + 3] = r.coverage[i];
    gfx::Texture* texture =
        gfx::Texture::create(uint32_t(r.width), uint32_t(r.height), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    if (texture) texture->uploadRgba(rgba.data());
    cache_[text] = {texture, r.width, r.height};
    width = r.width, height = r.height;
    return texture;
}

// The format flags are ignored. Returns the raster height, e.g. 32 for two lines at height 16, and
// 0 when the text is empty or has no texture.
int ScreenFont::DrawText(const std::string& text, const RECT& rect, DWORD, D3DCOLOR color) {
    if (text.empty()) return 0;
    int width = 0, height = 0;
    gfx::Texture* texture = textureFor(text, width, height);
    if (!texture) return 0;
    // All states the draw touches are read before any is changed.
    DWORD states[std::size(kStates)], stage[std::size(kStage)], sampler[std::size(kSampler)], fvf = 0;
    for (size_t i = 0; i < std::size(kStates); ++i) device_->GetRenderState(kStates[i], &states[i]);
    for (size_t i = 0; i < std::size(kStage); ++i) device_->GetTextureStageState(0, kStage[i], &stage[i]);
    for (size_t i = 0; i < std::size(kSampler); ++i) device_->GetSamplerState(0, kSampler[i], &sampler[i]);
    device_->GetFVF(&fvf);
    gfx::BaseTexture* savedTexture = nullptr;
    // The texture returned here is set back and then released at the end of the draw.
    device_->GetTexture(0, &savedTexture);

    // With the modulate stages below, the output colour is white times the diffuse colour, and
    // alpha is coverage times the colour's alpha. The blend then mixes by that alpha.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_ZENABLE, 0);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    device_->SetRenderState(D3DRS_FOGENABLE, 0);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Point filtering, since the quad maps texels one-to-one onto pixels.
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device_->SetTexture(0, texture);
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // Direct3D samples at whole pixel coordinates: half a pixel back puts texel centres on pixel centres.
    const float x0 = float(rect.left) - 0.5f, y0 = float(rect.top) - 0.5f;
    // The quad is exactly the raster's size. Only rect.left and rect.top are used.
    const float x1 = x0 + float(width), y1 = y0 + float(height);
    // The strip order top-left, top-right, bottom-left, bottom-right forms two triangles. The uv
    // coordinates 0..1 span the whole texture.
    const TextVertex quad[4] = {{x0, y0, 0, 1, color, 0, 0},
                                {x1, y0, 0, 1, color, 1, 0},
                                {x0, y1, 0, 1, color, 0, 1},
                                {x1, y1, 0, 1, color, 1, 1}};
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TextVertex));

    // Restored in the same order the states were read.
    for (size_t i = 0; i < std::size(kStates); ++i) device_->SetRenderState(kStates[i], states[i]);
    for (size_t i = 0; i < std::size(kStage); ++i) device_->SetTextureStageState(0, kStage[i], stage[i]);
    for (size_t i = 0; i < std::size(kSampler); ++i) device_->SetSamplerState(0, kSampler[i], sampler[i]);
    device_->SetFVF(fvf);
    device_->SetTexture(0, savedTexture);
    if (savedTexture) savedTexture->Release();
    return height;
}

}  // namespace dx
