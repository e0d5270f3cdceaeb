#include "render/textures/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace render {
namespace {

struct Curve {
    std::vector<int32_t> weights;  // offsets -length .. length
    std::vector<int64_t> prefix;   // prefix[i] = sum of weights[0 .. i - 1]
    int32_t length = 0;
    int64_t total = 0;
};

Curve makeCurve(float radius) {
    Curve c;
    c.weights = gaussianCurve(radius);
    c.length = int32_t(c.weights.size() / 2);
    c.prefix.assign(c.weights.size() + 1, 0);
    for (size_t i = 0; i < c.weights.size(); ++i) c.prefix[i + 1] = c.prefix[i] + c.weights[i];
    c.total = c.prefix.back();
    return c;
}

// One line of values: runs of equal values, each position knowing the run it lies in; the output at p is
// the sum over the runs the window [p - length, p + length] touches of value x (the curve's weights over
// the overlap), read from the prefix sums.
void blurLine(const std::vector<uint8_t>& in, size_t first, size_t count, const Curve& curve, uint8_t* out,
              std::ptrdiff_t outStride) {
    const size_t n = in.size();
    std::vector<size_t> runEnd(n);  // last index of the run holding each position
    for (size_t i = n; i-- > 0;) runEnd[i] = i + 1 < n && in[i + 1] == in[i] ? runEnd[i + 1] : i;
    const int64_t length = curve.length;
    for (size_t k = 0; k < count; ++k) {
        const int64_t p = int64_t(first + k);
        const int64_t start = std::max<int64_t>(p - length, 0),
                      end = std::min<int64_t>(p + length, int64_t(n) - 1);
        int64_t sum = 0;
        for (int64_t a = start; a <= end;) {
            const int64_t b = std::min<int64_t>(int64_t(runEnd[size_t(a)]), end);
            // Offsets a - p .. b - p index the curve at (offset + length).
            sum += int64_t(in[size_t(a)]) *
                   (curve.prefix[size_t(b - p + length + 1)] - curve.prefix[size_t(a - p + length)]);
            a = b + 1;
        }
        out[std::ptrdiff_t(k) * outStride] =
            uint8_t(std::min<int64_t>((sum + curve.total / 2) / curve.total, 255));
    }
}

void pass(uint8_t* texels, int32_t lines, int32_t count, std::ptrdiff_t along, std::ptrdiff_t across,
          float radius, bool wrap) {
    if (radius <= 0 || count <= 0) return;
    const Curve curve = makeCurve(radius);
    const size_t margin = wrap ? size_t(count) : 0;
    std::vector<uint8_t> line(size_t(count) + 2 * margin);
    for (int32_t l = 0; l < lines; ++l)
        for (int channel = 0; channel < 4; ++channel) {
            uint8_t* base = texels + std::ptrdiff_t(l) * across + channel;
            for (size_t i = 0; i < line.size(); ++i) {
                const size_t source = (i + size_t(count) - margin % size_t(count)) % size_t(count);
                line[i] = base[std::ptrdiff_t(source) * along];
            }
            blurLine(line, margin, size_t(count), curve, base, along);
        }
}

}  // namespace

std::vector<int32_t> gaussianCurve(float radius) {
    const double r = std::fabs(double(radius)) + 1;
    const double sigma2 = 2 * (-r * r / (2 * std::log(1.0 / 255.0)));  // 2 sigma^2
    // Where exp(-i^2 / 2 sigma^2) falls to 1/255: at i = r exactly (the epsilon keeps rounding from adding
    // a texel of weight 0).
    const int32_t length = int32_t(std::ceil(std::sqrt(-sigma2 * std::log(1.0 / 255.0)) - 1e-9));
    std::vector<int32_t> curve(size_t(2 * length + 1));
    for (int32_t i = -length; i <= length; ++i)
        curve[size_t(i + length)] = i == 0 ? 255 : int32_t(std::exp(-double(i) * i / sigma2) * 255);
    return curve;
}

void gaussianBlur(uint8_t* texels, int32_t width, int32_t height, int32_t pitch, float h, float v,
                  bool wrapRows) {
    if ((h <= 0 && v <= 0) || width <= 0 || height <= 0) return;
    pass(texels, width, height, pitch, 4, v, false);
    pass(texels, height, width, 4, pitch, h, wrapRows);
}

}  // namespace render
