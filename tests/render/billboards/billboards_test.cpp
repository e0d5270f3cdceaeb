// Billboard batches: order, dimming, atlas cells; their pixels through sorting and translucency; custom
// billboards, 3D lines and screen lines.

#include "render/billboards/billboard_builders.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../meshes/meshes_fixture.h"
#include "platform/gfx/texture.h"

namespace render {
namespace {

TEST(Billboards, SortIntensityAndAtlasCells) {
    const FacingBasis basis{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    BillboardBatch batch;
    batch.positions = {{0, 0, 1}, {0, 0, 9}, {0, 0, 4}};
    std::vector<uint32_t> order;
    buildBillboards(batch, basis, {0, 0, -5}, &order);
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2}));
    batch.sortFarthestFirst = true;
    const auto sorted = buildBillboards(batch, basis, {0, 0, -5}, &order);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_FLOAT_EQ(sorted[0].z, 9.0f);
    EXPECT_EQ(sorted[0].color, 0xffffffffu);
    // Intensities apply only when there is one per billboard.
    const std::vector<float> two = {0.5f, 0.5f}, three = {1.5f, 0.5f, -1.0f};
    batch.intensities = &two;
    EXPECT_EQ(buildBillboards(batch, basis, {0, 0, -5})[0].color, 0xffffffffu);
    batch.intensities = &three;
    const auto dimmed = buildBillboards(batch, basis, {0, 0, -5}, &order);
    EXPECT_EQ(dimmed[0].color, 0xff808080u);   // drawn first: billboard 1, at 0.5
    EXPECT_EQ(dimmed[6].color, 0xff000000u);   // billboard 2, below 0
    EXPECT_EQ(dimmed[12].color, 0xffffffffu);  // billboard 0, above 1
    struct Cell {
        int tiles;
        float cell;
        float rect[4];
    };
    for (const Cell& c :
         {Cell{4, -1, {0, 0, 0.5f, 0.5f}}, Cell{4, 1.0f, {0.5f, 0, 1, 0.5f}},
          Cell{4, 1.5f, {0, 0.5f, 0.5f, 1}}, Cell{4, 2.5f, {0.5f, 0.5f, 1, 1}},
          Cell{9, 5, {0.66666f, 0.33333f, 0.99999f, 0.66666f}}, Cell{9, 9, {0, 0, 0.33333f, 0.33333f}},
          Cell{9, 8.7f, {0.66666f, 0.66666f, 0.99999f, 0.99999f}}, Cell{0, 3, {0, 0, 1, 1}}}) {
        float rect[4];
        atlasCell(c.tiles, c.cell, rect);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(rect[i], c.rect[i], 1e-5f) << c.tiles << " " << c.cell << " " << i;
    }
    EXPECT_EQ(intensityByte(0.5f), 128u);
    EXPECT_EQ(intensityByte(1.0f), 255u);
    EXPECT_EQ(intensityByte(0.0f), 0u);
}

using BillboardScriptTest = testing::MeshesApiTest;

TEST_F(BillboardScriptTest, IntensitiesOfAnotherLengthLeaveColourAndStagesAlone) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    run(R"(
        vectorN p;
        for (int i = 0; i < 6; i++) p.push_back(i);
        vectorN two; two.push_back(0.5); two.push_back(0.25);
        vectorN one; one.push_back(0.5);
        setBillboardsIntensity(one);
        drawBillboards(p, 1.0, 0);
        setBillboardsIntensity(two);
        drawBillboards(p, 1.0, 0);
    )");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertices.size(), 12u * 24);
    uint32_t color = 0;
    std::memcpy(&color, draws[0].vertices.data() + 12, 4);
    EXPECT_EQ(color, 0xffffffffu);
    std::memcpy(&color, draws[1].vertices.data() + 6 * 24 + 12, 4);
    EXPECT_EQ(color, 0xff404040u);  // 0.25 of 255, rounded
    EXPECT_EQ(stageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(deviceRenderState(D3DRS_LIGHTING), 0u);
}

