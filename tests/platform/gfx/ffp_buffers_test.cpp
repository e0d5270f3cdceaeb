// Vertex and index buffers, the four draw calls and the primitive types, and vertex blending.

#include <cstring>

#include "ffp_fixture.h"
#include "platform/gfx/vertex_buffer.h"

namespace gfx::testing {
namespace {

constexpr uint32_t kRed = 0xffff0000u;

// Lighting is off, so each vertex's diffuse colour shows directly, and every test starts from a
// target cleared to zero.
class Buffers : public FfpTest {
protected:
    void SetUp() override {
        FfpTest::SetUp();
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    }
    // Corners of the quad (-0.5..0.5) in strip order, red.
    static void quadVertices(LitVertex out[4]) {
        // The order is top-left, top-right, bottom-left, bottom-right, at z 0.5.
        const LitVertex quad[4] = {{-0.5f, 0.5f, 0.5f, 0, 0, -1, kRed},
                                   {0.5f, 0.5f, 0.5f, 0, 0, -1, kRed},
                                   {-0.5f, -0.5f, 0.5f, 0, 0, -1, kRed},
                                   {0.5f, -0.5f, 0.5f, 0, 0, -1, kRed}};
        std::memcpy(out, quad, sizeof quad);
    }
    // Counts pixels with any non-zero colour bits and ignores alpha.
    int litPixels() {
        int count = 0;
        for (uint32_t p : pixels()) count += (p & 0xffffff) != 0;
        return count;
    }
};

TEST_F(Buffers, LockedVerticesDrawWithDrawPrimitive) {
    VertexBuffer* buffer = nullptr;
    // Room for six vertices: two zeroed placeholders, then the four of the quad.
    ASSERT_EQ(device->CreateVertexBuffer(6 * sizeof(LitVertex), D3DUSAGE_WRITEONLY, kLitFvf, D3DPOOL_MANAGED,
                                         &buffer, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    LitVertex* v = static_cast<LitVertex*>(data);
    std::memset(v, 0, 2 * sizeof(LitVertex));  // two vertices to skip with the start index
    quadVertices(v + 2);
    // A second Lock before Unlock is refused.
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL) << "locked twice";
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    device->SetStreamSource(0, buffer, 0, sizeof(LitVertex));
    device->SetFVF(kLitFvf);
    // Start vertex 2 skips the placeholders, and two strip triangles make the quad.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 2, 2), D3D_OK) << device->lastDrawError();
    EXPECT_EQ(centre(), kRed);
    // 32 x 24 pixels is the area of the whole quad.
    EXPECT_EQ(litPixels(), 32 * 24);

    // A later lock of part of the buffer replaces just those vertices.
    ASSERT_EQ(buffer->Lock(2 * sizeof(LitVertex), sizeof(LitVertex), &data, 0), D3D_OK);
    // The lock is offset by two vertices and one vertex long, so it covers only the top-left
    // corner. Moving that corner from x -0.5 to -1 widens the upper triangle, so more pixels
    // light.
    static_cast<LitVertex*>(data)->x = -1.0f;
    buffer->Unlock();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 2, 2);
    EXPECT_GT(litPixels(), 32 * 24);
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

TEST_F(Buffers, IndexedDrawsWithSixteenAndThirtyTwoBitIndices) {
    LitVertex vertices[5];
    std::memset(vertices, 0, sizeof vertices);
    quadVertices(vertices + 1);  // base vertex index 1
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, 0, kLitFvf, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices, sizeof vertices);
    vb->Unlock();
    device->SetStreamSource(0, vb, 0, sizeof(LitVertex));
    device->SetFVF(kLitFvf);
    for (D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
        // With the base vertex index of 1 added, indices 0..3 reach the quad, and zeroed vertex 0
        // is never read.
        const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
        // Bytes per index in this format.
        const uint32_t size = format == D3DFMT_INDEX16 ? 2 : 4;
        IndexBuffer* ib = nullptr;
        ASSERT_EQ(device->CreateIndexBuffer(6 * size, 0, format, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
        ib->Lock(0, 0, &data, 0);
        for (int i = 0; i < 6; ++i) {
            if (size == 2)
                static_cast<uint16_t*>(data)[i] = uint16_t(indices[i]);
            else
                static_cast<uint32_t*>(data)[i] = indices[i];
        }
        ib->Unlock();
        device->SetIndices(ib);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        // The arguments are base vertex 1, minimum index 0, 4 vertices, start index 0 and 2
        // triangles.
        ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3D_OK)
            << device->lastDrawError();
        EXPECT_EQ(litPixels(), 32 * 24) << "format " << format;
        // Each triangle alone, from its start index: together they make the quad, and only the second
        // reaches the bottom right corner.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 1);
        const int first = litPixels();
        // (46, 34) is near the quad's bottom-right corner, which the first triangle (indices 0, 1,
        // 2) does not reach.
        EXPECT_EQ(at(pixels(), 46, 34), 0u);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        // Start index 3 selects indices 2, 1, 3, the second triangle, which holds the bottom-right
        // corner.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 3, 1);
        EXPECT_EQ(at(pixels(), 46, 34), kRed);
        EXPECT_EQ(first + litPixels(), 32 * 24) << "format " << format;
        // An index beyond the vertex buffer is refused rather than read out of bounds.
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 0, 2), D3DERR_INVALIDCALL);
        // Here start index 3 with two triangles needs indices 3..8, beyond the six stored. The
        // call just above fails because base vertex 2 sends index 3 to vertex 5 of a five-vertex
        // buffer.
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 3, 2), D3DERR_INVALIDCALL)
            << "past the last index";
        // The index buffer is unbound before it is released.
        device->SetIndices(nullptr);
        ib->Release();
    }
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

