// Render-target factories and pools, sampler presets, shared registries, switching targets, saving a
// cube, and the three handlers' loads through the data store (shared names, undecodable files, missing
// files).

#include <stb/stb_image_write.h>

#include <filesystem>
#include <fstream>

#include "../../data/test_files.h"
#include "data/database_filesystem.h"
#include "platform/dx/texture_io.h"
#include "render/textures/render_targets.h"
#include "render/textures/texture_handler.h"
#include "texture_fixture.h"

namespace render::testing {
namespace {

// The size clamp on an 800 x 600 screen: too wide becomes the screen's size, a tall one stays.
TEST_F(TextureApiTest, RenderTargetSizeClampsToTheScreenWidth) {
    engine.screenWidth = 800;
    engine.screenHeight = 600;
    const std::string log = run(R"(
        int w = 0, h = 0;
        createRenderTarget(2048, 64).getSize(w, h);
        record(w + "x" + h);
        createRenderTarget(640, 4000).getSize(w, h);
        record(w + "x" + h);
        createMipmappedRenderTarget(900, 10).getSize(w, h);
        record(w + "x" + h);
        getRenderTargetSize(w, h);
        record(w + "x" + h);
    )");
    EXPECT_EQ(log, "800x600;640x4000;800x600;32x24;");
}

// Pools: the same key, size and mip flag give the same texture; another key a new one; a format code
// matches only entries made with it, while -1 matches any.
TEST_F(TextureApiTest, CommonRenderTargetPoolsMatchAsDescribed) {
    const TextureHandle first = getCommonRenderTarget(3, 0, 16, 16, kAnyFormat);
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(getCommonRenderTarget(3, 0, 16, 16, kAnyFormat).get(), first.get());
    EXPECT_NE(getCommonRenderTarget(4, 0, 16, 16, kAnyFormat).get(), first.get());
    EXPECT_NE(getCommonRenderTarget(3, 0, 16, 16, 1).get(), first.get())
        << "code 1 does not match an entry of -1";
    const TextureHandle half = getCommonRenderTarget(5, 0, 8, 8, 1);
    EXPECT_EQ(half->format(), D3DFMT_A16B16G16R16F);
    EXPECT_EQ(getCommonRenderTarget(5, 0, 8, 8, 1).get(), half.get());
    EXPECT_EQ(getCommonRenderTarget(5, 0, 8, 8, kAnyFormat).get(), half.get()) << "-1 matches any code";
    const TextureHandle mipmapped = getCommonRenderTarget(3, 1, 16, 16, kAnyFormat);
    EXPECT_NE(mipmapped.get(), first.get());
    EXPECT_TRUE(mipmapped->usage() & D3DUSAGE_AUTOGENMIPMAP);
    EXPECT_EQ(renderState.textures.textureTargets.size(), 5u);
    EXPECT_EQ(getCommonSurfaceRenderTarget(1, 8, 8).get(), getCommonSurfaceRenderTarget(1, 8, 8).get());
    EXPECT_NE(getCommonSurfaceRenderTarget(2, 8, 8).get(), getCommonSurfaceRenderTarget(1, 8, 8).get());
    // The floating-point codes give their formats.
    EXPECT_EQ(createRenderTargetWithFormat(4, 4, 2)->format(), D3DFMT_A32B32G32R32F);
    EXPECT_EQ(createRenderTargetWithFormat(4, 4, 3)->format(), D3DFMT_R32F);
    EXPECT_EQ(createRenderTargetWithFormat(4, 4, 7)->format(), D3DFMT_A8R8G8B8);
}

// Sampler presets: mode 2 anisotropic with 7, modes 1 and -1 linear, others point; the repeat style
// always sets sampler 0, with 0 meaning wrap.
TEST_F(TextureApiTest, SamplerPresets) {
    auto sampler = [&](DWORD index, D3DSAMPLERSTATETYPE type) {
        DWORD value = 0;
        device->GetSamplerState(index, type, &value);
        return value;
    };
    run("setSamplerState(1, 2);");
    EXPECT_EQ(sampler(1, D3DSAMP_MINFILTER), DWORD(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(sampler(1, D3DSAMP_MAXANISOTROPY), 7u);
    run("setSamplerLinear(1, -1);");
    EXPECT_EQ(sampler(1, D3DSAMP_MIPFILTER), DWORD(D3DTEXF_LINEAR));
    run("setSamplerState(1, 5);");
    EXPECT_EQ(sampler(1, D3DSAMP_MAGFILTER), DWORD(D3DTEXF_POINT));
    run("setSamplerRepeatStyle(3, 0);");
    EXPECT_EQ(sampler(0, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(sampler(3, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
    run("setSamplerRepeatStyle(3, 3);");
    EXPECT_EQ(sampler(0, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_CLAMP));
}

// The registries replace by name; an unknown name warns on standard output and gives an empty handle,
// on which every method does nothing.
TEST_F(TextureApiTest, SharedRegistries) {
    ::testing::internal::CaptureStdout();
    const std::string log = run(R"(
        texture a = createTexture(2, 2);
        setSharedTexture("x", a);
        record("" + hasSharedTexture("x") + hasSharedTexture("y"));
        setSharedTexture("x", createTexture(4, 4));
        int w = 0, h = 0;
        getSharedTexture("x").getSize(w, h);
        record("" + w);
        texture missing = getSharedTexture("nobody");
        missing.getSize(w, h);
        missing.noise(1, 1);
        missing.renderOverlay(0, 0);
        record("" + w);
        volumeTexture v = getSharedVolumeTexture("nobody");
        cubeTexture c = getSharedCubeTexture("nobody");
    )");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "10;4;4;");
    EXPECT_NE(out.find("WARNING registerSharedTexture - unknown id: nobody\n"), std::string::npos) << out;
}

// changeRenderTarget returns the previous target in a handle that keeps it: switching back works after
// the script dropped every other reference to the surface it switched to.
TEST_F(TextureApiTest, ChangeRenderTargetHandsBackTheTargetItReplaced) {
    scene("painter", "void green() { drawQuadAt(0, 0, 2, 2, 0xff00ff00); }");
    run(R"(
        surface s = createSurfaceRenderTarget(8, 8);
        surface old = changeRenderTarget(s);
        clearColorBuffer(color(0, 0, 1, 1));
        surface again = changeRenderTarget(old);
        texture tex = createRenderTarget(8, 8);
        again.copyToTexture(tex);
        setSharedTexture("t", tex);
    )");
    gfx::Surface* target = nullptr;
    device->GetRenderTarget(0, &target);
    EXPECT_EQ(target->desc().Width, 32u) << "back on the back buffer";
    target->Release();
    EXPECT_EQ(texels(renderState.textures.sharedTextures["t"].get())[0], 0xff0000ffu);
}

// A folder of loose files as the current directory, left behind by no test (a death test's child removes
// the folder it made when it exits).
class TextureFiles : public TextureApiTest {
protected:
    void SetUp() override {
        TextureApiTest::SetUp();
        inFolder_ = std::make_unique<test::CurrentDir>(folder_.path());
        engine.database = &files_;
    }
    void TearDown() override {
        engine.database = nullptr;
        inFolder_.reset();
        TextureApiTest::TearDown();
    }
    static void writePng(const std::string& name, int width, int height, uint32_t rgb) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
        ASSERT_TRUE(stbi_write_png(name.c_str(), width, height, 3, pixels.data(), width * 3));
    }

    test::TempDir folder_;
    std::unique_ptr<test::CurrentDir> inFolder_;
    data::ZorDatabaseFilesystem files_;
};

// The texture handler: the file's size rounded up to powers of two, 4 levels, the default pool, opaque
// black keyed out (so the alpha-less file gets an alpha channel), a dynamic A8R8G8B8 texture when asked;
// a second load of the name shares the first texture.
TEST_F(TextureFiles, TextureHandlerLoadsAsDescribed) {
    writePng("black.png", 20, 12, 0x000000u);
    const TextureHandle a = loadTextureFile("black.png");
    ASSERT_NE(a.get(), nullptr);
    D3DSURFACE_DESC desc{};
    a->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(a->GetLevelCount(), 4u);
    EXPECT_EQ(texels(a.get())[0], 0x00000000u) << "opaque black is keyed out";
    EXPECT_EQ(loadTextureFile("black.png").get(), a.get());

    writePng("grey.png", 8, 8, 0x808080u);
    const std::string log = run(R"(
        texture dynamic = createTextureFromFileEx("grey.png", 1);
        setSharedTexture("d", dynamic);
    )");
    gfx::Texture* dynamic = renderState.textures.sharedTextures["d"].get();
    ASSERT_NE(dynamic, nullptr);
    dynamic->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_DYNAMIC));
}

// Bytes that do not decode give an empty handle (and a message), whatever the kind; a missing file ends
// the demo with the kind's text.
TEST_F(TextureFiles, UndecodableFilesGiveEmptyHandlesAndMissingOnesAreFatal) {
    // One name per kind: the store shares a name between loads of one kind only.
    for (const char* name : {"garbage.jpg", "garbage_cube.dds", "garbage_volume.dds"})
        std::ofstream(name) << "not a picture at all";
    ::testing::internal::CaptureStdout();
    const std::string log = run(R"(
        texture a = createTextureFromFile("garbage.jpg");
        cubeTexture c = createCubeTextureFromFile("garbage_cube.dds");
        volumeTexture v = createVolumeTextureFromFile("garbage_volume.dds");
        int w = -1, h = -1;
        a.getSize(w, h);
        record("" + w);
    )");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "-1;");
    EXPECT_NE(out.find("TEXTURE: [garbage.jpg]"), std::string::npos) << out;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadTextureFile("missing.png"), ::testing::ExitedWithCode(255),
                "Error loading texture \\(missing.png\\) - Abort");
    EXPECT_EXIT(run("volumeTexture v = createVolumeTextureFromFile(\"missing.dds\");"),
                ::testing::ExitedWithCode(255), "Error loading volume texture \\(missing.dds\\) - Abort");
}

// saveToFile writes the cube as DDS below the demo's write folder (here the current directory); the cube
// handler loads it back with each face's colour; a path that leaves the folder is refused with a message.
TEST_F(TextureFiles, CubeSavesAsDdsAndLoadsBack) {
    scene("room", "void walls() { drawBox(); }");
    ::testing::internal::CaptureStdout();
    run(R"(
        cubeTexture c = createCubeTexture(8);
        c.renderToFromPosition(vector3(0, 0, 0), 1.0, "room", "walls");
        c.saveToFile("room.dds");
        c.saveToFile("../escape.dds");
        setSharedCubeTexture("loaded", createCubeTextureFromFile("room.dds"));
    )");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[../escape.dds] ../escape.dds (refused: \"..\" leads out of the demo)"),
              std::string::npos)
        << out;
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / ".." / "escape.dds"));
    ASSERT_TRUE(std::filesystem::exists("room.dds"));
    gfx::CubeTexture* loaded = renderState.textures.sharedCubeTextures["loaded"].get();
    ASSERT_NE(loaded, nullptr);
    for (int face = 0; face < 6; ++face) {
        gfx::D3DLOCKED_RECT locked{};
        ASSERT_EQ(loaded->LockRect(gfx::D3DCUBEMAP_FACES(face), 0, &locked, nullptr, D3DLOCK_READONLY),
                  D3D_OK);
        uint32_t texel = 0;
        // Row 1 of 8, column 4: the top of the face's view. The side faces look with +y up, so the top shows
        // the wall's half with y > 0 (half 0); +y looks with -z up (half 1, z < 0), -y with +z up (half 0).
        std::memcpy(&texel, static_cast<uint8_t*>(locked.pBits) + 1 * locked.Pitch + 4 * 4, 4);
        loaded->UnlockRect(gfx::D3DCUBEMAP_FACES(face), 0);
        EXPECT_EQ(texel & 0xffffffu, boxColour(face, face == 2 ? 1 : 0) & 0xffffffu) << face;
    }
}

}  // namespace
}  // namespace render::testing
