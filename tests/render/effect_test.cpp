// Effects as scripts and renderers use them: loading through the data store, the view and world bindings
// with their lookup order, the setters' array rules, texture clean-up, and empty handles.

#include <gtest/gtest.h>

#include <cstring>

#include "../data/test_files.h"
#include "data/database_filesystem.h"
#include "platform/dx/texture_io.h"
#include "platform/gfx/texture.h"
#include "platform/gfx/volume_texture.h"
#include "render/effects/effect_handler.h"
#include "render_fixture.h"

namespace render::testing {
namespace {

// Row-vector products written out here, so the expectations do not come from the code under test.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    // out starts at zero so the k loop can accumulate each dot product. With row vectors, a point
    // multiplied by the result goes through a first and then b.
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) out.m[r][c] += a.m[r][k] * b.m[k][c];
    return out;
}

// Identity with the offset in row 3, where Direct3D's row-vector layout keeps translation.
D3DMATRIX translation(float x, float y, float z) {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Diagonal scale with m[3][3] at 1, so the w component passes through unchanged.
D3DMATRIX scaling(float x, float y, float z) {
    D3DMATRIX m{};
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    m.m[3][3] = 1.0f;
    return m;
}

// Parameters found in different ways. Some match by exact name (WorldViewProjection, world,
// worldInverseTranspose, ViewInverse), others only by semantic, including a mixed-case
// "WorldView". Vecs holds 3 float4 (12 floats) and Scalars 4 floats for the array setters.
// Technique Other has two passes that each set the cull mode.
constexpr const char* kBindingEffect = R"(
float4x4 WorldViewProjection;
float4x4 world;
float4x4 worldInverseTranspose;
float4x4 OtherInverseTranspose : WORLDINVERSETRANSPOSE;
float4x4 MixedCaseWorldView : WorldView;
float4x4 ProjectionOnly : PROJECTION;
float4x4 ViewOnly : View;
float4x4 ViewProj : ViewProjection;
float4x4 ViewInverse;
float4x4 WorldSem : World;
float4 Vecs[3];
float Scalars[4];
float Single = 3.0;
texture DiffuseMap;
sampler DiffuseSampler = sampler_state { Texture = <DiffuseMap>; MinFilter = Linear; };

float4 VS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProjection); }
float4 PS(float2 uv : TEXCOORD0) : COLOR { return tex2D(DiffuseSampler, uv) + Vecs[1] * Scalars[2]; }

technique Main { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
technique Other { pass P0 { CullMode = None; } pass P1 { CullMode = CW; } }
)";

// Procedural texture function whose red channel follows the texel position p.x.
constexpr const char* kTextureShader = R"(
float4 Fill(float3 p : POSITION, float3 s : PSIZE) : COLOR { return float4(p.x, 0.5, 0.0, 1.0); }
)";

// Each test runs with a fresh temporary directory as its current directory, so relative names such
// as "fx/bind.fx" resolve to the files written in SetUp. Effects load through store_, which
// engine.database points to.
class EffectApiTest : public RenderApiTest {
protected:
    void SetUp() override {
        RenderApiTest::SetUp();
        cwd_ = std::make_unique<test::CurrentDir>(dir_.path());
        test::writeFile(dir_ / "fx" / "bind.fx", kBindingEffect);
        test::writeFile(dir_ / "fx" / "broken.fx",
                        "float4 PS() : COLOR { return nothing; }\n"
                        "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n");
        test::writeFile(dir_ / "fill.fx", kTextureShader);
        test::writeFile(dir_ / "fx" / "sky.fx",
                        "textureCUBE Sky;\ntexture Fog;\n"
                        "technique T { pass P { CullMode = None; } }\n");
        engine.database = &store_;
        // A new shader cache for each test; TearDown drops it again.
        renderState.shaderCache = std::make_unique<dx::ShaderCache>("-");
    }
    void TearDown() override {
        // Releases the held effect first, while the store and shader cache are still attached, and
        // only then detaches them.
        loaded_ = {};
        engine.database = nullptr;
        renderState.shaderCache.reset();
        cwd_.reset();
        RenderApiTest::TearDown();
    }

    // loadEffectFile goes through the same store the scripts use, so this returns the effect a
    // script already loaded with its values. loaded_ keeps it alive until the next call or
    // TearDown.
    EffectData& bindEffect() {
        loaded_ = loadEffectFile("fx/bind.fx");
        EXPECT_TRUE(loaded_.get());
        return *loaded_.get();
    }
    // Fails the test, naming the parameter, if GetMatrix does not succeed; the all-zero matrix is
    // returned in that case.
    D3DMATRIX matrix(EffectData& e, const char* name) {
        D3DMATRIX m{};
        EXPECT_EQ(e.effect->GetMatrix(e.effect->GetParameterByName(dx::kNoHandle, name), &m), D3D_OK) << name;
        return m;
    }
    std::vector<float> floats(EffectData& e, const char* name, uint32_t count) {
        std::vector<float> out(count);
        e.effect->GetFloatArray(e.effect->GetParameterByName(dx::kNoHandle, name), out.data(), count);
        return out;
    }

