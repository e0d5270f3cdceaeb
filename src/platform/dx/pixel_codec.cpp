/*
 * Converts pixels between D3D formats and a float RGBA Texel. Packed integer formats are described
 * by bit-field tables, float and 16-bit formats by channel counts, and DXT formats by 4×4 block
 * encoders and decoders. decodeLevel and encodeLevel walk a whole level, texel by texel or block
 * by block, using the pitch and byte size from gfx::glFormat, and dispatch to the per-format
 * routines. Packed and DXT paths pass through normalised fields or 8-bit ARGB, so values clamp to
 * [0, 1]. 32-bit float channels are copied unclamped, and half channels go through the shared half
 * conversions.
 */
#include "platform/dx/pixel_codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/gfx/format.h"

namespace dx {
namespace {

// A packed channel: bits at `shift`, `bits` wide; 0 bits means absent.
struct Field {
    uint32_t shift = 0, bits = 0;
};

// Packed integer formats: red, green, blue, alpha fields of a 1, 2 or 4 byte texel. Luminance formats use
// the red field for L.
struct Packed {
    D3DFORMAT format;
    uint32_t bytes;
    Field r, g, b, a;
    bool luminance = false;
};

// Initialisers are {shift, bits}, and an empty {} is an absent channel. Example for A8R8G8B8:
// 0x80FF0000 decodes to r = 1, g = b = 0 and a = 128/255 ≈ 0.502.
const Packed kPacked[] = {
    {D3DFMT_A8R8G8B8, 4, {16, 8}, {8, 8}, {0, 8}, {24, 8}},
    {D3DFMT_X8R8G8B8, 4, {16, 8}, {8, 8}, {0, 8}, {}},
    {D3DFMT_A8B8G8R8, 4, {0, 8}, {8, 8}, {16, 8}, {24, 8}},
    {D3DFMT_X8B8G8R8, 4, {0, 8}, {8, 8}, {16, 8}, {}},
    {D3DFMT_A2R10G10B10, 4, {20, 10}, {10, 10}, {0, 10}, {30, 2}},
    {D3DFMT_A2B10G10R10, 4, {0, 10}, {10, 10}, {20, 10}, {30, 2}},
    {D3DFMT_G16R16, 4, {0, 16}, {16, 16}, {}, {}},
    {D3DFMT_R5G6B5, 2, {11, 5}, {5, 6}, {0, 5}, {}},
    {D3DFMT_A1R5G5B5, 2, {10, 5}, {5, 5}, {0, 5}, {15, 1}},
    {D3DFMT_X1R5G5B5, 2, {10, 5}, {5, 5}, {0, 5}, {}},
    {D3DFMT_A4R4G4B4, 2, {8, 4}, {4, 4}, {0, 4}, {12, 4}},
    {D3DFMT_X4R4G4B4, 2, {8, 4}, {4, 4}, {0, 4}, {}},
    {D3DFMT_L8, 1, {0, 8}, {}, {}, {}, true},
    {D3DFMT_L16, 2, {0, 16}, {}, {}, {}, true},
    {D3DFMT_A8L8, 2, {0, 8}, {}, {}, {8, 8}, true},
    {D3DFMT_A8, 1, {}, {}, {}, {0, 8}},
};

const Packed* packed(D3DFORMAT format) {
    for (const Packed& p : kPacked)
        if (p.format == format) return &p;
    return nullptr;
}

// Float formats: channel count and bytes per channel (2 half, 4 float); channels in R, G, B, A order.
struct FloatFormat {
    D3DFORMAT format;
    uint32_t channels, channelBytes;
};

// channelBytes 0 sends both codecs into the 16-bit branch with unorm scaling by 65535 instead of
// half conversion.
const FloatFormat kFloats[] =
    {
        {D3DFMT_R16F, 1, 2},         {D3DFMT_G16R16F, 2, 2}, {D3DFMT_A16B16G16R16F, 4, 2},
        {D3DFMT_R32F, 1, 4},         {D3DFMT_G32R32F, 2, 4}, {D3DFMT_A32B32G32R32F, 4, 4},
        {D3DFMT_A16B16G16R16, 4, 0},  // 16-bit integers, stored like the halves
};

const FloatFormat* floatFormat(D3DFORMAT format) {
    for (const FloatFormat& f : kFloats)
        if (f.format == format) return &f;
    return nullptr;
}

float unpackField(uint32_t value, Field f) {
    // The 32-bit case avoids an undefined shift by 32. Callers test bits first, because a 0-bit
    // field would give max 0.
    const uint32_t max = f.bits >= 32 ? 0xffffffffu : (1u << f.bits) - 1;
    return float((value >> f.shift) & max) / float(max);
}

uint32_t packField(float value, Field f) {
    if (!f.bits) return 0;
    const uint32_t max = (1u << f.bits) - 1;
    // Example for a 5-bit field: 0.5 × 31 = 15.5, which std::lround rounds away from zero to 16.
    return uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * float(max))) << f.shift;
}

