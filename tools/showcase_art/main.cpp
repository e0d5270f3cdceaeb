// Makes the showcase's small pictures and its music from code, so they stay a few kilobytes and can be
// made again:
//   fonts/pixel.png + fonts/pixel.mini   a 5×7 pixel font, doubled, in 16×16 cells, and its description
//   sprites/atlas4.png                   four 32×32 sprites in a 2×2 atlas
//   sprites/atlas9.png                   nine 32×32 sprites in a 3×3 atlas
//   sprites/bar.png                      a 4×4 patch of warm yellow, for bars drawn as overlays
//   music/showcase.mod                   the music (music.h)
// Usage: showcase_art FOLDER (the showcase's folder; the subfolders are made when missing).
// Pictures are white or coloured light on black, meant for additive blending.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "music.h"
#include "platform/gfx/png_writer.h"

namespace {

namespace fs = std::filesystem;

// 8-bit RGBA, row by row; every pixel starts opaque black, so the pictures only ever gain light.
struct Picture {
    int width, height;
    std::vector<uint8_t> rgba;
    Picture(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    }
    // Adds light, saturating, so overlapping strokes stay bright.
    void add(int x, int y, float r, float g, float b) {
        // Writes outside the picture are dropped, so a shape may hang over its edge.
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        const float c[3] = {r, g, b};
        for (int i = 0; i < 3; ++i)
            p[i] = uint8_t(std::min(255.0f, float(p[i]) + 255.0f * std::max(0.0f, c[i])));
    }
};

// ---- the font ----

struct Glyph {
    char code;
    const char* rows[7];  // five columns each, '#' lit
};

// clang-format off
const Glyph kGlyphs[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'*', {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
};
// clang-format on

constexpr int kCell = 16, kFontSize = 16, kGlyphWidth = 12, kColumns = 8;

// Each lit pixel becomes 2×2 texels at (1, 1) in its cell, white at the top shading to pale blue below.
void drawGlyph(Picture& atlas, const Glyph& g, int cellX, int cellY) {
    // A lit pixel at column c and row r fills texels (1+2c, 1+2r) to (2+2c, 2+2r) of its cell, so
    // a glyph covers 10×14 texels of the 16×16 cell, starting at (1, 1).
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column) {
            if (g.rows[row][column] != '#') continue;
            // Red and green fall by 0.06 a row while blue stays full: row 0 is white (255, 255,
            // 255), and row 6, at 0.64, is (163, 163, 255).
            const float shade = 1.0f - 0.06f * float(row);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    atlas.add(cellX + 1 + column * 2 + dx, cellY + 1 + row * 2 + dy, shade, shade, 1.0f);
        }
}

bool writeFont(const fs::path& folder, std::string& error) {
    Picture atlas(128, 128);
    // The picture is named with a '\' separator, the form demopack gives package names.
    std::string mini = std::to_string(kFontSize) + " 0 0\n0 0 128 128 0\nfonts\\pixel.png\n";
    // The 42 glyphs fill 8 cells a row over rows 0 to 5 of the 128×128 atlas's 8×8 cells.
    const int count = int(sizeof kGlyphs / sizeof kGlyphs[0]);
    mini += std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) {
        // Glyph i goes in cell ((i % 8) × 16, (i / 8) × 16); 'I', at index 9, is at (16, 16).
        const int x = (i % kColumns) * kCell, y = (i / kColumns) * kCell;
        drawGlyph(atlas, kGlyphs[i], x, y);
        // code x y width height (unused) yOffset (unused) (discarded)
        mini += std::to_string(int(static_cast<unsigned char>(kGlyphs[i].code))) + " " + std::to_string(x) +
                " " + std::to_string(y) + " " + std::to_string(kGlyphWidth) + " " + std::to_string(kCell) +
                " 0 0 0 0\n";
    }
    fs::create_directories(folder / "fonts");
    std::ofstream description(folder / "fonts" / "pixel.mini", std::ios::binary);
    description << mini;
    // flush reports both a failed open and a failed write, through the stream's sticky failure
    // state.
    if (!description.flush()) {
        error = "cannot write fonts/pixel.mini";
        return false;
    }
    return gfx::writePng((folder / "fonts" / "pixel.png").string(), atlas.rgba.data(), atlas.width,
                         atlas.height, error);
}

// ---- the sprites ----

struct Hue {
    float r, g, b;
};