class BillboardPixelTest : public testing::MeshesApiTest {
protected:
    std::vector<uint32_t> render(const std::string& body) {
        run(R"(
            setCameraPos(vector3(0, 0, -5));
            setCameraTarget(vector3(0, 0, 0));
            setCameraUp(vector3(0, 1, 0));
            matrix4 p; p.perspective(1.5707963, 0, 1, 100); setProjectionMatrix(p);
            drawOp_noCull();
            drawOp_enableZ(0);
            DXbeginScene();
            clearAllBuffers(color(0, 0, 0, 1));
        )" + body +
            "\nDXendScene();");
        int w = 0, h = 0;
        return pixels(w, h);
    }
    static uint32_t at(const std::vector<uint32_t>& image, int x, int y) {
        return image[size_t(y) * 32 + size_t(x)];
    }
    static int channel(uint32_t argb) { return int((argb >> 16) & 0xff); }
};

TEST_F(BillboardPixelTest, AtlasCellFillsTheSpriteRectangle) {
    // A 2 x 2 atlas: red, green over blue, white.
    gfx::Texture* atlas = gfx::Texture::create(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    atlas->uploadRgba(rgba);
    device->SetTexture(0, atlas);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    const auto image = render(R"(
        textureOp_null();
        vectorN at; at.push_back(0); at.push_back(0); at.push_back(0);
        vectorN cell; cell.push_back(1.5);
        drawBillboardsSubTex(at, 4, cell, 2.5, 0);
    )");
    // Half-size 2.5 at distance 5 with a 90° field: y ±2.5 → rows 12 ∓ 6, x ±2.5 → columns 16 ∓ 6
    // (the 4:3 screen). Direct3D's pixel centres sit at whole coordinates.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 10 && x < 22 && y >= 6 && y < 18;
            const bool border = x == 9 || x == 22 || y == 5 || y == 18;
            if (border) continue;
            EXPECT_EQ(at(image, x, y), inside ? 0xff0000ffu : 0xff000000u) << x << "," << y;
        }
    device->SetTexture(0, nullptr);
    atlas->Release();
}

TEST_F(BillboardPixelTest, SortingDrawsTranslucentSpritesFarthestFirst) {
    // A white sprite in front of a black one, half transparent, listed nearest first. Sorted: black
    // then white over black ground: 0.5·255 + 0.5·0 = 128. In list order: white then black over it: 64.
    const std::string body = R"(
        blendOp_blend(0.5);
        vectorN at;
        at.push_back(0); at.push_back(0); at.push_back(0);
        at.push_back(0); at.push_back(0); at.push_back(2);
        vectorN shade; shade.push_back(1); shade.push_back(0);
        setBillboardsIntensity(shade);
        drawBillboards(at, 1.0, SORT);
    )";
    auto withSort = [&](const char* sort) {
        std::string b = body;
        b.replace(b.find("SORT"), 4, sort);
        return b;
    };
    const auto sorted = render(withSort("1"));
    EXPECT_NEAR(channel(at(sorted, 16, 12)), 128, 2);
    const auto listed = render(withSort("0"));
    EXPECT_NEAR(channel(at(listed, 16, 12)), 64, 2);
}

// Seen from 5 before the origin with a 90° field on the 32 x 24 buffer, world point (x, y, 0) lands on
// column (x / (5 · 4/3) + 1) · 16 and row (1 − y / 5) · 12.
int columnOf(float x) {
    return int((x / (5 * 4.0f / 3) + 1) * 16);
}
int rowOf(float y) {
    return int((1 - y / 5) * 12);
}

