#pragma once
// Bitmap fonts: a texture atlas and its `.mini` description, drawn glyph by glyph as camera-facing quads
// along a line, with a fixed advance, wrapped in a block or around a circle.

#include <string>
#include <vector>

#include "data/smart_pointer.h"
#include "platform/dx/math.h"
#include "platform/dx/mini_font.h"
#include "render/textures/texture_handle.h"

namespace render {

// A glyph quad's vertex (FVF XYZ | TEX1, 20 bytes).
struct GlyphVertex {
    float x, y, z, u, v;
};
constexpr DWORD kGlyphFvf = D3DFVF_XYZ | D3DFVF_TEX1;

struct TextureFont {
    bool loaded = false;
    dx::MiniFont description;
    TextureHandle texture;
};

using TextureFontHandle =
    data::ZorSmartPointer<TextureFont, data::DeleteDestruct<TextureFont>, data::TypeNameFunctor>;

// One glyph's quad in font units (a triangle strip of four) and its advance (right - left).
float glyphQuad(const dx::MiniFont& font, const dx::MiniGlyph& glyph, bool centred, float angle, float penX,
                float penY, GlyphVertex out[4]);

// How a string is laid out.
struct TextLayout {
    float advance = 0;      // fixed advance, used when positive
    float lineSpacing = 0;  // line step, used when positive (else 2)
    bool block = false;
    float blockX = 0, blockY = 0, blockWidth = 0, blockHeight = 0;
    bool circle = false;
    float radius = 0, size = 1, startAngle = 0;
};

// The quads of a string, four vertices per drawn glyph, in drawing order.
std::vector<GlyphVertex> layoutString(const dx::MiniFont& font, const std::string& text,
                                      const TextLayout& layout);

}  // namespace render
