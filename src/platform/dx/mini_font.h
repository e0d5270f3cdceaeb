#pragma once
// The `.mini` description of a bitmap font: whitespace-separated integers and one line naming the atlas.
//
//   line 1   size padX padY
//   line 2   header1 header2 textureWidth textureHeight (one more); the rest of the line is skipped
//   line 3   the atlas file name
//   then     the glyph count N, and N records: code x y width height extra1 yOffset extra2 (one more)
//
// Line 3 ends with the file's line break, whatever it is: CR LF or LF alone (or CR alone, or nothing at the
// end of the file) is taken off and nothing else, so a file saved with either line ending names the same
// atlas. (Taking off a fixed two characters would cut the last letter of the name from an LF file.)
// Codes above 255 and below 0 skip their record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dx {

struct MiniGlyph {
    bool present = false;
    int32_t x = 0, y = 0, width = 0, height = 0, extra1 = 0, yOffset = 0, extra2 = 0;
};

struct MiniFont {
    int32_t size = 0, padX = 0, padY = 0;
    int32_t header1 = 0, header2 = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    std::string atlasName;
    std::array<MiniGlyph, 256> glyphs{};
};

// False with the reason appended (the line or record where the numbers ran out or went wrong).
bool parseMiniFont(const char* text, size_t size, MiniFont& font, std::string& error);

}  // namespace dx
