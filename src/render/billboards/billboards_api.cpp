// Billboards, custom billboards, 3D lines, screen lines and trails for scripts.

#include "render/billboards/billboards_api.h"

#include <cstring>
#include <new>

#include "engine/engine.h"
#include "platform/dx/line.h"
#include "platform/gfx/device.h"
#include "render/billboards/billboard_builders.h"
#include "render/billboards/trails.h"
#include "render/color_packing.h"
#include "render/effects/script_effect.h"
#include "render/render_state.h"
#include "script/resource_handle.h"
#include "script/vector_n.h"

namespace render {

namespace {

using script::ResourceHandle;
using script::VectorN;
using LineHandle = data::ZorSmartPointer<dx::Line, data::DXReleaseDestruct<dx::Line>, data::TypeNameFunctor>;

// A bytewise copy, which needs dx::Matrix to have D3DMATRIX's size and layout.
D3DMATRIX toD3D(const dx::Matrix& m) {
    D3DMATRIX out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}
dx::Matrix fromD3D(const D3DMATRIX& m) {
    dx::Matrix out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

// The device's current world matrix; callers use it both to place script positions and to restore
// the world after drawing.
dx::Matrix worldTransform() {
    D3DMATRIX m{};
    engine.device->GetTransform(D3DTS_WORLD, &m);
    return fromD3D(m);
}

// The camera basis tilted by the factors from setBillboardFudgeFactor; draw3DLine uses the
// untilted basis instead.
FacingBasis tiltedBasis() {
    const BillboardsState& b = renderState.billboards;
    return tilted(cameraFacingBasis(renderState.camera), b.fudgeHorizontal, b.fudgeVertical);
}

// A negative count gives an empty vector rather than a huge size_t.
std::vector<float> floatsOf(const VectorN& v) {
    std::vector<float> out(size_t(v.count() > 0 ? v.count() : 0));
    for (size_t i = 0; i < out.size(); ++i) out[i] = v.get(int(i));
    return out;
}

// ---- [billboard batches] ----

void drawBatch(const VectorN& positions, float size, int sort, const std::vector<float>* angles, int tiles,
               const std::vector<float>* cells, EffectData* effect = nullptr) {
    // Without a device the batch is neither built nor drawn.
    if (!engine.device) return;
    const dx::Matrix world = worldTransform();
    BillboardBatch batch;
    // Positions are flat x, y, z triples, and integer division drops a trailing incomplete triple,
    // so 7 floats give 2 billboards.
    const int count = positions.count() / 3;
    for (int k = 0; k < count; ++k)
        batch.positions.push_back(dx::vec3TransformCoord(
            {positions.get(k * 3), positions.get(k * 3 + 1), positions.get(k * 3 + 2)}, world));
    // Fewer than three floats leaves nothing to draw.
    if (batch.positions.empty()) return;
    batch.size = size;
    batch.sortFarthestFirst = sort != 0;
    batch.angles = angles;
    batch.tiles = tiles;
    batch.cells = cells;
    // Every batch sees the intensities last set by setBillboardsIntensity, but the builder ignores
    // them unless their count equals this batch's billboard count.
    batch.intensities = &renderState.billboards.intensities;
    // Distance sorting uses the camera eye, compared against the world-space positions built
    // above.
    drawBillboardBatch(*engine.device, batch, tiltedBasis(), renderState.camera.eye, effect);
}

void drawBillboards(const VectorN& positions, float size, int sort) {
    drawBatch(positions, size, sort, nullptr, 0, nullptr);
}

// The values stay in force for all later batches until set again, not only for the next one.
void setBillboardsIntensity(const VectorN& values) {
    renderState.billboards.intensities = floatsOf(values);
}

void drawBillboardsWithAngles(const VectorN& positions, const VectorN& angles, float size, int sort) {
    // The local vector lives until drawBatch returns, which covers every use of the batch's
    // pointer to it.
    const std::vector<float> a = floatsOf(angles);
    drawBatch(positions, size, sort, &a, 0, nullptr);
}

void drawBillboardsSubTex(const VectorN& positions, int tiles, const VectorN& cells, float size, int sort) {
    const std::vector<float> c = floatsOf(cells);
    drawBatch(positions, size, sort, nullptr, tiles, &c);
}

void drawBillboardsWithEffect(const VectorN& positions, float size, int sort, ResourceHandle& effect) {
    drawBatch(positions, size, sort, nullptr, 0, nullptr, scriptEffect(effect));
}

// ---- [single sprites and ribbons] ----

void customBillboard(const dx::Vector3& position, float size, const dx::Vector3& corner,
                     const dx::Vector3& extent, const dx::Vector3& uvCorner, const dx::Vector3& uvExtent,
                     EffectData* effect) {
    if (!engine.device) return;
    const dx::Matrix world = worldTransform();
    // Only the centre is moved by the world; the corner, extent and uv vectors are used as given,
    // in sprite-plane units.
    const dx::Vector3 p = dx::vec3TransformCoord(position, world);
    const auto vertices =
        buildCustomBillboard(spriteMatrix(tiltedBasis(), size, p), corner, extent, uvCorner, uvExtent);
    // The world stays as it is for the draw (and for the effect's world binding), so a world other than
    // the identity applies again on top of the corners placed with it.
    drawInPassZero(effect, [&] {
        engine.device->SetFVF(kBillboardFvf);
        engine.device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices.data(), sizeof(BillboardVertex));
    });
    // Writes back the world read at the start, undoing whatever the draw or the effect pass left
    // set.
    const D3DMATRIX saved = toD3D(world);
    engine.device->SetTransform(D3DTS_WORLD, &saved);
}

void drawCustomBillboard(const dx::Vector3& position, float size, const dx::Vector3& corner,
                         const dx::Vector3& extent, const dx::Vector3& uvCorner,
                         const dx::Vector3& uvExtent) {
    customBillboard(position, size, corner, extent, uvCorner, uvExtent, nullptr);
}

void drawCustomBillboardWithEffect(const dx::Vector3& position, float size, const dx::Vector3& corner,
                                   const dx::Vector3& extent, const dx::Vector3& uvCorner,
                                   const dx::Vector3& uvExtent, ResourceHandle& effect) {
    customBillboard(position, size, corner, extent, uvCorner, uvExtent, scriptEffect(effect));
}

void draw3DLine(const dx::Vector3& a, const dx::Vector3& b, float width) {
    if (!engine.device) return;
    // Uses the untilted basis, so the fudge factors do not affect 3D lines; the endpoints are not
    // transformed here, and the device applies its current world during the draw.
    const auto vertices = build3DLine(a, b, width, cameraFacingBasis(renderState.camera));
    engine.device->SetFVF(kBillboardFvf);
    // 20 triangles from the 22 strip vertices.
    engine.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 20, vertices.data(), sizeof(BillboardVertex));
}

void setBillboardFudgeFactor(float horizontal, float vertical) {
    renderState.billboards.fudgeHorizontal = horizontal;
    renderState.billboards.fudgeVertical = vertical;
}

// ---- [screen lines] ----

void lineConstruct(ResourceHandle* self) {
    // Placement new, because the script engine passes raw storage for the value type. The handle
    // stays empty when there is no device or the line cannot be created, and lineDraw then does
    // nothing.
    new (self) ResourceHandle();
    if (engine.device)
        if (dx::Line* line = dx::Line::create(engine.device)) self->assign(LineHandle::create(line));
}

void lineDraw(const dx::Vector3& a, const dx::Vector3& b, const dx::Color& color, int width,
              ResourceHandle* self) {
    auto* handle = self->as<LineHandle>();
    dx::Line* line = handle ? handle->get() : nullptr;
    if (!line || !engine.device) return;
    const CameraState& camera = renderState.camera;
    const dx::Vector3 look = camera.target - camera.eye;
    // The line is skipped only when both ends lie at or behind the plane through the eye facing
    // the target; one end in front is enough to draw it.
    if (dx::vec3Dot(a - camera.eye, look) <= 0 && dx::vec3Dot(b - camera.eye, look) <= 0) return;
    D3DVIEWPORT9 viewport{};
    engine.device->GetViewport(&viewport);
    // The camera record's projection is the camera path's; a demo that set its lens only through the
    // script perspective has none there, and the device's own is the one its picture uses.
    dx::Matrix projection = camera.projection;
    const dx::Matrix zero{};
    // A matrix that is all zero bytes counts as no projection set.
    if (std::memcmp(&projection, &zero, sizeof zero) == 0) {
        D3DMATRIX p{};
        engine.device->GetTransform(D3DTS_PROJECTION, &p);
        projection = fromD3D(p);
    }
    // World, then view, then projection takes a script point to clip space, and vec3TransformCoord
    // divides by w, giving normalised coordinates from -1 to 1.
    const dx::Matrix all = dx::matrixMultiply(dx::matrixMultiply(worldTransform(), camera.view), projection);
    auto project = [&](const dx::Vector3& v) {
        const dx::Vector3 ndc = dx::vec3TransformCoord(v, all);
        // Normalised coordinates to pixels: x from -1 to 1 maps to the viewport's left to right,
        // and y is flipped because screen y grows downward. For example (0, 0) in a 640x480
        // viewport at the origin lands at (320, 240).
        return dx::LinePoint{viewport.X + (1 + ndc.x) * float(viewport.Width) / 2,
                             viewport.Y + (1 - ndc.y) * float(viewport.Height) / 2};
    };
    const dx::LinePoint points[2] = {project(a), project(b)};
    // Antialiasing and width are set on each call, since the width comes with every draw.
    line->SetAntialias(true);
    line->SetWidth(float(width));
    line->Begin();
    line->Draw(points, 2, packOpaqueColor(color));
    line->End();
}

// ---- [trails] ----

void trailsConstruct(ResourceHandle* self) {
    // Unlike line, trails need no device to construct, so the object is always created.
    new (self) ResourceHandle();
    self->assign(TrailsHandle::create(new Trails));
}

Trails* trailsOf(const ResourceHandle* self) {
    auto* handle = self->as<TrailsHandle>();
    return handle ? handle->get() : nullptr;
}

// Calls on an empty handle do nothing, and the same holds for every trails method below.
void registerTimePosition(int k, float time, const dx::Vector3& position, ResourceHandle* self) {
    if (Trails* t = trailsOf(self)) t->registerSample(k, time, position);
}

void registerTimePositionSizeFactor(int k, float time, const dx::Vector3& position, float factor,
                                    ResourceHandle* self) {
    if (Trails* t = trailsOf(self)) t->registerSample(k, time, position, factor);
}

// Builds one tube per point list, with normals, as a triangle list; nothing is drawn when the
// builder returns no vertices. Both callers check for a device first.
void drawTubes(const std::vector<std::vector<dx::Vector3>>& points,
               const std::vector<std::vector<float>>& widths, float width, bool tapered) {
    const auto vertices = buildTubes(points, widths, width, tapered);
    if (vertices.empty()) return;
    engine.device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // Three vertices per triangle.
    engine.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, uint32_t(vertices.size() / 3), vertices.data(),
                                   sizeof(TubeVertex));
}

