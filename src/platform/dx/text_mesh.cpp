/*
 * Turns a string into extruded glyph geometry. FreeType walks each glyph's outline through four
 * callbacks that flatten lines and curves into closed polylines, in em units shifted right by the
 * pen position. The GLU tessellator fills those polylines with triangles, addFaces lays them down
 * as a front and a back cap, and addSides adds one quad per polyline edge. buildTextGeometry
 * gathers every glyph into one TextGeometry, and createTextMesh copies that into a mesh of
 * interleaved positions and normals with 16- or 32-bit indices.
 */
#include "platform/dx/text_mesh.h"

#include <GL/glu.h>
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace dx {

namespace {

// ---- [outlines] ----

struct Point2 {
    double x, y;
};
using Contour = std::vector<Point2>;

// State shared by the four outline callbacks through FreeType's user pointer. `last` is the
// current point that each curve starts from, and points always go into contours.back(), so a
// moveTo must open each contour before any other callback runs.
struct Flattener {
    double scale;      // font units to em
    double tolerance;  // in em
    double penX;
    std::vector<Contour> contours;
    Point2 last{0, 0};

    Point2 toEm(const FT_Vector* v) const { return {double(v->x) * scale + penX, double(v->y) * scale}; }

    // Segments so a Bezier of `degree` with largest second difference `m` stays within the tolerance.
    int segments(double m, int degree) const {
        // For n segments the chord error is at most degree(degree-1)/8 · m / n², so n is solved
        // from that bound. Example: a quadratic (factor 0.25) with m = 0.4 and tolerance 0.001
        // gives sqrt(100) = 10 segments.
        const double factor = degree * (degree - 1) / 8.0;
        const double n = std::ceil(std::sqrt(factor * m / tolerance));
        return int(std::clamp(n, 1.0, 1000.0));
    }
    void add(Point2 p) {
        Contour& c = contours.back();
        // Repeated points are dropped so that no edge has zero length, but `last` still moves to
        // p.
        if (c.empty() || c.back().x != p.x || c.back().y != p.y) c.push_back(p);
        last = p;
    }
};

double length(double x, double y) {
    return std::sqrt(x * x + y * y);
}

int moveTo(const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    f->contours.emplace_back();
    f->add(f->toEm(to));
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    f->add(f->toEm(to));
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    const Point2 p0 = f->last, p1 = f->toEm(control), p2 = f->toEm(to);
    // For a quadratic the second difference p0 − 2p1 + p2 is constant along the whole curve.
    const int n = f->segments(length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y), 2);
    // The loop starts at i = 1 because p0 is already the contour's last point.
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, s = 1 - t;
        f->add(
            {s * s * p0.x + 2 * s * t * p1.x + t * t * p2.x, s * s * p0.y + 2 * s * t * p1.y + t * t * p2.y});
    }
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    const Point2 p0 = f->last, p1 = f->toEm(c1), p2 = f->toEm(c2), p3 = f->toEm(to);
    // A cubic has two second differences, and the larger one bounds the curvature of the whole
    // curve.
    const double m = std::max(length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                              length(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
    const int n = f->segments(m, 3);
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, s = 1 - t;
        const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
        f->add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    return 0;
}

// ---- [tessellation] ----

struct Tessellation {
    // A deque keeps element addresses when it grows. GLU keeps the pointers given to gluTessVertex
    // until the polygon ends, and onCombine appends vertices in the middle of that.
    std::deque<std::array<double, 3>> vertices;  // stable addresses for GLU
    std::vector<uint32_t> triangles;
    bool failed = false;
    GLenum error = 0;
};

void GLAPIENTRY onVertex(void* data, void* user) {
    // The vertex "data" is an index into `vertices` cast to a pointer. With an edge-flag callback
    // registered, GLU emits only separate triangles, so these indices come in triples.
    static_cast<Tessellation*>(user)->triangles.push_back(uint32_t(reinterpret_cast<uintptr_t>(data)));
}
void GLAPIENTRY onBegin(GLenum, void*) {}
void GLAPIENTRY onEnd(void*) {}
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}  // asks GLU for plain triangles
// A new vertex at a point where contours cross. Its deque index becomes the data that later
// onVertex calls receive.
void GLAPIENTRY onCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user) {
    auto* t = static_cast<Tessellation*>(user);
    t->vertices.push_back({coords[0], coords[1], 0});
    *out = reinterpret_cast<void*>(uintptr_t(t->vertices.size() - 1));
}
void GLAPIENTRY onError(GLenum error, void* user) {
    auto* t = static_cast<Tessellation*>(user);
    t->failed = true;
    t->error = error;
}

