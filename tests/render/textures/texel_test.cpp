// Overlays and CPU texel work: the checker overlay lands 1:1, the region overlay's corners, read-back and
// fill layouts, Perlin noise against a reference written here, and the blur against a double-precision
// Gaussian.

#include <cmath>

#include "render/textures/gaussian_blur.h"
#include "render/textures/perlin_noise.h"
#include "texture_fixture.h"

namespace render::testing {
namespace {

uint32_t checker(int x, int y) {
    return (x + y) % 2 ? 0xff102030u : 0xffe0d0c0u;
}

// A screen-sized checker drawn by renderOverlay(0, 0) comes back texel for texel (the half-pixel offset
// puts every pixel centre on a texel centre), even with linear filtering; renderOverlay(3, 2) moves it by
// three columns and two rows.
TEST_F(TextureApiTest, CheckerOverlayLandsOneToOne) {
    run(R"(
        texture tex = createTexture(32, 24);
        setSharedTexture("c", tex);
    )");
    gfx::Texture* texture = renderState.textures.sharedTextures["c"].get();
    ASSERT_NE(texture, nullptr);
    std::vector<uint32_t> argb(32 * 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) argb[size_t(y) * 32 + x] = checker(x, y);
    setTexels(texture, argb);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1, 0);
    run(R"(getSharedTexture("c").renderOverlay(0, 0);)");
    int width = 0;
    auto image = pixels(width);
    int wrong = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) wrong += image[size_t(y) * width + x] != checker(x, y);
    EXPECT_EQ(wrong, 0);

    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1, 0);
    run(R"(getSharedTexture("c").renderOverlay(3, 2);)");
    image = pixels(width);
    EXPECT_EQ(image[size_t(2) * width + 3], checker(0, 0));
    EXPECT_EQ(image[size_t(10) * width + 20], checker(17, 8));
    EXPECT_EQ(image[size_t(1) * width + 3], 0xff000000u);
}

// renderRegionOverlay(0, 0, 0.5, 0.5, ...) on a 32 x 24 screen: half extents 8 and 6 around (16, 12), so
// corners (8, 6) and (23, 17): covered pixel centres are x 8..22 and y 6..16.
TEST_F(TextureApiTest, RegionOverlayCornersFollowTheFormula) {
    run(R"(
        texture tex = createTexture(4, 4);
        setSharedTexture("c", tex);
    )");
    setTexels(renderState.textures.sharedTextures["c"].get(), std::vector<uint32_t>(16, 0xff00ff00u));
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1, 0);
    run(R"(getSharedTexture("c").renderRegionOverlay(0, 0, 0.5, 0.5, 0, 0, 1, 1);)");
    int width = 0;
    const auto image = pixels(width);
    auto covered = [&](int x, int y) { return image[size_t(y) * width + x] == 0xff00ff00u; };
    EXPECT_TRUE(covered(8, 6));
    EXPECT_TRUE(covered(22, 16));
    EXPECT_FALSE(covered(7, 6));
    EXPECT_FALSE(covered(23, 10));
    EXPECT_FALSE(covered(10, 5));
    EXPECT_FALSE(covered(10, 17));
}

// getTextureData(4, ...) on a 2 x 2 texture: 16 floats, alpha, red, green, blue per texel, row by row;
// channel 5 gives three per texel, channel 1 one.
TEST_F(TextureApiTest, TextureDataComesBackInTheDescribedLayouts) {
    run(R"(
        texture tex = createTexture(2, 2);
        setSharedTexture("c", tex);
    )");
    setTexels(renderState.textures.sharedTextures["c"].get(),
              {0x80ff0000u, 0xff00ff00u, 0x000000ffu, 0xff336699u});
    const std::string log = run(R"(
        texture tex = getSharedTexture("c");
        vectorN v;
        int w = 0, h = 0;
        tex.getTextureData(4, v, w, h);
        record(w + "x" + h + ":" + v.size());
        for (int i = 0; i < v.size(); i++) record("" + int(v.get(i) * 255 + 0.5));
        tex.getTextureData(5, v, w, h);
        record("rgb " + v.size() + " " + int(v.get(9) * 255 + 0.5));
        tex.getTextureData(1, v, w, h);
        record("g " + v.size() + " " + int(v.get(3) * 255 + 0.5));
    )");
    EXPECT_EQ(log, "2x2:16;128;255;0;0;255;0;255;0;0;0;0;255;255;51;102;153;rgb 12 51;g 4 102;");
}

// fill hands the scene function (width, height, vectorN of width x height x 4 zeros) and writes each
// float x 255 (absolute, truncated) with component 0 in the lowest byte: blue, green, red, alpha in
// A8R8G8B8.
TEST_F(TextureApiTest, FillWritesComponentsFromTheLowestByte) {
    scene("painter", R"(
        void paint(int w, int h, vectorN &inout v) {
            record(w + "x" + h + ":" + v.size());
            for (int i = 0; i < w * h; i++) v.set4(i, 0.2, -0.4, i * 0.25, 1.0);
        }
    )");
    const std::string log = run(R"(
        texture tex = createTexture(2, 2);
        setSharedTexture("c", tex);
        tex.fill("painter", "paint");
    )");
    EXPECT_EQ(log, "2x2:16;");
    const auto level = texels(renderState.textures.sharedTextures["c"].get());
    // 0.2 x 255 = 51, |-0.4| x 255 = 102, 0.25 i x 255 = 0, 63, 127, 191, 1.0 x 255 = 255.
    const uint32_t red[4] = {0, 63, 127, 191};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(level[size_t(i)], 0xff000000u | red[i] << 16 | 102u << 8 | 51u) << i;
}

