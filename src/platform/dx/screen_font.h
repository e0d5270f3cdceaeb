#pragma once
// Screen text in the manner of the utility library's font object: a system face at a pixel height, text
// drawn into a rectangle of the back buffer in a colour. Each distinct text is rasterised once by
// FreeType into a texture (white, the glyph coverage in alpha) and drawn as one pre-transformed quad
// modulated by the colour and blended by coverage; the device states the draw changes are put back.
// Line feeds start new lines; text is not clipped to the rectangle.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dx/font_library.h"
#include "platform/gfx/d3d_types.h"
#include "platform/gfx/resource.h"

namespace gfx {
class Device;
class Texture;
}  // namespace gfx

namespace dx {

constexpr DWORD DT_NOCLIP = 0x100;

class ScreenFont : public gfx::Resource {
public:
    // `height`: ascent plus descent in pixels; weight 700 and above is bold. Null with the reason appended
    // when no face can be found.
    static ScreenFont* create(gfx::Device* device, FontLibrary& fonts, int height, int weight,
                              const std::string& face, std::string& error);

    // `text` is Latin-1. Returns the height of the text drawn, in pixels (0 when nothing was drawn).
    int DrawText(const std::string& text, const RECT& rect, DWORD format, D3DCOLOR color);

    // The coverage of `text` as the font lays it out: width x height bytes, the baseline of the first line
    // at `ascent` from the top.
    struct Raster {
        int width = 0, height = 0, ascent = 0;
        std::vector<uint8_t> coverage;
    };
    Raster rasterize(const std::string& text) const;

private:
    ScreenFont(gfx::Device* device, FT_Face face, int height);
    ~ScreenFont() override;
    gfx::Texture* textureFor(const std::string& text, int& width, int& height);

    gfx::Device* device_;
    FT_Face face_;
    int height_;
    struct Cached {
        gfx::Texture* texture = nullptr;
        int width = 0, height = 0;
    };
    std::map<std::string, Cached> cache_;  // the last texts drawn
};

}  // namespace dx