uint8_t toByte(float v) {
    // Clamping matters for texels decoded from float formats, which can lie outside [0, 1]. Such
    // values saturate to 0 or 255.
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

uint32_t toArgb(const Texel& t) {
    return uint32_t(toByte(t.a)) << 24 | uint32_t(toByte(t.r)) << 16 | uint32_t(toByte(t.g)) << 8 |
           toByte(t.b);
}

Texel fromArgb(uint32_t argb) {
    return {float((argb >> 16) & 0xff) / 255.0f, float((argb >> 8) & 0xff) / 255.0f,
            float(argb & 0xff) / 255.0f, float(argb >> 24) / 255.0f};
}

// ---- DXT ----

uint32_t expand565(uint16_t c) {
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // The top bits are repeated into the low end so the full range maps to 0..255. For example, r
    // = 31 gives 248 | 7 = 255.
    return 0xff000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

uint16_t to565(uint32_t argb) {
    const uint32_t r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    // Rounds to nearest. 255 gives (7905 + 127)/255 = 31, and 128 gives (3968 + 127)/255 = 16.
    return uint16_t(((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255));
}

// Each colour byte becomes (a·w0 + b·w1)/total, truncated, and alpha is forced to 255. The
// transparent slot is set separately.
uint32_t mix(uint32_t c0, uint32_t c1, int w0, int w1, int total) {
    uint32_t out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (c0 >> shift) & 0xff, b = (c1 >> shift) & 0xff;
        out |= ((a * w0 + b * w1) / total) << shift;
    }
    return out;
}

void colourPalette(uint16_t c0, uint16_t c1, bool allowTransparent, uint32_t palette[4]) {
    palette[0] = expand565(c0);
    palette[1] = expand565(c1);
    // c0 > c1, compared as 565 values, selects four colours. Otherwise DXT1 uses three colours
    // plus transparent black. Non-DXT1 colour blocks always take four colours, whatever the order.
    if (c0 > c1 || !allowTransparent) {
        palette[2] = mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = mix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0;  // transparent black
    }
}

void decodeColourBlock(const uint8_t* block, bool dxt1, uint32_t argb[16]) {
    const uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    uint32_t palette[4];
    colourPalette(c0, c1, dxt1, palette);
    // Each texel has a 2-bit index. Row i/4 is byte 4 + i/4, and column i%4 is its bit pair,
    // lowest bits first.
    for (int i = 0; i < 16; ++i) argb[i] = palette[(block[4 + i / 4] >> (2 * (i % 4))) & 3];
}

void alphaPalette(uint8_t a0, uint8_t a1, uint8_t palette[8]) {
    palette[0] = a0;
    palette[1] = a1;
    // a0 > a1 gives eight values interpolated in sevenths. Otherwise there are six values in
    // fifths plus exact 0 and 255. Example: a0 = 255, a1 = 0 gives palette[2] = 1530/7 = 218.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) palette[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (int i = 1; i < 5; ++i) palette[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
}

// Fits the colour block of 16 texels; `transparent` marks texels DXT1 must make transparent black.
void encodeColourBlock(const uint32_t argb[16], const bool transparent[16], bool dxt1, uint8_t* block) {
    bool anyTransparent = false, anyOpaque = false;
    int minR = 255, minG = 255, minB = 255, maxR = 0, maxG = 0, maxB = 0;
    for (int i = 0; i < 16; ++i) {
        if (transparent[i]) {
            anyTransparent = true;
            continue;
        }
        anyOpaque = true;
        const int r = (argb[i] >> 16) & 0xff, g = (argb[i] >> 8) & 0xff, b = argb[i] & 0xff;
        minR = std::min(minR, r), minG = std::min(minG, g), minB = std::min(minB, b);
        maxR = std::max(maxR, r), maxG = std::max(maxG, g), maxB = std::max(maxB, b);
    }
    // A block of only transparent texels gets black endpoints.
    if (!anyOpaque) minR = minG = minB = maxR = maxG = maxB = 0;
    uint16_t c0 = to565(uint32_t(maxR) << 16 | uint32_t(maxG) << 8 | uint32_t(maxB));
    uint16_t c1 = to565(uint32_t(minR) << 16 | uint32_t(minG) << 8 | uint32_t(minB));
    const bool threeColour = dxt1 && anyTransparent;
    // Four-colour mode needs colour 0 above colour 1, three-colour mode at most colour 1.
    if (threeColour ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    // Equal endpoints would fail the c0 > c1 test and decode as three-colour, so they are moved
    // one 565 step apart, downward unless c1 is already 0.
    if (!threeColour && c0 == c1) {
        if (c1 > 0)
            --c1;
        else
            ++c0;
    }
    uint32_t palette[4];
    colourPalette(c0, c1, dxt1, palette);
    block[0] = uint8_t(c0), block[1] = uint8_t(c0 >> 8), block[2] = uint8_t(c1), block[3] = uint8_t(c1 >> 8);
    // In three-colour mode index 3 is transparent black, so opaque texels choose only among
    // indices 0 to 2.
    const int usable = threeColour ? 3 : 4;
    for (int i = 0; i < 16; ++i) {
        int best = 0;
        if (transparent[i] && threeColour) {
            best = 3;
        } else {
            // Picks the nearest colour by squared RGB distance, with ties keeping the lower index.
            int bestDistance = INT32_MAX;
            for (int p = 0; p < usable; ++p) {
                int distance = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d = int((argb[i] >> shift) & 0xff) - int((palette[p] >> shift) & 0xff);
                    distance += d * d;
                }
                if (distance < bestDistance) bestDistance = distance, best = p;
            }
        }
        // Each index byte is cleared at its row's first texel, so the output does not depend on
        // earlier contents of `block`.
        if (i % 4 == 0) block[4 + i / 4] = 0;
        block[4 + i / 4] |= uint8_t(best << (2 * (i % 4)));
    }
}

void encodeAlphaBlock(const uint8_t alpha[16], uint8_t* block) {
    // Blocks with fully transparent or opaque texels use the six-value mode, which holds 0 and 255 exactly.
    uint8_t lo = 255, hi = 0;
    bool extremes = false;
    for (int i = 0; i < 16; ++i) {
        if (alpha[i] == 0 || alpha[i] == 255) {
            extremes = true;
            continue;
        }
        lo = std::min(lo, alpha[i]), hi = std::max(hi, alpha[i]);
    }
    // lo > hi means no alpha lay strictly between 0 and 255, so both endpoints become 0.
    if (lo > hi) lo = hi = 0;
    uint8_t a0, a1;
    if (extremes) {
        a0 = lo, a1 = hi;  // a0 <= a1: six values plus 0 and 255
    } else {
        a0 = hi, a1 = lo;
        // Equal endpoints would select the six-value mode, so they are separated by one. For
        // example, all alphas of 100 give a0 = 101 and a1 = 100.
        if (a0 == a1) a0 == 255 ? --a1 : ++a0;
    }
    uint8_t palette[8];
    alphaPalette(a0, a1, palette);
    block[0] = a0, block[1] = a1;
    uint64_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0, bestDistance = 1 << 30;
        for (int p = 0; p < 8; ++p) {
            const int d = std::abs(int(alpha[i]) - int(palette[p]));
            if (d < bestDistance) bestDistance = d, best = p;
        }
        // Sixteen 3-bit indices fill 48 bits, which are written low byte first into bytes 2 to 7.
        indices |= uint64_t(best) << (3 * i);
    }
    for (int i = 0; i < 6; ++i) block[2 + i] = uint8_t(indices >> (8 * i));
}

void decodeTexel(D3DFORMAT format, const uint8_t* p, Texel& t) {
    if (const Packed* f = packed(format)) {
        uint32_t v = 0;
        std::memcpy(&v, p, f->bytes);
        // Absent channels read as 1, so X8R8G8B8 decodes opaque. Luminance copies L into green and
        // blue.
        t.r = f->r.bits ? unpackField(v, f->r) : 1.0f;
        t.g = f->luminance ? t.r : f->g.bits ? unpackField(v, f->g) : 1.0f;
        t.b = f->luminance ? t.r : f->b.bits ? unpackField(v, f->b) : 1.0f;
        t.a = f->a.bits ? unpackField(v, f->a) : 1.0f;
        // A8 carries alpha only, so it decodes with black colour instead of the white default.
        if (format == D3DFMT_A8) t.r = t.g = t.b = 0.0f;
        return;
    }
    const FloatFormat* f = floatFormat(format);
    float c[4] = {1, 1, 1, 1};
    // Channels past the format's count keep 1, so R32F decodes with g = b = a = 1.
    for (uint32_t i = 0; i < f->channels && i < 4; ++i) {
        if (f->channelBytes == 4) {
            std::memcpy(&c[i], p + 4 * i, 4);
        } else {
            uint16_t h;
            std::memcpy(&h, p + 2 * i, 2);
            c[i] = f->channelBytes == 2 ? halfToFloat(h) : float(h) / 65535.0f;
        }
    }
    t = {c[0], c[1], c[2], c[3]};
}

void encodeTexel(D3DFORMAT format, const Texel& t, uint8_t* p) {
    if (const Packed* f = packed(format)) {
        // Luminance is a weighted sum whose weights add to 1. Green and blue fields are emptied so
        // packField returns 0 for them. Example: pure red gives L = 0.2125, which is 54 in L8.
        const float l = f->luminance ? 0.2125f * t.r + 0.7154f * t.g + 0.0721f * t.b : t.r;
        const uint32_t v = packField(l, f->r) | packField(t.g, f->luminance ? Field{} : f->g) |
                           packField(t.b, f->luminance ? Field{} : f->b) | packField(t.a, f->a);
        std::memcpy(p, &v, f->bytes);
        return;
    }
    const FloatFormat* f = floatFormat(format);
    const float c[4] = {t.r, t.g, t.b, t.a};
    for (uint32_t i = 0; i < f->channels && i < 4; ++i) {
        if (f->channelBytes == 4) {
            std::memcpy(p + 4 * i, &c[i], 4);
        } else {
            const uint16_t h = f->channelBytes == 2
                                   ? floatToHalf(c[i])
                                   : uint16_t(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 65535.0f));
            std::memcpy(p + 2 * i, &h, 2);
        }
    }
}

}  // namespace

