// DDS bytes from a package through the reader; what it accepts, the writer writes again and the reader
// reads back the same (every surface of every face and level). A read that leaves levels in the file's
// bytes gives the same surfaces as one that copies them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/dds.h"
#include "platform/gfx/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dx::DdsImage image;
    std::string error;
    if (!dx::readDds(data, size, image, error)) {
        if (error.empty() || !image.surfaces.empty()) __builtin_trap();  // a failure says why, keeps nothing
        return 0;
    }
    const gfx::GlFormat gl = gfx::glFormat(image.format);
    if (image.surfaces.size() != size_t(image.faces()) * image.levels) __builtin_trap();
    for (uint32_t level = 0; level < image.levels; ++level) {
        const uint32_t w = image.width >> level ? image.width >> level : 1;
        const uint32_t h = image.height >> level ? image.height >> level : 1;
        const uint32_t d = image.depth >> level ? image.depth >> level : 1;
        if (image.surface(0, level).size() != gfx::levelBytes(gl, w, h) * d) __builtin_trap();
    }
    dx::DdsImage inPlace;
    if (!dx::readDds(data, size, inPlace, error, dx::DdsLevels::InFile) || inPlace.surfaces != image.surfaces)
        __builtin_trap();
    std::vector<uint8_t> written;
    if (!dx::writeDds(image, written, error)) __builtin_trap();
    dx::DdsImage again;
    if (!dx::readDds(written.data(), written.size(), again, error) || again.surfaces != image.surfaces ||
        again.format != image.format || again.type != image.type)
        __builtin_trap();
    return 0;
}