    test::TempDir dir_;
    std::unique_ptr<test::CurrentDir> cwd_;
    data::ZorDatabaseFilesystem store_;
    EffectDataHandle loaded_;
};

// The view is a y-scale of 2 followed by a move of 5 along z, so its inverse is easy to write down
// by hand.
TEST_F(EffectApiTest, ViewAndWorldBindingsFollowTheLookupOrder) {
    const D3DMATRIX view = multiply(scaling(1, 2, 1), translation(0, 0, 5));
    const D3DMATRIX projection = scaling(0.5f, 0.5f, 0.25f);
    const D3DMATRIX world = translation(1, 2, 3);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    EffectData& e = bindEffect();
    // bindViewMatrices picks up the view and projection set on the device above, so those
    // transforms must be in place before this call.
    e.bindViewMatrices();
    dx::Matrix w;
    // Copies the test matrix byte for byte into the math library's type.
    std::memcpy(&w.m[0][0], &world.m[0][0], sizeof w.m);
    e.bindWorldMatrices(w);

    expectMatrixNear(matrix(e, "WorldViewProjection"), multiply(multiply(world, view), projection));
    expectMatrixNear(matrix(e, "world"), world);
    expectMatrixNear(matrix(e, "WorldSem"), world);
    expectMatrixNear(matrix(e, "MixedCaseWorldView"), multiply(world, view));
    expectMatrixNear(matrix(e, "ProjectionOnly"), projection);
    expectMatrixNear(matrix(e, "ViewOnly"), view);
    expectMatrixNear(matrix(e, "ViewProj"), multiply(view, projection));
    // inverse(view) for a scale then a move: undo the move, then the scale.
    expectMatrixNear(matrix(e, "ViewInverse"), multiply(translation(0, 0, -5), scaling(1, 0.5f, 1)));
    // The named worldInverseTranspose wins; the parameter with the semantic stays untouched (zero).
    D3DMATRIX inverseTranspose = translation(-1, -2, -3);
    D3DMATRIX transposed{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) transposed.m[r][c] = inverseTranspose.m[c][r];
    expectMatrixNear(matrix(e, "worldInverseTranspose"), transposed);
    expectMatrixNear(matrix(e, "OtherInverseTranspose"), D3DMATRIX{});
}

TEST_F(EffectApiTest, ScriptsDriveTechniquesPassesAndSetters) {
    const std::string log = run(R"(
        effect e = createEffectFromFile("fx/bind.fx");
        record("valid " + e.isValid());
        record("unknown " + e.setTechnique("Nope") + " " + e.validateTechnique("Nope"));
        record("other " + e.setTechnique("Other") + " " + e.validateTechnique("Other"));
        uint passes = 0;
        record("begin " + e.begin(passes, 0) + " passes " + passes);
        e.beginPass(1);
        e.endPass();
        e.end();
        vectorN v(10);
        for (int i = 0; i < 10; i++) v.set(i, float(i + 1));
        e.setParamVector4Array("Vecs", v);
        vectorN s(3);
        s.set(0, 7); s.set(1, 8); s.set(2, 9);
        e.setParamVectorN("Scalars", s);
        float f = 5.5;
        e.setParamFloat("Single", f);
        effect empty;
        uint untouched = 7;
        record("empty " + empty.begin(untouched, 0) + " " + untouched + " " + empty.isValid());
        effect broken = createEffectFromFile("fx/broken.fx");
        record("broken " + broken.isValid());
    )");
    // Unknown technique names give 0 from both setTechnique and validateTechnique, while "Other"
    // gives 1 from both.
    EXPECT_NE(log.find("valid 1"), std::string::npos) << log;
    EXPECT_NE(log.find("unknown 0 0"), std::string::npos) << log;
    EXPECT_NE(log.find("other 1 1"), std::string::npos) << log;
    // begin reports 2 passes because technique Other declares P0 and P1.
    EXPECT_NE(log.find("begin 0 passes 2"), std::string::npos) << log;
    // An empty handle's begin returns 0 and leaves the pass count at 7, and isValid gives 0. A
    // file that fails to compile gives an invalid handle, not an error in the script.
    EXPECT_NE(log.find("empty 0 7 0"), std::string::npos) << log;
    EXPECT_NE(log.find("broken 0"), std::string::npos) << log;
    // End put the cull mode back.
    EXPECT_EQ(deviceRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));

    // The data store shares the loaded effect: the script's values are there.
    EffectData& e = bindEffect();
    // 10 floats make 2 whole vectors; the partial third group is dropped.
    EXPECT_EQ(floats(e, "Vecs", 12), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
    // Only three values were given, so the fourth array element stays 0.
    EXPECT_EQ(floats(e, "Scalars", 4), (std::vector<float>{7, 8, 9, 0}));
    EXPECT_EQ(floats(e, "Single", 1), (std::vector<float>{5.5f}));
}

