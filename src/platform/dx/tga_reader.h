#pragma once
// Truevision TGA files (tga_reader.cpp lists the variants).

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dx/image.h"

namespace dx {

// TGA has no signature: a plausible header is all there is to go by.
bool looksLikeTga(const void* bytes, size_t size);
// Decodes into 8-bit RGBA rows, top row first; on failure appends the reason to `error`.
bool decodeTga(const void* bytes, size_t size, Image& image, std::string& error, int64_t maxPixels);

}  // namespace dx
