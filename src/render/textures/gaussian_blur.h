#pragma once
// The run-length Gaussian blur of common image editors, on pictures of four 8-bit channels: each pass
// convolves with an integer Gaussian curve (r = |radius| + 1, standard deviation sqrt(-r^2 / (2 ln(1/255))),
// cut where it falls below 1/255) summed over runs of equal texels through the curve's prefix sums, and
// divides by the curve's total (rounding to nearest).

#include <cstdint>
#include <vector>

namespace render {

// The curve for a radius: weights for offsets -length .. length (index 0 is offset -length).
std::vector<int32_t> gaussianCurve(float radius);

// Blurs `texels` (width x height texels of 4 bytes, rows `pitch` bytes apart) in place: the vertical pass
// (radius v) first, then the horizontal one (radius h); a radius <= 0 skips its pass. Along a column the
// curve is clipped at the ends. Along a row too, unless `wrapRows`: then each row is extended by a
// margin of one row length on each side holding the row itself, so a picture that tiles horizontally
// stays tiling.
void gaussianBlur(uint8_t* texels, int32_t width, int32_t height, int32_t pitch, float h, float v,
                  bool wrapRows);

}  // namespace render
