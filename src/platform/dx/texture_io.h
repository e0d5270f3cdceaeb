#pragma once
// Textures made from picture files, in the manner of the utility library's texture loaders: the file is
// decoded here and handed to the device as a texture.

#include <cstddef>
#include <string>

namespace gfx {
class Texture;
}

namespace dx {

// A texture made from the bytes of an image file (JPEG, PNG, BMP, TGA) with its full mip chain; A8R8G8B8
// when the file has an alpha channel, else X8R8G8B8. Null with the reason appended to `error`.
gfx::Texture* createTextureFromFileInMemory(const void* bytes, size_t size, std::string& error);

}  // namespace dx
