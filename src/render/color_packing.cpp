#include "render/color_packing.h"

#include <cmath>

namespace render {

int64_t scaledComponent(float value) {
    // The product is a float, as the scripts' colours are: 0.6f * 255 truncates to 153 either way, but
    // values a hair below a whole number round up in float precision first.
    const float scaled = value * 255.0f;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18f) return 0;
    return int64_t(scaled);
}

uint32_t factorByte(float value) {
    return uint32_t(uint64_t(scaledComponent(value)) & 0xffu);
}

uint32_t packColor(const dx::Color& c) {
    return (factorByte(c.a) << 24) | (factorByte(c.r) << 16) | (factorByte(c.g) << 8) | factorByte(c.b);
}

uint32_t packOpaqueColor(const dx::Color& c) {
    return 0xff000000u | (packColor(c) & 0x00ffffffu);
}

}  // namespace render
