/*
 * Builds a Mesh from `.x` file bytes. loadMeshFromXInMemory parses the bytes and gathers every
 * mesh into one MeshData, then hands it to createMeshFromData. That function derives a vertex
 * layout from which attribute arrays are present, creates the mesh, and copies vertices, indices
 * and per-face attributes into the mesh's locked buffers. Each stage appends its reason to the
 * shared `error` string and returns null on the first failure. Materials are copied out only after
 * the mesh exists.
 */
#include "platform/dx/mesh_load.h"

#include <cstring>

#include "platform/dx/xfile_parser.h"

namespace dx {

using gfx::D3DVERTEXELEMENT9;

Mesh* createMeshFromData(const xfile::MeshData& data, DWORD options, gfx::Device* device,
                         std::string& error) {
    // An empty vertex list or face list is refused before anything is allocated on the device.
    if (data.faceCount() == 0 || data.vertexCount() == 0) {
        error += "the mesh has no faces";
        return nullptr;
    }
    std::vector<D3DVERTEXELEMENT9> layout;
    uint16_t offset = 0;
    // Appends an element at the running offset, advances the offset by the type's size and returns
    // the element's index in `layout` so the copy loop can find its Offset. Example: position
    // FLOAT3 at 0 moves the offset to 12, a normal then lands at 12 and moves it to 24, and a
    // colour lands at 24 and moves it to 28.
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index) {
        layout.push_back({0, offset, type, 0, usage, index});
        offset = uint16_t(offset + gfx::declTypeSize(type));
        return layout.size() - 1;
    };
    add(gfx::D3DDECLTYPE_FLOAT3, gfx::D3DDECLUSAGE_POSITION, 0);
    // SIZE_MAX marks an absent element. The copy loop tests for it, so each optional array is read
    // only when it is non-empty.
    const size_t normal =
        data.normals.empty() ? SIZE_MAX : add(gfx::D3DDECLTYPE_FLOAT3, gfx::D3DDECLUSAGE_NORMAL, 0);
    const size_t color =
        data.colors.empty() ? SIZE_MAX : add(gfx::D3DDECLTYPE_D3DCOLOR, gfx::D3DDECLUSAGE_COLOR, 0);
    const size_t uv =
        data.texcoords.empty() ? SIZE_MAX : add(gfx::D3DDECLTYPE_FLOAT2, gfx::D3DDECLUSAGE_TEXCOORD, 0);
    // The extra DeclData elements keep offsets relative to their own block, which starts right
    // after the FVF part. The block then adds extraStride to the vertex size.
    const uint16_t extraAt = offset;
    for (const xfile::ExtraElement& e : data.extraElements)
        layout.push_back({0, uint16_t(extraAt + e.offset), e.type, e.method, e.usage, e.usageIndex});
    offset = uint16_t(extraAt + data.extraStride);
    // The end marker terminates the element list that Mesh::create reads.
    layout.push_back(gfx::kDeclarationEnd);

    // 16-bit indices cannot address more than 65535 vertices, so the 32-bit flag is forced
    // whatever the caller passed. For example, 70000 vertices always get a 32-bit index buffer.
    if (data.vertexCount() > 0xffff) options |= D3DXMESH_32BIT;
    Mesh* mesh = Mesh::create(data.faceCount(), data.vertexCount(), options, layout.data(), device);
    if (!mesh) {
        error += "cannot make a mesh of " + std::to_string(data.vertexCount()) + " vertices and " +
                 std::to_string(data.faceCount()) + " faces";
        return nullptr;
    }
    // Vertices are addressed with the stride the mesh reports, not with the locally summed
    // `offset`.
    const uint32_t stride = mesh->GetNumBytesPerVertex();
    void* locked = nullptr;
    mesh->LockVertexBuffer(0, &locked);
    auto* vertices = static_cast<uint8_t*>(locked);
    for (uint32_t v = 0; v < data.vertexCount(); ++v) {
        uint8_t* vertex = vertices + size_t(v) * stride;
        // Position is the first element added, so it always sits at offset 0.
        std::memcpy(vertex, &data.positions[v], 12);
        if (normal != SIZE_MAX) std::memcpy(vertex + layout[normal].Offset, &data.normals[v], 12);
        if (color != SIZE_MAX) std::memcpy(vertex + layout[color].Offset, &data.colors[v], 4);
        if (uv != SIZE_MAX) std::memcpy(vertex + layout[uv].Offset, data.texcoords[v].data(), 8);
        if (data.extraStride)
            std::memcpy(vertex + extraAt, data.extra.data() + size_t(v) * data.extraStride, data.extraStride);
    }
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &locked);
    // The branch follows the mesh's actual options, which include a 32-bit flag set by the caller
    // or forced above. In the 16-bit case each source index is narrowed one by one.
    if (mesh->GetOptions() & D3DXMESH_32BIT) {
        std::memcpy(locked, data.indices.data(), data.indices.size() * 4);
    } else {
        auto* indices = static_cast<uint16_t*>(locked);
        for (size_t i = 0; i < data.indices.size(); ++i) indices[i] = uint16_t(data.indices[i]);
    }
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    // Each face has one DWORD attribute. Sorting runs last so it sees the attribute values just
    // copied.
    std::memcpy(attributes, data.attributes.data(), data.attributes.size() * 4);
    mesh->UnlockAttributeBuffer();
    mesh->sortByAttribute();
    return mesh;
}

Mesh* loadMeshFromXInMemory(const void* bytes, size_t size, DWORD options, gfx::Device* device,
                            std::vector<xfile::Material>* materials, DWORD* materialCount,
                            std::string& error) {
    // Materials and their count are written only when the whole chain succeeds, and only through
    // the pointers that are non-null.
    if (!bytes || !device) {
        error += "no bytes or no device";
        return nullptr;
    }
    xfile::File file;
    if (!xfile::parseFile(static_cast<const uint8_t*>(bytes), size, file, error)) return nullptr;
    xfile::MeshData data;
    if (!xfile::readAllMeshes(file, data, error)) return nullptr;
    Mesh* mesh = createMeshFromData(data, options, device, error);
    if (!mesh) return nullptr;
    if (materials) *materials = data.materials;
    if (materialCount) *materialCount = DWORD(data.materials.size());
    return mesh;
}

}  // namespace dx