// A texture whose width and height differ: the buffer is width x height texels, row by row, and each lands
// on its own texel (texel index row x width + column), none outside the level.
TEST_F(TextureApiTest, FillOfANonSquareTextureWalksRowsOfItsWidth) {
    scene("painter", R"(
        void paint(int w, int h, vectorN &inout v) {
            for (int i = 0; i < w * h; i++) v.set4(i, i / 255.0, 0, 0, 1);
        }
    )");
    run(R"(
        texture tex = createTexture(5, 2);
        setSharedTexture("c", tex);
        tex.fill("painter", "paint");
    )");
    const auto level = texels(renderState.textures.sharedTextures["c"].get());
    ASSERT_EQ(level.size(), 10u);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(level[i] & 0xff, i) << i;
}

// ---- noise ----

// Ken Perlin's 2002 reference, written out again here.
struct Reference {
    int p[512];
    Reference() {
        static const int permutation[256] = {
            151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
            30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
            197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
            20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
            83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
            54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
            135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
            123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
            182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
            155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
            112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
            51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
            115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
            141, 128, 195, 78,  66,  215, 61,  156, 180};
        for (int i = 0; i < 256; ++i) p[i] = p[256 + i] = permutation[i];
    }
    static double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    static double lerp(double t, double a, double b) { return a + t * (b - a); }
    static double grad(int hash, double x, double y, double z) {
        int h = hash & 15;
        double u = h < 8 ? x : y, v = h < 4 ? y : h == 12 || h == 14 ? x : z;
        return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
    }
    double noise(double x, double y, double z) const {
        int X = int(std::floor(x)) & 255, Y = int(std::floor(y)) & 255, Z = int(std::floor(z)) & 255;
        x -= std::floor(x), y -= std::floor(y), z -= std::floor(z);
        double u = fade(x), v = fade(y), w = fade(z);
        int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z, B = p[X + 1] + Y, BA = p[B] + Z,
            BB = p[B + 1] + Z;
        return lerp(w,
                    lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)),
                         lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
                    lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                         lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1))));
    }
    // The tiling octave sum for texel (row i, column j) of a rows x columns texture: rows run along x,
    // columns along y, each scaled by its own count.
    int texel(int i, int j, int rows, int columns, double scale, int octaves) const {
        double sum = 0, f = 1;
        for (int o = 0; o < octaves; ++o, f *= 2) {
            const double e = scale * f, x = scale / rows * f * i, y = scale / columns * f * j;
            sum += (noise(x, y, 0) * (e - x) * (e - y) + noise(x - e, y, 0) * x * (e - y) +
                    noise(x - e, y - e, 0) * x * y + noise(x, y - e, 0) * (e - x) * y) /
                   (e * e) / f;
        }
        return int(std::fabs(std::clamp((sum + 1) * 0.5, 0.0, 1.0) * 255));
    }
};

// The reference's published values at a few points, then the method against the reference, texel by
// texel (within one step for rounding), with octaves = max(octaves, 1) truncated.
TEST_F(TextureApiTest, NoiseFollowsThePerlinReference) {
    const Reference reference;
    for (double x : {0.5, 1.25, 3.7, 100.1})
        EXPECT_NEAR(improvedNoise(x, x * 0.5, 0.25), reference.noise(x, x * 0.5, 0.25), 1e-12);
    EXPECT_EQ(improvedNoise(1, 2, 0), 0.0) << "noise is 0 at integer lattice points";

    run(R"(
        texture a = createTexture(16, 16);
        texture b = createTexture(16, 16);
        setSharedTexture("a", a);
        setSharedTexture("b", b);
        a.noise(4, 3);
        b.noise(2, 0.3);
    )");
    const auto a = texels(renderState.textures.sharedTextures["a"].get());
    const auto b = texels(renderState.textures.sharedTextures["b"].get());
    int far = 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const uint32_t ta = a[size_t(i) * 16 + j], tb = b[size_t(i) * 16 + j];
            far += std::abs(int(ta & 0xff) - reference.texel(i, j, 16, 16, 4, 3)) > 1;
            far += std::abs(int(tb & 0xff) - reference.texel(i, j, 16, 16, 2, 1)) > 1;
            EXPECT_EQ(ta, (ta & 0xff) * 0x01010101u) << "all four channels hold the value";
        }
    EXPECT_EQ(far, 0);
}

