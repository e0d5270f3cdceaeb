/*
 * Decodes volume textures for the data store and loads named volume texture files the same way as
 * plain textures. loadVolumeTextureFile sets `fileName` on a handler and passes it to
 * loadPictureResource, which ends the demo when the store cannot give the file. Bytes that do not
 * decode leave the handle empty.
 */
#include "render/textures/volume_texture_handler.h"

#include <cstdio>

#include "data/printable_text.h"
#include "platform/dx/texture_io.h"
#include "render/textures/texture_handler.h"

namespace render {

bool ZorDataHandler_VolumeTexture::loadFromBytes(const char* bytes, int32_t size, void** resource,
                                                 std::string& error) {
    std::string why;
    *resource = dx::createVolumeTextureFromFileInMemory(bytes, size_t(size > 0 ? size : 0), why);
    if (!*resource) {
        std::printf("TEXTURE: [%s] %s\n", data::printableName(fileName).c_str(),
                    data::printableName(why).c_str());
        error += fileName + " (" + why + ")";
    }
    return true;
}

bool ZorDataHandler_VolumeTexture::save(void*, int32_t, char**, int32_t*, std::string&) {
    return true;
}

VolumeTextureHandle loadVolumeTextureFile(const std::string& name, const std::string& scriptDir) {
    ZorDataHandler_VolumeTexture handler;
    handler.fileName = name;
    VolumeTextureHandle handle;
    loadPictureResource(name, handler, handle, scriptDir,
                        "Error loading volume texture (" + name + ") - Abort");
    return handle;
}

}  // namespace render