float halfToFloat(uint16_t half) {
    const uint32_t sign = uint32_t(half >> 15) << 31, exponent = (half >> 10) & 31, mantissa = half & 0x3ff;
    uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Subnormal: normalise.
            int e = -1;
            uint32_t m = mantissa;
            do {
                ++e;
                m <<= 1;
            } while (!(m & 0x400));
            // Example: 0x0001 shifts until bit 0x400 appears (e = 9), which gives exponent field
            // 103, that is 2^-24, the smallest half.
            bits = sign | uint32_t(127 - 15 - e) << 23 | (m & 0x3ff) << 13;
        }
    } else if (exponent == 31) {
        // Exponent 31 is infinity or NaN. The mantissa moves to the float's top mantissa bits so a
        // NaN stays a NaN.
        bits = sign | 0x7f800000u | mantissa << 13;
    } else {
        bits = sign | (exponent + 127 - 15) << 23 | mantissa << 13;
    }
    return std::bit_cast<float>(bits);
}

uint16_t floatToHalf(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t sign = (bits >> 16) & 0x8000;
    // Rebiases from 127 to 15. A result of 31 or more overflows to infinity, and 0 or less gives a
    // subnormal or zero.
    const int exponent = int((bits >> 23) & 0xff) - 127 + 15;
    uint32_t mantissa = bits & 0x7fffff;
    // A NaN input sets mantissa bit 0x200 so it does not collapse into infinity.
    if (((bits >> 23) & 0xff) == 0xff) return uint16_t(sign | 0x7c00 | (mantissa ? 0x200 : 0));
    if (exponent >= 31) return uint16_t(sign | 0x7c00);
    if (exponent <= 0) {
        // Values below 2^-25 become signed zero. At exponent −10 the rounding bit alone yields 1,
        // the smallest subnormal.
        if (exponent < -10) return uint16_t(sign);
        mantissa |= 0x800000;
        // The implicit bit is restored and the value shifted into units of 2^-24. Example: 2^-15
        // has exponent 0 and shift 14, giving 0x200.
        const uint32_t shift = uint32_t(14 - exponent);
        uint32_t half = mantissa >> shift;
        if ((mantissa >> (shift - 1)) & 1) ++half;  // round half up
        return uint16_t(sign | half);
    }
    // Example: 1.0f has exponent 15 and mantissa 0, giving 0x3C00.
    uint32_t half = sign | uint32_t(exponent) << 10 | mantissa >> 13;
    if (mantissa & 0x1000) ++half;  // round half up (may carry into the exponent, as it should)
    return uint16_t(half);
}

