#pragma once
// Post-processing: a blur of the frame rendered so far, made of 17 shifted, weighted full-target quads
// drawn while ping-ponging between two render-target textures. `createBlur` builds the quads once;
// `executePostProcess` copies render target 0 into the first texture and draws the quads, leaving the
// blurred picture in the first texture. The blending of the quads is the caller's (scripts set it so that
// the texture factor's alpha, which carries each quad's weight, scales the quad).

#include <cstdint>

#include "data/smart_pointer.h"
#include "render/textures/texture_handle.h"

namespace gfx {
class VertexBuffer;
}

namespace render {

struct PostProcessData {
    PostProcessData() = default;
    PostProcessData(const PostProcessData&) = delete;
    PostProcessData& operator=(const PostProcessData&) = delete;
    ~PostProcessData();

    static constexpr uint32_t kQuads = 17;

    gfx::VertexBuffer* quadBuffer = nullptr;  // 68 vertices (17 quads x 4), 1904 bytes
    float weights[kQuads] = {};
    int32_t targetSwitch[kQuads] = {};  // 0 none; -1 draw into the first texture sampling the second; -2 back
    uint32_t fvf = 0x144;               // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    uint32_t primitiveType = 5;         // D3DPT_TRIANGLESTRIP
    uint32_t primitivesPerQuad = 2;
    uint32_t quadCount = kQuads;
    uint32_t bytesPerQuad = 112;
    uint32_t stride = 28;
};

using PostProcessHandle =
    data::ZorSmartPointer<PostProcessData, data::DeleteDestruct<PostProcessData>, data::TypeNameFunctor>;

// The quads for a target of width x height with strength s: quad 0 covers the target; the others are
// shifted by multiples of f = w / 128 * s * 2 and g = w / 128 * s * 3 (both from the width) along x and y.
// Empty without a device.
PostProcessHandle createBlur(int32_t width, int32_t height, double strength);

// Copies the current render target into `first`, draws the quads with intensity `k` (texture factor alpha
// = weight x k x 255, truncated), and puts render target 0, depth writes and texture stage 0 back. Does
// nothing unless both textures are render-target textures and the blur exists.
void executePostProcess(const PostProcessHandle& blur, const TextureHandle& first,
                        const TextureHandle& second, float k);

}  // namespace render
