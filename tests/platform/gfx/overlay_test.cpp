// The overlay draws its panels over what is in the framebuffer, blended with the panel colour, and
// leaves the rest of the picture alone.

#include "platform/gfx/overlay.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "../../common/headless_device.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

// A framebuffer of its own on the shared context, cleared to a known colour.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_NE(test::headlessContext(error), nullptr) << error;
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &texture_);
    }
    // RGBA of the pixel `x` from the left and `y` from the top.
    std::vector<int> pixel(int x, int y) const {
        uint8_t rgba[4];
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    static constexpr int kClear[3] = {200, 100, 40};
    GLuint texture_ = 0, framebuffer_ = 0;
};

TEST_F(OverlayTest, APanelBlendsOverTheFrameAndNothingElseChanges) {
    gfx::Overlay overlay;
    overlay.draw(kWidth, kHeight, 1.0 / 60, [] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(80, 60));
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted("t 1.00");
        ImGui::End();
    });
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), framebuffer_) << "the overlay leaves the bindings as it found them";
    // Inside the panel, left of its text and above it (the padding): panel colour over the clear colour,
    // both quantised to 8 bits as the renderer does.
    const float alpha = std::round(gfx::Overlay::kPanelBackground[3] * 255.0f) / 255.0f;
    const std::vector<int> inside = pixel(3, 3);
    for (int c = 0; c < 3; ++c) {
        const float panel = std::round(gfx::Overlay::kPanelBackground[c] * 255.0f);
        EXPECT_NEAR(inside[size_t(c)], panel * alpha + kClear[c] * (1.0f - alpha), 2.0) << "channel " << c;
    }
    for (const auto& [x, y] : {std::pair{100, 10}, {10, 90}, {159, 119}})
        EXPECT_EQ(pixel(x, y), (std::vector<int>{kClear[0], kClear[1], kClear[2], 255})) << x << "," << y;
    // The text itself is drawn: some pixel of its line is lighter than the panel.
    int lightest = 0;
    for (int x = 8; x < 60; ++x)
        for (int y = 8; y < 20; ++y) lightest = std::max(lightest, pixel(x, y)[0]);
    EXPECT_GT(lightest, inside[0] + 60);
}

}  // namespace
