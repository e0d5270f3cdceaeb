#pragma once
// `VertexBufferData`: a small vertex buffer with the way it is drawn (primitive, batches), and the
// builders of the script's ready-made shapes: unit quad, screen quad, cube, grid plane and axis cross.
// The builders give their vertices as plain arrays first, so what a shape holds can be checked without a
// device.

#include <cstdint>
#include <vector>

#include "data/smart_pointer.h"
#include "platform/gfx/d3d_types.h"

namespace gfx {
class Device;
class VertexBuffer;
}  // namespace gfx

namespace render {

// The XYZ-normal-colour-UV layout (FVF 0x152, 36 bytes).
struct LitVertex {
    float x, y, z, nx, ny, nz;
    uint32_t color;
    float u, v;
};
constexpr DWORD kLitVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// The screen-UV layout (FVF 0x104, 24 bytes).
struct ScreenVertex {
    float x, y, z, rhw, u, v;
};
constexpr DWORD kScreenVertexFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;
// The XYZ-colour layout (FVF 0x42, 16 bytes).
struct ColorVertex {
    float x, y, z;
    uint32_t color;
};
constexpr DWORD kColorVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

static_assert(sizeof(LitVertex) == 36 && sizeof(ScreenVertex) == 24 && sizeof(ColorVertex) == 16);

struct VertexBufferData {
    VertexBufferData() = default;
    VertexBufferData(const VertexBufferData&) = delete;
    VertexBufferData& operator=(const VertexBufferData&) = delete;
    ~VertexBufferData();

    gfx::VertexBuffer* vertexBuffer = nullptr;
    DWORD fvf = 0;
    D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLESTRIP;
    int32_t primitiveCount = 0;
    int32_t batchCount = 1;
    int32_t batchVertexStep = 0;
    int32_t stride = 0;
    bool textured = true;

    // Batch `batch` with the device's current states; an untextured buffer takes stage 0's texture off
    // for the draw and puts it back.
    void drawBatch(gfx::Device& device, int32_t batch) const;
    void draw(gfx::Device& device) const;
};

using VertexBufferHandle =
    data::ZorSmartPointer<VertexBufferData, data::DeleteDestruct<VertexBufferData>, data::TypeNameFunctor>;

// A vertex buffer holding `bytes`; null when the device refuses it.
VertexBufferData* makeVertexBuffer(gfx::Device& device, const void* bytes, uint32_t size, DWORD fvf,
                                   int32_t stride);

// ---- the shapes ----

std::vector<LitVertex> texturedQuadVertices();
std::vector<ScreenVertex> texturedQuad2DVertices(int x, int y, int width, int height);
std::vector<LitVertex> texturedCubeVertices();
// `offsets` holds (rows + 1) × (columns + 1) xyz offsets, row by row (empty: all zero).
std::vector<LitVertex> meshPlaneVertices(int columns, int rows, const std::vector<float>& offsets);
std::vector<ColorVertex> axisVertices();

}  // namespace render
