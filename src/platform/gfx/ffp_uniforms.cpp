/*
 * Computes the transforms, light data and fog values of a generated fixed-function program from
 * DeviceState and sends them with glUniform*. Each upload function is independent and reads only
 * the state group it names. A negative uniform location means the program lacks that uniform, and
 * most calls skip it. Matrices go up with transpose GL_TRUE, so the row-major D3DMATRIX meets
 * GLSL's `row vector * matrix` unchanged. uploadFfpLighting orders its per-light arrays by the
 * slots activeLightSlots returns, so array entry i matches key.lightTypes[i].
 */
#include "platform/gfx/ffp_uniforms.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "platform/gfx/ffp_program.h"
#include "platform/gfx/state.h"

namespace gfx {
namespace {

// Plain product out = a * b. With Direct3D's row vectors, multiply(world, view) applies world
// first and then view.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    return out;
}

// The inverse by cofactors; a singular matrix gives the identity (nothing sensible to clip or light by).
D3DMATRIX inverse(const D3DMATRIX& matrix) {
    // Reads the 4x4 as 16 contiguous floats in row-major order, so m[4 * r + c] is m[r][c].
    const float* m = &matrix.m[0][0];
    float inv[16];
    // Each inv entry is a signed 3x3 cofactor placed in transposed position, so inv holds the
    // adjugate of the matrix.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Cofactor expansion along the first row, reusing the first column of the adjugate.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    D3DMATRIX out{};
    // A determinant that is NaN or infinite also gives the identity, so no NaNs reach the
    // uniforms.
    if (det == 0.0f || !std::isfinite(det)) {
        out._11 = out._22 = out._33 = out._44 = 1.0f;
        return out;
    }
    // Adjugate divided by the determinant gives the inverse.
    for (int i = 0; i < 16; ++i) (&out.m[0][0])[i] = inv[i] / det;
    return out;
}

// The matrix that takes normals as row vectors: the inverse transpose of the upper 3x3, given to GLSL
// transposed (so in memory it is simply the inverse's upper 3x3 read column by column).
void normalMatrix(const D3DMATRIX& worldView, float out[9]) {
    const D3DMATRIX inv = inverse(worldView);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r * 3 + c] = inv.m[c][r];
}

// The world matrix number index, read from state.transforms at the slot that transformSlot gives
// for D3DTS_WORLDMATRIX(index).
const D3DMATRIX& world(const DeviceState& state, uint32_t index) {
    return state.transforms[transformSlot(D3DTS_WORLDMATRIX(index))];
}

// A negative location means the program has no such uniform, so nothing is sent.
void setColor(GLint location, const D3DCOLORVALUE& c) {
    if (location >= 0) glUniform4f(location, c.r, c.g, c.b, c.a);
}

// A D3DCOLOR packs alpha, red, green and blue from the high byte down, and each byte is scaled to
// 0..1. For example, 0x80FF0000 gives (1, 0, 0, 128/255).
void colorToFloats(D3DCOLOR color, float out[4]) {
    out[0] = float((color >> 16) & 0xff) / 255.0f;
    out[1] = float((color >> 8) & 0xff) / 255.0f;
    out[2] = float(color & 0xff) / 255.0f;
    out[3] = float(color >> 24) / 255.0f;
}

}  // namespace

// Skips lights that are enabled but were never set, and stops filling after eight. The result is
// capped at eight, so slots never overflows.
uint32_t activeLightSlots(const DeviceState& state, DWORD slots[8]) {
    uint32_t count = 0;
    for (const auto& [index, on] : state.lightEnabled)
        if (on && state.lights.count(index) && count < 8) slots[count++] = index;
    return count;
}

