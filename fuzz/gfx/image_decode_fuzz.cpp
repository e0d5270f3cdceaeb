// Picture bytes from a package (splash, loader and texture files) through the decoder.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::Image image;
    std::string error;
    if (gfx::decodeImage(data, size, image, error)) {
        // A decoded picture always has its four channels for every pixel.
        if (image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) __builtin_trap();
        if (image.width > 0 && image.height > 0) (void)image.pixel(image.width - 1, image.height - 1);
    } else if (error.empty()) {
        __builtin_trap();  // a failure always says why
    }
    return 0;
}