// The script binds DiffuseMap twice and also sets a name the effect lacks. After end, the effect's
// list of bound texture names is empty and the parameter holds no texture.
TEST_F(EffectApiTest, EndUnbindsTextureParametersOnceAndEndNoCleanupKeepsThem) {
    const std::string log = run(R"(
        effect e = createEffectFromFile("fx/bind.fx");
        texture filled = generateProceduralTextureFromFile("fill.fx", "Fill", "", 8, 8);
        e.setParamTexture("DiffuseMap", filled);
        e.setParamTexture("DiffuseMap", filled);
        e.setParamTexture("NoSuchParameter", filled);
        uint passes = 0;
        e.begin(passes, 0);
        e.endNoCleanup();
        record("kept");
        e.begin(passes, 0);
        e.end();
        record("cleared");
    )");
    EXPECT_NE(log.find("cleared"), std::string::npos) << log;
    EffectData& e = bindEffect();
    EXPECT_TRUE(e.textureParams.empty());
    EXPECT_EQ(e.effect->GetTexture(e.effect->GetParameterByName(dx::kNoHandle, "DiffuseMap")), nullptr);

    // The same steps from C++, looking between them: the name is listed once while it is bound.
    gfx::Texture* texture = nullptr;
    // The test owns this reference and releases it at the end.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const dx::EffectHandle map = e.effect->GetParameterByName(dx::kNoHandle, "DiffuseMap");
    // Setting and noting the same parameter twice must still list it only once.
    for (int i = 0; i < 2; ++i) {
        e.effect->SetTexture(map, texture);
        e.noteTextureParam("DiffuseMap");
    }
    EXPECT_EQ(e.textureParams, std::vector<std::string>{"DiffuseMap"});
    uint32_t passes = 0;
    e.begin(passes, 0);
    // endNoCleanup leaves the texture bound, while end clears it and empties the list.
    e.endNoCleanup();
    EXPECT_EQ(e.effect->GetTexture(map), texture);
    e.begin(passes, 0);
    e.end();
    EXPECT_EQ(e.effect->GetTexture(map), nullptr);
    EXPECT_TRUE(e.textureParams.empty());
    texture->Release();
}

TEST_F(EffectApiTest, CubeAndVolumeTexturesBindToTheirParameters) {
    gfx::VolumeTexture* fog = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &fog, nullptr),
              D3D_OK);
    std::string error;
    // The volume texture goes to fog.dds in the temporary directory, so the script can load it
    // from there. The in-memory copy is released because only the file is needed.
    ASSERT_TRUE(dx::saveTextureToFile((dir_ / "fog.dds").string(), dx::D3DXIFF_DDS, fog, error)) << error;
    fog->Release();
    const std::string log = run(R"(
        effect e = createEffectFromFile("fx/sky.fx");
        e.setParamCubeTexture("Sky", createCubeTexture(4));
        e.setParamVolumeTexture("Fog", createVolumeTextureFromFile("fog.dds"));
        record("set");
    )");
    EXPECT_NE(log.find("set"), std::string::npos) << log;
    // Loading the same path again yields the shared effect the script set the textures on.
    const EffectDataHandle sky = loadEffectFile("fx/sky.fx");
    ASSERT_TRUE(sky.get());
    const dx::Effect& e = *sky.get()->effect;
    const gfx::BaseTexture* cube = e.GetTexture(e.GetParameterByName(dx::kNoHandle, "Sky"));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->kind(), gfx::TextureKind::Cube);
    const gfx::BaseTexture* volume = e.GetTexture(e.GetParameterByName(dx::kNoHandle, "Fog"));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->kind(), gfx::TextureKind::Volume);
}

