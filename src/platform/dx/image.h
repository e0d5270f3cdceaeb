#pragma once
// Pictures decoded from file bytes: JPEG (libjpeg-turbo), PNG (libpng), BMP and TGA (readers of our own),
// PPM/PGM and HDR (stb_image), always as 8-bit RGBA rows from the top row down. DDS files hold device
// formats rather than pixels and are read by dds.h. The splash picture and image
// textures are decoded here: the picture-file side of the utility layer, as the device side lives in
// the graphics layer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dx {

// The byte order of each pixel in Image::rgba: R, G, B, A, or B, G, R, A (Direct3D's A8R8G8B8 in memory,
// which texture loading asks for so that the decoders write the device's order directly).
enum class ChannelOrder { Rgba, Bgra };

struct Image {
    int width = 0;
    int height = 0;
    ChannelOrder order = ChannelOrder::Rgba;
    // The channel count of the file (3 for JPEG, 4 for PNG with alpha, ...); `rgba` always has four.
    int fileChannels = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return rgba.empty(); }
    uint32_t pixel(int x, int y) const;  // 0xAARRGGBB
};

// A channel of `bits` bits as 8 bits: narrower values scale to 0..255 truncated toward zero (5-bit 16
// becomes 131), as the common decoders scale them; wider ones keep their top 8 bits.
inline uint8_t widenTo8Bits(uint32_t value, uint32_t bits) {
    if (bits >= 8) return uint8_t(value >> (bits - 8));
    return uint8_t(value * 255 / ((1u << bits) - 1));
}

// Decodes `bytes` into pixels of `order`; on failure appends the decoder's reason to `error` and returns
// false.
bool decodeImage(const void* bytes, size_t size, Image& image, std::string& error,
                 ChannelOrder order = ChannelOrder::Rgba);

// Why binary PGM/PPM bytes must not reach the bundled reader, or "" when they may (and for bytes of any
// other kind): it adds header digits to an int unchecked, and its 16-bit path writes past its buffer.
// So numbers run to 9 digits, the largest value to 255, and the pixels must all be there.
std::string pnmHeaderProblem(const void* bytes, size_t size);

}  // namespace dx
