#pragma once
// Textures from picture files, loaded through the data store.
//
// This folder is the pattern for every resource kind (effects, meshes, fonts, physics objects...). A kind
// lives in its area's folder with three pieces:
//   1. the handle alias (texture_handle.h): a data::ZorSmartPointer of the object, with the release
//      policy and kind name that fit it;
//   2. the data handler (this file): a data::ZorDataHandler whose loadFromBytes turns a file's bytes into
//      the object through the utility layer (platform/dx for the file format, platform/gfx for the device
//      object), carrying the kind's load options as fields the caller sets before the load, and the one
//      function that loads a named file through `engine.database` and applies the kind's failure rule;
//   3. the script registration (texture_api.cpp): a routine that registers the script type with
//      script::registerHandleType and then the kind's functions, installed into its script::ApiStep by
//      the area's installScriptApi.
// Copy the three files, rename, and fill in the kind's own loader and functions.

#include <memory>
#include <string>

#include "data/data_handler.h"
#include "render/textures/texture_handle.h"

namespace render {

// A picture file as a texture: the file's size rounded up to powers of two, 4 mip levels, the file's
// format (A8R8G8B8 and DYNAMIC usage when `dynamic`), the default pool, and opaque pure black made
// transparent by the colour key.
class ZorDataHandler_Texture : public data::ZorDataHandler {
public:
    // A picture that does not decode still loads, as an empty handle: the demo goes on without it. The
    // decoder's reason is printed with `fileName` and appended to `error` (a reload keeps the old picture
    // and reports it).
    bool loadFromBytes(const char* bytes, int32_t size, void** resource, std::string& error) override;
    bool save(void* resource, int32_t size, char** bytes, int32_t* outSize, std::string& error) override;
    std::unique_ptr<data::ZorDataHandler> cloneForReload() const override {
        return std::make_unique<ZorDataHandler_Texture>(*this);
    }

    bool dynamic = false;  // the texture will be locked and rewritten by scripts
    std::string fileName;  // for messages
};

// The texture of the picture file `name` (relative to `scriptDir` when a script asks), shared with every
// other load of the same name. A file the store cannot give ends the demo with "Error loading texture
// (name) - Abort"; bytes that do not decode give an empty handle.
TextureHandle loadTextureFile(const std::string& name, bool dynamic = false,
                              const std::string& scriptDir = {});

// Loads through the data store and ends the demo with `fatalText` when the store cannot give the file;
// shared by the three texture kinds.
bool loadPictureResource(const std::string& name, data::ZorDataHandler& handler,
                         data::ZorSmartPointerAbstract& handle, const std::string& scriptDir,
                         const std::string& fatalText);

}  // namespace render