D3DMATRIX translated(float x, float y, float z) {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

void expectMatrixEq(const D3DMATRIX& actual, const D3DMATRIX& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << r << "," << c;
}

TEST_F(BillboardPixelTest, EffectBatchesDrawInsidePassZeroWithTheIdentityWorld) {
    const std::string fx = writeGreenEffect();
    // The world lifts both batches by 1 before they are drawn; an empty effect handle draws plainly.
    const auto image = render(R"(
        textureOp_null();
        matrix4 w; w.translation(vector3(0, 1, 0)); setWorldMatrix(w);
        effect e = createEffectFromFile(")" +
                              fx + R"(");
        effect none;
        vectorN left; left.push_back(-2.5); left.push_back(-1); left.push_back(0);
        vectorN right; right.push_back(2.5); right.push_back(-1); right.push_back(0);
        drawBillboardsWithEffect(left, 1.0, 0, e);
        drawBillboardsWithEffect(right, 1.0, 0, none);
    )");
    EXPECT_EQ(at(image, columnOf(-2.5f), rowOf(0)), 0xff00ff00u);
    EXPECT_EQ(at(image, columnOf(2.5f), rowOf(0)), 0xffffffffu);
    EXPECT_EQ(at(image, columnOf(0), rowOf(0)), 0xff000000u);
    ASSERT_EQ(draws.size(), 2u);
    // The positions were moved into world space, so the effect's world is the identity.
    expectMatrixEq(effectWorld(), translated(0, 0, 0));
    expectMatrixEq(transform(D3DTS_WORLD), translated(0, 1, 0));
}

TEST_F(BillboardPixelTest, EffectCustomBillboardBindsTheWorldThatAppliesAgain) {
    const std::string fx = writeGreenEffect();
    // The centre (2.5, -1, 0) is placed through the world to (2.5, 0, 0); the draw keeps that world, so
    // the sprite is seen around (2.5, 1, 0).
    const auto image = render(R"(
        textureOp_null();
        matrix4 w; w.translation(vector3(0, 1, 0)); setWorldMatrix(w);
        effect e = createEffectFromFile(")" +
                              fx + R"(");
        drawCustomBillboardWithEffect(vector3(2.5, -1, 0), 1, vector3(-1, -1, 0), vector3(2, 2, 0),
                                      vector3(0, 0, 0), vector3(1, 1, 0), e);
    )");
    EXPECT_EQ(at(image, columnOf(2.5f), rowOf(1)), 0xff00ff00u);
    EXPECT_EQ(at(image, columnOf(2.5f), rowOf(-1.5f)), 0xff000000u);
    expectMatrixEq(effectWorld(), translated(0, 1, 0));
    expectMatrixEq(transform(D3DTS_WORLD), translated(0, 1, 0));
}

TEST_F(BillboardPixelTest, VertexBufferSpriteWithEffectBindsItsCameraFacingWorld) {
    const std::string fx = writeGreenEffect();
    const auto image = render(R"(
        effect e = createEffectFromFile(")" +
                              fx + R"(");
        vertexBuffer q = createTexturedQuad();
        q.draw2DWithEffect(vector3(0, -2.5, 0), 1, e);
    )");
    EXPECT_EQ(at(image, columnOf(0), rowOf(-2.5f)), 0xff00ff00u);
    EXPECT_EQ(at(image, columnOf(0), rowOf(0)), 0xff000000u);
    // Looking along +z with y up: right = up × dir = (-1, 0, 0), up2 = (0, 1, 0), dir = (0, 0, -1); the
    // sprite's rows are -right, -up2 and dir, then the position.
    D3DMATRIX expected = translated(0, -2.5f, 0);
    expected.m[1][1] = -1, expected.m[2][2] = -1;
    expectMatrixEq(effectWorld(), expected);
    expectMatrixEq(transform(D3DTS_WORLD), translated(0, 0, 0));
}

TEST_F(BillboardScriptTest, CustomBillboardRibbonAndScreenLine) {
    run(R"(
        setCameraPos(vector3(0, 0, -5));
        setCameraTarget(vector3(0, 0, 0));
        drawCustomBillboard(vector3(0, 0, 0), 2, vector3(0, 0, 0), vector3(1, 0.5, 0), vector3(0.25, 0, 0),
                            vector3(0.5, 1, 0));
        draw3DLine(vector3(1, 0, 0), vector3(-1, 0, 0), 0.1);
        line l;
        l.draw(vector3(0, 0, -6), vector3(1, 0, -7), color(1, 0, 0, 1), 3);   // both behind the camera
        l.draw(vector3(-1, 0, 0), vector3(1, 0, 0), color(1, 0, 0, 1), 3);
    )");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].type, D3DPT_TRIANGLEFAN);
    // Corner 2 is (A + B) in the sprite plane: x 1 → -right·2 = +2, y 0.5 → -up2·1 = -1.
    EXPECT_FLOAT_EQ(draws[0].vertexFloat(2, 0), 2.0f);
    EXPECT_FLOAT_EQ(draws[0].vertexFloat(2, 1), -1.0f);
    EXPECT_FLOAT_EQ(draws[0].vertexFloat(2, 4), 0.75f);  // u of C.x + D.x
    EXPECT_EQ(draws[1].type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draws[1].primitiveCount, 20u);
    EXPECT_EQ(draws[1].vertexCount(), 22u);
    EXPECT_FLOAT_EQ(std::fabs(draws[1].vertexFloat(0, 1)),
                    0.1f);  // the ribbon's half-width across the screen
    EXPECT_EQ(draws[2].fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
}

}  // namespace
}  // namespace render
