#pragma once
// Volume textures from picture files (a DDS volume, or any picture as one slice), loaded through the data
// store.

#include <memory>
#include <string>

#include "data/data_handler.h"
#include "render/textures/texture_handle.h"

namespace render {

class ZorDataHandler_VolumeTexture : public data::ZorDataHandler {
public:
    // Bytes that do not decode give an empty handle (the reason printed with `fileName` and appended to
    // `error`).
    bool loadFromBytes(const char* bytes, int32_t size, void** resource, std::string& error) override;
    bool save(void* resource, int32_t size, char** bytes, int32_t* outSize, std::string& error) override;
    std::unique_ptr<data::ZorDataHandler> cloneForReload() const override {
        return std::make_unique<ZorDataHandler_VolumeTexture>(*this);
    }

    std::string fileName;
};

// Shared with every other load of the same name; a file the store cannot give ends the demo with "Error
// loading volume texture (name) - Abort".
VolumeTextureHandle loadVolumeTextureFile(const std::string& name, const std::string& scriptDir = {});

}  // namespace render
