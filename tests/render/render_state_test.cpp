// The tracked stacks on their own, colour packing, and the script pushes, pops and clears.

#include "render/render_state.h"

#include <utility>
#include <vector>

#include "render/color_packing.h"
#include "render_fixture.h"

namespace render::testing {
namespace {

using Applied = std::vector<std::pair<uint32_t, uint32_t>>;

// pop undoes the changes made since the last mark, newest first, and hands the callback the value
// each change replaced, so the callback sees every intermediate value rather than only the final
// restored one.
TEST(TrackedStateStack, PopWalksBackThroughEveryEarlierValue) {
    TrackedStateStack stack(8, -1);
    stack.setCurrent(3, 10);  // A
    stack.pushMark();
    stack.change(3, 20);  // B
    stack.change(3, 30);  // C
    Applied applied;
    stack.pop([&](uint32_t entry, uint32_t value) { applied.emplace_back(entry, value); });
    EXPECT_EQ(applied, (Applied{{3, 20}, {3, 10}})) << "C goes back to B, then to A";
    EXPECT_EQ(stack.current(3), 10u);
    // setCurrent left no log entry, so once the pop drops the two changes the log is empty.
    EXPECT_TRUE(stack.changeLog().empty());
}

// The inner pop covers only the two changes after the second mark: undoing (1, 7) gives back 5 and
// undoing (2, 6) gives back 0, the value entry 2 started with.
TEST(TrackedStateStack, NestedMarksUndoOnlyTheirOwnStretch) {
    TrackedStateStack stack(8, 0);
    stack.pushMark();
    stack.change(1, 5);
    stack.pushMark();
    stack.change(2, 6);
    stack.change(1, 7);
    Applied inner;
    stack.pop([&](uint32_t entry, uint32_t value) { inner.emplace_back(entry, value); });
    EXPECT_EQ(inner, (Applied{{1, 5}, {2, 0}}));
    EXPECT_EQ(stack.current(1), 5u);
    Applied outer;
    stack.pop([&](uint32_t entry, uint32_t value) { outer.emplace_back(entry, value); });
    EXPECT_EQ(outer, (Applied{{1, 0}}));
}

// Two changes made with no pushMark already count as one mark; popping it returns both entries to
// 0.
TEST(TrackedStateStack, TheBottomMarkUndoesEverythingAndMorePopsAreHarmless) {
    TrackedStateStack stack(4, -1);
    stack.change(0, 1);
    stack.change(1, 2);
    ASSERT_EQ(stack.markCount(), 1u);
    stack.pop([](uint32_t, uint32_t) {});
    EXPECT_EQ(stack.markCount(), 0u);
    EXPECT_EQ(stack.current(0), 0u);
    EXPECT_EQ(stack.current(1), 0u);
    // Beyond the bottom mark a pop walks back to the beginning again: here only the one new change.
    stack.change(2, 9);
    Applied applied;
    stack.pop([&](uint32_t entry, uint32_t value) { applied.emplace_back(entry, value); });
    // Only entry 2 comes back, because the first pop already removed the two earlier changes from
    // the log.
    EXPECT_EQ(applied, (Applied{{2, 0}}));
    EXPECT_EQ(stack.markCount(), 0u);
}

// packColor scales each component by 255, truncates toward zero, keeps the low byte, and places
// alpha, red, green and blue from the top byte down.
TEST(ColorPacking, ComponentsAreTruncatedAndWrapToTheirLowByte) {
    struct Case {
        dx::Color color;
        uint32_t packed;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, 0x00ff0000u},
        {{0.5f, 0.25f, 1, 1}, 0xff7f3fffu},     // 127.5 -> 127, 63.75 -> 63
        {{1.5f, 0, 0, 1}, 0xff7e0000u},         // 382 wraps to 0x7e
        {{-0.5f, 0, 0, 0}, 0x00810000u},        // -127 -> low byte 0x81
        {{0.999f, 0.003f, 0, 2}, 0xfefe0000u},  // 254.7 -> 254, 0.765 -> 0, alpha 510 -> 0xfe
    };
    for (const Case& c : cases) EXPECT_EQ(packColor(c.color), c.packed) << std::hex << c.packed;
    EXPECT_EQ(packOpaqueColor({1, 0, 0, 0}), 0xffff0000u);
    // factorByte(0.5) is 127, and multiplying by 0x01010101 copies it into all four bytes, the
    // texture-factor form the modulate recipe expects.
    EXPECT_EQ(factorByte(0.5f) * 0x01010101u, 0x7f7f7f7fu);
    EXPECT_EQ(factorByte(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(factorByte(1e30f), 0u) << "beyond any integer: no undefined conversion";
}

using RenderState = RenderApiTest;

// 22 is D3DRS_CULLMODE, so each recordRenderState call logs the device's cull mode at that moment:
// CW inside the push, the value read before the script after the pop.
TEST_F(RenderState, ScriptPushAndPopRestoreTheDevice) {
    const DWORD before = deviceRenderState(D3DRS_CULLMODE);
    run("pushRenderState(); drawOp_noCull(); drawOp_CWCull();"
        " recordRenderState(22); popRenderState(); recordRenderState(22);");
    EXPECT_EQ(test::callLog(), std::to_string(D3DCULL_CW) + ";" + std::to_string(before) + ";");

    // After custom op 4 and the pop, stage 1's alpha op is back at D3DTOP_DISABLE, and the tracked
    // current value matches the device.
    run("pushTextureStageState(1); textureOp_customAlphaStage(1, 4, 2, 0); popTextureStageState(1);");
    EXPECT_EQ(stageState(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(renderState.stacks->stages[1].current(D3DTSS_ALPHAOP), stageState(1, D3DTSS_ALPHAOP));
}

// Stage indices 4, 9, 7, -1 and -2 and light indices 8 and -1 must change neither the device nor
// stage 3's log.
TEST_F(RenderState, StagesAndLightsOutsideTheTrackedRangeAreIgnored) {
    StateStacks& stacks = *renderState.stacks;
    const size_t logged = stacks.stages[3].changeLog().size();
    run("textureOp_customAlphaStage(4, 4, 2, 0); textureOp_customAlphaStage(-1, 4, 2, 0);"
        " enableTextureMatrix(9, 1); pushTextureStageState(7); popTextureStageState(-2);"
        " enableLight(8, 1); enableLight(-1, 1);");
    EXPECT_EQ(stageState(4, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(stacks.stages[3].changeLog().size(), logged);
    int32_t enabled = 0;
    // Asking for a light the device never received fails, which shows enableLight(8, 1) was not
    // forwarded.
    EXPECT_NE(device->GetLightEnable(8, &enabled), D3D_OK) << "light 8 was never touched";
    EXPECT_EQ(run("record('' + getLightEnabled(8) + getLightEnabled(-1));"), "00;");
}

TEST_F(RenderState, ClearsPackTheColourWithOpaqueAlpha) {
    run("clearColorBuffer(color(1, 0, 0, 0));");
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(device->readRenderTarget(rgba, width, height));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[3], 255) << "0xFFFF0000: the colour's alpha 0 is not used";

    // Byte 4 * 5 starts pixel 5; green 0.5 truncates to 127 and alpha is 255, not the 51 that 0.2
    // would pack to.
    run("clearAllBuffers(color(0, 0.5, 1, 0.2));");
    ASSERT_TRUE(device->readRenderTarget(rgba, width, height));
    EXPECT_EQ(rgba[4 * 5 + 1], 127);
    EXPECT_EQ(rgba[4 * 5 + 2], 255);
    EXPECT_EQ(rgba[4 * 5 + 3], 255);
}

TEST_F(RenderState, SetClearColorStoresTruncatedComponentsForTheFrame) {
    run("setClearColor(color(0.5, 1, 0.2, 0));");
    EXPECT_EQ(renderState.clearColor[1], 127);
    EXPECT_EQ(renderState.clearColor[2], 255);
    EXPECT_EQ(renderState.clearColor[3], 51);
}

// Index 7 reaches D3DTS_TEXTURE7, while index 8 must not land on texture 0, whose _42 stays zero;
// the world matrix read back holds the translation in its fourth row.
TEST_F(RenderState, TransformsAndTextureMatricesGoToTheDevice) {
    run("matrix4 m; m.translation(vector3(1, 2, 3)); setWorldMatrix(m); setTextureMatrix(7, m);"
        " setTextureMatrix(8, m); matrix4 w; getWorldMatrix(w); record('' + w._41 + ',' + w._43);");
    EXPECT_EQ(test::callLog(), "1,3;");
    EXPECT_EQ(transform(D3DTS_TEXTURE7)._42, 2.0f);
    EXPECT_EQ(transform(D3DTS_TEXTURE0)._42, 0.0f);

    run("enableTextureMatrix(2, 1);");
    EXPECT_EQ(stageState(2, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT3));
    run("enableTextureMatrix(2, 0);");
    EXPECT_EQ(stageState(2, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_DISABLE));
}

}  // namespace
}  // namespace render::testing
