/*
 * Fills and classifies the device's remembered state. renderStateGroup tells a render-state setter
 * which dirty group to mark. samplerSlot turns a Direct3D sampler number into an index of the
 * per-sampler arrays. setDefaultStates puts a DeviceState into Direct3D's defaults.
 */
#include "platform/gfx/state.h"

#include <bit>

namespace gfx {
namespace {

// Float render states are kept as the float's bit pattern in the DWORD, so reading back through
// std::bit_cast gives the exact value; a plain conversion would store 1.0f as the integer 1.
DWORD floatBits(float value) { return std::bit_cast<DWORD>(value); }

// Zeroes every element and then sets the diagonal; this is the matrix that every transform slot
// starts with.
D3DMATRIX identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

}  // namespace

StateGroup renderStateGroup(uint32_t state) {
    switch (state) {
        case D3DRS_ZENABLE:
        case D3DRS_ZWRITEENABLE:
        case D3DRS_ZFUNC:
            return StateGroup::Depth;
        case D3DRS_CULLMODE:
            return StateGroup::Cull;
        case D3DRS_ALPHABLENDENABLE:
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
        case D3DRS_BLENDOP:
        case D3DRS_SEPARATEALPHABLENDENABLE:
        case D3DRS_SRCBLENDALPHA:
        case D3DRS_DESTBLENDALPHA:
        case D3DRS_BLENDOPALPHA:
        case D3DRS_BLENDFACTOR:
            return StateGroup::Blend;
        case D3DRS_COLORWRITEENABLE:
            return StateGroup::ColorWrite;
        case D3DRS_SCISSORTESTENABLE:
            return StateGroup::Scissor;
        case D3DRS_FILLMODE:
        case D3DRS_DEPTHBIAS:
        case D3DRS_SLOPESCALEDEPTHBIAS:
            return StateGroup::Raster;
        case D3DRS_STENCILENABLE:
        case D3DRS_STENCILFAIL:
        case D3DRS_STENCILZFAIL:
        case D3DRS_STENCILPASS:
        case D3DRS_STENCILFUNC:
        case D3DRS_STENCILREF:
        case D3DRS_STENCILMASK:
        case D3DRS_STENCILWRITEMASK:
        case D3DRS_TWOSIDEDSTENCILMODE:
        case D3DRS_CCW_STENCILFAIL:
        case D3DRS_CCW_STENCILZFAIL:
        case D3DRS_CCW_STENCILPASS:
        case D3DRS_CCW_STENCILFUNC:
            return StateGroup::Stencil;
        case D3DRS_ALPHATESTENABLE:
        case D3DRS_ALPHAFUNC:
        case D3DRS_SPECULARENABLE:
        case D3DRS_LIGHTING:
        case D3DRS_COLORVERTEX:
        case D3DRS_LOCALVIEWER:
        case D3DRS_NORMALIZENORMALS:
        case D3DRS_DIFFUSEMATERIALSOURCE:
        case D3DRS_SPECULARMATERIALSOURCE:
        case D3DRS_AMBIENTMATERIALSOURCE:
        case D3DRS_EMISSIVEMATERIALSOURCE:
        case D3DRS_FOGENABLE:
        case D3DRS_FOGTABLEMODE:
        case D3DRS_FOGVERTEXMODE:
        case D3DRS_RANGEFOGENABLE:
        case D3DRS_VERTEXBLEND:
        case D3DRS_INDEXEDVERTEXBLENDENABLE:
        case D3DRS_CLIPPLANEENABLE:  // also Raster: the device applies it when the program changes
            return StateGroup::Program;
        case D3DRS_TEXTUREFACTOR:
        case D3DRS_ALPHAREF:
        case D3DRS_AMBIENT:
        case D3DRS_FOGCOLOR:
        case D3DRS_FOGSTART:
        case D3DRS_FOGEND:
        case D3DRS_FOGDENSITY:
        case D3DRS_POINTSIZE:
            return StateGroup::Uniforms;
        // Every state not listed, such as SHADEMODE, LASTPIXEL or CLIPPING, lands here: its value
        // is kept for read-back and no group is marked.
        default:
            return StateGroup::None;
    }
}

// Pixel samplers 0..15 keep their number. D3DDMAPSAMPLER becomes slot 16, and each number above it
// up to D3DVERTEXTEXTURESAMPLER0 + 3 takes the next slot. Any other number, such as 16 or 255,
// gives -1, which callers must check before indexing.
int samplerSlot(DWORD sampler) {
    if (sampler < 16) return int(sampler);
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER0 + 3) return int(16 + sampler - D3DDMAPSAMPLER);
    return -1;
}

// Each table is zeroed before the non-zero defaults are written, so any state not named below
// starts at 0; textures, viewport and softwareVertexProcessing are left as they are.
void setDefaultStates(DeviceState& s, bool autoDepth) {
    auto& rs = s.renderStates;
    rs.fill(0);
    rs[D3DRS_ZENABLE] = autoDepth ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGSTART] = floatBits(0.0f);
    rs[D3DRS_FOGEND] = floatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = floatBits(1.0f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    // All-ones masks let every stencil bit take part in the compare and the write.
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xffffffffu;
    rs[D3DRS_TEXTUREFACTOR] = 0xffffffffu;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_POINTSIZE] = floatBits(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = floatBits(1.0f);
    rs[D3DRS_POINTSCALE_A] = floatBits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    rs[D3DRS_MULTISAMPLEMASK] = 0xffffffffu;
    rs[D3DRS_POINTSIZE_MAX] = floatBits(64.0f);
    // 0xf enables all four channels (red, green, blue, alpha) on each of the four render targets.
    rs[D3DRS_COLORWRITEENABLE] = rs[D3DRS_COLORWRITEENABLE1] = rs[D3DRS_COLORWRITEENABLE2] =
        rs[D3DRS_COLORWRITEENABLE3] = 0xf;
    rs[D3DRS_BLENDOP] = rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONDEGREE] = 3;  // D3DDEGREE_CUBIC
    rs[D3DRS_NORMALDEGREE] = 1;    // D3DDEGREE_LINEAR
    rs[D3DRS_MINTESSELLATIONLEVEL] = rs[D3DRS_MAXTESSELLATIONLEVEL] = floatBits(1.0f);
    rs[D3DRS_ADAPTIVETESS_Z] = floatBits(1.0f);
    rs[D3DRS_CCW_STENCILFAIL] = rs[D3DRS_CCW_STENCILZFAIL] = rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_BLENDFACTOR] = 0xffffffffu;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;

    // Every sampler slot, pixel and vertex alike, gets wrap addressing and point filtering with no
    // mipmaps.
    for (auto& sampler : s.samplerStates) {
        sampler.fill(0);
        sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
        auto& ts = s.stageStates[stage];
        ts.fill(0);
        // Only stage 0 is enabled. Its color modulates the texture with the current color, and its
        // alpha takes the texture's alpha alone. DISABLE on stage 1 ends the cascade after stage
        // 0.
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Stage n reads texture coordinate set n, so stage 2 uses the vertex's third set.
        ts[D3DTSS_TEXCOORDINDEX] = stage;
    }
    // All 280 transform slots start as identity, including the 256 world matrices.
    s.transforms.fill(identity());
    s.fvf = 0;
    s.material = {};
    // Lights and their enable flags are cleared together, so no enable entry outlives its light.
    s.lights.clear();
    s.lightEnabled.clear();
    for (auto& plane : s.clipPlanes) plane.fill(0.0f);
}

}  // namespace gfx
