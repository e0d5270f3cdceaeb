// Picture bytes from a package (splash, loader and texture files) through the decoder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <stb/stb_image.h>

#include "platform/dx/image.h"

namespace {

// The picture size a BMP or TGA header declares (0 when the bytes are neither).
int64_t declaredPixels(const uint8_t* data, size_t size) {
    auto le16 = [&](size_t at) { return int64_t(data[at] | data[at + 1] << 8); };
    auto le32 = [&](size_t at) {
        return int64_t(int32_t(uint32_t(le16(at)) | uint32_t(le16(at + 2)) << 16));
    };
    if (size >= 26 && data[0] == 'B' && data[1] == 'M')
        return le32(14) == 12 ? le16(18) * le16(20) : std::abs(le32(18)) * std::abs(le32(22));
    if (size >= 18) return le16(12) * le16(14);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Pictures that claim more than 4 million pixels only cost time here (their rows are allocated before
    // the bytes turn out missing); the size limit itself is covered by the unit tests.
    int width = 0, height = 0, channels = 0;
    if (size <= 1u << 20 && dx::pnmHeaderProblem(data, size).empty() &&
        stbi_info_from_memory(data, int(size), &width, &height, &channels) &&
        int64_t(width) * height > (int64_t(1) << 22))
        return 0;
    if (declaredPixels(data, size) > (int64_t(1) << 22)) return 0;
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
