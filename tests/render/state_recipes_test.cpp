// Each recipe's exact changes: which tracked entries change, in which order, to which values, and that
// the device received them; untracked recipes reach the device without entering the stacks.

#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "render_fixture.h"

namespace render::testing {
namespace {

// One tracked change as the logs report it; the defaulted == lets whole vectors be compared,
// stage, entry, value and order included.
struct Change {
    int stage;  // -1: render state
    uint32_t state, value;
    bool operator==(const Change&) const = default;
};

// A script call and the changes it must leave behind, read from the logs after it runs.
struct Recipe {
    const char* call;
    std::vector<Change> changes;  // render-state changes in order, then each stage's in order
};

// RS fills the stage field for render states; kTrue and kFalse are the values boolean states take
// on the device.
constexpr int RS = -1;
constexpr uint32_t kTrue = 1, kFalse = 0;

// Built once as a function-local static. customColorStage(3, ...) also disables stage 1's alpha op
// and both ops of stage 2, and setGlobalAmbient turns lighting on after storing the packed colour.
const std::vector<Recipe>& recipes() {
    // The modulate recipe's first argument picks MODULATE, MODULATE2X or MODULATE4X and its second
    // becomes a factor byte copied into all four channels (0.5 gives 0x7f7f7f7f); the factor blend
    // recipes put their byte in alpha only (0.25 gives 63, so 0x3f000000); any nonzero argument to
    // enableZ, enableZwrite or setSpecularEnabled counts as true; alphaDecal makes the same three
    // changes for 0.3 and 1.0.
    static const std::vector<Recipe> table = {
        {"textureOp_null()",
         {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
          {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
          {0, D3DTSS_RESULTARG, D3DTA_CURRENT}}},
        {"textureOp_stdLighting()",
         {{RS, D3DRS_NORMALIZENORMALS, kTrue},
          {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
          {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
          {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
          {0, D3DTSS_RESULTARG, D3DTA_CURRENT}}},
        {"textureOp_modulate(1, 0.5)",
         {{RS, D3DRS_ALPHABLENDENABLE, kTrue},
          {RS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
          {RS, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
          {RS, D3DRS_TEXTUREFACTOR, 0x7f7f7f7fu},
          {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {0, D3DTSS_COLORARG2, D3DTA_TFACTOR}}},
        {"textureOp_modulate(2, 1)",
         {{RS, D3DRS_ALPHABLENDENABLE, kTrue},
          {RS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
          {RS, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
          {RS, D3DRS_TEXTUREFACTOR, 0xffffffffu},
          {0, D3DTSS_COLOROP, D3DTOP_MODULATE2X},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {0, D3DTSS_COLORARG2, D3DTA_TFACTOR}}},
        {"textureOp_modulate(3, 0)",
         {{RS, D3DRS_ALPHABLENDENABLE, kTrue},
          {RS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
          {RS, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
          {RS, D3DRS_TEXTUREFACTOR, 0},
          {0, D3DTSS_COLOROP, D3DTOP_MODULATE4X},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {0, D3DTSS_COLORARG2, D3DTA_TFACTOR}}},
        {"textureOp_customColorStage(3, 4, 2, 0, 5)",
         {{0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
          {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
          {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
          {2, D3DTSS_COLOROP, D3DTOP_DISABLE},
          {2, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
          {3, D3DTSS_COLOROP, 4},
          {3, D3DTSS_COLORARG1, 2},
          {3, D3DTSS_COLORARG2, 0},
          {3, D3DTSS_RESULTARG, 5},
          {3, D3DTSS_TEXCOORDINDEX, 0}}},
        {"textureOp_customAlphaStage(2, 7, 3, 1)",
         {{2, D3DTSS_ALPHAOP, 7}, {2, D3DTSS_ALPHAARG1, 3}, {2, D3DTSS_ALPHAARG2, 1}}},
        {"blendOp_colorBurn()",
         {{RS, D3DRS_SRCBLEND, D3DBLEND_ZERO},
          {RS, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR},
          {RS, D3DRS_ALPHABLENDENABLE, kTrue}}},
        {"blendOp_colorBurnWithAlpha()",
         {{RS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
          {RS, D3DRS_DESTBLEND, D3DBLEND_ZERO},
          {RS, D3DRS_ALPHABLENDENABLE, kTrue},
          {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
          {0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE},
          {0, D3DTSS_RESULTARG, D3DTA_CURRENT}}},
        {"blendOp_2stageModulateAlpha()",
         {{RS, D3DRS_ALPHABLENDENABLE, kTrue},
          {RS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
          {RS, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
          {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
          {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
          {0, D3DTSS_RESULTARG, D3DTA_TEMP},
          {0, D3DTSS_TEXCOORDINDEX, 0},
          {1, D3DTSS_COLOROP, D3DTOP_SELECTARG2},
          {1, D3DTSS_COLORARG2, D3DTA_TEMP},
          {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
          {1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
          {1, D3DTSS_RESULTARG, D3DTA_CURRENT},
          {1, D3DTSS_TEXCOORDINDEX, 0}}},
        {"blendOp_null()",
         {{RS, D3DRS_SRCBLEND, D3DBLEND_ONE},
          {RS, D3DRS_DESTBLEND, D3DBLEND_ONE},
          {RS, D3DRS_ALPHABLENDENABLE, kFalse},
          {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
          {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
          {0, D3DTSS_RESULTARG, D3DTA_CURRENT}}},
        {"blendOp_additiveBlending()",
         {{RS, D3DRS_SRCBLEND, D3DBLEND_ONE},
          {RS, D3DRS_DESTBLEND, D3DBLEND_ONE},
          {RS, D3DRS_ALPHABLENDENABLE, kTrue}}},
        {"blendOp_additiveBlendingNoSaturate()",
         {{RS, D3DRS_SRCBLEND, D3DBLEND_INVDESTCOLOR},
          {RS, D3DRS_DESTBLEND, D3DBLEND_ONE},
          {RS, D3DRS_ALPHABLENDENABLE, kTrue}}},
        {"blendOp_additiveBlendingFactor(0.25)",
         {{RS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
          {RS, D3DRS_DESTBLEND, D3DBLEND_ONE},
          {RS, D3DRS_ALPHABLENDENABLE, kTrue},
          {RS, D3DRS_TEXTUREFACTOR, 0x3f000000u},
          {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
          {0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
          {0, D3DTSS_RESULTARG, D3DTA_CURRENT}}},
        {"blendOp_blend(0.5)",
         {{RS, D3DRS_ALPHABLENDENABLE, kTrue},
          {RS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
          {RS, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
          {RS, D3DRS_TEXTUREFACTOR, 0x7f000000u},
          {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
          {0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
          {0, D3DTSS_RESULTARG, D3DTA_CURRENT}}},
        {"blendOp_alphaDecal(0.3)",
         {{RS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
          {RS, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
          {RS, D3DRS_ALPHABLENDENABLE, kTrue}}},
        {"blendOp_alphaDecal(1.0)",
         {{RS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
          {RS, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
          {RS, D3DRS_ALPHABLENDENABLE, kTrue}}},
        {"blendOp_writeAlphaValue(1)",
         {{RS, D3DRS_TEXTUREFACTOR, 0xff000000u},
          {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
          {0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR}}},
        {"blendOp_decalTargetAlpha()",
         {{RS, D3DRS_SRCBLEND, D3DBLEND_DESTALPHA},
          {RS, D3DRS_DESTBLEND, D3DBLEND_INVDESTALPHA},
          {RS, D3DRS_ALPHABLENDENABLE, kTrue}}},
        {"blendOp_decalNoTargetAlpha()",
         {{RS, D3DRS_SRCBLEND, D3DBLEND_INVDESTALPHA},
          {RS, D3DRS_DESTBLEND, D3DBLEND_DESTALPHA},
          {RS, D3DRS_ALPHABLENDENABLE, kTrue}}},
        {"drawOp_enableZ(5)", {{RS, D3DRS_ZENABLE, kTrue}}},
        {"drawOp_enableZ(0)", {{RS, D3DRS_ZENABLE, kFalse}}},
        {"drawOp_enableZwrite(-1)", {{RS, D3DRS_ZWRITEENABLE, kTrue}}},
        {"drawOp_CCWCull()", {{RS, D3DRS_CULLMODE, D3DCULL_CCW}}},
        {"drawOp_CWCull()", {{RS, D3DRS_CULLMODE, D3DCULL_CW}}},
        {"drawOp_noCull()", {{RS, D3DRS_CULLMODE, D3DCULL_NONE}}},
        {"setSpecularEnabled(3)", {{RS, D3DRS_SPECULARENABLE, kTrue}}},
        {"setGlobalAmbient(color(0.5, 0, 1, 1))",
         {{RS, D3DRS_AMBIENT, 0xff7f00ffu}, {RS, D3DRS_LIGHTING, kTrue}}},
        {"enableTextureMatrix(1, 1)", {{1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3}}},
    };
    return table;
}

// The changes logged since the marks, render states first, then stages 0-3, with their current values.
std::vector<Change> changesSince(const StateStacks& stacks, size_t renderMark, const size_t stageMarks[4]) {
    // Render states come first, then each stage in turn, matching the order the Recipe rows are
    // written in.
    std::vector<Change> out;
    const auto& log = stacks.renderStates.changeLog();
    // Each entry is paired with current(), its value after the whole recipe, not the value it was
    // logged with.
    for (size_t i = renderMark; i < log.size(); ++i)
        out.push_back({RS, log[i], stacks.renderStates.current(log[i])});
    // Only stages below kTrackedStageCount are read, so stageMarks must hold a mark for each of
    // them.
    for (int stage = 0; stage < kTrackedStageCount; ++stage) {
        const auto& stageLog = stacks.stages[stage].changeLog();
        for (size_t i = stageMarks[stage]; i < stageLog.size(); ++i)
            out.push_back({stage, stageLog[i], stacks.stages[stage].current(stageLog[i])});
    }
    return out;
}

using StateRecipes = RenderApiTest;

// Each recipe runs between pushAllStates and popAllStates, so every one starts from the same
// tracked state, and the log lengths taken before the run serve as marks.
TEST_F(StateRecipes, EachRecipeMakesExactlyItsChangesInOrder) {
    StateStacks& stacks = *renderState.stacks;
    for (const Recipe& recipe : recipes()) {
        pushAllStates();
        const size_t renderMark = stacks.renderStates.changeLog().size();
        size_t stageMarks[4];
        for (int s = 0; s < 4; ++s) stageMarks[s] = stacks.stages[s].changeLog().size();
        // run wraps the call in a fresh render function; the semicolon completes the statement.
        run(std::string(recipe.call) + ";");
        const std::vector<Change> changes = changesSince(stacks, renderMark, stageMarks);
        // A missing, extra or reordered change, or a wrong final value, fails this comparison.
        EXPECT_EQ(changes, recipe.changes) << recipe.call;
        // Each tracked change must also have reached the device, so the stacks and the device
        // agree after the call.
        for (const Change& c : changes) {
            const DWORD onDevice = c.stage == RS ? deviceRenderState(D3DRENDERSTATETYPE(c.state))
                                                 : stageState(c.stage, D3DTEXTURESTAGESTATETYPE(c.state));
            EXPECT_EQ(onDevice, c.value) << recipe.call << " state " << c.state << " stage " << c.stage;
        }
        // The pop walks this recipe's changes back, which brings the render-state log to its
        // length before the call.
        popAllStates();
        EXPECT_EQ(stacks.renderStates.changeLog().size(), renderMark)
            << recipe.call << " is undone by the pop";
    }
}

// The recipes that bypass the stacks, each with the device values it must leave.
struct DirectRecipe {
    const char* call;
    // Each pair is a render state and the raw DWORD the device must hold after the call; float
    // states are compared by their bit patterns.
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> states;
};

// These calls write the device directly: each row's states are checked on the device, and the
// render-state log length must not move across all six.
TEST_F(StateRecipes, FogWireframeAndClipPlaneGoStraightToTheDevice) {
    // The fog colour packs as alpha, red, green, blue: 1, 0.5, 0, 1 gives 0xffff7f00, with 0.5
    // truncated to 0x7f. Fog start and end and the wireframe depth bias of -0.6 are floats stored
    // as their bits; 0.0f has the bit pattern 0.
    const DirectRecipe recipes[] = {
        {"enableFog(color(1, 0.5, 0, 1), 2.5, 40)",
         {{D3DRS_FOGENABLE, 1u},
          {D3DRS_FOGCOLOR, 0xffff7f00u},
          {D3DRS_FOGTABLEMODE, DWORD(D3DFOG_LINEAR)},
          {D3DRS_FOGSTART, std::bit_cast<DWORD>(2.5f)},
          {D3DRS_FOGEND, std::bit_cast<DWORD>(40.0f)}}},
        {"disableFog()", {{D3DRS_FOGENABLE, 0u}}},
        {"drawOp_setWireframe(1)",
         {{D3DRS_FILLMODE, DWORD(D3DFILL_WIREFRAME)}, {D3DRS_SLOPESCALEDEPTHBIAS, std::bit_cast<DWORD>(-0.6f)}}},
        {"drawOp_setWireframe(0)", {{D3DRS_FILLMODE, DWORD(D3DFILL_SOLID)}, {D3DRS_SLOPESCALEDEPTHBIAS, 0u}}},
        {"drawOp_clipPlane(1, 77, 0, 1, 0, -2)", {{D3DRS_CLIPPLANEENABLE, 1u}}},
        {"drawOp_clipPlane(0, 0, 5, 5, 5, 5)", {{D3DRS_CLIPPLANEENABLE, 0u}}},
    };
    StateStacks& stacks = *renderState.stacks;
    // Taken once before any of the six calls and compared only at the end.
    const size_t logged = stacks.renderStates.changeLog().size();
    for (const DirectRecipe& recipe : recipes) {
        run(std::string(recipe.call) + ";");
        for (const auto& [state, value] : recipe.states)
            EXPECT_EQ(deviceRenderState(state), value) << recipe.call << " state " << state;
        float plane[4] = {};
        // Read for every row, but checked only after the clip-plane calls.
        device->GetClipPlane(0, plane);
        // The plane is set by the first clip-plane call only: switching off leaves it alone.
        if (std::string(recipe.call).starts_with("drawOp_clipPlane")) {
            // Components 0, 1 and 3 match the first call's 0, 1 and -2, not the second call's 5s.
            EXPECT_EQ(plane[1], 1.0f) << recipe.call;
            EXPECT_EQ(plane[3], -2.0f) << recipe.call;
            EXPECT_EQ(plane[0], 0.0f) << recipe.call;
        }
    }
    EXPECT_EQ(stacks.renderStates.changeLog().size(), logged) << "none of these is tracked";
}

}  // namespace
}  // namespace render::testing
