#include "platform/dx/texture_io.h"

#include "platform/dx/image.h"
#include "platform/gfx/texture.h"

namespace dx {

gfx::Texture* createTextureFromFileInMemory(const void* bytes, size_t size, std::string& error) {
    Image image;
    if (!decodeImage(bytes, size, image, error)) return nullptr;
    const D3DFORMAT format =
        image.fileChannels == 4 || image.fileChannels == 2 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    gfx::Texture* texture =
        gfx::Texture::create(uint32_t(image.width), uint32_t(image.height), 0, 0, format, D3DPOOL_MANAGED);
    if (!texture) {
        error +=
            "cannot create a texture of " + std::to_string(image.width) + "x" + std::to_string(image.height);
        return nullptr;
    }
    texture->uploadRgba(image.rgba.data());
    return texture;
}

}  // namespace dx
