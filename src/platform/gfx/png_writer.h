#pragma once
// PNG files of rendered frames, for the frame sinks.

#include <cstdint>
#include <string>

namespace gfx {

// Writes `rgba` (top row first) as a PNG file.
bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error);

}  // namespace gfx
