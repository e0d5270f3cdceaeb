#pragma once
// Vertex declarations: a vertex layout given element by element (stream, offset, type, usage) instead of
// by FVF bits, as meshes describe their vertices. The fixed-function pipeline reads the usages it knows
// (positions, blend weights and indices, normal, point size, colours 0 and 1, texture coordinates 0-7)
// from stream 0; other elements (tangents, binormals, ...) are carried for effects and ignored here.

#include <cstdint>
#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/ffp_key.h"
#include "platform/gfx/resource.h"

namespace gfx {

struct D3DVERTEXELEMENT9 {
    uint16_t Stream;
    uint16_t Offset;
    uint8_t Type;
    uint8_t Method;
    uint8_t Usage;
    uint8_t UsageIndex;
};

enum D3DDECLTYPE : uint8_t {
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4,
    D3DDECLTYPE_UBYTE4 = 5,
    D3DDECLTYPE_SHORT2 = 6,
    D3DDECLTYPE_SHORT4 = 7,
    D3DDECLTYPE_UBYTE4N = 8,
    D3DDECLTYPE_SHORT2N = 9,
    D3DDECLTYPE_SHORT4N = 10,
    D3DDECLTYPE_USHORT2N = 11,
    D3DDECLTYPE_USHORT4N = 12,
    D3DDECLTYPE_UDEC3 = 13,
    D3DDECLTYPE_DEC3N = 14,
    D3DDECLTYPE_FLOAT16_2 = 15,
    D3DDECLTYPE_FLOAT16_4 = 16,
    D3DDECLTYPE_UNUSED = 17,
};

enum D3DDECLUSAGE : uint8_t {
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_BLENDWEIGHT = 1,
    D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_PSIZE = 4,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_BINORMAL = 7,
    D3DDECLUSAGE_TESSFACTOR = 8,
    D3DDECLUSAGE_POSITIONT = 9,
    D3DDECLUSAGE_COLOR = 10,
    D3DDECLUSAGE_FOG = 11,
    D3DDECLUSAGE_DEPTH = 12,
    D3DDECLUSAGE_SAMPLE = 13,
};

// The element that ends a declaration (D3DDECL_END).
constexpr D3DVERTEXELEMENT9 kDeclarationEnd = {0xff, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};

// Bytes and components of a declaration type; 0 for UNUSED or an unknown type.
uint32_t declTypeSize(uint8_t type);
uint32_t declTypeComponents(uint8_t type);
// Enables vertex attribute `location` and points it at `at` (an offset into the bound buffer) for one
// element of declaration type `type`. A D3DCOLOR lies in memory as B, G, R, A: GL_BGRA reads it into
// r, g, b, a.
void pointVertexAttribute(uint32_t location, uint8_t type, uintptr_t at, uint32_t stride);

class VertexDeclaration : public Resource {
public:
    // Null when the list has no end marker within 65 elements, an element of an unknown type or usage,
    // or no position in stream 0.
    static VertexDeclaration* create(const D3DVERTEXELEMENT9* elements);

    // `count` in: room in `elements`, out: elements written (with the end marker). Null `elements` asks
    // for the count alone.
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count) const;
    // The stream-0 layout the pipeline draws with; its stride is the end of the last element.
    const FvfLayout& layout() const { return layout_; }

private:
    VertexDeclaration() = default;
    std::vector<D3DVERTEXELEMENT9> elements_;  // including the end marker
    FvfLayout layout_;
};

}  // namespace gfx
