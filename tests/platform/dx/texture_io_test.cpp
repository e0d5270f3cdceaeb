#include "platform/dx/texture_io.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/texture.h"
#include "../../common/headless_device.h"

namespace dx {
namespace {

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> rgba;
    for (uint32_t p : argb)
        rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    std::vector<uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &png, width, height, 4, rgba.data(), width * 4);
    return png;
}

TEST(TextureFromImage, HasAFullMipChainAndRejectsGarbage) {
    std::string error;
    ASSERT_NE(test::headlessContext(error), nullptr) << error;
    const auto png = encodePng(8, 2, std::vector<uint32_t>(16, 0xff808080u));
    gfx::Texture* texture = createTextureFromFileInMemory(png.data(), png.size(), error);
    ASSERT_NE(texture, nullptr) << error;
    ASSERT_EQ(texture->GetLevelCount(), 4u);  // 8x2, 4x1, 2x1, 1x1
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(1, &desc);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(texture->GetLevelDesc(4, &desc), D3DERR_INVALIDCALL);
    texture->AddRef();
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(texture->Release(), 0u);

    const char garbage[] = "this is not a picture";
    std::string why;
    EXPECT_EQ(createTextureFromFileInMemory(garbage, sizeof garbage, why), nullptr);
    EXPECT_NE(why.find("decode"), std::string::npos) << why;
}

}  // namespace
}  // namespace dx
