// Draws the showcase's fixed pictures: splash.jpg (the setup dialog's picture), loader.jpg and
// loader_bar.jpg (the loader screen; the bar picture is revealed from the left as loading advances, so
// it is the loader picture with its bar lit).
//
//   c++ -O2 -std=c++17 examples/tools/make_pictures.cpp -o /tmp/make_pictures
//   /tmp/make_pictures examples/showcase

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width, height;
    std::vector<uint8_t> rgb;
    Picture(int w, int h) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3) {}
    void set(int x, int y, float r, float g, float b) {
        uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        p[0] = uint8_t(std::fmin(255.0f, std::fmax(0.0f, r)));
        p[1] = uint8_t(std::fmin(255.0f, std::fmax(0.0f, g)));
        p[2] = uint8_t(std::fmin(255.0f, std::fmax(0.0f, b)));
    }
    bool save(const std::string& path) const {
        return stbi_write_jpg(path.c_str(), width, height, 3, rgb.data(), 92) != 0;
    }
};

// A tall picture: a night-blue gradient with rings around a bright point, like a sunrise over a grid.
Picture splash() {
    Picture p(152, 384);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float fy = float(y) / float(p.height);
            const float dx = float(x) - 76.0f, dy = float(y) - 150.0f;
            const float ring = 0.5f + 0.5f * std::cos(std::sqrt(dx * dx + dy * dy) * 0.25f);
            const bool grid = y > 230 && ((x % 16) == 0 || ((y - 230) % 12) == 0);
            p.set(x, y, 20 + 200 * fy * ring, 10 + 60 * ring, 80 + 120 * (1 - fy) + (grid ? 120 : 0));
        }
    return p;
}

// The loader picture; with `lit` the bar across its lower third glows.
Picture loader(bool lit) {
    Picture p(1024, 768);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float fx = float(x) / float(p.width), fy = float(y) / float(p.height);
            float r = 10 + 30 * fy, g = 12 + 20 * fx, b = 40 + 60 * (1 - fy);
            const bool inBar = y >= 560 && y < 600 && x >= 112 && x < 912;
            const bool frame = (y == 556 || y == 603) && x >= 108 && x < 916;
            if (frame) r = g = b = 160;
            if (inBar && lit) {
                r = 255;
                g = 140 + 80 * fx;
                b = 30;
            } else if (inBar) {
                r = g = b = 30;
            }
            p.set(x, y, r, g, b);
        }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    const bool ok = splash().save(folder + "/splash.jpg") && loader(false).save(folder + "/loader.jpg") &&
                    loader(true).save(folder + "/loader_bar.jpg");
    if (!ok) std::fprintf(stderr, "make_pictures: cannot write into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