bool canConvertFormat(D3DFORMAT format) {
    return packed(format) || floatFormat(format) || gfx::isCompressedFormat(format);
}

void decodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t argb[16]) {
    if (format == D3DFMT_DXT1) {
        decodeColourBlock(block, true, argb);
        return;
    }
    // DXT2 to DXT5 store alpha in the first 8 bytes and colour in the last 8, always decoded in
    // four-colour mode.
    decodeColourBlock(block + 8, false, argb);
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            const uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 0xf;
            // Byte i/2 holds two texels, low nibble first. Nibble × 17 widens to 8 bits, so 15
            // gives 255 and 8 gives 136.
            argb[i] = (argb[i] & 0xffffffu) | (nibble * 17) << 24;
        }
        return;
    }
    uint8_t palette[8];
    alphaPalette(block[0], block[1], palette);
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i) indices |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        argb[i] = (argb[i] & 0xffffffu) | uint32_t(palette[(indices >> (3 * i)) & 7]) << 24;
}

void encodeDxtBlock(D3DFORMAT format, const uint32_t argb[16], uint8_t* block) {
    bool transparent[16] = {};
    if (format == D3DFMT_DXT1) {
        // Alpha below 128 becomes DXT1 transparent black, and any other alpha value is dropped.
        for (int i = 0; i < 16; ++i) transparent[i] = (argb[i] >> 24) < 128;
        encodeColourBlock(argb, transparent, true, block);
        return;
    }
    encodeColourBlock(argb, transparent, false, block + 8);
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        for (int i = 0; i < 8; ++i) {
            // Rounds 8-bit alpha to 4 bits. 255 gives 15, and 128 gives (1920 + 127)/255 = 8. The
            // even texel takes the low nibble.
            const uint32_t a0 = ((argb[2 * i] >> 24) * 15 + 127) / 255,
                           a1 = ((argb[2 * i + 1] >> 24) * 15 + 127) / 255;
            block[i] = uint8_t(a0 | a1 << 4);
        }
        return;
    }
    uint8_t alpha[16];
    for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(argb[i] >> 24);
    encodeAlphaBlock(alpha, block);
}

