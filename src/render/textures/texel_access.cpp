/*
 * Moves texel data between level 0 of a texture and the CPU: reading into a script vectorN,
 * writing from a buffer a script fills, writing noise from tilingNoise, and blurring in place with
 * gaussianBlur. Each entry point checks the format with hasByteTexels before touching memory. It
 * then keeps the level locked through a LockedLevel only for the scope of the copy. noiseTexture
 * and blurTexture close that scope before GenerateMipSubLevels, so the level is unlocked when the
 * lower levels are rebuilt.
 */
#include "render/textures/texel_access.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/engine.h"
#include "render/textures/gaussian_blur.h"
#include "render/textures/perlin_noise.h"
#include "script/script_host.h"

namespace render {
namespace {

// Level 0 has four 8-bit channels per texel; says once per format when not.
bool hasByteTexels(gfx::Texture* texture, const char* what) {
    // Four bytes per texel alone is not enough: R32F, G16R16F and G16R16 are also four bytes wide
    // but do not hold four byte channels.
    const gfx::GlFormat& gl = texture->gl();
    if (gl.bytesPerPixel == 4 && !gl.compressed && !gl.depth && texture->format() != D3DFMT_R32F &&
        texture->format() != D3DFMT_G16R16F && texture->format() != D3DFMT_G16R16)
        return true;
    // Keyed by method name and format, so each pair prints its message once per run.
    static std::set<std::pair<std::string, int>> reported;
    if (reported.insert({what, int(texture->format())}).second)
        std::printf("TEXTURE: %s works on textures of four 8-bit channels, not format %u; nothing done\n",
                    what, unsigned(texture->format()));
    return false;
}

// Locks level 0 for its lifetime; when the lock fails, ok stays false, nothing is unlocked, and
// callers return before touching rect.
struct LockedLevel {
    gfx::Texture* texture;
    gfx::D3DLOCKED_RECT rect{};
    bool ok = false;

    LockedLevel(gfx::Texture* t, DWORD flags) : texture(t) {
        ok = t->LockRect(0, &rect, nullptr, flags) == D3D_OK;
    }
    ~LockedLevel() {
        if (ok) texture->UnlockRect(0);
    }
    // Rows are stepped by Pitch rather than width x 4 because the locked rows may be padded.
    uint8_t* row(uint32_t y) const {
        return static_cast<uint8_t*>(rect.pBits) + size_t(y) * size_t(rect.Pitch);
    }
};

}  // namespace

void getTextureData(const TextureHandle& texture, int channel, script::VectorN& values, int& width,
                    int& height) {
    if (!texture.get()) return;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    // The size is reported even when the format is refused below.
    width = int(desc.Width);
    height = int(desc.Height);
    if (!hasByteTexels(texture.get(), "getTextureData")) return;
    const size_t texels = size_t(desc.Width) * desc.Height;
    // Values per texel: 4 for channel 4, 3 for 5 and above, and 1 otherwise, including negative
    // channels, which leave their zeros in place.
    const size_t perTexel = channel == 4 ? 4 : channel >= 5 ? 3 : 1;
    // The script's vectorN takes the size; a view onto foreign floats cannot grow, so it is left alone.
    if (values.isView()) return;
    // Sized and zeroed before locking, so a failed lock still returns width x height x perTexel
    // zeros.
    values.elements.assign(texels * perTexel, 0.0f);
    LockedLevel level(texture.get(), D3DLOCK_READONLY);
    if (!level.ok) return;
    for (uint32_t y = 0; y < desc.Height; ++y)
        for (uint32_t x = 0; x < desc.Width; ++x) {
            uint32_t argb;
            // A texel read as a little-endian 32-bit word puts alpha in the top byte and blue in
            // the bottom byte, which is the A8R8G8B8 layout.
            std::memcpy(&argb, level.row(y) + x * 4, 4);
            const float a = float(argb >> 24) / 255, r = float((argb >> 16) & 0xff) / 255,
                        g = float((argb >> 8) & 0xff) / 255, b = float(argb & 0xff) / 255;
            float* out = values.elements.data() + (size_t(y) * desc.Width + x) * perTexel;
            switch (channel) {
                case 0:
                    out[0] = r;
                    break;
                case 1:
                    out[0] = g;
                    break;
                case 2:
                    out[0] = b;
                    break;
                case 3:
                    out[0] = a;
                    break;
                case 4:
                    out[0] = a, out[1] = r, out[2] = g, out[3] = b;
                    break;
                default:
                    if (channel >= 5) out[0] = r, out[1] = g, out[2] = b;
            }
        }
}

void fillTexture(const TextureHandle& texture, const std::string& scene, const std::string& function) {
    if (!texture.get()) return;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    if (!hasByteTexels(texture.get(), "fill")) return;
    script::VectorN buffer;
    buffer.elements.assign(size_t(desc.Width) * desc.Height * 4, 0.0f);
    if (script::ScriptHost* host = script::ScriptHost::current())
        host->execScript2Int1Object(scene, function, int(desc.Width), int(desc.Height), &buffer);
    // Locked only after the script returns, so the script runs while the texture is unlocked.
    LockedLevel level(texture.get(), 0);
    if (!level.ok) return;
    // The script may have resized the buffer: texels it no longer covers stay 0.
    const size_t available = size_t(buffer.count());
    const float* data = buffer.data();
    for (uint32_t y = 0; y < desc.Height; ++y)
        for (uint32_t x = 0; x < desc.Width; ++x) {
            const size_t index = (size_t(y) * desc.Width + x) * 4;
            uint8_t* out = level.row(y) + x * 4;
            for (size_t c = 0; c < 4; ++c) {
                // Floats past the end of the buffer write 0; e.g. 0.5 gives 127.5, stored as 127.
                const float value = index + c < available ? std::fabs(data[index + c] * 255.0f) : 0.0f;
                // Values of 256 and above keep their low eight bits: 1.5 gives 382.5, then 382 &
                // 0xff = 126.
                out[c] = value < 256.0f ? uint8_t(value) : uint8_t(uint64_t(value) & 0xff);
            }
        }
}

void noiseTexture(const TextureHandle& texture, float scale, float octaves) {
    if (!texture.get()) return;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    if (!hasByteTexels(texture.get(), "noise")) return;
    // Rows are passed as the height and columns as the width, so value index y x width + x matches
    // the texel.
    const std::vector<uint8_t> values =
        tilingNoise(int32_t(desc.Height), int32_t(desc.Width), scale, octaves);
    {
        // DISCARD is acceptable because every texel of the level is overwritten below.
        LockedLevel level(texture.get(), D3DLOCK_DISCARD);
        if (!level.ok) return;
        for (uint32_t y = 0; y < desc.Height; ++y)
            for (uint32_t x = 0; x < desc.Width; ++x)
                std::memset(level.row(y) + x * 4, values[size_t(y) * desc.Width + x], 4);
    }
    texture->GenerateMipSubLevels();
}

void blurTexture(const TextureHandle& texture, float horizontal, float vertical, int edgeMode) {
    if (!texture.get()) return;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    if (!hasByteTexels(texture.get(), "blur")) return;
    {
        LockedLevel level(texture.get(), 0);
        if (!level.ok) return;
        // The pitch is passed so the blur steps over padded rows the same way row() does.
        gaussianBlur(level.row(0), int32_t(desc.Width), int32_t(desc.Height), level.rect.Pitch, horizontal,
                     vertical, edgeMode != 0);
    }
    texture->GenerateMipSubLevels();
}

}  // namespace render
