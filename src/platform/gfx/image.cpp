/*
 * Decodes an image file held in memory into tightly packed 8-bit RGBA through stb_image, and
 * writes RGBA rows as a PNG through stb_image_write. Image::pixel reads one decoded pixel back,
 * packed as ARGB.
 */
#include "platform/gfx/image.h"

#include <climits>

// The one place the stb implementations are compiled; other layers decode and encode through this file.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace gfx {

uint32_t Image::pixel(int x, int y) const {
    // Rows have no padding, at four bytes per pixel. The index is computed in size_t, so large
    // images do not overflow int.
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}

bool decodeImage(const void* bytes, size_t size, Image& image, std::string& error) {
    // stb takes the length as an int, so a larger buffer is refused before the cast.
    if (!bytes || size == 0 || size > size_t(INT_MAX)) {
        error += "no image bytes";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // The last argument asks stb for four channels whatever the file holds, while `channels` still
    // receives the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), int(size), &width, &height,
                                            &channels, 4);
    if (!pixels) {
        error += "cannot decode the picture (";
        error += stbi_failure_reason();
        error += ")";
        return false;
    }
    image.width = width;
    image.height = height;
    image.fileChannels = channels;
    image.rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    stbi_image_free(pixels);
    return true;
}

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error) {
    // The stride of width * 4 matches the unpadded rows that pixel() and decodeImage use.
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4)) {
        error += "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace gfx