TEST_F(Buffers, IndexedUserPointerDrawAndLinesAndPoints) {
    LitVertex quad[4];
    quadVertices(quad);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    device->SetFVF(kLitFvf);
    // An indexed draw from user memory with no buffers bound: minimum index 0, 4 vertices, 2
    // triangles.
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad,
                                             sizeof(LitVertex)),
              D3D_OK);
    EXPECT_EQ(litPixels(), 32 * 24);

    struct Case {
        D3DPRIMITIVETYPE type;
        uint32_t primitives;
        // The checks use bounds because a line's end pixels may fall one either way. Each
        // horizontal edge allows 31..33 of its 32 columns, and the diagonal allows 30..40.
        int minPixels, maxPixels;
    };
    // Over the strip order of the corners: a line list is the top and bottom edges, a strip adds the
    // diagonal, a point list the four corners.
    const Case cases[] = {{D3DPT_LINELIST, 2, 2 * 31, 2 * 33},
                          {D3DPT_LINESTRIP, 3, 2 * 31 + 30, 2 * 33 + 40},
                          {D3DPT_POINTLIST, 4, 4, 4}};
    for (const Case& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        // The count here is lines or points, drawn from the same four vertices in strip order.
        ASSERT_EQ(device->DrawPrimitiveUP(c.type, c.primitives, quad, sizeof(LitVertex)), D3D_OK);
        const int count = litPixels();
        EXPECT_GE(count, c.minPixels) << c.type;
        EXPECT_LE(count, c.maxPixels) << c.type;
    }
}

TEST_F(Buffers, VertexBlendingWeighsTheWorldMatrices) {
    struct BlendVertex {
        float x, y, z, weight;
        D3DCOLOR color;
    };
    // The two world matrices shift x by -0.5 and +0.5.
    D3DMATRIX left = identityMatrix(), right = identityMatrix();
    left._41 = -0.5f;
    right._41 = 0.5f;
    device->SetTransform(D3DTS_WORLDMATRIX(0), &left);
    device->SetTransform(D3DTS_WORLDMATRIX(1), &right);
    // Each vertex has one weight, and the second matrix takes the remainder, 1 - w.
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
    // XYZB1 places the weight right after the position, as BlendVertex lays it out.
    device->SetFVF(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
    struct Case {
        float weight;
        int column;  // the pixel column of the quad's centre
    };
    // Weight w on world 0 and 1 − w on world 1: x moves by −0.5w + 0.5(1 − w).
    for (const Case& c : {Case{1, 16}, Case{0, 48}, Case{0.5f, 32}}) {
        // Weight 1 gives x -0.5, column 16. Weight 0 gives +0.5, column 48. Weight 0.5 gives -0.25
        // + 0.25 = 0, column 32.
        const BlendVertex quad[4] = {{-0.1f, 0.1f, 0.5f, c.weight, kRed},
                                     {0.1f, 0.1f, 0.5f, c.weight, kRed},
                                     {-0.1f, -0.1f, 0.5f, c.weight, kRed},
                                     {0.1f, -0.1f, 0.5f, c.weight, kRed}};
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(BlendVertex)), D3D_OK)
            << device->lastDrawError();
        const auto image = pixels();
        EXPECT_EQ(at(image, c.column, 24), kRed) << "weight " << c.weight;
        // Six columns right of the centre lies outside the quad's ±0.1 half-width, about 3 pixels
        // at these 32 pixels per unit.
        EXPECT_EQ(at(image, c.column + 6, 24) & 0xffffff, 0u) << "weight " << c.weight;
    }
}

// Indexed blending: each vertex names its two matrices in the last beta, here world 3 and world 200 of
// the palette; weight 1 picks the first.
TEST_F(Buffers, IndexedVertexBlendingReadsMatrixIndicesFromTheVertex) {
    struct BlendVertex {
        float x, y, z, weight;
        uint8_t indices[4];
        D3DCOLOR color;
    };
    D3DMATRIX left = identityMatrix(), right = identityMatrix();
    left._41 = -0.5f;
    right._41 = 0.5f;
    device->SetTransform(D3DTS_WORLDMATRIX(3), &left);
    device->SetTransform(D3DTS_WORLDMATRIX(200), &right);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
    // With indexed blending on, the matrices are named by the indices in each vertex rather than
    // being world 0 and 1.
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 1);
    // XYZB2 with LASTBETA_UBYTE4 reads the first beta as the weight and the second as four byte
    // indices, matching weight then indices in BlendVertex.
    device->SetFVF(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE);
    for (const float weight : {1.0f, 0.0f}) {
        const BlendVertex quad[4] = {{-0.1f, 0.1f, 0.5f, weight, {3, 200, 0, 0}, kRed},
                                     {0.1f, 0.1f, 0.5f, weight, {3, 200, 0, 0}, kRed},
                                     {-0.1f, -0.1f, 0.5f, weight, {3, 200, 0, 0}, kRed},
                                     {0.1f, -0.1f, 0.5f, weight, {3, 200, 0, 0}, kRed}};
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(BlendVertex)), D3D_OK)
            << device->lastDrawError();
        // Weight 1 uses world 3 (x -0.5, column 16), and weight 0 uses world 200 (x +0.5, column
        // 48).
        EXPECT_EQ(at(pixels(), weight == 1.0f ? 16 : 48, 24), kRed) << "weight " << weight;
    }
}

}  // namespace
}  // namespace gfx::testing