void trailsDraw(float width, float now, int points, float duration, ResourceHandle* self) {
    Trails* t = trailsOf(self);
    // Needs at least two points per trail and a positive duration; a NaN duration also fails the
    // test.
    if (!t || !engine.device || points < 2 || !(duration > 0)) return;
    // The world read here is written back after the tubes are drawn.
    const D3DMATRIX saved = toD3D(worldTransform());
    std::vector<std::vector<dx::Vector3>> positions;
    std::vector<std::vector<float>> widths;
    // Fills one position list and one width list per trail from the samples registered so far.
    t->sample(now, points, duration, positions, widths);
    // Tapered here, whereas polygonal trails are drawn untapered.
    drawTubes(positions, widths, width, true);
    engine.device->SetTransform(D3DTS_WORLD, &saved);
}

void trailsSetMotion(dx::Vector3 motion, float spin, ResourceHandle* self) {
    // The comma operator sets both fields, and only when the handle holds a Trails.
    if (Trails* t = trailsOf(self)) t->motion = motion, t->spin = spin;
}

void trailsErase(int k, ResourceHandle* self) {
    if (Trails* t = trailsOf(self)) t->erase(k);
}

// One trail from flat x, y, z triples, every point with the same width; a trailing incomplete
// triple is dropped.
void drawPolygonalTrails(const VectorN& points, float width) {
    if (!engine.device) return;
    std::vector<std::vector<dx::Vector3>> trail(1);
    const int count = points.count() / 3;
    for (int k = 0; k < count; ++k)
        trail[0].push_back({points.get(k * 3), points.get(k * 3 + 1), points.get(k * 3 + 2)});
    drawTubes(trail, {std::vector<float>(trail[0].size(), width)}, width, false);
}

