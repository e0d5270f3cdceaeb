// The `vertexBuffer` script type: the ready-made shapes and their camera-facing draws.

#include <cstring>

#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "render/billboards/camera_facing.h"
#include "render/effects/script_effect.h"
#include "render/meshes/meshes_api.h"
#include "render/meshes/vertex_buffer_data.h"
#include "render/render_state.h"
#include "script/resource_handle.h"
#include "script/script_host.h"
#include "script/vector_n.h"

namespace render {

namespace {

using script::ResourceHandle;

// Null when the script handle yields no VertexBufferHandle.
VertexBufferData* dataOf(const ResourceHandle* self) {
    auto* handle = self->as<VertexBufferHandle>();
    return handle ? handle->get() : nullptr;
}

// Uploads the vertices into a new device buffer and sets how it is drawn: `primitives` per batch,
// `batches` draws, each starting `step` vertices after the one before. Without a device or
// vertices, or when the upload fails, the returned handle is empty.
template <class Vertex>
ResourceHandle make(const std::vector<Vertex>& vertices, DWORD fvf, D3DPRIMITIVETYPE type, int32_t primitives,
                    bool textured, int32_t batches = 1, int32_t step = 0) {
    ResourceHandle out;
    if (!engine.device || vertices.empty()) return out;
    VertexBufferData* data =
        makeVertexBuffer(*engine.device, vertices.data(), uint32_t(vertices.size() * sizeof(Vertex)), fvf,
                         int32_t(sizeof(Vertex)));
    if (!data) return out;
    data->primitiveType = type;
    data->primitiveCount = primitives;
    data->textured = textured;
    data->batchCount = batches;
    data->batchVertexStep = step;
    out.assign(VertexBufferHandle::create(data));
    return out;
}

ResourceHandle createTexturedQuad() {
    // Four vertices as a strip make two triangles.
    return make(texturedQuadVertices(), kLitVertexFvf, D3DPT_TRIANGLESTRIP, 2, true);
}

ResourceHandle createTexturedQuad2D(int x, int y, int width, int height) {
    return make(texturedQuad2DVertices(x, y, width, height), kScreenVertexFvf, D3DPT_TRIANGLESTRIP, 2, true);
}

ResourceHandle createTexturedCube() {
    // Six faces of four vertices (24 in all), drawn as six two-triangle strips that start 4
    // vertices apart.
    return make(texturedCubeVertices(), kLitVertexFvf, D3DPT_TRIANGLESTRIP, 2, true, 6, 4);
}

ResourceHandle createMeshPlaneDeformed(int columns, int rows, const std::string& scene,
                                       const std::string& function) {
    // Rejects empty grids and more than 2^22 cells before anything is allocated; the product is
    // taken in 64 bits so it cannot overflow.
    if (columns < 1 || rows < 1 || int64_t(columns) * rows > (int64_t(1) << 22)) return ResourceHandle();
    script::VectorN offsets;
    // One x, y, z offset per grid point, with (rows+1)·(columns+1) points, all zero to start; a
    // 2×1 grid gives 3·2·3 = 18 floats.
    offsets.elements.assign(size_t(rows + 1) * size_t(columns + 1) * 3, 0.0f);
    if (!scene.empty() && engine.scriptHost)
        engine.scriptHost->execScript2Int1Object(scene, function, columns + 1, rows + 1, &offsets, "vectorN");
    // Each row is one strip of 2·columns+2 vertices making 2·columns triangles, drawn once per
    // row; columns = 3 gives 8 vertices and 6 triangles a row.
    return make(meshPlaneVertices(columns, rows, offsets.elements), kLitVertexFvf, D3DPT_TRIANGLESTRIP,
                2 * columns, true, rows, 2 * columns + 2);
}

ResourceHandle createMeshPlane(int columns, int rows) {
    return createMeshPlaneDeformed(columns, rows, "", "");
}

ResourceHandle createAxis() {
    // Six vertices as a line list make three segments.
    return make(axisVertices(), kColorVertexFvf, D3DPT_LINELIST, 3, false);
}

void vbDraw(ResourceHandle* self) {
    if (VertexBufferData* data = dataOf(self); data && engine.device) data->draw(*engine.device);
}

void vbDrawSubset(int batch, ResourceHandle* self) {
    if (VertexBufferData* data = dataOf(self); data && engine.device) data->drawBatch(*engine.device, batch);
}

// The world for a camera-facing draw, then the draw (inside pass 0 of `effect` when given, which binds
// that world), then the world back as it was.
void drawFacing(VertexBufferData* data, const dx::Matrix& world, EffectData* effect = nullptr) {
    // The world is saved and restored so the sprite's matrix does not carry over into later draws.
    D3DMATRIX saved{};
    engine.device->GetTransform(D3DTS_WORLD, &saved);
    D3DMATRIX m;
    std::memcpy(&m, &world, sizeof m);
    engine.device->SetTransform(D3DTS_WORLD, &m);
    drawInPassZero(effect, [&] { data->draw(*engine.device); });
    engine.device->SetTransform(D3DTS_WORLD, &saved);
}

dx::Matrix fudgedSprite(const dx::Vector3& position, float scale) {
    const BillboardsState& b = renderState.billboards;
    // Only draw2D and draw2DWithEffect apply the billboard fudge tilt; the other variants build
    // the plain camera-facing basis.
    const FacingBasis basis =
        tilted(cameraFacingBasis(renderState.camera), b.fudgeHorizontal, b.fudgeVertical);
    return spriteMatrix(basis, scale, position);
}

void draw2D(const dx::Vector3& position, float scale, ResourceHandle* self) {
    VertexBufferData* data = dataOf(self);
    if (!data || !engine.device) return;
    drawFacing(data, fudgedSprite(position, scale));
}

void draw2DWithEffect(const dx::Vector3& position, const float& scale, const ResourceHandle& effect,
                      ResourceHandle* self) {
    VertexBufferData* data = dataOf(self);
    if (!data || !engine.device) return;
    drawFacing(data, fudgedSprite(position, scale), scriptEffect(effect));
}

dx::Matrix withOffset(const dx::Matrix& sprite, const dx::Vector3& offset) {
    return dx::matrixMultiply(dx::matrixTranslation(offset.x, offset.y, offset.z), sprite);
}

void draw2DOffset(const dx::Vector3& position, const float& scale, const dx::Vector3& offset,
                  ResourceHandle* self) {
    VertexBufferData* data = dataOf(self);
    if (!data || !engine.device) return;
    drawFacing(data,
               withOffset(spriteMatrix(cameraFacingBasis(renderState.camera), scale, position), offset));
}

void draw2DUp(const dx::Vector3& position, const float& scale, const dx::Vector3& up, ResourceHandle* self) {
    VertexBufferData* data = dataOf(self);
    if (!data || !engine.device) return;
    // The script's up vector goes to cameraFacingBasis, and no fudge tilt is applied.
    drawFacing(data, spriteMatrix(cameraFacingBasis(renderState.camera, up), scale, position));
}

void draw2DRotate(const dx::Vector3& position, const float& scale, const float& angle, ResourceHandle* self) {
    VertexBufferData* data = dataOf(self);
    if (!data || !engine.device) return;
    drawFacing(data,
               spriteMatrix(rotatedAboutDir(cameraFacingBasis(renderState.camera), angle), scale, position));
}

void draw2DRotateOffset(const dx::Vector3& position, const float& scale, const float& angle,
                        const dx::Vector3& offset, ResourceHandle* self) {
    VertexBufferData* data = dataOf(self);
    if (!data || !engine.device) return;
    // The basis is rotated by angle before the sprite matrix is built, and the offset is applied
    // to that result, as in draw2DOffset.
    const FacingBasis basis = rotatedAboutDir(cameraFacingBasis(renderState.camera), angle);
    drawFacing(data, withOffset(spriteMatrix(basis, scale, position), offset));
}

}  // namespace

// The plain functions create the ready-made shapes. Methods use asCALL_CDECL_OBJLAST, so each C++
// function takes the script object last, which is why every draw function ends with `self`.
void registerVertexBufferFunctions(script::Registrar& r) {
    r.function("vertexBuffer createTexturedQuad()", asFUNCTION(createTexturedQuad));
    r.function("vertexBuffer createTexturedQuad2D(int,int,int,int)", asFUNCTION(createTexturedQuad2D));
    r.function("vertexBuffer createTexturedCube()", asFUNCTION(createTexturedCube));
    r.function("vertexBuffer createMeshPlane(int,int)", asFUNCTION(createMeshPlane));
    r.function("vertexBuffer createMeshPlaneDeformed(int,int,string &in,string &in)",
               asFUNCTION(createMeshPlaneDeformed));
    r.function("vertexBuffer createAxis()", asFUNCTION(createAxis));
    const char* v = "vertexBuffer";
    r.method(v, "void draw()", asFUNCTION(vbDraw), asCALL_CDECL_OBJLAST);
    r.method(v, "void drawSubset(int)", asFUNCTION(vbDrawSubset), asCALL_CDECL_OBJLAST);
    // draw2D takes scale by value while the other variants take float &in; each C++ parameter list
    // matches its declaration here.
    r.method(v, "void draw2D(vector3 &in,float)", asFUNCTION(draw2D), asCALL_CDECL_OBJLAST);
    r.method(v, "void draw2DWithEffect(vector3 &in,float &in,effect &in)", asFUNCTION(draw2DWithEffect),
             asCALL_CDECL_OBJLAST);
    r.method(v, "void draw2DOffset(vector3 &in,float &in,vector3 &in)", asFUNCTION(draw2DOffset),
             asCALL_CDECL_OBJLAST);
    r.method(v, "void draw2DUp(vector3 &in,float &in,vector3 &in)", asFUNCTION(draw2DUp),
             asCALL_CDECL_OBJLAST);
    r.method(v, "void draw2DRotate(vector3 &in,float &in,float &in)", asFUNCTION(draw2DRotate),
             asCALL_CDECL_OBJLAST);
    r.method(v, "void draw2DRotateOffset(vector3 &in,float &in,float &in,vector3 &in)",
             asFUNCTION(draw2DRotateOffset), asCALL_CDECL_OBJLAST);
}

}  // namespace render
