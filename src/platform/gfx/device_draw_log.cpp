// [draw log] of the device: see draw_log.h.

#include <cstring>

#include "platform/gfx/device.h"

namespace gfx {

// Stream draws copy no bytes, so their reads, like any past the copy, give 0.
float DrawRecord::vertexFloat(uint32_t v, uint32_t i) const {
    float f = 0;
    if ((size_t(v) * stride + size_t(i) * 4 + 4) <= vertices.size())
        std::memcpy(&f, vertices.data() + size_t(v) * stride + size_t(i) * 4, 4);
    return f;
}

void Device::logDraw(DrawRecord::Source source, D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                     uint32_t start, const void* vertices, uint32_t vertexBytes, uint32_t stride) {
    DrawRecord record;
    record.source = source;
    record.type = type;
    record.primitiveCount = primitiveCount;
    // With a vertex declaration in use the record holds fvf 0, not the FVF state.
    record.fvf = declaration_ ? 0 : state_.fvf;
    record.stride = stride;
    record.start = start;
    if (vertices) {
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        record.vertices.assign(bytes, bytes + vertexBytes);
    }
    record.world = state_.transforms[transformSlot(D3DTS_WORLD)];
    // Only the texture's address is kept, as a number identifying it.
    record.texture0 = reinterpret_cast<uintptr_t>(state_.textures[0]);
    drawLog_->push_back(std::move(record));
}

}  // namespace gfx
