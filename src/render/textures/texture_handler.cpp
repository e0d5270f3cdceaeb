#include "render/textures/texture_handler.h"

#include <cstdio>

#include "data/database.h"
#include "engine/engine.h"
#include "engine/fatal_error.h"
#include "platform/dx/texture_io.h"

namespace render {

bool ZorDataHandler_Texture::loadFromBytes(const char* bytes, int32_t size, void** resource, std::string&) {
    std::string why;
    *resource = dx::createTextureFromFileInMemory(bytes, size_t(size > 0 ? size : 0), why);
    if (!*resource) std::printf("TEXTURE: [%s] %s\n", fileName.c_str(), why.c_str());
    return true;
}

bool ZorDataHandler_Texture::save(void*, int32_t, char**, int32_t*, std::string& error) {
    error += "textures are not saved through the data store";
    return false;
}

TextureHandle loadTextureFile(const std::string& name, bool dynamic, const std::string& scriptDir) {
    ZorDataHandler_Texture handler;
    handler.dynamic = dynamic;
    handler.fileName = name;
    TextureHandle handle;
    std::string error;
    if (!engine.database || !engine.database->loadResource(name, handler, handle, 0, error, scriptDir)) {
        std::printf("TEXTURE: [%s] %s\n", name.c_str(), error.c_str());
        fatalLoadError("Error loading texture (" + name + ") - Abort");
    }
    return handle;
}

}  // namespace render
