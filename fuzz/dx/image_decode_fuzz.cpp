// Picture bytes from a package (splash, loader and texture files) through the decoder.

#include <cstddef>
#include <cstdint>
#include <string>

#include <stb/stb_image.h>

#include "platform/dx/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // BMP and TGA pictures that claim more than 4 million pixels only cost time here (stb allocates them
    // before it finds the bytes missing); the size limit itself is covered by the unit tests. (The stb
    // probe only knows the formats stb decodes for us.)
    int width = 0, height = 0, channels = 0;
    if (size <= 1u << 20 && stbi_info_from_memory(data, int(size), &width, &height, &channels) &&
        int64_t(width) * height > (int64_t(1) << 22))
        return 0;
    dx::Image image;
    std::string error;
    if (dx::decodeImage(data, size, image, error)) {
        // A decoded picture always has its four channels for every pixel.
        if (image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) __builtin_trap();
        if (image.width > 0 && image.height > 0) (void)image.pixel(image.width - 1, image.height - 1);
    } else if (error.empty()) {
        __builtin_trap();  // a failure always says why
    }
    return 0;
}