// `line` and `trails` make their object when the script declares one.
void registerCreatingType(script::Registrar& r, const char* name, void (*construct)(ResourceHandle*)) {
    // Registers a script value type whose storage is a ResourceHandle. Its default constructor
    // calls `construct` to make the object, while the copy constructor and assignment only copy
    // the handle, so copying never calls `construct` again.
    const std::string type = name;
    r.valueType(name, sizeof(ResourceHandle), asGetTypeTraits<ResourceHandle>());
    r.behaviour(name, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(construct), asCALL_CDECL_OBJLAST);
    // The type name is spliced into the declaration, giving for example "void f(const line &in)".
    r.behaviour(name, asBEHAVE_CONSTRUCT, ("void f(const " + type + " &in)").c_str(),
                asFUNCTIONPR([](const ResourceHandle& other,
                                ResourceHandle* self) { new (self) ResourceHandle(other); },
                             (const ResourceHandle&, ResourceHandle*), void),
                asCALL_CDECL_OBJLAST);
    // The destructor is called explicitly because the engine owns the storage.
    r.behaviour(name, asBEHAVE_DESTRUCT, "void f()",
                asFUNCTIONPR([](ResourceHandle* self) { self->~ResourceHandle(); }, (ResourceHandle*), void),
                asCALL_CDECL_OBJLAST);
    r.method(name, (type + " &opAssign(const " + type + " &in)").c_str(),
             asFUNCTIONPR([](const ResourceHandle& other,
                             ResourceHandle* self) -> ResourceHandle& { return *self = other; },
                          (const ResourceHandle&, ResourceHandle*), ResourceHandle&),
             asCALL_CDECL_OBJLAST);
}

}  // namespace

