/*
 * Loads cube textures from in-memory bytes for the picture-resource loader through
 * ZorDataHandler_CubeTexture. loadCubeTextureFile is the entry point: it names the file and runs
 * the loader with that handler.
 */
#include "render/textures/cube_texture_handler.h"

#include <cstdio>

#include "data/printable_text.h"
#include "platform/dx/texture_io.h"
#include "render/textures/texture_handler.h"

namespace render {

bool ZorDataHandler_CubeTexture::loadFromBytes(const char* bytes, int32_t size, void** resource,
                                               std::string& error) {
    // A negative size is passed on as 0. On failure the reason is printed with the file name and
    // appended to error, but true is still returned, so the caller gets a null resource with the
    // text in error.
    std::string why;
    *resource = dx::createCubeTextureFromFileInMemory(bytes, size_t(size > 0 ? size : 0), why);
    if (!*resource) {
        std::printf("TEXTURE: [%s] %s\n", data::printableName(fileName).c_str(),
                    data::printableName(why).c_str());
        error += fileName + " (" + why + ")";
    }
    return true;
}

// Saving writes nothing and reports success.
bool ZorDataHandler_CubeTexture::save(void*, int32_t, char**, int32_t*, std::string&) {
    return true;
}

CubeTextureHandle loadCubeTextureFile(const std::string& name, const std::string& scriptDir) {
    ZorDataHandler_CubeTexture handler;
    handler.fileName = name;
    CubeTextureHandle handle;
    loadPictureResource(name, handler, handle, scriptDir, "Error loading texture (" + name + ") - Abort");
    return handle;
}

}  // namespace render
