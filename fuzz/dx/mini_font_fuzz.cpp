// Bitmap font descriptions (`.mini`) from a package through their parser.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dx/mini_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dx::MiniFont font;
    std::string error;
    if (!dx::parseMiniFont(reinterpret_cast<const char*>(data), size, font, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    // The name never keeps a line break, whichever ending the file used.
    if (font.atlasName.find('\n') != std::string::npos) __builtin_trap();
    if (!font.atlasName.empty() && font.atlasName.back() == '\r') __builtin_trap();
    return 0;
}