void decodeLevel(D3DFORMAT format, const uint8_t* bytes, uint32_t width, uint32_t height, uint32_t depth,
                 std::vector<Texel>& out) {
    // For compressed formats, bytesPerPixel serves as the byte size of one 4×4 block and pitch as
    // the size of one row of blocks.
    out.assign(size_t(width) * height * depth, Texel{});
    const gfx::GlFormat gl = gfx::glFormat(format);
    const uint32_t pitch = gfx::levelPitch(gl, width);
    if (gl.compressed) {
        uint32_t argb[16];
        for (uint32_t by = 0; by < (height + 3) / 4; ++by)
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                decodeDxtBlock(format, bytes + size_t(by) * pitch + size_t(bx) * gl.bytesPerPixel, argb);
                for (uint32_t i = 0; i < 16; ++i) {
                    const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // Partial blocks at the right and bottom edges decode in full, but only texels
                    // inside the level are stored.
                    if (x < width && y < height) out[size_t(y) * width + x] = fromArgb(argb[i]);
                }
            }
        return;
    }
    // Depth slices are handled as further rows at the same pitch, so the slices lie back to back.
    for (uint32_t row = 0; row < height * depth; ++row)
        for (uint32_t x = 0; x < width; ++x)
            decodeTexel(format, bytes + size_t(row) * pitch + size_t(x) * gl.bytesPerPixel,
                        out[size_t(row) * width + x]);
}

void encodeLevel(D3DFORMAT format, const std::vector<Texel>& texels, uint32_t width, uint32_t height,
                 uint32_t depth, std::vector<uint8_t>& bytes) {
    const gfx::GlFormat gl = gfx::glFormat(format);
    const uint32_t pitch = gfx::levelPitch(gl, width);
    bytes.assign(size_t(pitch) * gfx::levelRows(gl, height) * depth, 0);
    if (gl.compressed) {
        uint32_t argb[16];
        for (uint32_t by = 0; by < (height + 3) / 4; ++by)
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                // Texels past the level's edge repeat the last row and column.
                for (uint32_t i = 0; i < 16; ++i) {
                    const uint32_t x = std::min(bx * 4 + i % 4, width - 1),
                                   y = std::min(by * 4 + i / 4, height - 1);
                    // Example: for a 2×2 level, columns 2 and 3 repeat column 1 and rows 2 and 3
                    // repeat row 1, so the block's fit is not pulled toward padding.
                    argb[i] = toArgb(texels[size_t(y) * width + x]);
                }
                encodeDxtBlock(format, argb,
                               bytes.data() + size_t(by) * pitch + size_t(bx) * gl.bytesPerPixel);
            }
        return;
    }
    for (uint32_t row = 0; row < height * depth; ++row)
        for (uint32_t x = 0; x < width; ++x)
            encodeTexel(format, texels[size_t(row) * width + x],
                        bytes.data() + size_t(row) * pitch + size_t(x) * gl.bytesPerPixel);
}

}  // namespace dx
