#include "platform/gfx/png_writer.h"

#include <png.h>

namespace gfx {

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // Frames are written at the frame rate: libpng's fast setting (light filtering, quick deflate) makes
    // files a little larger and writing several times quicker than its default.
    image.flags = PNG_IMAGE_FLAG_FAST;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba, png_int_32(width) * 4, nullptr)) {
        error += "cannot write " + path + " (" + image.message + ")";
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace gfx
