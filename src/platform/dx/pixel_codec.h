#pragma once
// Texels of the device's formats to and from floating-point RGBA, the common ground of format
// conversion, resizing and mip filtering when a loader cannot hand a file's level to the device as it
// is. Levels are in the device's locked layout (rows `gfx::levelPitch` bytes apart; volume slices one
// after the other). Channels a format lacks decode as Direct3D 9 reads them (1 for missing colour and
// alpha, luminance into red, green and blue). DXT blocks are decoded as Direct3D defines them and
// encoded with a bounding-box fit (colour 0 > colour 1 unless a block needs transparent texels).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/d3d_types.h"

namespace dx {

struct Texel {
    float r = 0, g = 0, b = 0, a = 0;
};

// Whether decodeLevel and encodeLevel know `format`.
bool canConvertFormat(D3DFORMAT format);

// Reads width x height (x depth) texels of `format` from `bytes` into `out` (resized), row-major.
void decodeLevel(D3DFORMAT format, const uint8_t* bytes, uint32_t width, uint32_t height, uint32_t depth,
                 std::vector<Texel>& out);
// Writes `texels` (width x height x depth, row-major) as `format` into `bytes` (resized to the level).
void encodeLevel(D3DFORMAT format, const std::vector<Texel>& texels, uint32_t width, uint32_t height,
                 uint32_t depth, std::vector<uint8_t>& bytes);

// IEEE half floats.
float halfToFloat(uint16_t half);
uint16_t floatToHalf(float value);

// One DXT block (DXT1: 8 bytes; DXT3, DXT5: 16) into 16 ARGB texels, row by row.
void decodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t argb[16]);
// 16 ARGB texels into one block. DXT1 turns texels with alpha below 128 into its transparent black.
void encodeDxtBlock(D3DFORMAT format, const uint32_t argb[16], uint8_t* block);

}  // namespace dx
