#pragma once
// Ken Perlin's improved noise (the 2002 reference: fade 6t^5 - 15t^4 + 10t^3, gradients picked by the low
// four hash bits, the published permutation repeated to 512 entries), and the seamlessly tiling octave
// sum the `noise` method fills textures with.

#include <cstdint>
#include <vector>

namespace render {

double improvedNoise(double x, double y, double z);

// Bytes of a rows x columns noise picture, row by row: for each texel and octave (frequency f = 1, 2,
// 4, ...), the noise at four points one period e = scale * f apart is blended so that the picture tiles,
// divided by f and summed; the value (sum + 1) / 2 clamped to 0..1 becomes a byte (x 255, truncated).
// The row index runs along x and the column along y; each is scaled by its own extent (x by the row
// count, y by the column count), so a non-square picture tiles in both directions and a square one
// follows the described formula exactly.
std::vector<uint8_t> tilingNoise(int32_t rows, int32_t columns, float scale, float octaves);

}  // namespace render
