/*
 * Turns a picture file's bytes into a device texture for the data store, and loads named texture
 * files through `engine.database`. loadTextureFile sets the load options on a
 * ZorDataHandler_Texture and passes it to loadPictureResource, which asks the store to load the
 * file into the handle. The store calls the handler's loadFromBytes to decode the bytes. A store
 * failure ends the demo, while a decode failure only leaves the handle empty.
 */
#include "render/textures/texture_handler.h"

#include <cstdio>

#include "data/database.h"
#include "data/printable_text.h"
#include "engine/engine.h"
#include "engine/fatal_error.h"
#include "platform/dx/texture_io.h"

namespace render {

bool ZorDataHandler_Texture::loadFromBytes(const char* bytes, int32_t size, void** resource,
                                           std::string& error) {
    std::string why;
    *resource = dx::createTextureFromFileInMemoryEx(
        bytes, size_t(size > 0 ? size : 0), 0, 0, 4, dynamic ? D3DUSAGE_DYNAMIC : 0,
        dynamic ? D3DFMT_A8R8G8B8 : dx::D3DFMT_FROM_FILE, D3DPOOL_DEFAULT, dx::D3DX_DEFAULT, dx::D3DX_DEFAULT,
        0xff000000u, nullptr, why);
    // Returns true in both outcomes: a decode failure shows only as a null `*resource` and the
    // reason appended to `error`.
    if (!*resource) {
        std::printf("TEXTURE: [%s] %s\n", data::printableName(fileName).c_str(),
                    data::printableName(why).c_str());
        error += fileName + " (" + why + ")";
    }
    return true;
}

bool ZorDataHandler_Texture::save(void*, int32_t, char**, int32_t*, std::string&) {
    return true;
}

bool loadPictureResource(const std::string& name, data::ZorDataHandler& handler,
                         data::ZorSmartPointerAbstract& handle, const std::string& scriptDir,
                         const std::string& fatalText) {
    std::string error;
    // Fails when there is no database or the store refuses the file, and `error` then holds the
    // store's reason.
    if (!engine.database || !engine.database->loadResource(name, handler, handle, 0, error, scriptDir)) {
        std::printf("TEXTURE: [%s] %s\n", data::printableName(name).c_str(),
                    data::printableName(error).c_str());
        // For name "a.png" and error "not found", the message is "texture a.png does not load: not
        // found".
        fatalLoadError(fatalText, "texture " + name + " does not load: " + error);
    }
    return true;
}

TextureHandle loadTextureFile(const std::string& name, bool dynamic, const std::string& scriptDir) {
    ZorDataHandler_Texture handler;
    handler.dynamic = dynamic;
    handler.fileName = name;
    TextureHandle handle;
    loadPictureResource(name, handler, handle, scriptDir, "Error loading texture (" + name + ") - Abort");
    return handle;
}

}  // namespace render