void uploadFfpWorldView(const FfpProgram& p, const FfpKey& key, const DeviceState& state) {
    const D3DMATRIX& view = state.transforms[D3DTS_VIEW];
    // With indexed blending the whole palette goes up. Otherwise blendMatrices matrices go up, and
    // 0 counts as 1. For example, blendMatrices 3 uploads world0..world2, each times view. The
    // generated u_worldView array is sized the same way.
    const uint32_t count = key.indexedBlend ? kFfpPaletteSize : std::max<uint32_t>(1, key.blendMatrices);
    if (p.worldView >= 0) {
        if (count == 1) {
            const D3DMATRIX worldView = multiply(world(state, 0), view);
            glUniformMatrix4fv(p.worldView, 1, GL_TRUE, &worldView.m[0][0]);
        } else {
            // The vector keeps the matrices back to back, so one call with count uploads the whole
            // array.
            std::vector<D3DMATRIX> palette(count);
            for (uint32_t i = 0; i < count; ++i) palette[i] = multiply(world(state, i), view);
            glUniformMatrix4fv(p.worldView, GLsizei(count), GL_TRUE, &palette[0].m[0][0]);
        }
    }
    if (p.normalMatrix >= 0) {
        float normal[9];
        // The normal matrix always comes from world 0, even when blending. The blended vertex code
        // instead uses each matrix's rotation part.
        normalMatrix(multiply(world(state, 0), view), normal);
        glUniformMatrix3fv(p.normalMatrix, 1, GL_TRUE, normal);
    }
}

void uploadFfpProjection(const FfpProgram& p, const DeviceState& state) {
    if (p.projection >= 0)
        glUniformMatrix4fv(p.projection, 1, GL_TRUE, &state.transforms[D3DTS_PROJECTION].m[0][0]);
}

void uploadFfpTextureMatrices(const FfpProgram& p, const DeviceState& state) {
    // Uploads eight consecutive matrices from D3DTS_TEXTURE0 onward, so state.transforms must
    // store the texture transforms for stages 0 to 7 next to each other.
    if (p.textureMatrices >= 0)
        glUniformMatrix4fv(p.textureMatrices, 8, GL_TRUE, &state.transforms[D3DTS_TEXTURE0].m[0][0]);
}

void uploadFfpClipPlanes(const FfpProgram& p, const DeviceState& state) {
    const D3DMATRIX& view = state.transforms[D3DTS_VIEW];
    if (p.clipPlanes >= 0) {
        // Direct3D gives fixed-function clip planes in world space; the program tests camera-space
        // positions, so each plane moves by the inverse view (a plane transforms as a column vector).
        const D3DMATRIX inv = inverse(view);
        float planes[6][4];
        for (int i = 0; i < 6; ++i)
            for (int r = 0; r < 4; ++r) {
                float sum = 0.0f;
                // Treats the plane (a, b, c, d) as a column vector: planes[i][r] is row r of the
                // inverse view dotted with the plane.
                for (int c = 0; c < 4; ++c) sum += inv.m[r][c] * state.clipPlanes[i][c];
                planes[i][r] = sum;
            }
        // All six planes are sent. The generated shader reads only those whose bit is set in
        // key.clipPlanes and writes 1.0 for the rest.
        glUniform4fv(p.clipPlanes, 6, &planes[0][0]);
    }
}

