/*
 * Exposes `renderBlock` to scripts: creating a block, adding mesh instances with an optional
 * low-detail mesh, setting the LOD distance, and drawing with or without an effect. Every draw
 * goes through drawRenderBlock. It plans the block against renderState.camera and the device's
 * current world, then sets each instance's world on engine.device. The effect variants add a
 * callback that binds that world into the effect per instance.
 */
#include "render/blocks/blocks_api.h"

#include <cstring>

#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "render/effects/script_effect.h"
#include "render/meshes/mesh_handler.h"
#include "render/render_state.h"
#include "script/resource_handle.h"

namespace render {

namespace {

using script::ResourceHandle;

// Null when the script object holds no render block; each method then returns without doing
// anything.
RenderBlock* blockOf(const ResourceHandle* self) {
    auto* handle = self->as<RenderBlockHandle>();
    return handle ? handle->get() : nullptr;
}

ResourceHandle createRenderBlock() {
    ResourceHandle out;
    out.assign(RenderBlockHandle::create(new RenderBlock));
    return out;
}

MeshHandle meshHandleOf(const ResourceHandle& mesh) {
    auto* handle = mesh.as<MeshHandle>();
    // A handle that is not a mesh gives an empty MeshHandle. As an LOD mesh, that means the
    // instance never switches.
    return handle ? *handle : MeshHandle();
}

void addObjectWithLod(ResourceHandle& mesh, ResourceHandle& lod, float unused, const dx::Vector3& position,
                      const dx::Vector3& pivot, const dx::Vector3& axis, float angle,
                      const dx::Vector3& scale, ResourceHandle* self) {
    RenderBlock* block = blockOf(self);
    if (!block) return;
    RenderBlockItem item;
    item.position = position, item.pivot = pivot, item.axis = axis, item.angle = angle, item.scale = scale;
    item.fullMesh = meshHandleOf(mesh);
    item.lodMesh = meshHandleOf(lod);
    // Stored as given; planning and drawing never read it.
    item.unused = unused;
    block->items.push_back(std::move(item));
}

void addObject(ResourceHandle& mesh, float unused, const dx::Vector3& position, const dx::Vector3& pivot,
               const dx::Vector3& axis, float angle, const dx::Vector3& scale, ResourceHandle* self) {
    // The empty handle leaves lodMesh empty, so the instance always draws its full mesh.
    ResourceHandle none;
    addObjectWithLod(mesh, none, unused, position, pivot, axis, angle, scale, self);
}

void setLodDistance(float distance, ResourceHandle* self) {
    if (RenderBlock* block = blockOf(self)) block->lodDistance = distance;
}

void drawZRange(int cull, int sort, float dMin, float dMax, float cone, float nearDistance,
                ResourceHandle* self) {
    RenderBlock* block = blockOf(self);
    if (!block) return;
    drawRenderBlock(*block, {cull, sort, dMin, dMax, cone, nearDistance});
}

void draw(int cull, int sort, ResourceHandle* self) {
    // ±9e9 lies beyond plan's ±8e9 test, so there is no distance range. The cone of 0.5 and near
    // distance of 0 only matter when cull is nonzero.
    drawZRange(cull, sort, -9e9f, 9e9f, 0.5f, 0, self);
}

// The script has begun the effect's pass around the call: each instance, drawn or culled, gets its matrices
// bound and committed, so the parameters the effect ends with are those of the last instance visited.
void drawZRangeForEffect(int cull, int sort, float dMin, float dMax, float cone, float nearDistance,
                         const ResourceHandle& effect, ResourceHandle* self) {
    RenderBlock* block = blockOf(self);
    if (!block) return;
    EffectData* bound = scriptEffect(effect);
    // An effect that cannot be resolved falls back to the plain draw, with no per-instance
    // binding.
    if (!bound) {
        drawRenderBlock(*block, {cull, sort, dMin, dMax, cone, nearDistance});
        return;
    }
    // Runs just after drawRenderBlock sets the instance's world. Reading the world back from the
    // device therefore yields that instance's matrix, which is then bound with the view matrices
    // and committed.
    drawRenderBlock(*block, {cull, sort, dMin, dMax, cone, nearDistance}, [bound] {
        D3DMATRIX current{};
        engine.device->GetTransform(D3DTS_WORLD, &current);
        dx::Matrix world;
        std::memcpy(&world, &current, sizeof world);
        bound->bindViewMatrices();
        bound->bindWorldMatrices(world);
        bound->commitChanges();
    });
}

void drawForEffect(int cull, int sort, const ResourceHandle& effect, ResourceHandle* self) {
    drawZRangeForEffect(cull, sort, -9e9f, 9e9f, 0.5f, 0, effect, self);
}

}  // namespace

void drawRenderBlock(const RenderBlock& block, const BlockDrawParameters& parameters,
                     const std::function<void()>& bindInstance) {
    // Without a device nothing is planned or drawn.
    if (!engine.device) return;
    gfx::Device& device = *engine.device;
    D3DMATRIX saved{};
    // The world on the device at call time is the parent W that plan composes every instance
    // under. It is restored once all instances are visited.
    device.GetTransform(D3DTS_WORLD, &saved);
    dx::Matrix world;
    std::memcpy(&world, &saved, sizeof world);
    const CameraState& camera = renderState.camera;
    bool normalized = false;
    for (const PlannedInstance& p : block.plan(parameters, camera.eye, camera.target, world)) {
        D3DMATRIX m;
        std::memcpy(&m, &p.world, sizeof m);
        device.SetTransform(D3DTS_WORLD, &m);
        // The callback runs before the visibility and mesh checks, so culled and meshless
        // instances are bound too.
        if (bindInstance) bindInstance();
        if (!p.visible) continue;
        dx::Mesh* mesh = p.mesh;
        if (!mesh) continue;
        // Instance matrices can scale, so normals are renormalized after transform. The state is
        // set once, at the first mesh actually drawn.
        if (!normalized) device.SetRenderState(D3DRS_NORMALIZENORMALS, 1), normalized = true;
        const int32_t subsets = materialCountOf(mesh);
        // Draws one subset per material of the mesh.
        for (int32_t s = 0; s < subsets; ++s) mesh->DrawSubset(DWORD(s));
    }
    device.SetTransform(D3DTS_WORLD, &saved);
}

void registerRenderBlocksApi(script::Registrar& r) {
    // Every method is registered with asCALL_CDECL_OBJLAST, so the script object arrives as the
    // last parameter, `self`.
    script::registerHandleType(r, "renderBlock");
    r.function("renderBlock createRenderBlock()", asFUNCTION(createRenderBlock));
    const char* b = "renderBlock";
    r.method(b, "void addObject(mesh &inout,float,vector3 &in,vector3 &in,vector3 &in,float,vector3 &in)",
             asFUNCTION(addObject), asCALL_CDECL_OBJLAST);
    r.method(b,
             "void addObjectWithLOD(mesh &inout,mesh &inout,float,vector3 &in,vector3 &in,vector3 "
             "&in,float,vector3 &in)",
             asFUNCTION(addObjectWithLod), asCALL_CDECL_OBJLAST);
    r.method(b, "void setLODDistance(float)", asFUNCTION(setLodDistance), asCALL_CDECL_OBJLAST);
    r.method(b, "void draw(int,int)", asFUNCTION(draw), asCALL_CDECL_OBJLAST);
    r.method(b, "void drawForEffect(int,int,effect &in)", asFUNCTION(drawForEffect), asCALL_CDECL_OBJLAST);
    r.method(b, "void drawZRange(int,int,float,float,float,float)", asFUNCTION(drawZRange),
             asCALL_CDECL_OBJLAST);
    r.method(b, "void drawZRangeForEffect(int,int,float,float,float,float,effect &in)",
             asFUNCTION(drawZRangeForEffect), asCALL_CDECL_OBJLAST);
}

}  // namespace render