// The picture tiles: the texture equals the reference (a non-square one with each axis scaled by its own
// extent), and the reference continued one texel past the last row or column comes back to the first
// one, so the picture repeats without a seam.
TEST_F(TextureApiTest, NoiseTiles) {
    run(R"(
        texture wide = createTexture(32, 8);
        setSharedTexture("w", wide);
        wide.noise(3, 2);
    )");
    const Reference reference;
    const auto level = texels(renderState.textures.sharedTextures["w"].get());
    const int rows = 8, columns = 32;
    int far = 0;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            far += std::abs(int(level[size_t(i) * columns + j] & 0xff) -
                            reference.texel(i, j, rows, columns, 3, 2)) > 1;
    EXPECT_EQ(far, 0);
    for (int j = 0; j < columns; ++j)
        EXPECT_NEAR(reference.texel(rows, j, rows, columns, 3, 2), reference.texel(0, j, rows, columns, 3, 2),
                    1)
            << j;
    for (int i = 0; i < rows; ++i)
        EXPECT_NEAR(reference.texel(i, columns, rows, columns, 3, 2),
                    reference.texel(i, 0, rows, columns, 3, 2), 1)
            << i;
}

// ---- blur ----

// The double-precision Gaussian with the same standard deviation and reach, clipped at the line ends
// and divided by the whole curve's weight, or reading the line periodically.
double referenceBlur(const std::vector<double>& line, int p, float radius, bool wrap) {
    const double r = std::fabs(radius) + 1;
    const double sigma2 = -r * r / (2 * std::log(1.0 / 255.0));
    const int length = int(std::ceil(r - 1e-9));
    const int n = int(line.size());
    double sum = 0, total = 0;
    for (int k = -length; k <= length; ++k) {
        const double w = k == 0 ? 1.0 : std::exp(-double(k) * k / (2 * sigma2));
        total += w;
        int q = p + k;
        if (wrap) q = ((q % n) + n) % n;
        if (q >= 0 && q < n) sum += w * line[size_t(q)];
    }
    return sum / total;
}

// A 24 x 16 picture with a bright block, a gradient and a hard edge, blurred vertically then
// horizontally: within one step of the double-precision passes, clipped or wrapping.
TEST_F(TextureApiTest, BlurIsWithinOneOfADoubleGaussian) {
    const int w = 24, h = 16;
    std::vector<uint8_t> picture(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                picture[(size_t(y) * w + x) * 4 + c] =
                    uint8_t(c == 0   ? (x > 6 && x < 12 && y > 3 && y < 9 ? 250 : 10)
                            : c == 1 ? x * 10
                            : c == 2 ? (x < 12 ? 0 : 255)
                                     : 200);
    for (const auto& [hr, vr, wrap] :
         {std::tuple{2.0f, 1.5f, false}, std::tuple{3.0f, 0.0f, true}, std::tuple{0.0f, 4.0f, false}}) {
        // The reference: vertical pass on doubles, then horizontal.
        std::vector<double> work(picture.begin(), picture.end());
        if (vr > 0)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    std::vector<double> column(h);
                    for (int y = 0; y < h; ++y) column[size_t(y)] = work[(size_t(y) * w + x) * 4 + c];
                    for (int y = 0; y < h; ++y)
                        work[(size_t(y) * w + x) * 4 + c] = referenceBlur(column, y, vr, false);
                }
        if (hr > 0)
            for (int y = 0; y < h; ++y)
                for (int c = 0; c < 4; ++c) {
                    std::vector<double> row(w);
                    for (int x = 0; x < w; ++x) row[size_t(x)] = work[(size_t(y) * w + x) * 4 + c];
                    for (int x = 0; x < w; ++x)
                        work[(size_t(y) * w + x) * 4 + c] = referenceBlur(row, x, hr, wrap);
                }
        std::vector<uint8_t> blurred = picture;
        gaussianBlur(blurred.data(), w, h, w * 4, hr, vr, wrap);
        int far = 0;
        double worst = 0;
        for (size_t i = 0; i < blurred.size(); ++i) {
            const double d = std::fabs(double(blurred[i]) - work[i]);
            worst = std::max(worst, d);
            far += d > 1.0;
        }
        EXPECT_EQ(far, 0) << "radii " << hr << "," << vr << " wrap " << wrap << ": worst " << worst;
    }
}

// Through the script method: both radii <= 0 leave the texture alone; edge mode wraps rows.
TEST_F(TextureApiTest, BlurMethodBlursLevelZero) {
    run(R"(
        texture tex = createTexture(8, 4);
        setSharedTexture("c", tex);
    )");
    gfx::Texture* texture = renderState.textures.sharedTextures["c"].get();
    std::vector<uint32_t> picture(32, 0xff000000u);
    picture[0] = picture[8] = picture[16] = picture[24] = 0xffffffffu;  // a white first column
    setTexels(texture, picture);
    run(R"(getSharedTexture("c").blur(0, -1, 1);)");
    EXPECT_EQ(texels(texture), picture);
    run(R"(getSharedTexture("c").blur(1, 0, 1);)");
    const auto wrapped = texels(texture);
    // Wrapping, the last column is as near to the white column as the second one.
    EXPECT_EQ(wrapped[7] & 0xff, wrapped[1] & 0xff);
    EXPECT_GT(wrapped[7] & 0xff, 0u);
}

}  // namespace
}  // namespace render::testing
