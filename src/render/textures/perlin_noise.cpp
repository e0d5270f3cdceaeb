/*
 * Computes 3-D gradient noise from a fixed permutation table and turns it into byte pictures that
 * tile. improvedNoise hashes the unit lattice cell around a point through kTable. It takes a
 * gradient dot product at each of the cell's eight corners with grad and blends the eight with
 * fade-smoothed weights through lerp. tilingNoise samples improvedNoise at four offset points per
 * texel and octave, blends them so the picture wraps, and sums the octaves into one byte per
 * texel. The table is built at compile time and only read afterwards, so calls share no mutable
 * state.
 */
#include "render/textures/perlin_noise.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace render {
namespace {

// The hash table: a masked lattice coordinate indexes it, and the entry found plus the next
// coordinate indexes it again, three levels deep.
constexpr std::array<uint8_t, 256> kPermutation = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The table repeated to 512 entries, built once (at compile time).
constexpr std::array<uint8_t, 512> kTable = [] {
    std::array<uint8_t, 512> table{};
    // i & 255 wraps the index, so entry 256 + k equals entry k; improvedNoise reads up to index
    // 511 without masking its sums.
    for (size_t i = 0; i < 512; ++i) table[i] = kPermutation[i & 255];
    return table;
}();

// Smoothstep of degree five with zero first and second derivatives at t = 0 and t = 1, so cell
// borders show no creases; e.g. t = 0.5 gives 0.125 * (0.5 * (3 - 15) + 10) = 0.5.
double fade(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
double lerp(double t, double a, double b) {
    return a + t * (b - a);
}
// The low four hash bits pick one of sixteen signed sums of two offset components; e.g. hash 13
// gives u = y, v = z, bit 0 set and bit 1 clear, so the result is -y + z.
double grad(int hash, double x, double y, double z) {
    const int h = hash & 15;
    const double u = h < 8 ? x : y, v = h < 4 ? y : h == 12 || h == 14 ? x : z;
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

}  // namespace

double improvedNoise(double x, double y, double z) {
    // The cell index is masked to 0..255 before the fractions are taken, so negative input wraps:
    // x = -0.25 gives X = -1 & 255 = 255 and a fraction of 0.75.
    const int X = int(std::floor(x)) & 255, Y = int(std::floor(y)) & 255, Z = int(std::floor(z)) & 255;
    x -= std::floor(x);
    y -= std::floor(y);
    z -= std::floor(z);
    const double u = fade(x), v = fade(y), w = fade(z);
    const auto& p = kTable;
    // With X, Y and Z at most 255 and table entries at most 255, A and B reach at most 510, AA and
    // the others at most 510, and the + 1 reads at most 511, the last index of kTable.
    const int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z, B = p[X + 1] + Y, BA = p[B] + Z,
              BB = p[B + 1] + Z;
    // Trilinear blend of the eight corner gradients: first along x with u, then along y with v,
    // then along z with w.
    return lerp(w,
                lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)),
                     lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
                lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                     lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1))));
}

std::vector<uint8_t> tilingNoise(int32_t rows, int32_t columns, float scale, float octaves) {
    // The octave count is the truncated float with a floor of 1: 0.5 or any negative value gives
    // 1, 3.7 gives 3.
    const int octaveCount = std::max(1, int(std::max(octaves, 1.0f)));
    // Negative row or column counts give an empty vector, and the loops below do not run.
    std::vector<uint8_t> out(size_t(std::max(rows, 0)) * size_t(std::max(columns, 0)));
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
            double sum = 0, f = 1;
            for (int octave = 0; octave < octaveCount; ++octave) {
                const double e = double(scale) * f;
                // x runs from 0 up to just under e across the rows (i = rows would reach e
                // exactly), and y does the same across the columns.
                const double x = double(scale) / rows * f * i, y = double(scale) / columns * f * j;
                // Bilinear weights over the period: at x = y = 0 all weight is on noise(x, y), and
                // as x nears e it moves to noise(x - e, y), which at x = e is the same sample, so
                // opposite edges meet.
                const double blended =
                    (improvedNoise(x, y, 0) * (e - x) * (e - y) + improvedNoise(x - e, y, 0) * x * (e - y) +
                     improvedNoise(x - e, y - e, 0) * x * y + improvedNoise(x, y - e, 0) * (e - x) * y) /
                    (e * e);
                // A zero scale makes e zero; the octave then adds nothing instead of dividing by
                // zero. Dividing by f damps each doubled frequency by half.
                sum += e != 0 ? blended / f : 0;
                f *= 2;
            }
            // Maps the sum from about -1..1 to 0..1 before the byte conversion; a sum of 0 gives
            // 0.5, then 127.5, stored as 127.
            const double value = std::clamp((sum + 1) * 0.5, 0.0, 1.0);
            out[size_t(i) * columns + j] = uint8_t(std::fabs(value * 255));
        }
    return out;
}

}  // namespace render
