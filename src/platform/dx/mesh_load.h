#pragma once
// Meshes from `.x` file bytes, as the utility library's loader from memory gives them: every mesh of the
// file gathered into one (xfile_mesh.h), vertices in the file's order followed by the copies that
// per-face normals need, faces sorted by material so each material is one subset, and the materials.
//
// The layout is position, then normal, diffuse colour and one texture coordinate set when the file has
// them (an FVF layout), then any other DeclData elements.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/dx/mesh.h"
#include "platform/dx/xfile_mesh.h"

namespace dx {

// Null with the reason appended to `error` for bytes that are no mesh file or a damaged one.
// `materials` (optional) receives the materials, one per subset; `materialCount` their number.
Mesh* loadMeshFromXInMemory(const void* bytes, size_t size, DWORD options, gfx::Device* device,
                            std::vector<xfile::Material>* materials, DWORD* materialCount,
                            std::string& error);

// A mesh with the layout above from already gathered mesh data; null when the device refuses the sizes.
Mesh* createMeshFromData(const xfile::MeshData& data, DWORD options, gfx::Device* device, std::string& error);

}  // namespace dx
