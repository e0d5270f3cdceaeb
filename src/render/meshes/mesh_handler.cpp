/*
 * Loads meshes from .x bytes through the data store and keeps each mesh's material count in the
 * shared rendering state. loadMeshFile fills a handler with the requested options and hands it to
 * the database. The database calls loadFromBytes for new bytes or reuse for a cached mesh.
 * loadFromBytes decodes the bytes, optionally clones the mesh into a wider layout to compute
 * normals or tangents, and records the count under the mesh's address with its serial.
 * materialCountOf reads that record back, and replaceable refuses a reload while a script holds
 * the mesh's vertices locked.
 */
#include "render/meshes/mesh_handler.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "data/database.h"
#include "data/printable_text.h"
#include "engine/engine.h"
#include "engine/fatal_error.h"
#include "platform/dx/mesh_load.h"
#include "platform/dx/mesh_normals.h"
#include "render/render_state.h"

namespace render {

namespace {

using gfx::D3DVERTEXELEMENT9;

// The layouts tangents are computed in: A (position, normal, texture coordinates, tangent) and B (A with
// a binormal).
constexpr D3DVERTEXELEMENT9 kTangentLayout[] = {
    {0, 0, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_POSITION, 0},
    {0, 12, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_NORMAL, 0},
    {0, 24, gfx::D3DDECLTYPE_FLOAT2, 0, gfx::D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_TANGENT, 0},
    gfx::kDeclarationEnd};
// Used only when binormals are asked for together with tangents.
constexpr D3DVERTEXELEMENT9 kBinormalLayout[] = {
    {0, 0, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_POSITION, 0},
    {0, 12, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_NORMAL, 0},
    {0, 24, gfx::D3DDECLTYPE_FLOAT2, 0, gfx::D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_TANGENT, 0},
    {0, 44, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_BINORMAL, 0},
    gfx::kDeclarationEnd};

// Replaces `mesh` by its clone in `layout`; keeps it when the clone fails.
void replaceByClone(dx::Mesh*& mesh, DWORD options, const D3DVERTEXELEMENT9* layout) {
    dx::Mesh* clone = nullptr;
    // The original is released only after the clone exists, so `mesh` always names a live mesh.
    if (FAILED(mesh->CloneMesh(options, layout, nullptr, &clone))) return;
    mesh->Release();
    mesh = clone;
}

void recordMaterialCount(const dx::Mesh* mesh, int32_t count) {
    // The serial stored with the count lets materialCountOf ignore this entry once another mesh
    // takes the same address.
    renderState.meshes.materialCounts[mesh] = {mesh->serial(), count};
}

}  // namespace

bool ZorDataHandler_Mesh::loadFromBytes(const char* bytes, int32_t size, void** resource,
                                        std::string& error) {
    *resource = nullptr;
    std::string why;
    DWORD count = 0;
    // A negative size is passed on as zero.
    dx::Mesh* mesh = dx::loadMeshFromXInMemory(bytes, size_t(size > 0 ? size : 0),
                                               systemMemory ? dx::D3DXMESH_SYSTEMMEM : 0, engine.device,
                                               nullptr, &count, why);
    if (!mesh) {
        std::printf("MESH: [%s] %s\n", data::printableName(fileName).c_str(),
                    data::printableText(why).c_str());
        error += fileName + " (" + why + ")";
        return true;
    }
    if (normals) {
        // A file without normals gets a normal to compute into.
        if (!mesh->element(gfx::D3DDECLUSAGE_NORMAL)) {
            std::vector<D3DVERTEXELEMENT9> layout = mesh->declaration();
            // end becomes the first byte after the last stream-0 element, so the new normal goes
            // after the existing data; position (12 bytes at 0) plus texture coordinates (8 bytes
            // at 12) give end = 20.
            uint16_t end = 0;
            for (const auto& e : layout)
                if (e.Stream == 0)
                    end = std::max<uint16_t>(end, uint16_t(e.Offset + gfx::declTypeSize(e.Type)));
            // Inserted before the last element, the end marker, which must stay last.
            layout.insert(layout.end() - 1,
                          {0, end, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_NORMAL, 0});
            replaceByClone(mesh, mesh->GetOptions(), layout.data());
        }
        // Runs whenever normals is set, including for files that already had normals.
        dx::computeNormals(mesh, nullptr);
    }
    if (tangents) {
        if (binormals) {
            replaceByClone(mesh, mesh->GetOptions(), kBinormalLayout);
        } else {
            // Without binormals, the clone uses the managed option instead of the mesh's own
            // options.
            replaceByClone(mesh, dx::D3DXMESH_MANAGED, kTangentLayout);
        }
        dx::computeTangent(mesh, 0, 0, 0, 1, nullptr);
    }
    materialCount = int32_t(count);
    // Recorded here so that reuse and materialCountOf can find the count later.
    recordMaterialCount(mesh, materialCount);
    *resource = mesh;
    return true;
}

bool ZorDataHandler_Mesh::reuse(void* resource, std::string&) {
    // A cached mesh is not decoded again, so its count comes from the record made when it was
    // loaded.
    materialCount = materialCountOf(static_cast<const dx::Mesh*>(resource));
    return true;
}

bool ZorDataHandler_Mesh::replaceable(void* resource, std::string& error) const {
    const MeshesState& meshes = renderState.meshes;
    // Any reload goes ahead unless this exact mesh is the locked one and its vertex pointer is
    // set.
    if (!resource || meshes.lockedMesh.get() != resource || !meshes.lockedVertices) return true;
    error += fileName + " (its vertices are locked by a script; save it again once they are released)";
    return false;
}

bool ZorDataHandler_Mesh::save(void*, int32_t, char**, int32_t*, std::string& error) {
    error += "meshes are not saved through the data store";
    return false;
}

MeshHandle loadMeshFile(const std::string& name, const MeshLoadOptions& options,
                        const std::string& scriptDir) {
    ZorDataHandler_Mesh handler;
    handler.systemMemory = options.systemMemory;
    handler.normals = options.normals;
    handler.tangents = options.tangents;
    handler.binormals = options.binormals;
    handler.fileName = name;
    MeshHandle handle;
    std::string error;
    const int32_t flags = options.uniqueInstance ? data::ZorDatabase::uniqueInstance : 0;
    // A missing database counts as a failure too; both cases end in fatalLoadError.
    if (!engine.database || !engine.database->loadResource(name, handler, handle, flags, error, scriptDir)) {
        std::printf("MESH: [%s] %s\n", data::printableName(name).c_str(), data::printableText(error).c_str());
        fatalLoadError("Error loading mesh (" + name + ") - Abort",
                       "mesh " + name + " does not load: " + error);
    }
    return handle;
}

int32_t materialCountOf(const dx::Mesh* mesh) {
    const auto& counts = renderState.meshes.materialCounts;
    const auto it = counts.find(mesh);
    // Gives one for a null mesh, for a mesh with no record, or for a record whose serial no longer
    // matches the mesh now at that address.
    if (!mesh || it == counts.end() || it->second.serial != mesh->serial()) return 1;
    return it->second.count;
}

}  // namespace render
