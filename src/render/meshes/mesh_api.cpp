// The `mesh` script type: loading, the teapot and text, drawing by subset, the vertex lock and accessors,
// and the two vertex effects.

#include <cstdio>
#include <cstring>

#include "data/database.h"
#include "data/printable_text.h"
#include "engine/engine.h"
#include "platform/dx/mesh_normals.h"
#include "platform/dx/teapot.h"
#include "platform/dx/text_mesh.h"
#include "platform/gfx/device.h"
#include "platform/gfx/vertex_buffer.h"
#include "render/meshes/mesh_effects.h"
#include "render/meshes/mesh_handler.h"
#include "render/meshes/meshes_api.h"
#include "render/render_state.h"
#include "script/resource_handle.h"
#include "script/script_host.h"
#include "script/vector_n.h"

namespace render {

namespace {

using script::ResourceHandle;

// Null for an empty handle or one holding something other than a mesh. Every mesh method returns
// early on null.
dx::Mesh* meshOf(const ResourceHandle* self) {
    auto* handle = self->as<MeshHandle>();
    return handle ? handle->get() : nullptr;
}

// A null mesh gives an empty script handle. A non-null one is put into a new MeshHandle.
ResourceHandle wrap(dx::Mesh* mesh) {
    ResourceHandle out;
    if (mesh) out.assign(MeshHandle::create(mesh));
    return out;
}

// Wraps an already shared handle such as a cached letter mesh, and gives an empty handle when it
// holds none.
ResourceHandle wrap(const MeshHandle& handle) {
    ResourceHandle out;
    if (handle.get()) out.assign(handle);
    return out;
}

// ---- [creation] ----

ResourceHandle createTeapot() {
    // Without a device no teapot is made and the script gets an empty handle.
    return engine.device ? wrap(dx::createTeapot(engine.device)) : ResourceHandle();
}

// The same library draw2DText uses, created by whichever of the two runs first.
dx::FontLibrary& fonts() {
    if (!renderState.fontLibrary) renderState.fontLibrary = std::make_unique<dx::FontLibrary>();
    return *renderState.fontLibrary;
}

dx::Mesh* makeText(const std::string& scriptText, const std::string& scriptFace, float extrusion) {
    if (!engine.device) return nullptr;
    // Script strings may sit at 4-byte steps on the engine's stack: the utility layer gets aligned copies.
    const std::string text = scriptText, face = scriptFace;
    std::string why;
    dx::Mesh* mesh = dx::createTextMesh(engine.device, fonts(), face, text, 0.001f, extrusion, why);
    if (!mesh)
        std::printf("TEXT: [%s] %s\n", data::printableName(face).c_str(), data::printableText(why).c_str());
    return mesh;
}

ResourceHandle createText(const std::string& text, const std::string& face, const float& extrusion) {
    return wrap(makeText(text, face, extrusion));
}

ResourceHandle createTextLoadFont(const std::string& text, const std::string& file, const std::string& face,
                                  const float& extrusion) {
    // Font files come from the file system, as the system font calls take them, but only from where a
    // demo may read: its own folder and what it wrote.
    const std::string path = file;  // an aligned copy for the utility layer
    // fontFiles records each path on its first use. A repeated path skips the read, even when the
    // earlier read or add failed, and goes straight to making the text mesh.
    if (renderState.meshes.fontFiles.insert(path).second) {
        std::vector<char> bytes;
        std::string why;
        if (!engine.database || !engine.database->readDemoFile(path, bytes, why) ||
            !fonts().addFontBytes(bytes, why))
            std::printf("FONT: [%s] %s\n", data::printableName(path).c_str(),
                        data::printableText(why).c_str());
    }
    return createText(text, face, extrusion);
}

ResourceHandle load(const std::string& name, MeshLoadOptions options) {
    // Names are resolved against the running script's folder.
    return wrap(loadMeshFile(name, options, script::runningScriptDir()));
}

ResourceHandle createMeshFromFile(const std::string& name) {
    return load(name, {});
}
ResourceHandle createEditableMeshFromFile(const std::string& name) {
    // The editable and tangent variants load into system memory, as the vertex access methods
    // below expect when they lock the buffer.
    return load(name, {.systemMemory = true});
}
ResourceHandle createMeshWithTangents(const std::string& name) {
    return load(name, {.systemMemory = true, .tangents = true});
}
ResourceHandle createMeshWithBinormals(const std::string& name) {
    return load(name, {.systemMemory = true, .normals = true, .tangents = true, .binormals = true});
}
ResourceHandle createMeshUniqueInstance(const std::string& name, int systemMemory) {
    return load(name, {.systemMemory = systemMemory != 0, .uniqueInstance = true});
}

ResourceHandle createMeshGetFontLetter(const std::string& letter, const std::string& face) {
    auto& cache = renderState.meshes.letterMeshes;
    if (auto it = cache.find(letter); it != cache.end()) return wrap(it->second);
    // The cache key is the whole string, but only its first character is meshed, and an empty
    // string or a space becomes '_'. "Ab" and "Ax" are therefore two entries that each hold an
    // 'A'.
    const char first = letter.empty() || letter[0] == ' ' ? '_' : letter[0];
    MeshHandle handle;
    if (dx::Mesh* mesh = makeText(std::string(1, first), face, 0.1f)) handle = MeshHandle::create(mesh);
    // A failed letter is cached as an empty handle, so later calls return it without trying again.
    cache[letter] = handle;
    return wrap(handle);
}

// ---- [drawing] ----

void normalizeNormals() {
    // Each draw turns normal renormalization on in the device and leaves it on.
    engine.device->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
}

void meshDraw(ResourceHandle* self) {
    dx::Mesh* mesh = meshOf(self);
    if (!mesh || !engine.device) return;
    normalizeNormals();
    // Draws subsets 0 .. materialCount - 1 in order.
    const int32_t count = materialCountOf(mesh);
    for (int32_t i = 0; i < count; ++i) mesh->DrawSubset(DWORD(i));
}

void meshDrawSubset(const int& subset, ResourceHandle* self) {
    dx::Mesh* mesh = meshOf(self);
    if (!mesh || !engine.device) return;
    normalizeNormals();
    // A negative subset draws nothing. Any other value goes straight to DrawSubset.
    if (subset >= 0) mesh->DrawSubset(DWORD(subset));
}

void meshDrawSubsetInverse(const int& subset, ResourceHandle* self) {
    dx::Mesh* mesh = meshOf(self);
    if (!mesh || !engine.device) return;
    normalizeNormals();
    const int32_t count = materialCountOf(mesh);
    // Draws every subset except `subset`. A negative or out-of-range subset draws them all.
    for (int32_t i = 0; i < count; ++i)
        if (i != subset) mesh->DrawSubset(DWORD(i));
}

// ---- [vertex access] ----

void lockVertex(ResourceHandle* self) {
    dx::Mesh* mesh = meshOf(self);
    if (!mesh) return;
    MeshesState& state = renderState.meshes;
    void* locked = nullptr;
    // renderState.meshes holds a single lock, which the per-vertex accessors and releaseVertex
    // use. A failed lock leaves that record as it was.
    if (FAILED(mesh->LockVertexBuffer(0, &locked))) return;  // still locked from before: keep that lock
    state.lockedMesh = *self->as<MeshHandle>();
    state.lockedVertices = static_cast<uint8_t*>(locked);
}

// Bytes `offset` .. `offset + size` of vertex `i` of the locked mesh, or null when nothing is locked or
// they lie outside that vertex.
uint8_t* lockedBytes(int i, uint32_t offset, uint32_t size) {
    const MeshesState& state = renderState.meshes;
    const dx::Mesh* mesh = state.lockedMesh.get();
    // Vertices are assumed to hold position at byte 0, normal at 12 and UV at 24. With a 32-byte
    // stride setUV's bytes 24..32 fit, while with a 24-byte stride they are refused and nothing is
    // written.
    if (!mesh || !state.lockedVertices || i < 0 || uint32_t(i) >= mesh->GetNumVertices() ||
        offset + size > mesh->GetNumBytesPerVertex())
        return nullptr;
    return state.lockedVertices + size_t(i) * mesh->GetNumBytesPerVertex() + offset;
}

int getNumVertices(ResourceHandle* self) {
    dx::Mesh* mesh = meshOf(self);
    return mesh ? int(mesh->GetNumVertices()) : 0;
}

int getNumMaterials(ResourceHandle* self) {
    dx::Mesh* mesh = meshOf(self);
    return mesh ? materialCountOf(mesh) : 0;
}

void getVertexData(script::VectorN& out, ResourceHandle*) {
    // Reads the mesh locked by lockVertex, not `self`. A view vector, or no lock, leaves `out`
    // unchanged.
    const dx::Mesh* mesh = renderState.meshes.lockedMesh.get();
    if (!mesh || out.isView()) return;
    // Three floats per vertex: x, y, z.
    out.elements.resize(size_t(mesh->GetNumVertices()) * 3);
    for (uint32_t i = 0; i < mesh->GetNumVertices(); ++i)
        if (const uint8_t* p = lockedBytes(int(i), 0, 12)) std::memcpy(&out.elements[size_t(i) * 3], p, 12);
}

void getVertex(const int& i, dx::Vector3& out, ResourceHandle*) {
    if (const uint8_t* p = lockedBytes(i, 0, 12)) std::memcpy(&out, p, 12);
}

void getNormal(const int& i, dx::Vector3& out, ResourceHandle*) {
    if (const uint8_t* p = lockedBytes(i, 12, 12)) std::memcpy(&out, p, 12);
}

void setVertex(const int& i, const dx::Vector3& v, ResourceHandle*) {
    if (uint8_t* p = lockedBytes(i, 0, 12)) std::memcpy(p, &v, 12);
}

void setUV(const int& i, const float& u, const float& v, ResourceHandle*) {
    if (uint8_t* p = lockedBytes(i, 24, 8)) {
        std::memcpy(p, &u, 4);
        std::memcpy(p + 4, &v, 4);
    }
}

void releaseVertex(int recompute, ResourceHandle* self) {
    dx::Mesh* mesh = meshOf(self);
    if (!mesh) return;
    MeshesState& state = renderState.meshes;
    // Only the mesh holding the lock is unlocked and cleared. The normals are recomputed only when
    // recompute is exactly 1, locked or not.
    if (state.lockedMesh.get() == mesh) {
        mesh->UnlockVertexBuffer();
        state.lockedMesh = MeshHandle();
        state.lockedVertices = nullptr;
    }
    if (recompute == 1) dx::computeNormals(mesh, nullptr);
}

void getVertices(script::VectorN& out, ResourceHandle* self) {
    dx::Mesh* mesh = meshOf(self);
    if (!mesh || out.isView()) return;
    // A mesh the script holds locked is read through its lock.
    const bool heldByScript = renderState.meshes.lockedMesh.get() == mesh;
    void* locked = heldByScript ? renderState.meshes.lockedVertices : nullptr;
    if (!heldByScript && FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &locked))) return;
    out.elements.resize(size_t(mesh->GetNumVertices()) * 3);
    for (uint32_t i = 0; i < mesh->GetNumVertices(); ++i)
        std::memcpy(&out.elements[size_t(i) * 3],
                    static_cast<uint8_t*>(locked) + size_t(i) * mesh->GetNumBytesPerVertex(), 12);
    if (!heldByScript) mesh->UnlockVertexBuffer();
}