// Maps h in 0..1 around the colour wheel to full saturation. At h = 0 the channels are (1, 0, 0).
// At h = 0.25, red is |1.5 − 3| − 1 = 0.5, green is |5.5 − 3| − 1 clamped to 1, and blue is |3.5 −
// 3| − 1 clamped to 0, giving (0.5, 1, 0).
Hue hue(float h) {
    auto channel = [h](float offset) {
        return std::clamp(std::fabs(std::fmod(h * 6.0f + offset, 6.0f) - 3.0f) - 1.0f, 0.0f, 1.0f);
    };
    return {channel(0), channel(4), channel(2)};
}

// Shapes as brightness over a cell, from the position relative to the centre (in half-cells, -1..1).
enum class Shape { Disc, Ring, Star, Diamond, Cross };

float brightness(Shape shape, float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    switch (shape) {
        case Shape::Disc:
            return std::clamp(1.0f - r, 0.0f, 1.0f);
        case Shape::Ring:
            return std::clamp(1.0f - std::fabs(r - 0.6f) * 6.0f, 0.0f, 1.0f);
        case Shape::Star: {
            const float a = std::atan2(y, x);
            return std::clamp(1.0f - r / (0.35f + 0.6f * std::pow(std::fabs(std::cos(2.0f * a)), 8.0f)), 0.0f,
                              1.0f);
        }
        case Shape::Diamond:
            return std::fabs(x) + std::fabs(y) < 0.85f ? 1.0f - 0.5f * (std::fabs(x) + std::fabs(y)) : 0.0f;
        case Shape::Cross:
            return (std::fabs(x) < 0.18f || std::fabs(y) < 0.18f) && r < 0.9f ? 1.0f - r * 0.6f : 0.0f;
    }
    // Reached only for a value outside the five listed shapes.
    return 0.0f;
}

void drawSprite(Picture& atlas, int cellX, int cellY, int cell, Shape shape, Hue colour) {
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x) {
            // Pixel centres are mapped into −1..1: in a 32-texel cell, x = 0 gives −0.96875 and x
            // = 31 gives 0.96875.
            const float u = (float(x) + 0.5f) / float(cell) * 2.0f - 1.0f;
            const float v = (float(y) + 0.5f) / float(cell) * 2.0f - 1.0f;
            const float b = brightness(shape, u, v);
            atlas.add(cellX + x, cellY + y, colour.r * b, colour.g * b, colour.b * b);
        }
}

bool writeSprites(const fs::path& folder, std::string& error) {
    constexpr int kSprite = 32;
    fs::create_directories(folder / "sprites");
    Picture four(2 * kSprite, 2 * kSprite);
    const Shape fourShapes[4] = {Shape::Disc, Shape::Ring, Shape::Star, Shape::Diamond};
    for (int i = 0; i < 4; ++i)
        drawSprite(four, (i % 2) * kSprite, (i / 2) * kSprite, kSprite, fourShapes[i], hue(float(i) / 4.0f));
    if (!gfx::writePng((folder / "sprites" / "atlas4.png").string(), four.rgba.data(), four.width,
                       four.height, error))
        return false;
    Picture nine(3 * kSprite, 3 * kSprite);
    const Shape nineShapes[5] = {Shape::Star, Shape::Ring, Shape::Diamond, Shape::Cross, Shape::Disc};
    // Nine cells cycle through five shapes with i % 5, so cells 5 to 8 repeat Star, Ring, Diamond
    // and Cross, each with its own hue i / 9.
    for (int i = 0; i < 9; ++i)
        drawSprite(nine, (i % 3) * kSprite, (i / 3) * kSprite, kSprite, nineShapes[i % 5],
                   hue(float(i) / 9.0f));
    if (!gfx::writePng((folder / "sprites" / "atlas9.png").string(), nine.rgba.data(), nine.width,
                       nine.height, error))
        return false;
    Picture bar(4, 4);
    for (int y = 0; y < bar.height; ++y)
        for (int x = 0; x < bar.width; ++x) bar.add(x, y, 1.0f, 0.85f, 0.4f);
    return gfx::writePng((folder / "sprites" / "bar.png").string(), bar.rgba.data(), bar.width, bar.height,
                         error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: showcase_art FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::string error;
    // The writers run in this order and the first failure stops the rest; its error is printed
    // with the folder, and the exit status is 1, apart from 2 for a wrong argument count.
    if (!writeFont(folder, error) || !writeSprites(folder, error) || !writeMusic(folder, error)) {
        std::fprintf(stderr, "showcase_art: %s: %s\n", folder.string().c_str(), error.c_str());
        return 1;
    }
    return 0;
}
