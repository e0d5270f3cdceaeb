/*
 * Owns device vertex buffers for the script's ready-made shapes, draws them, and builds the vertex
 * lists for those shapes. makeVertexBuffer copies a vertex list into a new write-only buffer and
 * returns a VertexBufferData that owns it. The caller then sets the primitive type, count and
 * batching. draw and drawBatch bind the format and stream and issue one DrawPrimitive per batch,
 * each starting batchVertexStep vertices further on. Untextured buffers clear texture stage 0 for
 * the draw and afterwards put back whatever was bound.
 */
#include "render/meshes/vertex_buffer_data.h"

#include <cstring>

#include "platform/dx/math.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texture.h"
#include "platform/gfx/vertex_buffer.h"

namespace render {

VertexBufferData::~VertexBufferData() {
    // The buffer created in makeVertexBuffer is released here, once, with its owner.
    if (vertexBuffer) vertexBuffer->Release();
}

void VertexBufferData::drawBatch(gfx::Device& device, int32_t batch) const {
    // A batch outside 0 to batchCount−1 draws nothing.
    if (!vertexBuffer || batch < 0 || batch >= batchCount) return;
    gfx::BaseTexture* saved = nullptr;
    if (!textured) {
        // GetTexture adds a reference, released after the restore below; clearing the stage keeps
        // an untextured draw from sampling the texture a previous draw left bound.
        device.GetTexture(0, &saved);
        device.SetTexture(0, nullptr);
    }
    device.SetFVF(fvf);
    device.SetStreamSource(0, vertexBuffer, 0, uint32_t(stride));
    // Batch k starts at vertex k·batchVertexStep; for the cube, batch 2 starts at vertex 8.
    device.DrawPrimitive(primitiveType, uint32_t(batch * batchVertexStep), uint32_t(primitiveCount));
    if (!textured) {
        device.SetTexture(0, saved);
        if (saved) saved->Release();
    }
}

void VertexBufferData::draw(gfx::Device& device) const {
    if (!vertexBuffer) return;
    gfx::BaseTexture* saved = nullptr;
    if (!textured) {
        device.GetTexture(0, &saved);
        device.SetTexture(0, nullptr);
    }
    device.SetFVF(fvf);
    device.SetStreamSource(0, vertexBuffer, 0, uint32_t(stride));
    // With the defaults set in make (one batch, step 0), this is a single draw from vertex 0.
    for (int32_t i = 0; i < batchCount; ++i)
        device.DrawPrimitive(primitiveType, uint32_t(i * batchVertexStep), uint32_t(primitiveCount));
    if (!textured) {
        device.SetTexture(0, saved);
        if (saved) saved->Release();
    }
}

VertexBufferData* makeVertexBuffer(gfx::Device& device, const void* bytes, uint32_t size, DWORD fvf,
                                   int32_t stride) {
    gfx::VertexBuffer* buffer = nullptr;
    // Created in the default pool as write-only; the vertices are written once here and never read
    // back.
    if (FAILED(device.CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_DEFAULT, &buffer, nullptr)))
        return nullptr;
    void* locked = nullptr;
    buffer->Lock(0, 0, &locked, 0);
    std::memcpy(locked, bytes, size);
    buffer->Unlock();
    // Primitive type, count, textured flag and batching keep their defaults until the caller sets
    // them.
    auto* data = new VertexBufferData;
    data->vertexBuffer = buffer;
    data->fvf = fvf;
    data->stride = stride;
    return data;
}

std::vector<LitVertex> texturedQuadVertices() {
    const uint32_t white = 0xffffffffu;
    // A 2×2 square at z = 0 with normal +z, in strip order bottom-left, bottom-right, top-left,
    // top-right, with texture coordinates from 0 to 1.
    return {{-1, -1, 0, 0, 0, 1, white, 0, 0},
            {1, -1, 0, 0, 0, 1, white, 1, 0},
            {-1, 1, 0, 0, 0, 1, white, 0, 1},
            {1, 1, 0, 0, 0, 1, white, 1, 1}};
}

std::vector<ScreenVertex> texturedQuad2DVertices(int x, int y, int width, int height) {
    const float x0 = float(x), y0 = float(y), x1 = float(x + width), y1 = float(y + height);
    // Screen-space corners in the same strip order as the 3D quad, each with a fourth value of 1.
    return {{x0, y0, 0, 1, 0, 0}, {x1, y0, 0, 1, 1, 0}, {x0, y1, 0, 1, 0, 1}, {x1, y1, 0, 1, 1, 1}};
}

