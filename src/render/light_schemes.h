#pragma once
// Named light schemes from the demo description: sets of lights that scripts switch between.

#include <array>
#include <map>
#include <string>
#include <vector>

namespace render {

struct SchemeLight {
    int kind = 0;
    std::array<float, 8> values{};  // colour r, g, b, a; position x, y, z; one more scalar
};

struct LightScheme {
    std::vector<SchemeLight> lights;
    std::string text;
    float scale = 1;
    int number = 0;
};

}  // namespace render
