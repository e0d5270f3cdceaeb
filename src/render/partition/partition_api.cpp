/*
 * Binds the space partition and the CSG mesh to scripts. Each script constructor wraps a new
 * object in its smart-pointer handle and stores it in a ResourceHandle. The methods are registered
 * with asCALL_CDECL_OBJLAST, so they get that handle as their last argument, unwrap it, and do
 * nothing when no object of their type comes out. renderBoxTo draws the planes splitPlaneQuads
 * builds along the tree path to a position, using whatever render states the device already has.
 */
#include "render/partition/partition_api.h"

#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "render/partition/csg_mesh.h"
#include "script/resource_handle.h"
#include "script/vector_n.h"

namespace render {

namespace {

// The split planes show as translucent green: visible over the scene without hiding it.
constexpr uint32_t kPlaneColor = 0x4000ff00u;

script::ResourceHandle createSpacePartition(const script::VectorN& nodes) {
    script::ResourceHandle out;
    // Only whole triples are kept: 7 values give a count of 6, which is two points. The count > 0
    // test keeps a negative count from sizing the vector.
    const int count = nodes.count() / 3 * 3;
    std::vector<float> xyz(size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) xyz[size_t(i)] = nodes.get(i);
    out.assign(BspHandle::create(new BSPProxy(xyz)));
    return out;
}

BSPProxy* proxyOf(const script::ResourceHandle* self) {
    auto* handle = self->as<BspHandle>();
    return handle ? handle->get() : nullptr;
}

int getClosestPoint(dx::Vector3 position, script::ResourceHandle* self) {
    BSPProxy* proxy = proxyOf(self);
    // A result of -1 covers both a handle without a bsp and the tree's own "nothing found".
    return proxy ? proxy->tree.nearest(position) : -1;
}

void renderBoxTo(dx::Vector3 position, script::ResourceHandle* self) {
    BSPProxy* proxy = proxyOf(self);
    if (!proxy || !engine.device) return;
    const std::vector<BoxVertex> quads = splitPlaneQuads(proxy->tree, position);
    if (quads.empty()) return;
    engine.device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // Each plane is six vertices, so size / 3 is the triangle count, two per plane.
    engine.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, uint32_t(quads.size() / 3), quads.data(),
                                   sizeof(BoxVertex));
}

script::ResourceHandle createCsg() {
    script::ResourceHandle out;
    out.assign(CsgMeshHandle::create(new CSGMesh));
    return out;
}

CSGMesh* csgOf(const script::ResourceHandle* self) {
    auto* handle = self->as<CsgMeshHandle>();
    return handle ? handle->get() : nullptr;
}

void csgGenerateQuad(script::ResourceHandle* self) {
    if (CSGMesh* mesh = csgOf(self)) mesh->generateQuad();
}

void csgDraw(script::ResourceHandle* self) {
    if (CSGMesh* mesh = csgOf(self); mesh && engine.device) mesh->draw(*engine.device);
}

}  // namespace

std::vector<BoxVertex> splitPlaneQuads(const PointTree& tree, const dx::Vector3& position) {
    std::vector<BoxVertex> out;
    for (const PointTree::Node* node : tree.pathTo(position)) {
        // b and c are the plane's two axes, taken cyclically: a split on x (0) spans y and z, and
        // a split on z (2) spans x and y.
        const int a = node->splitAxis, b = (a + 1) % 3, c = (a + 2) % 3;
        auto corner = [&](bool highB, bool highC) {
            float p[3];
            p[a] = node->splitValue;
            p[b] = highB ? node->cellMax[size_t(b)] : node->cellMin[size_t(b)];
            p[c] = highC ? node->cellMax[size_t(c)] : node->cellMin[size_t(c)];
            // Texture coordinates stay 0; the colour carries the look.
            return BoxVertex{p[0], p[1], p[2], kPlaneColor, 0, 0};
        };
        const BoxVertex v00 = corner(false, false), v10 = corner(true, false), v01 = corner(false, true),
                        v11 = corner(true, true);
        // Two triangles per plane, v00-v10-v01 and v01-v10-v11, share the v10-v01 diagonal.
        out.insert(out.end(), {v00, v10, v01, v01, v10, v11});
    }
    return out;
}

void registerSpacePartitionApi(script::Registrar& r) {
    script::registerHandleType(r, "bsp");
    r.function("bsp createSpacePartitionForNodes(vectorN &in)", asFUNCTION(createSpacePartition));
    // asCALL_CDECL_OBJLAST passes the script object last, which is why these C functions take self
    // after the position.
    r.method("bsp", "int getClosestPoint(vector3)", asFUNCTION(getClosestPoint), asCALL_CDECL_OBJLAST);
    r.method("bsp", "void renderBoxTo(vector3)", asFUNCTION(renderBoxTo), asCALL_CDECL_OBJLAST);
}

void registerCsgApi(script::Registrar& r) {
    script::registerHandleType(r, "csgmesh");
    // csgmesh gets only a constructor and the two methods below; vertices and triangles are not
    // exposed here.
    r.function("csgmesh createCSG()", asFUNCTION(createCsg));
    r.method("csgmesh", "void generateQuad()", asFUNCTION(csgGenerateQuad), asCALL_CDECL_OBJLAST);
    r.method("csgmesh", "void draw()", asFUNCTION(csgDraw), asCALL_CDECL_OBJLAST);
}

}  // namespace render