std::vector<LitVertex> texturedCubeVertices() {
    // Faces in the order z = 0, x = 0, z = 1, x = 1, y = 0, y = 1; in-plane axes (x, y), (z, y), (x, z).
    struct Face {
        int axis;     // the constant axis
        float value;  // its value
        int p, q;     // the in-plane axes
    };
    const Face faces[6] = {{2, 0, 0, 1}, {0, 0, 2, 1}, {2, 1, 0, 1},
                           {0, 1, 2, 1}, {1, 0, 0, 2}, {1, 1, 0, 2}};
    std::vector<LitVertex> out;
    for (const Face& f : faces) {
        float normal[3] = {0, 0, 0};
        // A face at 0 points down its axis and a face at 1 points up it; face {0,0,2,1} is x = 0
        // with normal (−1,0,0).
        normal[f.axis] = f.value == 0 ? -1.0f : 1.0f;  // outward
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of corner steps the first in-plane axis and bit 1 the second, giving (0,0),
            // (1,0), (0,1), (1,1) in strip order; the same values become u and v.
            const float cp = float(corner & 1), cq = float(corner >> 1);
            float p[3];
            p[f.axis] = f.value, p[f.p] = cp, p[f.q] = cq;
            out.push_back({p[0], p[1], p[2], normal[0], normal[1], normal[2], 0xffffffffu, cp, cq});
        }
    }
    return out;
}

std::vector<LitVertex> meshPlaneVertices(int columns, int rows, const std::vector<float>& offsets) {
    std::vector<LitVertex> out;
    if (columns < 1 || rows < 1) return out;
    auto offset = [&](int i, int j, int k) {
        // Offsets run row by row at three floats per point; indices past the end read as zero, so
        // a short vector leaves the remaining points flat.
        const size_t at = (size_t(j) * size_t(columns + 1) + size_t(i)) * 3 + size_t(k);
        return at < offsets.size() ? offsets[at] : 0.0f;
    };
    // Each strip alternates between rows j and j+1 at every column point.
    const size_t strip = size_t(2 * columns + 2);
    out.reserve(strip * size_t(rows));
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i <= columns; ++i)
            for (int row : {j, j + 1}) {
                LitVertex v{};
                // x and y are both divided by columns while z is divided by rows; a 4×2 grid spans
                // x from 0 to 1 and y from 0 to 0.5.
                v.x = (float(i) + offset(i, row, 0)) / float(columns);
                v.y = (float(row) + offset(i, row, 1)) / float(columns);
                v.z = offset(i, row, 2) / float(rows);
                v.color = 0xffffffffu;
                // The texture coordinates equal the vertex's x and y.
                v.u = v.x, v.v = v.y;
                out.push_back(v);
            }
        // Normals from each pair and the pair after it; the row's last pair copies the one before.
        LitVertex* row = out.data() + size_t(j) * strip;
        auto at = [&](size_t k) { return dx::Vector3{row[k].x, row[k].y, row[k].z}; };
        auto sub = [](dx::Vector3 a, dx::Vector3 b) { return dx::Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; };
        auto setNormal = [&](size_t k, dx::Vector3 n) { row[k].nx = n.x, row[k].ny = n.y, row[k].nz = n.z; };
        // Pair k holds the two vertices at column k; their normals come from cross products with
        // the next column's pair.
        for (size_t pair = 0; pair + 1 < size_t(columns + 1); ++pair) {
            const size_t first = pair * 2, second = first + 1, nextFirst = first + 2, nextSecond = first + 3;
            setNormal(first, dx::vec3Normalize(
                                 dx::vec3Cross(sub(at(nextFirst), at(first)), sub(at(second), at(first)))));
            setNormal(second, dx::vec3Normalize(dx::vec3Cross(sub(at(nextFirst), at(second)),
                                                              sub(at(nextSecond), at(second)))));
        }
        const size_t last = size_t(columns) * 2;
        // The last column has no next pair, so it copies the normals from two vertices back.
        for (size_t k : {last, last + 1})
            row[k].nx = row[k - 2].nx, row[k].ny = row[k - 2].ny, row[k].nz = row[k - 2].nz;
    }
    return out;
}

std::vector<ColorVertex> axisVertices() {
    const uint32_t white = 0xffffffffu, blue = 0xff0000ffu;
    // Three line segments from −1 to 1: the x axis in blue, the y and z axes in white.
    return {{-1, 0, 0, blue}, {1, 0, 0, blue},   {0, -1, 0, white},
            {0, 1, 0, white}, {0, 0, -1, white}, {0, 0, 1, white}};
}

}  // namespace render
