/*
 * Builds bitmap-font geometry in font units. glyphQuad turns one glyph of a parsed `.mini` font
 * into a four-vertex triangle strip with atlas texture coordinates, optionally rotated and then
 * moved to a pen position. layoutString walks a string and moves a pen along a line, wrapping
 * inside a block or stepping an angle around a circle. It appends each drawn glyph's quad in
 * order.
 */
#include "render/fonts/texture_font.h"

#include <cmath>

namespace render {

float glyphQuad(const dx::MiniFont& font, const dx::MiniGlyph& glyph, bool centred, float angle, float penX,
                float penY, GlyphVertex out[4]) {
    // The padding is taken off the glyph's atlas rectangle. Positions are divided by the font size
    // so one font size is one unit. A zero atlas size or font size gives 0 instead of dividing by
    // zero.
    const float s = float(font.size), W = float(font.textureWidth), H = float(font.textureHeight);
    const float w = float(glyph.width - font.padX), h = float(glyph.height - font.padY);
    const float g = s - float(glyph.yOffset) - float(font.padY);
    const float tu0 = W != 0 ? float(glyph.x) / W : 0, du = W != 0 ? w / W : 0;
    const float tv0 = H != 0 ? float(glyph.y) / H : 0, dv = H != 0 ? h / H : 0;
    const float hw = s != 0 ? w / s : 0;
    // Example: with s = 32, glyph width 20 and padX 4, w = 16 and hw = 0.5. A centred quad spans x
    // -0.5..0.5, an uncentred one 0..1, and both return 1.
    const float left = centred ? -hw : 0, right = centred ? hw : 2 * hw;
    // The quad is 2h/s tall. Example: s = 32, h = 16, yOffset 8, padY 0 give g = 24, bottom =
    // -1.25 and top = -0.25.
    const float bottom = s != 0 ? -(g + h) / s : 0, top = s != 0 ? (h - g) / s : 0;
    out[0] = {left, bottom, 0, tu0, tv0};
    out[1] = {right, bottom, 0, tu0 + du, tv0};
    out[2] = {left, top, 0, tu0, tv0 + dv};
    out[3] = {right, top, 0, tu0 + du, tv0 + dv};
    // The rotation turns the quad about its own origin before the pen offset, so a glyph on a
    // circle leans with its angle.
    if (angle != 0) {
        const float c = std::cos(angle), sn = std::sin(angle);
        for (int i = 0; i < 4; ++i) {
            const float x = out[i].x, y = out[i].y;
            out[i].x = x * c - y * sn;
            out[i].y = y * c + x * sn;
        }
    }
    for (int i = 0; i < 4; ++i) out[i].x += penX, out[i].y += penY;
    return right - left;
}

std::vector<GlyphVertex> layoutString(const dx::MiniFont& font, const std::string& text,
                                      const TextLayout& l) {
    std::vector<GlyphVertex> out;
    const float originX = l.block ? l.blockX : 0;
    float penX = originX, penY = l.block ? l.blockY : 0, angle = l.circle ? l.startAngle : 0;
    auto newLine = [&] {
        penX = originX;
        penY += l.lineSpacing > 0 ? l.lineSpacing : 2;
    };
    auto advanceBy = [&](float a, float circleFactor) {
        if (l.circle) {
            // On a circle the angle grows by the angle that an arc of a·factor subtends at radius
            // radius/size. On a line the pen moves a·1.2 and the factor is unused, so a missing
            // glyph adds 0.36 there and uses factor 2.4 on a circle.
            angle += std::atan2(a * circleFactor, l.radius / l.size);
        } else {
            penX += a * 1.2f;
        }
    };
    for (unsigned char c : text) {
        // Once a block's penY exceeds blockHeight the rest of the string is dropped. A circle
        // stops once it has turned 6.2 radians past startAngle.
        if (l.block && penY > l.blockHeight) break;
        if (l.circle && angle >= l.startAngle + 6.2f) break;
        if (c == '^' || c == '\n') {
            newLine();
            continue;
        }
        const dx::MiniGlyph& glyph = font.glyphs[c];
        if (!glyph.present) {  // advances like a space
            advanceBy(l.advance > 0 ? l.advance : 0.3f, 2 * 1.2f);
            continue;
        }
        float px = penX, py = penY;
        // On a circle the glyph is placed by the angle alone, and penX and penY play no part.
        if (l.circle) px = l.radius * std::sin(angle) / l.size, py = -l.radius * std::cos(angle) / l.size;
        GlyphVertex quad[4];
        const float width = glyphQuad(font, glyph, true, angle, px, py, quad);
        out.insert(out.end(), quad, quad + 4);
        advanceBy(l.advance > 0 ? l.advance : width, 1.2f);
        // The wrap happens after a glyph has passed the right edge, so the glyph that crosses the
        // edge is still drawn on the old line.
        if (l.block && penX > originX + l.blockWidth) newLine();
    }
    return out;
}

}  // namespace render
