#pragma once
// Meshes from `.x` files, loaded through the data store (the pattern of render/textures/).

#include <memory>
#include <string>

#include "data/data_handler.h"
#include "render/meshes/mesh_handle.h"

namespace render {

class ZorDataHandler_Mesh : public data::ZorDataHandler {
public:
    // A file that does not decode still loads, as an empty handle, with the reason printed beside
    // `fileName` and appended to `error`.
    bool loadFromBytes(const char* bytes, int32_t size, void** resource, std::string& error) override;
    std::unique_ptr<data::ZorDataHandler> cloneForReload() const override {
        return std::make_unique<ZorDataHandler_Mesh>(*this);
    }
    // Not while a script has its vertices locked: they would be freed under the script's accessors.
    bool replaceable(void* resource, std::string& error) const override;
    // A mesh served from the cache keeps the material count recorded when it was loaded.
    bool reuse(void* resource, std::string& error) override;
    bool save(void* resource, int32_t size, char** bytes, int32_t* outSize, std::string& error) override;

    bool systemMemory = false, normals = false, tangents = false, binormals = false;
    int32_t materialCount = 1;  // the loaded (or cached) mesh's
    std::string fileName;
};

struct MeshLoadOptions {
    bool systemMemory = false, normals = false, tangents = false, binormals = false;
    bool uniqueInstance = false;  // a copy of its own, not shared with other loads of the file
};

// The mesh of the `.x` file `name` (relative to `scriptDir` when a script asks). A file the store cannot
// give ends the demo with "Error loading mesh (name) - Abort"; bytes that do not decode give an empty
// handle.
MeshHandle loadMeshFile(const std::string& name, const MeshLoadOptions& options,
                        const std::string& scriptDir = {});

// The material count recorded for `mesh`; meshes that were not loaded from a file (teapot, text) have
// one subset.
int32_t materialCountOf(const dx::Mesh* mesh);

}  // namespace render
