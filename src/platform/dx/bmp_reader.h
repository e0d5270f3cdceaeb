#pragma once
// Windows and OS/2 bitmap files (bmp_reader.cpp lists the variants).

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dx/image.h"

namespace dx {

bool isBmp(const void* bytes, size_t size);
// Decodes into 8-bit RGBA rows, top row first; on failure appends the reason to `error`.
bool decodeBmp(const void* bytes, size_t size, Image& image, std::string& error, int64_t maxPixels);

}  // namespace dx