// Builds the vertices in world space, then draws them under an identity world and restores the
// caller's world inside the pass callback.
void drawBillboardBatch(gfx::Device& device, const BillboardBatch& batch, const FacingBasis& basis,
                        const dx::Vector3& eye, EffectData* effect) {
    if (batch.positions.empty()) return;
    const auto vertices = buildBillboards(batch, basis, eye);
    D3DMATRIX saved{};
    device.GetTransform(D3DTS_WORLD, &saved);
    // Identity, because buildBillboards has already placed every vertex in world space; drawing
    // under the saved world would transform them a second time.
    const D3DMATRIX identity = toD3D(dx::matrixIdentity());
    device.SetTransform(D3DTS_WORLD, &identity);
    // The effect binds the identity world: the vertices are in world space already.
    drawInPassZero(effect, [&] {
        device.SetRenderState(D3DRS_LIGHTING, 0);
        // This is the same count test as in buildBillboards, so texture modulation is set exactly
        // when the vertices carry grey colours.
        if (batch.intensities && batch.intensities->size() == batch.positions.size()) {
            // Texture colour is multiplied by the diffuse grey, so intensity 0.5 roughly halves
            // each channel.
            device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        }
        device.SetFVF(kBillboardFvf);
        device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, uint32_t(vertices.size() / 3), vertices.data(),
                               sizeof(BillboardVertex));
        device.SetTransform(D3DTS_WORLD, &saved);
    });
}

// Binds each script declaration to its C++ function; the line and trails types are registered
// before their methods, which name them.
void registerBillboardsApi(script::Registrar& r) {
    r.function("void drawBillboards(vectorN &in,float,int)", asFUNCTION(drawBillboards));
    r.function("void setBillboardsIntensity(vectorN &in)", asFUNCTION(setBillboardsIntensity));
    r.function("void drawBillboardsWithAngles(vectorN &in,vectorN &in,float,int)",
               asFUNCTION(drawBillboardsWithAngles));
    r.function("void drawBillboardsSubTex(vectorN &in,int,vectorN &in,float,int)",
               asFUNCTION(drawBillboardsSubTex));
    r.function("void drawBillboardsWithEffect(vectorN &in,float,int,effect &inout)",
               asFUNCTION(drawBillboardsWithEffect));
    r.function("void drawCustomBillboard(vector3 &in,float,vector3 &in,vector3 &in,vector3 &in,vector3 &in)",
               asFUNCTION(drawCustomBillboard));
    r.function(
        "void drawCustomBillboardWithEffect(vector3 &in,float,vector3 &in,vector3 &in,vector3 &in,vector3 "
        "&in,effect &inout)",
        asFUNCTION(drawCustomBillboardWithEffect));
    r.function("void draw3DLine(vector3 &in,vector3 &in,float)", asFUNCTION(draw3DLine));
    r.function("void setBillboardFudgeFactor(float,float)", asFUNCTION(setBillboardFudgeFactor));
    registerCreatingType(r, "line", lineConstruct);
    r.method("line", "void draw(vector3 &in,vector3& in,color& in,int)", asFUNCTION(lineDraw),
             asCALL_CDECL_OBJLAST);
    registerCreatingType(r, "trails", trailsConstruct);
    r.method("trails", "void registerTimePosition(int,float,vector3 &in)", asFUNCTION(registerTimePosition),
             asCALL_CDECL_OBJLAST);
    r.method("trails", "void registerTimePositionSizeFactor(int,float,vector3 &in,float)",
             asFUNCTION(registerTimePositionSizeFactor), asCALL_CDECL_OBJLAST);
    r.method("trails", "void draw(float ,float ,int ,float )", asFUNCTION(trailsDraw), asCALL_CDECL_OBJLAST);
    r.method("trails", "void setMotion(vector3 ,float )", asFUNCTION(trailsSetMotion), asCALL_CDECL_OBJLAST);
    r.method("trails", "void erase(int )", asFUNCTION(trailsErase), asCALL_CDECL_OBJLAST);
    r.function("void drawPolygonalTrails(vectorN &in,float)", asFUNCTION(drawPolygonalTrails));
}

}  // namespace render
