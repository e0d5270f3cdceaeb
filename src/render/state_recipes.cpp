/*
 * Implements the named recipes that scripts call to set up texture stages, blending, depth and
 * culling, fill mode, the clip plane and fog, and registers each under its script name. Most
 * recipes write through rs and ts, which forward to the tracked setters so the stacks can undo the
 * changes. untracked writes straight to the device and does nothing without one. Recipes only set
 * states and never read them, so the states a recipe leaves alone keep whatever earlier recipes
 * left there.
 */
#include "render/state_recipes.h"

#include <bit>

#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "render/color_packing.h"
#include "render/render_state.h"

namespace render {
namespace {

// Direct3D's TRUE and FALSE for boolean render states.
constexpr uint32_t kTrue = 1, kFalse = 0;

// These short names keep each recipe a plain list of state changes, applied in the order written.
void rs(uint32_t state, uint32_t value) {
    setTrackedRenderState(state, value);
}
void ts(int stage, uint32_t state, uint32_t value) {
    setTrackedStageState(stage, state, value);
}
// Skips the write when no device exists. States written this way are not pushed or popped with the
// tracked ones.
void untracked(uint32_t state, uint32_t value) {
    if (engine.device) engine.device->SetRenderState(D3DRENDERSTATETYPE(state), value);
}

// ---- texture stages ----

void textureOpNull() {
    // Stage 0 outputs the texture's own colour and alpha, unaffected by vertex colour or lighting.
    ts(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ts(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ts(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    ts(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
}

void textureOpStdLighting() {
    // Multiplies the texture colour by the lit diffuse colour. NORMALIZENORMALS keeps lighting
    // right when the world matrix scales.
    ts(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ts(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    ts(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ts(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    ts(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
    rs(D3DRS_NORMALIZENORMALS, kTrue);
}

void textureOpModulate(int scale, float factor) {
    // scale 2 gives MODULATE2X and 3 gives MODULATE4X; anything else gives plain MODULATE. So
    // scale 3 quadruples the product rather than tripling it.
    ts(0, D3DTSS_COLOROP, scale == 2 ? D3DTOP_MODULATE2X : scale == 3 ? D3DTOP_MODULATE4X : D3DTOP_MODULATE);
    ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ts(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    rs(D3DRS_ALPHABLENDENABLE, kTrue);
    rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // factorByte turns the factor into one byte, and multiplying by 0x01010101 copies that byte
    // into all four channels. A byte of 0x80 gives 0x80808080.
    rs(D3DRS_TEXTUREFACTOR, factorByte(factor) * 0x01010101u);
}

// Scripts pass Direct3D's numbers (op 4 is MODULATE, argument 2 is TEXTURE) straight through.
void textureOpCustomColorStage(int stage, int op, int arg1, int arg2, int result) {
    // Sets the chosen stage's colour operation and arguments as given, reading coordinate set 0.
    // Alpha is then fixed: stage 0 takes texture alpha, stage 1's alpha is disabled, and stage 2
    // is disabled on both sides, which ends the cascade after stage 1.
    ts(stage, D3DTSS_COLOROP, uint32_t(op));
    ts(stage, D3DTSS_COLORARG1, uint32_t(arg1));
    ts(stage, D3DTSS_COLORARG2, uint32_t(arg2));
    ts(stage, D3DTSS_RESULTARG, uint32_t(result));
    ts(stage, D3DTSS_TEXCOORDINDEX, 0);
    ts(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ts(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    ts(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    ts(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    ts(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void textureOpCustomAlphaStage(int stage, int op, int arg1, int arg2) {
    // Only the chosen stage's three alpha states change. The colour side and the result argument
    // stay as they were.
    ts(stage, D3DTSS_ALPHAOP, uint32_t(op));
    ts(stage, D3DTSS_ALPHAARG1, uint32_t(arg1));
    ts(stage, D3DTSS_ALPHAARG2, uint32_t(arg2));
}

// ---- blending ----

void blendPair(uint32_t src, uint32_t dest) {
    // Shared by the recipes that differ only in their source and destination factors. All three
    // writes are tracked.
    rs(D3DRS_SRCBLEND, src);
    rs(D3DRS_DESTBLEND, dest);
    rs(D3DRS_ALPHABLENDENABLE, kTrue);
}

void blendOpColorBurn() {
    // The result is destination times source colour, and the source adds nothing by itself. White
    // texels leave the frame as it was, and dark ones darken it.
    blendPair(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
}

void blendOpColorBurnWithAlpha() {
    // Colour comes from the texture, and SELECTARG2 with arg2 set to texture takes its alpha too.
    // The blend then gives source colour times source alpha and discards the destination.
    ts(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ts(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    ts(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    ts(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
    blendPair(D3DBLEND_SRCALPHA, D3DBLEND_ZERO);
}

void blendOp2StageModulateAlpha() {
    // Stage 0 writes the texture colour into the temporary register instead of current. Stage 1
    // picks that colour up as its second argument and takes alpha from its own texture, so colour
    // comes from the first texture and alpha from the second.
    ts(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ts(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ts(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    ts(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    ts(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    ts(1, D3DTSS_COLORARG2, D3DTA_TEMP);
    ts(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ts(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    ts(1, D3DTSS_RESULTARG, D3DTA_CURRENT);
    rs(D3DRS_ALPHABLENDENABLE, kTrue);
    rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Both stages read coordinate set 0, so the two textures are laid over the same coordinates.
    ts(0, D3DTSS_TEXCOORDINDEX, 0);
    ts(1, D3DTSS_TEXCOORDINDEX, 0);
}

void blendOpNull() {
    // Blending is switched off, but the factors are still written so they hold known values. Stage
    // 0 alpha goes back to texture alpha.
    rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRS_DESTBLEND, D3DBLEND_ONE);
    rs(D3DRS_ALPHABLENDENABLE, kFalse);
    ts(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ts(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    ts(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
}

void blendOpAdditiveBlending() {
    // The result is source plus destination, clamped by the blender at full intensity.
    blendPair(D3DBLEND_ONE, D3DBLEND_ONE);
}
void blendOpAdditiveBlendingNoSaturate() {
    // The result is source times (1 - destination) plus destination. With source 0.5 over
    // destination 0.5 this gives 0.75 rather than 1.0, so bright areas approach saturation without
    // reaching it.
    blendPair(D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE);
}

void blendOpAdditiveBlendingFactor(float factor) {
    blendPair(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    // Only the factor's alpha byte is set, shifted into the top eight bits. Stage 0 takes its
    // alpha from it, so the factor scales how much of the texture is added.
    rs(D3DRS_TEXTUREFACTOR, factorByte(factor) << 24);
    ts(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ts(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ts(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    ts(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
}

void blendOpBlend(float factor) {
    // Uses the same factor alpha as the additive variant, but blends over INVSRCALPHA. Stage 0's
    // colour is left as the previous recipe set it.
    rs(D3DRS_ALPHABLENDENABLE, kTrue);
    rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    rs(D3DRS_TEXTUREFACTOR, factorByte(factor) << 24);
    ts(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ts(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    ts(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
}

// The factor is accepted for symmetry with the other blends; the decal takes its alpha from the pixels.
void blendOpAlphaDecal(float) {
    blendPair(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
}

void blendOpWriteAlphaValue(float factor) {
    // Changes neither the blend factors nor the colour operations. Only stage 0's output alpha
    // becomes the factor.
    rs(D3DRS_TEXTUREFACTOR, factorByte(factor) << 24);
    ts(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ts(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
}

void blendOpDecalTargetAlpha() {
    // Weights the new pixel by the alpha already in the render target: full source where that
    // alpha is 1, and the existing pixel kept where it is 0.
    blendPair(D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA);
}
void blendOpDecalNoTargetAlpha() {
    // The reverse of the recipe above: full source where the target alpha is 0, and the
    // destination kept where it is 1.
    blendPair(D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA);
}

// ---- drawing ----

void drawOpEnableZ(int on) {
    // on != 0 turns any non-zero int into 1, the TRUE the device expects.
    rs(D3DRS_ZENABLE, on != 0);
}
void drawOpEnableZwrite(int on) {
    rs(D3DRS_ZWRITEENABLE, on != 0);
}
void drawOpCcwCull() {
    rs(D3DRS_CULLMODE, D3DCULL_CCW);
}
void drawOpCwCull() {
    rs(D3DRS_CULLMODE, D3DCULL_CW);
}
void drawOpNoCull() {
    rs(D3DRS_CULLMODE, D3DCULL_NONE);
}

// The wireframe is pulled toward the viewer so it shows on top of the same mesh drawn solid.
void drawOpSetWireframe(int on) {
    // Fill mode and depth bias go straight to the device, untracked, so they stay in effect after
    // the scene until set again. The bias is passed as the float's bit pattern, because render
    // states carry floats that way.
    untracked(D3DRS_FILLMODE, on ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    untracked(D3DRS_SLOPESCALEDEPTHBIAS, std::bit_cast<uint32_t>(on ? -0.6f : 0.0f));
}

void drawOpClipPlane(int on, int, float a, float b, float c, float d) {
    if (on) {
        const float plane[4] = {a, b, c, d};
        // Only plane 0 is set and enabled; CLIPPLANEENABLE set to 1 is bit 0. The int argument
        // after on has no effect.
        if (engine.device) engine.device->SetClipPlane(0, plane);
        untracked(D3DRS_CLIPPLANEENABLE, 1);
    } else {
        // Writing 0 clears the enable bit of every clip plane, not just plane 0's.
        untracked(D3DRS_CLIPPLANEENABLE, 0);
    }
}

// ---- fog ----

void enableFog(const dx::Color& color, const float& start, const float& end) {
    untracked(D3DRS_FOGENABLE, kTrue);
    untracked(D3DRS_FOGCOLOR, packColor(color));
    // Linear table fog from start to end. Both values are passed as float bit patterns, because
    // the device reads these states as floats.
    untracked(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    untracked(D3DRS_FOGSTART, std::bit_cast<uint32_t>(start));
    untracked(D3DRS_FOGEND, std::bit_cast<uint32_t>(end));
}

void disableFog() {
    // Only the enable flag changes. The colour, mode and range stay on the device.
    untracked(D3DRS_FOGENABLE, kFalse);
}

}  // namespace

// Gives code outside this file the blendOp_null recipe, which otherwise sits in the unnamed
// namespace.
void applyBlendOpNull() {
    blendOpNull();
}

void registerStateRecipes(script::Registrar& r) {
    // The script names differ in case and underscores from the C++ ones (drawOp_CCWCull,
    // blendOp_2stageModulateAlpha), so scripts have to use these strings.
    r.function("void textureOp_null()", asFUNCTION(textureOpNull));
    r.function("void textureOp_stdLighting()", asFUNCTION(textureOpStdLighting));
    r.function("void textureOp_modulate(int,float)", asFUNCTION(textureOpModulate));
    r.function("void textureOp_customColorStage(int,int,int,int,int)", asFUNCTION(textureOpCustomColorStage));
    r.function("void textureOp_customAlphaStage(int,int,int,int)", asFUNCTION(textureOpCustomAlphaStage));
    r.function("void blendOp_colorBurn()", asFUNCTION(blendOpColorBurn));
    r.function("void blendOp_colorBurnWithAlpha()", asFUNCTION(blendOpColorBurnWithAlpha));
    r.function("void blendOp_2stageModulateAlpha()", asFUNCTION(blendOp2StageModulateAlpha));
    r.function("void blendOp_null()", asFUNCTION(blendOpNull));
    r.function("void blendOp_additiveBlending()", asFUNCTION(blendOpAdditiveBlending));
    r.function("void blendOp_additiveBlendingNoSaturate()", asFUNCTION(blendOpAdditiveBlendingNoSaturate));
    r.function("void blendOp_additiveBlendingFactor(float)", asFUNCTION(blendOpAdditiveBlendingFactor));
    r.function("void blendOp_blend(float)", asFUNCTION(blendOpBlend));
    r.function("void blendOp_alphaDecal(float)", asFUNCTION(blendOpAlphaDecal));
    r.function("void blendOp_writeAlphaValue(float)", asFUNCTION(blendOpWriteAlphaValue));
    r.function("void blendOp_decalTargetAlpha()", asFUNCTION(blendOpDecalTargetAlpha));
    r.function("void blendOp_decalNoTargetAlpha()", asFUNCTION(blendOpDecalNoTargetAlpha));
    r.function("void drawOp_enableZ(int)", asFUNCTION(drawOpEnableZ));
    r.function("void drawOp_enableZwrite(int)", asFUNCTION(drawOpEnableZwrite));
    r.function("void drawOp_CCWCull()", asFUNCTION(drawOpCcwCull));
    r.function("void drawOp_CWCull()", asFUNCTION(drawOpCwCull));
    r.function("void drawOp_noCull()", asFUNCTION(drawOpNoCull));
    r.function("void drawOp_setWireframe(int)", asFUNCTION(drawOpSetWireframe));
    r.function("void drawOp_clipPlane(int,int,float,float,float,float)", asFUNCTION(drawOpClipPlane));
    r.function("void enableFog(color &in,float &in,float &in)", asFUNCTION(enableFog));
    r.function("void disableFog()", asFUNCTION(disableFog));
}

}  // namespace render
