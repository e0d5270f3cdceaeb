// Bitmap fonts: the `.mini` description with either line ending, the layout rules, scripts drawing with
// a font from files, and screen text.

#include <gtest/gtest.h>

#include <cmath>

#include "../meshes/meshes_fixture.h"
#include "platform/dx/mini_font.h"
#include "render/fonts/texture_font.h"

namespace render {
namespace {

std::string miniText(const std::string& eol) {
    return "16 2 2" + eol + "0 0 64 32 0 trailing words" + eol + "atlas.bmp" + eol + "4" + eol +
           "65 0 0 10 18 0 4 0 0" + eol + "300 1 1 1 1 1 1 1 1" + eol + "-5 1 1 1 1 1 1 1 1" + eol +
           "66 10 0 8 18 0 2 0 0" + eol;
}

TEST(MiniFont, EitherLineEndingNamesTheSameAtlasAndBadCodesAreSkipped) {
    for (const std::string start : {"", "\xEF\xBB\xBF"})  // a UTF-8 byte-order mark, as Notepad writes
        for (const char* eol : {"\r\n", "\n"}) {
            SCOPED_TRACE(std::string(eol[0] == '\r' ? "CRLF" : "LF") + (start.empty() ? "" : " after a BOM"));
            const std::string text = start + miniText(eol);
            dx::MiniFont font;
            std::string error;
            ASSERT_TRUE(dx::parseMiniFont(text.data(), text.size(), font, error)) << error;
            EXPECT_EQ(font.atlasName, "atlas.bmp");
            EXPECT_EQ(font.size, 16);
            EXPECT_EQ(font.textureWidth, 64);
            EXPECT_EQ(font.textureHeight, 32);
            EXPECT_TRUE(font.glyphs['A'].present);
            EXPECT_TRUE(font.glyphs['B'].present);  // after the records with codes 300 and -5
            EXPECT_EQ(font.glyphs['B'].x, 10);
            int present = 0;
            for (const auto& g : font.glyphs) present += g.present;
            EXPECT_EQ(present, 2);
        }
    // A name without any line break at the end of the file keeps all its letters.
    const std::string last = "1 0 0\n0 0 1 1 0\nfont.png";
    dx::MiniFont font;
    std::string error;
    EXPECT_FALSE(dx::parseMiniFont(last.data(), last.size(), font, error));  // the glyph count is missing
    EXPECT_EQ(font.atlasName, "font.png");
    EXPECT_NE(error.find("glyph count"), std::string::npos) << error;
    const std::string cut = "16 2 2\n0 0 64 32 0\na.bmp\n2\n65 0 0 10 18 0 4 0 0\n66 10";
    error.clear();
    EXPECT_FALSE(dx::parseMiniFont(cut.data(), cut.size(), font, error));
    EXPECT_NE(error.find("line 6: glyph record 2 of 2 is incomplete"), std::string::npos) << error;
}

dx::MiniFont twoLetters() {
    const std::string text = miniText("\n");
    dx::MiniFont font;
    std::string error;
    dx::parseMiniFont(text.data(), text.size(), font, error);
    return font;
}

TEST(TextureFontLayout, LinesMissingGlyphsCirclesAndBlocks) {
    const dx::MiniFont font = twoLetters();
    // The glyph quad: w = 8, h = 16, g = 16 - 4 - 2 = 10 for 'A' at size 16.
    GlyphVertex q[4];
    const float advance = glyphQuad(font, font.glyphs['A'], false, 0, 0, 0, q);
    EXPECT_FLOAT_EQ(advance, 1.0f);  // 2 · 8 / 16
    EXPECT_FLOAT_EQ(q[0].y, -26.0f / 16);
    EXPECT_FLOAT_EQ(q[3].y, 6.0f / 16);
    EXPECT_FLOAT_EQ(q[3].u, 8.0f / 64);
    EXPECT_FLOAT_EQ(q[3].v, 16.0f / 32);

    TextLayout plain;
    auto caret = layoutString(font, "A^A", plain);
    ASSERT_EQ(caret.size(), 8u);
    EXPECT_FLOAT_EQ(caret[4].y - caret[0].y, 2.0f);  // line spacing 0: a step of 2
    EXPECT_FLOAT_EQ(caret[4].x, caret[0].x);
    auto gap = layoutString(font, "AzA", plain);  // 'z' has no glyph: 0.3 · 1.2 more than A's own advance
    EXPECT_FLOAT_EQ(gap[4].x - gap[0].x, 1.0f * 1.2f + 0.3f * 1.2f);
    TextLayout fixed;
    fixed.advance = 0.5f;
    auto spaced = layoutString(font, "AzA", fixed);
    EXPECT_FLOAT_EQ(spaced[4].x - spaced[0].x, 0.5f * 1.2f * 2);

    TextLayout circle;
    circle.circle = true, circle.radius = 1, circle.size = 1;
    const auto around = layoutString(font, std::string(500, 'A'), circle);
    const size_t drawn = around.size() / 4;
    // Each glyph turns the pen by atan2(1.2, 1); the loop stops once the turn reaches 6.2.
    EXPECT_EQ(drawn, size_t(std::ceil(6.2 / std::atan2(1.2, 1.0))));

    TextLayout block;
    block.block = true, block.blockWidth = 2, block.blockHeight = 3;
    const auto wrapped = layoutString(font, "AAAAAAAA", block);
    // Two glyphs per line (the pen passes x = 2 after the second), lines at y 0 and 2, then y 4 > 3 stops.
    EXPECT_EQ(wrapped.size() / 4, 4u);
}

using FontScriptTest = testing::MeshesApiTest;

// A 4 x 4 24-bit BMP of one colour.
std::string bmp(uint32_t rgb) {
    std::string b = "BM";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xff);
    };
    auto put16 = [&](uint16_t v) { b += char(v & 0xff), b += char(v >> 8); };
    put32(54 + 48), put32(0), put32(54), put32(40), put32(4), put32(4), put16(1), put16(24), put32(0),
        put32(48);
    put32(2835), put32(2835), put32(0), put32(0);
    for (int i = 0; i < 16; ++i)
        b += char(rgb & 0xff), b += char((rgb >> 8) & 0xff), b += char((rgb >> 16) & 0xff);
    return b;
}

