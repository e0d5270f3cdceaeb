#pragma once
// Pictures decoded from file bytes: JPEG (libjpeg-turbo), PNG (libpng), BMP and TGA (and the other
// formats stb_image reads), always as 8-bit RGBA rows from the top row down. The splash picture and image
// textures are decoded here: the picture-file side of the utility layer, as the device side lives in
// the graphics layer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dx {

struct Image {
    int width = 0;
    int height = 0;
    // The channel count of the file (3 for JPEG, 4 for PNG with alpha, ...); `rgba` always has four.
    int fileChannels = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return rgba.empty(); }
    uint32_t pixel(int x, int y) const;  // 0xAARRGGBB
};

// Decodes `bytes`; on failure appends the decoder's reason to `error` and returns false.
bool decodeImage(const void* bytes, size_t size, Image& image, std::string& error);

}  // namespace dx
