#pragma once
// Meshes in the manner of the utility library's mesh object: one vertex buffer, one index buffer of
// triangles, an attribute (material id) per face, and an attribute table of face and vertex ranges per
// subset, so a subset draws with one indexed call. The vertex layout is a declaration; meshes that an
// FVF can describe also report that FVF.
//
// Locks go to the buffers' CPU copies (the graphics layer uploads the locked range on unlock), so the
// system-memory and managed variants behave alike here; the option bits are kept and reported.

#include <cstdint>
#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/resource.h"
#include "platform/gfx/vertex_declaration.h"

namespace gfx {
class Device;
class IndexBuffer;
class VertexBuffer;
}  // namespace gfx

namespace dx {

// Mesh creation options (D3DXMESH_*).
constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_SYSTEMMEM = 0x110;
constexpr DWORD D3DXMESH_MANAGED = 0x220;
constexpr DWORD D3DXMESH_WRITEONLY = 0x088;
constexpr DWORD D3DXMESH_DYNAMIC = 0x600;

constexpr uint32_t MAX_FVF_DECL_SIZE = 65;  // elements of the longest declaration, with its end marker

struct D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
};

class Mesh : public gfx::Resource {
public:
    // An empty mesh of the given size and layout (the declaration ends with its end marker). Null for a
    // layout without a float3 position, more than 2^16 - 1 vertices without D3DXMESH_32BIT, or no faces.
    static Mesh* create(uint32_t faceCount, uint32_t vertexCount, DWORD options,
                        const gfx::D3DVERTEXELEMENT9* declaration, gfx::Device* device);
    static Mesh* createFvf(uint32_t faceCount, uint32_t vertexCount, DWORD options, DWORD fvf,
                           gfx::Device* device);

    DWORD GetNumFaces() const { return faceCount_; }
    DWORD GetNumVertices() const { return vertexCount_; }
    DWORD GetOptions() const { return options_; }
    // The FVF of the layout, or 0 when the declaration has elements an FVF cannot describe.
    DWORD GetFVF() const { return fvf_; }
    HRESULT GetDeclaration(gfx::D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) const;
    const std::vector<gfx::D3DVERTEXELEMENT9>& declaration() const { return elements_; }
    DWORD GetNumBytesPerVertex() const { return stride_; }
    HRESULT GetDevice(gfx::Device** device) const;

    HRESULT LockVertexBuffer(DWORD flags, void** data);
    HRESULT UnlockVertexBuffer();
    // 16- or 32-bit indices (D3DXMESH_32BIT), three per face.
    HRESULT LockIndexBuffer(DWORD flags, void** data);
    HRESULT UnlockIndexBuffer();
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data);
    HRESULT UnlockAttributeBuffer();
    gfx::VertexBuffer* vertexBuffer() const { return vertices_; }
    gfx::IndexBuffer* indexBuffer() const { return indices_; }

    // `size` in: room in `table` (ignored when `table` is null), out: entries.
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) const;
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size);
    // Reorders the faces so each attribute's faces are contiguous (stable: faces keep their order within
    // an attribute) and rebuilds the attribute table; the vertices keep their order.
    void sortByAttribute();

    // Draws the faces of attribute `attribId` with the device's current states. An id the table does not
    // hold draws nothing. A mesh whose attribute buffer changed since the table was made is sorted first.
    HRESULT DrawSubset(DWORD attribId);

    // A copy with another layout and options: elements of the new layout that the old one has (same usage
    // and usage index) are converted from it, others are zero. Indices, attributes and the table are kept.
    HRESULT CloneMesh(DWORD options, const gfx::D3DVERTEXELEMENT9* declaration, gfx::Device* device,
                      Mesh** clone) const;
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, gfx::Device* device, Mesh** clone) const;

    // A number no other mesh of the process had: tables keyed by mesh address check it, so a new mesh made
    // where a freed one was is never taken for it.
    uint64_t serial() const { return serial_; }

    // Index of face corner `i` (0 .. 3·faces - 1).
    uint32_t index(uint32_t i) const;
    // The element of the layout with this usage and index, or null.
    const gfx::D3DVERTEXELEMENT9* element(uint8_t usage, uint8_t usageIndex = 0) const;

private:
    Mesh() = default;
    ~Mesh() override;
    void copyIndicesFrom(const Mesh& other);

    gfx::Device* device_ = nullptr;  // holds a reference
    gfx::VertexBuffer* vertices_ = nullptr;
    gfx::IndexBuffer* indices_ = nullptr;
    gfx::VertexDeclaration* vertexDeclaration_ = nullptr;
    std::vector<gfx::D3DVERTEXELEMENT9> elements_;  // with the end marker
    std::vector<DWORD> attributes_;
    std::vector<D3DXATTRIBUTERANGE> table_;
    bool tableStale_ = true;
    DWORD options_ = 0, fvf_ = 0, stride_ = 0;
    uint32_t faceCount_ = 0, vertexCount_ = 0;
    uint64_t serial_ = 0;
};

// The declaration of an FVF (positions, normal, point size, colours, texture coordinates), with its end
// marker; false for FVFs a declaration of this layer cannot describe.
bool declarationFromFvf(DWORD fvf, std::vector<gfx::D3DVERTEXELEMENT9>& declaration);
// The FVF matching a declaration, or 0.
DWORD fvfFromDeclaration(const std::vector<gfx::D3DVERTEXELEMENT9>& declaration);

// Reads one element of a vertex as up to four floats (colours as 0..1 in b, g, r, a memory order turned
// into r, g, b, a); missing components are 0 (w: 1). Writes convert the other way.
void readElement(const uint8_t* vertex, const gfx::D3DVERTEXELEMENT9& element, float out[4]);
void writeElement(uint8_t* vertex, const gfx::D3DVERTEXELEMENT9& element, const float in[4]);

}  // namespace dx