TEST_F(FontScriptTest, StringsDrawOneQuadPerGlyphWithTheAtlas) {
    writeFile("atlas.bmp", bmp(0xffffff));
    std::string mini = miniText("\r\n");
    const std::string base = writeFile("font.mini", mini);
    const std::string name = base.substr(0, base.size() - 5);
    const std::string log = run("font f = createFontFromFile(\"" + name + R"(");
        f.drawString(vector3(0, 0, 0), 1.0, "ABzA");
        f.drawCharacter(vector3(0, 0, 0), 1.0, "B");
        font missing = createFontFromFile("no such font");
        missing.drawString(vector3(0, 0, 0), 1.0, "A");
        record("done");
    )");
    EXPECT_EQ(log, "done;");
    ASSERT_EQ(draws.size(), 4u);
    for (const auto& d : draws) {
        EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(d.fvf, DWORD(D3DFVF_XYZ | D3DFVF_TEX1));
        EXPECT_NE(d.texture0, 0u);
    }
}

// A 64 x 32 24-bit BMP: texel columns below `split` red, the rest green.
std::string twoColourAtlas(int split) {
    std::string b = "BM";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xff);
    };
    auto put16 = [&](uint16_t v) { b += char(v & 0xff), b += char(v >> 8); };
    const uint32_t pixelBytes = 64 * 32 * 3;
    put32(54 + pixelBytes), put32(0), put32(54), put32(40), put32(64), put32(32), put16(1), put16(24),
        put32(0), put32(pixelBytes);
    put32(2835), put32(2835), put32(0), put32(0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) b += x < split ? std::string("\0\0\xff", 3) : std::string("\0\xff\0", 3);
    return b;
}

TEST_F(FontScriptTest, GlyphsShowTheirAtlasCellsWhereTheQuadLands) {
    // 'A' takes atlas texels 0-8 (red), 'B' texels 10-16 (green).
    writeFile("atlas.bmp", twoColourAtlas(10));
    std::string mini = miniText("\n");
    const std::string base = writeFile("font.mini", mini);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    for (DWORD s : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
        device->SetSamplerState(0, D3DSAMPLERSTATETYPE(s), D3DTEXF_POINT);
    run("font f = createFontFromFile(\"" + base.substr(0, base.size() - 5) + R"(");
        setCameraPos(vector3(0, 0, -5));
        setCameraTarget(vector3(0, 0, 0));
        setCameraUp(vector3(0, 1, 0));
        matrix4 p; p.perspective(1.5707963, 0, 1, 100); setProjectionMatrix(p);
        drawOp_noCull();
        DXbeginScene();
        clearAllBuffers(color(0, 0, 0, 1));
        f.drawCharacter(vector3(0, 0, 0), 2.0, "A");
        f.drawCharacter(vector3(-3, 0, 0), 2.0, "B");
        DXendScene();
    )");
    int width = 0, height = 0;
    const auto image = pixels(width, height);
    // 'A' at size 16 spans x 0..1 and y -1.625..0.375 in font units (w = 8, h = 16, g = 10); the sprite's
    // rows (-right, -up2) keep x and turn y over, and size 2 doubles both: world x 0..2, y -0.75..3.25.
    // From 5 before the origin with a 90° field on 32 x 24: column (x / (5 · 4/3) + 1) · 16, row
    // (1 - y / 5) · 12, so columns 16..20.8 and rows 4.2..13.8; 'B' (w = 6) spans x -3..-1.5: columns
    // 8.8..12.4 (pixel centres sit at whole coordinates; edges that fall on one are left out).
    auto at = [&](int x, int y) { return image[size_t(y) * size_t(width) + size_t(x)]; };
    for (int y = 5; y <= 13; ++y) {
        SCOPED_TRACE(y);
        for (int x = 17; x <= 20; ++x) EXPECT_EQ(at(x, y), 0xffff0000u) << x;
        for (int x = 9; x <= 12; ++x) EXPECT_EQ(at(x, y), 0xff00ff00u) << x;
        EXPECT_EQ(at(14, y), 0xff000000u);
        EXPECT_EQ(at(22, y), 0xff000000u);
    }
    EXPECT_EQ(at(18, 2), 0xff000000u);
    EXPECT_EQ(at(18, 16), 0xff000000u);
}

TEST_F(FontScriptTest, ScreenTextIsRedInsideItsRectangle) {
    run(R"(
        DXbeginScene();
        clearAllBuffers(color(0, 0, 0, 1));
        draw2DText("Hi", 3, 2, 30, 22);
        DXendScene();
    )");
    int width = 0, height = 0;
    const auto image = pixels(width, height);
    int red = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = image[size_t(y) * size_t(width) + size_t(x)];
            EXPECT_EQ(p & 0xffffu, 0u) << "not red at " << x << "," << y;
            if ((p >> 16 & 0xff) > 0) {
                ++red;
                EXPECT_TRUE(x >= 3 && x < 30 && y >= 2 && y < 22) << "outside at " << x << "," << y;
            }
        }
    EXPECT_GT(red, 20);
}

}  // namespace
}  // namespace render
