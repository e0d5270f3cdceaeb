#include "platform/gfx/png_writer.h"

// The one place the stb_image_write implementation is compiled.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace gfx {

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error) {
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4)) {
        error += "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace gfx
