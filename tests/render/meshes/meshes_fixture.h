#pragma once
// Scripts against the meshes API with the device's draws recorded, a loose-file data store in a
// temporary folder that is the current directory while the test runs (removed afterwards: a demo reads
// only below its own folder), and the pixels of the small back buffer at hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../data/test_files.h"
#include "../render_fixture.h"
#include "data/database_filesystem.h"
#include "platform/gfx/draw_log.h"
#include "render/effects/effect_handler.h"

namespace render::testing {

class MeshesApiTest : public RenderApiTest {
protected:
    void SetUp() override {
        RenderApiTest::SetUp();
        temp_ = std::make_unique<test::TempDir>();
        folder_ = temp_->path();
        inFolder_ = std::make_unique<test::CurrentDir>(folder_);
        engine.database = &store_;
        device->setDrawLog(&draws);
        renderState.meshes = MeshesState{};
        renderState.billboards = BillboardsState{};
        renderState.shaderCache = std::make_unique<dx::ShaderCache>("-");  // compiled shaders in memory only
    }
    void TearDown() override {
        renderState.meshes = MeshesState{};  // releases meshes and fonts before their device goes
        renderState.fonts = FontsState{};
        effect_ = {};
        renderState.shaderCache.reset();
        device->setDrawLog(nullptr);
        engine.database = nullptr;
        inFolder_.reset();
        temp_.reset();
        RenderApiTest::TearDown();
    }
    // Writes a file into the temporary folder; its name, for scripts.
    std::string writeFile(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return name;
    }
    // A one-pass effect whose pixel shader paints opaque green over fixed-function vertices, with a `world`
    // parameter for the world binding. Its full path, for scripts; `effect()` is the loaded object scripts
    // share through the data store.
    std::string writeGreenEffect() {
        const std::string path = writeFile("green.fx", R"(
float4x4 world;
float4 PS() : COLOR { return float4(0, 1, 0, 1); }
technique T { pass P0 { PixelShader = compile ps_2_0 PS(); } }
)");
        effect_ = loadEffectFile(path);
        EXPECT_TRUE(effect_.get() && effect_.get()->effect) << path;
        return path;
    }
    // The effect's `world` parameter as the last world binding left it.
    D3DMATRIX effectWorld() {
        D3DMATRIX m{};
        dx::Effect& e = *effect_.get()->effect;
        EXPECT_EQ(e.GetMatrix(e.GetParameterByName(dx::kNoHandle, "world"), &m), D3D_OK);
        return m;
    }
    // The back buffer as 0xAARRGGBB, row 0 at the top.
    std::vector<uint32_t> pixels(int& width, int& height) {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(device->readRenderTarget(rgba, width, height));
        std::vector<uint32_t> out(rgba.size() / 4);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (uint32_t(rgba[i * 4 + 3]) << 24) | (uint32_t(rgba[i * 4]) << 16) |
                     (uint32_t(rgba[i * 4 + 1]) << 8) | rgba[i * 4 + 2];
        return out;
    }

    gfx::DrawLog draws;
    data::ZorDatabaseFilesystem store_;
    EffectDataHandle effect_;
    std::unique_ptr<test::TempDir> temp_;  // removed with everything in it, also when a test exits early
    std::filesystem::path folder_;
    std::unique_ptr<test::CurrentDir> inFolder_;
};

}  // namespace render::testing
