#pragma once
// A record of every draw a device makes, for tests and tools that check what reached the device rather
// than the pixels it made: the primitive, the layout, the world transform of the moment and, for draws
// from user memory, the vertex bytes themselves.

#include <cstdint>
#include <vector>

#include "platform/gfx/d3d_types.h"

namespace gfx {

struct DrawRecord {
    enum class Source { UserMemory, Stream, IndexedStream, IndexedUserMemory };
    Source source = Source::UserMemory;
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    uint32_t primitiveCount = 0;
    DWORD fvf = 0;  // 0 when a vertex declaration was in use
    uint32_t stride = 0;
    uint32_t start = 0;             // first vertex (stream draws) or first index (indexed draws)
    std::vector<uint8_t> vertices;  // the vertex bytes of draws from user memory
    D3DMATRIX world{};
    uintptr_t texture0 = 0;  // the texture bound to stage 0 (its address), 0 for none

    // Float `i` of vertex `v` of a draw from user memory.
    float vertexFloat(uint32_t v, uint32_t i) const;
    uint32_t vertexCount() const { return stride ? uint32_t(vertices.size() / stride) : 0; }
};

using DrawLog = std::vector<DrawRecord>;

}  // namespace gfx