void uploadFfpLighting(const FfpProgram& p, const FfpKey& key, const DeviceState& state) {
    const D3DMATERIAL9& material = state.material;
    setColor(p.materialDiffuse, material.Diffuse);
    setColor(p.materialAmbient, material.Ambient);
    setColor(p.materialSpecular, material.Specular);
    setColor(p.materialEmissive, material.Emissive);
    if (p.materialPower >= 0) glUniform1f(p.materialPower, material.Power);
    float ambient[4];
    // The global ambient render state is a packed D3DCOLOR, unlike the float material colours.
    colorToFloats(state.renderStates[D3DRS_AMBIENT], ambient);
    if (p.globalAmbient >= 0) glUniform4fv(p.globalAmbient, 1, ambient);

    const D3DMATRIX& view = state.transforms[D3DTS_VIEW];
    // The arrays are zero-initialised, so slots past the active count, or with light type 0,
    // upload zeros.
    float diffuse[8][4] = {}, specular[8][4] = {}, ambientLight[8][4] = {}, position[8][3] = {},
          direction[8][3] = {};
    float attenuation[8][4] = {}, spot[8][4] = {};
    DWORD slots[8];
    const uint32_t active = activeLightSlots(state, slots);
    for (uint32_t i = 0; i < active; ++i) {
        // The generated shader emits no code for a slot whose light type is 0, so its entries stay
        // zero.
        if (!key.lightTypes[i]) continue;
        // at finds the light because activeLightSlots only returns indices present in
        // state.lights.
        const D3DLIGHT9& light = state.lights.at(slots[i]);
        const D3DCOLORVALUE* colors[3] = {&light.Diffuse, &light.Specular, &light.Ambient};
        // targets[k] points at the k-th destination array, so targets[k][i] is light i's row
        // there. One loop fills diffuse, specular and ambient in the same order as colors.
        float(*targets[3])[4] = {diffuse, specular, ambientLight};
        for (int k = 0; k < 3; ++k) {
            targets[k][i][0] = colors[k]->r;
            targets[k][i][1] = colors[k]->g;
            targets[k][i][2] = colors[k]->b;
            targets[k][i][3] = colors[k]->a;
        }
        const D3DVECTOR& pos = light.Position;
        const D3DVECTOR& dir = light.Direction;
        for (int c = 0; c < 3; ++c) {
            // The position is transformed as the row vector (x, y, z, 1) * view, so view's
            // translation row applies. The direction uses w = 0, so translation is dropped. The
            // direction is not normalised here; the shader normalises it.
            position[i][c] =
                pos.x * view.m[0][c] + pos.y * view.m[1][c] + pos.z * view.m[2][c] + view.m[3][c];
            direction[i][c] = dir.x * view.m[0][c] + dir.y * view.m[1][c] + dir.z * view.m[2][c];
        }
        attenuation[i][0] = light.Attenuation0;
        attenuation[i][1] = light.Attenuation1;
        attenuation[i][2] = light.Attenuation2;
        // Range rides in w; the shader gives no light beyond distance at.w.
        attenuation[i][3] = light.Range;
        // Theta and Phi are full cone angles, and the shader compares rho with the cosine of the
        // half angle. For example, Theta = π/2 gives spot.x = cos(π/4) ≈ 0.707. spot[i][3] stays
        // 0.
        spot[i][0] = std::cos(light.Theta / 2.0f);
        spot[i][1] = std::cos(light.Phi / 2.0f);
        spot[i][2] = light.Falloff;
    }
    // These calls have no location check. GL ignores a location of -1, so a program without
    // lighting uniforms is unaffected.
    glUniform4fv(p.lightDiffuse, 8, &diffuse[0][0]);
    glUniform4fv(p.lightSpecular, 8, &specular[0][0]);
    glUniform4fv(p.lightAmbient, 8, &ambientLight[0][0]);
    glUniform3fv(p.lightPosition, 8, &position[0][0]);
    glUniform3fv(p.lightDirection, 8, &direction[0][0]);
    glUniform4fv(p.lightAttenuation, 8, &attenuation[0][0]);
    glUniform4fv(p.lightSpot, 8, &spot[0][0]);
}

void uploadFfpFog(const FfpProgram& p, const DeviceState& state) {
    const auto& rs = state.renderStates;
    // Fog start, end and density are floats stored in the DWORD render states. bit_cast
    // reinterprets their bits rather than converting them, and the packing is (start, end,
    // density, 0).
    if (p.fog >= 0)
        glUniform4f(p.fog, std::bit_cast<float>(rs[D3DRS_FOGSTART]), std::bit_cast<float>(rs[D3DRS_FOGEND]),
                    std::bit_cast<float>(rs[D3DRS_FOGDENSITY]), 0.0f);
    if (p.fogColor >= 0) {
        float color[4];
        colorToFloats(rs[D3DRS_FOGCOLOR], color);
        glUniform4fv(p.fogColor, 1, color);
    }
    // Point size is stored in its render state the same way, as float bits.
    if (p.pointSize >= 0) glUniform1f(p.pointSize, std::bit_cast<float>(rs[D3DRS_POINTSIZE]));
}

}  // namespace gfx