bool tessellate(const std::vector<Contour>& contours, Tessellation& t) {
    GLUtesselator* tess = gluNewTess();
    if (!tess) return false;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(onBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(onVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(onEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(onEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(onCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(onError));
    // With non-zero winding, holes wound against their outer contour stay open. The fixed +z
    // normal makes every output triangle counter-clockwise seen from +z.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, 1);
    gluTessBeginPolygon(tess, &t);
    for (const Contour& c : contours) {
        // Fewer than three points enclose no area. addSides skips the same contours so that the
        // caps and the sides agree.
        if (c.size() < 3) continue;
        gluTessBeginContour(tess);
        for (const Point2& p : c) {
            t.vertices.push_back({p.x, p.y, 0});
            gluTessVertex(tess, t.vertices.back().data(),
                          reinterpret_cast<void*>(uintptr_t(t.vertices.size() - 1)));
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // A GLU error or an index count that is not a multiple of three counts as failure.
    return !t.failed && t.triangles.size() % 3 == 0;
}

// ---- [extrusion] ----

void addFaces(const Tessellation& t, float extrusion, TextGeometry& out) {
    // Front (z = 0, toward -z): clockwise seen from -z, so the tessellator's counter-clockwise triangles
    // are reversed. Back (z = extrusion, toward +z): as they come.
    for (int side = 0; side < 2; ++side) {
        // Each side appends its own copy of every tessellation vertex, so the indices are offset
        // by that copy's start.
        const uint32_t base = uint32_t(out.positions.size());
        const float z = side == 0 ? 0.0f : extrusion;
        for (const auto& v : t.vertices) {
            out.positions.push_back({float(v[0]), float(v[1]), z});
            out.normals.push_back({0, 0, side == 0 ? -1.0f : 1.0f});
        }
        for (size_t i = 0; i + 2 < t.triangles.size(); i += 3) {
            const uint32_t a = base + t.triangles[i], b = base + t.triangles[i + 1],
                           c = base + t.triangles[i + 2];
            // Swapping b and c reverses the winding for the face that looks toward −z.
            if (side == 0)
                out.indices.insert(out.indices.end(), {a, c, b});
            else
                out.indices.insert(out.indices.end(), {a, b, c});
        }
    }
}

// Each edge gets four vertices of its own, which gives the sides flat, per-edge normals instead of
// smoothed ones.
void addSides(const std::vector<Contour>& contours, bool fillRight, float extrusion, TextGeometry& out) {
    for (const Contour& c : contours) {
        if (c.size() < 3) continue;
        for (size_t i = 0; i < c.size(); ++i) {
            // The modulo joins the last point back to the first, because the closing duplicate was
            // removed earlier.
            const Point2 a = c[i], b = c[(i + 1) % c.size()];
            const double dx = b.x - a.x, dy = b.y - a.y, len = length(dx, dy);
            // A zero-length edge has no direction to take a normal from.
            if (len == 0) continue;
            // The outside is to the left of travel when the fill is to the right, and the other way round.
            const Vector3 n = fillRight ? Vector3{float(-dy / len), float(dx / len), 0}
                                        : Vector3{float(dy / len), float(-dx / len), 0};
            const uint32_t base = uint32_t(out.positions.size());
            out.positions.insert(out.positions.end(), {{float(a.x), float(a.y), 0},
                                                       {float(b.x), float(b.y), 0},
                                                       {float(a.x), float(a.y), extrusion},
                                                       {float(b.x), float(b.y), extrusion}});
            out.normals.insert(out.normals.end(), 4, n);
            // Clockwise seen from outside: the face's cross product points along the outward normal.
            const Vector3 e1 = {float(dx), float(dy), 0}, e2 = {0, 0, extrusion};
            // Example: an edge along +x with fillRight gives n = (0,1,0). e1 × e2 = (1,0,0) ×
            // (0,0,e) = (0,−e,0), and its dot with n is below 0 for a positive extrusion, so the
            // second winding is taken.
            const bool forward = vec3Dot(vec3Cross(e1, e2), n) > 0;
            if (forward)
                out.indices.insert(out.indices.end(),
                                   {base, base + 1, base + 2, base + 2, base + 1, base + 3});
            else
                out.indices.insert(out.indices.end(),
                                   {base, base + 2, base + 1, base + 1, base + 2, base + 3});
        }
    }
}

}  // namespace

bool buildTextGeometry(FT_Face face, const std::string& text, float deviation, float extrusion,
                       TextGeometry& out, std::string& error) {
    // Clears any earlier output, so a failure part-way leaves only the glyphs added before it.
    out = TextGeometry{};
    if (!face || face->units_per_EM == 0) {
        error += "the font has no em square";
        return false;
    }
    const double scale = 1.0 / face->units_per_EM;
    double pen = 0;
    for (unsigned char ch : text) {
        // NO_SCALE keeps the outline in font units, which `scale` then maps to em. A character
        // that fails to load is skipped and does not advance the pen.
        if (FT_Load_Char(face, ch, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        // Bitmap glyphs and empty outlines such as a space add no geometry but still advance the
        // pen below.
        if (glyph->format == FT_GLYPH_FORMAT_OUTLINE && glyph->outline.n_contours > 0) {
            // The floor on the tolerance keeps segments() from dividing by zero when deviation is
            // 0 or negative.
            Flattener f{scale, std::max(double(deviation), 1e-5), pen, {}, {0, 0}};
            const FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
            FT_Outline_Decompose(&glyph->outline, &funcs, &f);
            // The closing repeat is removed so that the tessellator and addSides do not see the
            // first point twice.
            for (Contour& c : f.contours)  // the closing point repeats the first
                if (c.size() > 1 && c.front().x == c.back().x && c.front().y == c.back().y) c.pop_back();
            Tessellation t;
            if (!tessellate(f.contours, t)) {
                error +=
                    "the tessellator failed on character " + std::to_string(int(ch)) +
                    (t.failed ? ": " + std::string(reinterpret_cast<const char*>(gluErrorString(t.error)))
                              : "");
                return false;
            }
            addFaces(t, extrusion, out);
            // TrueType outlines fill to the right of travel and PostScript ones to the left, and
            // the side normals depend on which one this is.
            addSides(f.contours, FT_Outline_Get_Orientation(&glyph->outline) == FT_ORIENTATION_TRUETYPE,
                     extrusion, out);
        }
        pen += double(glyph->advance.x) * scale;
    }
    return true;
}

Mesh* createTextMesh(gfx::Device* device, FontLibrary& fonts, const std::string& faceName,
                     const std::string& text, float deviation, float extrusion, std::string& error) {
    FT_Face face = fonts.face(faceName, false, error);
    if (!face) return nullptr;
    TextGeometry geometry;
    if (!buildTextGeometry(face, text, deviation, extrusion, geometry, error)) return nullptr;
    if (geometry.indices.empty()) {
        error += "the text \"" + text + "\" has nothing to draw";
        return nullptr;
    }
    const uint32_t vertices = uint32_t(geometry.positions.size());
    // More than 65535 vertices cannot be indexed in 16 bits. For example, 70000 vertices take the
    // 32-bit flag.
    const DWORD options = D3DXMESH_MANAGED | (vertices > 0xffff ? D3DXMESH_32BIT : 0);
    Mesh* mesh = Mesh::createFvf(uint32_t(geometry.indices.size() / 3), vertices, options,
                                 D3DFVF_XYZ | D3DFVF_NORMAL, device);
    if (!mesh) {
        error += "cannot make a mesh of " + std::to_string(vertices) + " vertices";
        return nullptr;
    }
    void* locked = nullptr;
    mesh->LockVertexBuffer(0, &locked);
    auto* v = static_cast<float*>(locked);
    for (uint32_t i = 0; i < vertices; ++i) {
        // Six floats per vertex, the position's three and then the normal's, in the order that XYZ
        // | NORMAL lays them out.
        std::memcpy(v + i * 6, &geometry.positions[i], 12);
        std::memcpy(v + i * 6 + 3, &geometry.normals[i], 12);
    }
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &locked);
    if (options & D3DXMESH_32BIT) {
        std::memcpy(locked, geometry.indices.data(), geometry.indices.size() * 4);
    } else {
        auto* indices = static_cast<uint16_t*>(locked);
        // Each index is below the vertex count, which is at most 0xffff here, so narrowing to 16
        // bits loses nothing.
        for (size_t i = 0; i < geometry.indices.size(); ++i) indices[i] = uint16_t(geometry.indices[i]);
    }
    mesh->UnlockIndexBuffer();
    mesh->sortByAttribute();
    return mesh;
}

}  // namespace dx