// Live reload: an effect and the file it includes are loaded again into the handle scripts hold.
TEST_F(EffectApiTest, AReloadPutsTheChangedEffectIntoTheHandleAndKeepsItWhenBroken) {
    test::writeFile(dir_ / "fx" / "value.fxh", "float Single = 3.0;\n");
    test::writeFile(dir_ / "fx" / "inc.fx",
                    "#include \"value.fxh\"\ntechnique T { pass P { CullMode = None; } }\n");
    const EffectDataHandle held = loadEffectFile("fx/inc.fx");
    ASSERT_TRUE(held.get());
    // The key ties the reload calls and the watched-file list to this effect.
    const std::string key = store_.cacheKey("fx/inc.fx");
    auto single = [&] { return floats(*held.get(), "Single", 1)[0]; };
    EXPECT_EQ(single(), 3.0f);
    bool offered = false;
    // Only an exact, ordered list of the effect and its include sets offered.
    for (const auto& resource : store_.reloadableResources())
        if (resource.key == key)
            offered = resource.files == std::vector<std::string>{"fx/inc.fx", "fx/value.fxh"};
    EXPECT_TRUE(offered) << "the include is watched with the effect";

    struct Step {
        const char* file;
        const char* text;
        bool loads;
        float single;
        const char* reason;  // in the error when it does not load
    };
    const Step steps[] = {
        {"fx/value.fxh", "float Single = 5.0;\n", true, 5.0f, ""},
        {"fx/value.fxh", "\nflaot Single = 6.0;\n", false, 5.0f, "value.fxh(2)"},
        {"fx/value.fxh", "float Single = 7.0;\n", true, 7.0f, ""},
        {"fx/inc.fx", "technique T { pass P { CullMode = Sideways; } }\n", false, 7.0f, "inc.fx"},
        {"fx/inc.fx", "float Single = 9.0;\ntechnique T { pass P { CullMode = None; } }\n", true, 9.0f, ""},
    };
    for (const Step& step : steps) {
        test::writeFile(dir_ / step.file, step.text);
        std::string error;
        EXPECT_EQ(store_.reloadResource(key, error), step.loads) << step.text << error;
        EXPECT_EQ(single(), step.single) << step.text;
        EXPECT_NE(error.find(step.reason), std::string::npos) << step.text << error;
    }
}

// What scripts set on an effect stays set in its reloaded version (a texture given once in init, a
// value); what only the file gives follows the file.
TEST_F(EffectApiTest, AReloadedEffectKeepsWhatScriptsSet) {
    // The script sets Set to 5, a colour on Tint, a texture on Map and technique B.
    test::writeFile(dir_ / "fx" / "kept.fx",
                    "float Set = 1.0;\nfloat Given = 2.0;\nfloat4 Tint;\ntexture Map;\n"
                    "technique A { pass P { CullMode = None; } }\n"
                    "technique B { pass P { CullMode = CW; } }\n");
    const std::string log = run(R"(
        effect e = createEffectFromFile("fx/kept.fx");
        e.setParamFloat("Set", 5.0);
        e.setParamColor("Tint", color(0.25, 0.5, 0.75, 1));
        e.setParamTexture("Map", createTexture(4, 4));
        e.setTechnique("B");
        record("set");
    )");
    ASSERT_NE(log.find("set"), std::string::npos) << log;
    const EffectDataHandle held = loadEffectFile("fx/kept.fx");
    ASSERT_TRUE(held.get());
    const gfx::BaseTexture* map =
        held->effect->GetTexture(held->effect->GetParameterByName(dx::kNoHandle, "Map"));
    ASSERT_NE(map, nullptr);

    // The new file swaps the order of Given and Set, adds Set2, changes B's cull mode and still
    // lists A first.
    test::writeFile(dir_ / "fx" / "kept.fx",
                    "float Given = 3.0;\nfloat Set = 1.0;\nfloat4 Tint;\ntexture Map;\n"
                    "float2 Set2;\ntechnique A { pass P { CullMode = None; } }\n"
                    "technique B { pass P { CullMode = CCW; } }\n");
    std::string error;
    ASSERT_TRUE(store_.reloadResource(store_.cacheKey("fx/kept.fx"), error)) << error;
    EffectData& now = *held.get();
    // Set keeps the script's 5 although the file still says 1. Given takes the file's new 3, and
    // Tint, Map and technique B survive the reload.
    EXPECT_EQ(floats(now, "Set", 1)[0], 5.0f) << "set by the script";
    EXPECT_EQ(floats(now, "Given", 1)[0], 3.0f) << "given by the file";
    EXPECT_EQ(floats(now, "Tint", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(now.effect->GetTexture(now.effect->GetParameterByName(dx::kNoHandle, "Map")), map);
    EXPECT_EQ(now.effect->GetCurrentTechnique(), now.effect->GetTechniqueByName("B"))
        << "the technique the script chose, though the file lists another first";
}

}  // namespace
}  // namespace render::testing