// ---- [vertex effects] ----

void updateSphereEnvMap(int recompute, ResourceHandle* self) {
    dx::Mesh* mesh = meshOf(self);
    if (!mesh || !engine.device) return;
    D3DMATRIX world{};
    // The device's current world and the camera eye feed the environment mapping, so the world
    // must be set before this call.
    engine.device->GetTransform(D3DTS_WORLD, &world);
    dx::Matrix m;
    std::memcpy(&m, &world, sizeof m);
    sphereEnvironmentMap(*mesh, m, renderState.camera.eye);
    if (recompute == 1) dx::computeNormals(mesh, nullptr);
}

void meshRadialDeform(float a, float b, float c, float d, float e, ResourceHandle* self) {
    dx::Mesh* mesh = meshOf(self);
    if (!mesh) return;
    auto& reference = renderState.meshes.referencePositions;
    // The reference positions live in renderState.meshes and are captured only while empty. The
    // first mesh deformed therefore supplies them for every later call, whichever mesh that call
    // is given.
    if (reference.empty()) {
        void* locked = nullptr;
        if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &locked))) return;
        reference.resize(mesh->GetNumVertices());
        for (uint32_t i = 0; i < mesh->GetNumVertices(); ++i)
            std::memcpy(&reference[i],
                        static_cast<uint8_t*>(locked) + size_t(i) * mesh->GetNumBytesPerVertex(), 12);
        mesh->UnlockVertexBuffer();
    }
    radialDeform(*mesh, reference, a, b, c, d, e);
}

}  // namespace

