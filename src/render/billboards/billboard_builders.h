#pragma once
// The geometry of camera-facing sprites, built on the CPU for one DrawPrimitiveUP each: billboard batches
// (sorted, turned, atlased, dimmed), single custom billboards and 3D line ribbons. Everything here is a
// pure function of its inputs, so the vertices can be checked without a device.

#include <cstdint>
#include <vector>

#include "platform/dx/math.h"
#include "platform/gfx/d3d_types.h"
#include "render/billboards/camera_facing.h"

namespace render {

// The billboard vertex (FVF XYZ | DIFFUSE | TEX1, 24 bytes).
struct BillboardVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
constexpr DWORD kBillboardFvf = 0x142;
static_assert(sizeof(BillboardVertex) == 24);

struct BillboardBatch {
    std::vector<dx::Vector3> positions;  // already in world space
    float size = 1;
    bool sortFarthestFirst = false;
    const std::vector<float>* angles = nullptr;       // per billboard (radians), or null
    int tiles = 0;                                    // 4 or 9 for an atlas, else 0
    const std::vector<float>* cells = nullptr;        // per billboard atlas cell
    const std::vector<float>* intensities = nullptr;  // used only when its length matches
};

// Six vertices (two triangles) per billboard, in drawing order; `order` receives the billboard indices
// in that order when given.
std::vector<BillboardVertex> buildBillboards(const BillboardBatch& batch, const FacingBasis& basis,
                                             const dx::Vector3& cameraPos,
                                             std::vector<uint32_t>* order = nullptr);

// The brightness byte of an intensity: 255 from 1 up, 0 from 0 down, else rounded.
uint32_t intensityByte(float intensity);

// The atlas rectangle (u0, v0, u1, v1) of `cell` in a 4- or 9-tile atlas.
void atlasCell(int tiles, float cell, float rect[4]);

// One sprite: corners (A.x, A.y), (A.x + B.x, A.y), (A.x + B.x, A.y + B.y), (A.x, A.y + B.y) of the sprite
// plane placed by `sprite`, with texture coordinates from C and D likewise (a triangle fan of 4).
std::vector<BillboardVertex> buildCustomBillboard(const dx::Matrix& sprite, const dx::Vector3& corner,
                                                  const dx::Vector3& extent, const dx::Vector3& uvCorner,
                                                  const dx::Vector3& uvExtent);

// A ribbon from b to a, `width` to each side across the screen: eleven vertex pairs (a strip of 20).
std::vector<BillboardVertex> build3DLine(const dx::Vector3& a, const dx::Vector3& b, float width,
                                         const FacingBasis& basis);

}  // namespace render