// Each method passes the script object last (asCALL_CDECL_OBJLAST), which matches the C++
// functions taking `self` as their final parameter.
void registerMeshFunctions(script::Registrar& r) {
    r.function("mesh createTeapot()", asFUNCTION(createTeapot));
    r.function("mesh createText(string &in,string &in,float &in)", asFUNCTION(createText));
    r.function("mesh createTextLoadFont(string &in,string &in,string &in,float &in)",
               asFUNCTION(createTextLoadFont));
    r.function("mesh createMeshFromFile(string)", asFUNCTION(createMeshFromFile));
    r.function("mesh createEditableMeshFromFile(string)", asFUNCTION(createEditableMeshFromFile));
    r.function("mesh createMeshFromFile_withTangents(string)", asFUNCTION(createMeshWithTangents));
    r.function("mesh createMeshFromFile_withBinormals(string)", asFUNCTION(createMeshWithBinormals));
    r.function("mesh createMeshFromFile_uniqueInstance(string,int)", asFUNCTION(createMeshUniqueInstance));
    r.function("mesh createMesh_GetFontLetter(string &in,string &in)", asFUNCTION(createMeshGetFontLetter));
    const char* m = "mesh";
    r.method(m, "void draw()", asFUNCTION(meshDraw), asCALL_CDECL_OBJLAST);
    r.method(m, "void drawSubset(int &in)", asFUNCTION(meshDrawSubset), asCALL_CDECL_OBJLAST);
    r.method(m, "void drawSubsetInverse(int &in)", asFUNCTION(meshDrawSubsetInverse), asCALL_CDECL_OBJLAST);
    r.method(m, "void lockVertex()", asFUNCTION(lockVertex), asCALL_CDECL_OBJLAST);
    r.method(m, "int getNumVertices()", asFUNCTION(getNumVertices), asCALL_CDECL_OBJLAST);
    r.method(m, "int getNumMaterials()", asFUNCTION(getNumMaterials), asCALL_CDECL_OBJLAST);
    r.method(m, "void getVertexData(vectorN &out)", asFUNCTION(getVertexData), asCALL_CDECL_OBJLAST);
    r.method(m, "void getVertex(int &in,vector3 &out)", asFUNCTION(getVertex), asCALL_CDECL_OBJLAST);
    r.method(m, "void getNormal(int &in,vector3 &out)", asFUNCTION(getNormal), asCALL_CDECL_OBJLAST);
    r.method(m, "void setVertex(int &in,vector3 &in)", asFUNCTION(setVertex), asCALL_CDECL_OBJLAST);
    r.method(m, "void setUV(int &in,float &in,float &in)", asFUNCTION(setUV), asCALL_CDECL_OBJLAST);
    r.method(m, "void releaseVertex(int)", asFUNCTION(releaseVertex), asCALL_CDECL_OBJLAST);
    r.method(m, "void updateSphereEnvMap(int)", asFUNCTION(updateSphereEnvMap), asCALL_CDECL_OBJLAST);
    r.method(m, "void radialDeform(float,float,float,float,float)", asFUNCTION(meshRadialDeform),
             asCALL_CDECL_OBJLAST);
    r.method(m, "void getVertices(vectorN &inout)", asFUNCTION(getVertices), asCALL_CDECL_OBJLAST);
}

}  // namespace render
