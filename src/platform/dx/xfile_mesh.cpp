/*
 * Turns parsed `.x` data objects into MeshData. readMesh uses Values to read a Mesh's positions
 * and faces from its value run. It then reads each child (normals, texture coordinates, colours,
 * material list, DeclData, skin header) into a FileMesh. buildOutput splits vertices whose corners
 * carry different normals and turns polygons into triangle fans. Skin weights are read last so
 * they can be copied onto the split vertices. readAllMeshes walks the frame tree with gather,
 * moves each mesh by its frames, and merges it into one MeshData through append, shifting vertex
 * and material indices; every failure appends a reason to the shared error string and returns
 * false.
 */
#include "platform/dx/xfile_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace dx::xfile {

namespace {

// ---- [values] ----

// Walks the value run of one object; every read checks that the run still holds what a count promises.
class Values {
public:
    // Holds references to the object and the error string, so both must outlive the reader; pos_
    // starts at the first value.
    Values(const DataObject& object, std::string& error) : object_(object), error_(error) {}

    // Puts the object's type, its name when it has one, and its location before the reason, and
    // returns false so callers can write `return fail(...)`.
    bool fail(const std::string& what) {
        error_ += object_.type + (object_.name.empty() ? "" : " '" + object_.name + "'") + " (" +
                  object_.location + "): " + what;
        return false;
    }
    // Values not yet consumed; pos_ never passes values.size(), because every read checks first.
    size_t left() const { return object_.values.size() - pos_; }
    bool number(double& value, const char* what) {
        if (pos_ >= object_.values.size()) return fail(std::string("missing ") + what);
        value = object_.values[pos_++];
        return true;
    }
    bool real(float& value, const char* what) {
        double d;
        if (!number(d, what)) return false;
        value = float(d);
        return true;
    }
    // A whole number from 0 to 2^32 - 1.
    bool whole(uint32_t& value, const char* what) {
        double d;
        if (!number(d, what)) return false;
        // The negated range test also refuses NaN and infinities, since every comparison with NaN
        // is false. The round trip refuses fractions: 3.5 converts to 3, which differs from 3.5.
        if (!(d >= 0 && d <= 4294967295.0) || double(uint32_t(d)) != d)
            return fail(std::string(what) + " is not a whole number: " + std::to_string(d));
        value = uint32_t(d);
        return true;
    }
    // A count of items of `perItem` values each, refused when the run holds fewer values than that.
    bool count(uint32_t& n, const char* what, size_t perItem) {
        if (!whole(n, what)) return false;
        // The product is taken in 64 bits so a huge count cannot wrap; a vertex count of 10 with 3
        // values per item needs 30 values left. A `perItem` of 0 skips the test, and 1 only asks
        // for one value per item, which items of varying size may exceed.
        if (perItem > 0 && uint64_t(n) * perItem > left())
            return fail(std::string(what) + " of " + std::to_string(n) + " is larger than the data (" +
                        std::to_string(left()) + " values left)");
        return true;
    }
    bool vector3(Vector3& v, const char* what) {
        return real(v.x, what) && real(v.y, what) && real(v.z, what);
    }
    // `n` floats at once (callers have checked the count against the data with count()).
    bool reals(float* out, size_t n, const char* what) {
        // The whole run is checked once, before any float is written.
        if (n > left()) return fail(std::string("missing ") + what);
        const double* from = object_.values.data() + pos_;
        for (size_t i = 0; i < n; ++i) out[i] = float(from[i]);
        pos_ += n;
        return true;
    }

private:
    const DataObject& object_;
    std::string& error_;
    size_t pos_ = 0;
};

// Maps a channel to 0..255 by truncation: 0.5 gives 127 (127.5 cut down), anything at or above 1
// gives 255, and zero, negatives and NaN give 0 because !(c > 0) holds for them.
uint32_t colorByte(float c) {
    if (!(c > 0)) return 0;
    if (c >= 1) return 255;
    return uint32_t(c * 255.0f);
}

// Packs as ARGB with alpha in the top byte: (r 1, g 0.5, b 0, a 1) gives 0xffff7f00.
uint32_t packColor(const Color& c) {
    return (colorByte(c.a) << 24) | (colorByte(c.r) << 16) | (colorByte(c.g) << 8) | colorByte(c.b);
}

// ---- [file mesh] ----

// Polygons as one run of corner indices with where each polygon starts (one allocation, not one per face:
// meshes have hundreds of thousands of faces).
struct Faces {
    std::vector<uint32_t> start{0};  // polygon f is indices[start[f] .. start[f + 1])
    std::vector<uint32_t> indices;
    // start holds one more entry than there are polygons, so a triangle then a quad give start {0,
    // 3, 7} and size() 2.
    size_t size() const { return start.size() - 1; }
    bool empty() const { return size() == 0; }
    uint32_t corners(size_t f) const { return start[f + 1] - start[f]; }
    uint32_t at(size_t f, size_t c) const { return indices[start[f] + c]; }
};

// A mesh as the file gives it, before vertices are split and faces triangulated.
struct FileMesh {
    std::vector<Vector3> positions;
    Faces faces;
    std::vector<Vector3> normals;
    // Normal indices corner for corner, checked by readNormals to match `faces` in face count and
    // in corners per face.
    Faces normalFaces;
    std::vector<std::array<float, 2>> texcoords;
    // Packed ARGB per file vertex, or empty when the mesh has no colour list.
    std::vector<uint32_t> colors;
    // One material index per face, or empty when no material list was read.
    std::vector<uint32_t> faceMaterials;
    std::vector<Material> materials;
    std::vector<ExtraElement> extraElements;
    // Bytes per vertex in `extra`, after DeclData has taken out the normals and texture
    // coordinates it supplies.
    uint32_t extraStride = 0;
    std::vector<uint8_t> extra;
};

// Reads a face count, then for each face its corner count and that many indices, each below
// `vertexLimit`. A face may have any number of corners, including zero or fewer than three, which
// later produce no triangles.
bool readFaces(Values& v, uint32_t vertexLimit, Faces& faces, const char* what) {
    uint32_t faceCount;
    // Each face needs at least its own corner-count value, so the face count can be no larger than
    // the values left.
    if (!v.count(faceCount, "face count", 1)) return false;
    faces = Faces{};
    faces.start.reserve(size_t(faceCount) + 1);
    // The reserve is capped by the values left, so a large declared count cannot reserve far more
    // than the data can fill.
    faces.indices.reserve(std::min<size_t>(v.left(), size_t(faceCount) * 4));
    for (uint32_t f = 0; f < faceCount; ++f) {
        uint32_t corners;
        if (!v.count(corners, "face size", 1)) return false;
        for (uint32_t c = 0; c < corners; ++c) {
            uint32_t index;
            if (!v.whole(index, "face index")) return false;
            if (index >= vertexLimit)
                return v.fail("face " + std::to_string(f) + " uses " + what + " " + std::to_string(index) +
                              " of " + std::to_string(vertexLimit));
            faces.indices.push_back(index);
        }
        // Recorded after each face so start[f + 1] marks where face f ends.
        faces.start.push_back(uint32_t(faces.indices.size()));
    }
    return true;
}

// Must run after the mesh's faces are read, since the normal faces are checked against them corner
// for corner. buildOutput later pairs vertex and normal indices by their position in the two
// Faces.
bool readNormals(const DataObject& o, FileMesh& mesh, std::string& error) {
    Values v(o, error);
    uint32_t n;
    // Three values per normal; the normal faces that follow index into these n normals.
    if (!v.count(n, "normal count", 3)) return false;
    mesh.normals.resize(n);
    // Writes the floats straight into the Vector3 array, treating it as consecutive floats, three
    // per normal.
    if (!v.reals(reinterpret_cast<float*>(mesh.normals.data()), size_t(n) * 3, "normal")) return false;
    if (!readFaces(v, n, mesh.normalFaces, "normal")) return false;
    if (mesh.normalFaces.size() != mesh.faces.size())
        return v.fail("gives normals for " + std::to_string(mesh.normalFaces.size()) +
                      " faces, the mesh has " + std::to_string(mesh.faces.size()));
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        if (mesh.normalFaces.corners(f) != mesh.faces.corners(f))
            return v.fail("face " + std::to_string(f) + " has " +
                          std::to_string(mesh.normalFaces.corners(f)) + " normals for " +
                          std::to_string(mesh.faces.corners(f)) + " corners");
    return true;
}

bool readTexcoords(const DataObject& o, FileMesh& mesh, std::string& error) {
    Values v(o, error);
    uint32_t n;
    if (!v.count(n, "texture coordinate count", 2)) return false;
    // One coordinate pair per file vertex is required; a mismatch fails rather than being padded
    // or cut.
    if (n != mesh.positions.size())
        return v.fail("gives " + std::to_string(n) + " texture coordinates for " +
                      std::to_string(mesh.positions.size()) + " vertices");
    mesh.texcoords.resize(n);
    if (!v.reals(reinterpret_cast<float*>(mesh.texcoords.data()), size_t(n) * 2, "texture coordinate"))
        return false;
    return true;
}

bool readColors(const DataObject& o, FileMesh& mesh, std::string& error) {
    Values v(o, error);
    uint32_t n;
    // Five values per entry: vertex index, then red, green, blue and alpha.
    if (!v.count(n, "colour count", 5)) return false;
    // Vertices the list leaves out are white.
    mesh.colors.assign(mesh.positions.size(), 0xffffffffu);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t index;
        Color c;
        if (!v.whole(index, "colour vertex") || !v.real(c.r, "red") || !v.real(c.g, "green") ||
            !v.real(c.b, "blue") || !v.real(c.a, "alpha"))
            return false;
        if (index >= mesh.positions.size())
            return v.fail("colour for vertex " + std::to_string(index) + " of " +
                          std::to_string(mesh.positions.size()));
        // A vertex listed twice keeps the colour of its last entry.
        mesh.colors[index] = packColor(c);
    }
    return true;
}

// Reads eleven values in file order: diffuse red, green, blue and alpha, then power, specular rgb
// and emissive rgb. Specular and emissive alpha keep the Material defaults.
bool readMaterial(const DataObject& o, Material& m, std::string& error) {
    Values v(o, error);
    if (!v.real(m.diffuse.r, "face colour") || !v.real(m.diffuse.g, "face colour") ||
        !v.real(m.diffuse.b, "face colour") || !v.real(m.diffuse.a, "face colour") ||
        !v.real(m.power, "power") || !v.real(m.specular.r, "specular colour") ||
        !v.real(m.specular.g, "specular colour") || !v.real(m.specular.b, "specular colour") ||
        !v.real(m.emissive.r, "emissive colour") || !v.real(m.emissive.g, "emissive colour") ||
        !v.real(m.emissive.b, "emissive colour"))
        return false;
    // Only inline TextureFilename children are looked at; when several have strings, the last one
    // wins.
    for (const DataObject& child : o.children)
        if (!child.reference && child.type == "TextureFilename" && !child.strings.empty())
            m.textureFile = child.strings.front();
    return true;
}

bool readMaterialList(const File& file, const DataObject& o, FileMesh& mesh, std::string& error) {
    Values v(o, error);
    uint32_t materialCount, faceCount;
    // The material count is only checked for being whole, because materials come as children, not
    // values; the face count needs one value per face.
    if (!v.whole(materialCount, "material count") || !v.count(faceCount, "face index count", 1)) return false;
    // Sized to the mesh's faces, not to the list: entries past the last face are still checked but
    // dropped, and a short list is filled below.
    mesh.faceMaterials.resize(mesh.faces.size());
    // Keeps the last index read, so a list that names no faces leaves 0 for every face.
    uint32_t index = 0;
    for (uint32_t f = 0; f < faceCount; ++f) {
        if (!v.whole(index, "face material")) return false;
        if (index >= materialCount)
            return v.fail("face " + std::to_string(f) + " uses material " + std::to_string(index) + " of " +
                          std::to_string(materialCount));
        if (f < mesh.faceMaterials.size()) mesh.faceMaterials[f] = index;
    }
    // Faces the list leaves out take the last material it names.
    for (size_t f = faceCount; f < mesh.faceMaterials.size(); ++f) mesh.faceMaterials[f] = index;
    for (const DataObject& child : o.children) {
        const DataObject* material = &child;
        // A reference is looked up by name through the whole file and must name a Material; inline
        // children of other types are skipped.
        if (child.reference) {
            material = file.findNamed(child.name);
            if (!material || material->type != "Material")
                return v.fail("refers to a material '" + child.name + "' the file does not define");
        } else if (child.type != "Material") {
            continue;
        }
        mesh.materials.emplace_back();
        if (!readMaterial(*material, mesh.materials.back(), error)) return false;
    }
    // Materials beyond the declared count are dropped by the resize below, while too few fail; a
    // count of 2 with 3 Material children keeps the first two.
    if (mesh.materials.size() < materialCount)
        return v.fail("declares " + std::to_string(materialCount) + " materials but gives " +
                      std::to_string(mesh.materials.size()));
    mesh.materials.resize(materialCount);
    // Without materials, the faces filled with index 0 above would name a material that does not
    // exist, so this case fails.
    if (!mesh.faces.empty() && materialCount == 0)
        return v.fail("gives faces a material list without materials");
    return true;
}

// Direct3D's declaration type sizes (FLOAT1..FLOAT16_4).
uint32_t declSize(uint32_t type) {
    static const uint8_t sizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    // Types past the end of the table give 0, which readDeclData refuses as unknown.
    return type < std::size(sizes) ? sizes[type] : 0;
}

// DeclData gives an element layout, then the vertex data as whole DWORD values. The layout fixes
// each element's byte offset and the per-vertex stride, and the data size must equal the stride
// times the file's vertex count. The mesh's positions must already be read.
bool readDeclData(const DataObject& o, FileMesh& mesh, std::string& error) {
    Values v(o, error);
    uint32_t n;
    // Four values per element: type, method, usage and usage index.
    if (!v.count(n, "element count", 4)) return false;
    std::vector<ExtraElement> elements(n);
    uint32_t stride = 0;
    for (ExtraElement& e : elements) {
        uint32_t type, method, usage, usageIndex;
        if (!v.whole(type, "element type") || !v.whole(method, "element method") ||
            !v.whole(usage, "element usage") || !v.whole(usageIndex, "element usage index"))
            return false;
        if (declSize(type) == 0 || usage > 13 || usageIndex > 15 || method > 6)
            return v.fail("element of unknown type " + std::to_string(type) + " or usage " +
                          std::to_string(usage));
        // Offsets accumulate in element order, so elements of 12 and 8 bytes get offsets 0 and 12
        // and a stride of 20.
        e = {uint8_t(type), uint8_t(method), uint8_t(usage), uint8_t(usageIndex), stride};
        stride += declSize(type);
    }
    uint32_t dwords;
    if (!v.count(dwords, "data size", 1)) return false;
    // Both sides are computed in 64 bits so neither can wrap; 100 vertices of 20 bytes need 2000
    // bytes, which is 500 DWORDs.
    if (uint64_t(dwords) * 4 != uint64_t(stride) * mesh.positions.size())
        return v.fail("holds " + std::to_string(dwords) + " DWORDs; " +
                      std::to_string(mesh.positions.size()) + " vertices of " + std::to_string(stride) +
                      " bytes need " + std::to_string(uint64_t(stride) * mesh.positions.size() / 4));
    std::vector<uint8_t> bytes(size_t(dwords) * 4);
    for (uint32_t i = 0; i < dwords; ++i) {
        uint32_t word;
        if (!v.whole(word, "data")) return false;
        // Each DWORD is copied in the machine's byte order, so the element bytes read back as the
        // types the layout names.
        std::memcpy(bytes.data() + size_t(i) * 4, &word, 4);
    }
    // Normals and first texture coordinates given here fill the ordinary channels; the rest ride along.
    std::vector<ExtraElement> kept;
    uint32_t keptStride = 0;
    for (const ExtraElement& e : elements) {
        // The copying loop below repeats this test and gets the same answers, because mesh.normals
        // and mesh.texcoords are only replaced after that loop.
        const bool normal = e.usage == 3 && e.usageIndex == 0 && e.type == 2 && mesh.normals.empty();
        const bool uv = e.usage == 5 && e.usageIndex == 0 && e.type == 1 && mesh.texcoords.empty();
        if (normal || uv) continue;
        // Kept elements get new packed offsets, since the elements taken out leave gaps in the
        // file's layout.
        kept.push_back({e.type, e.method, e.usage, e.usageIndex, keptStride});
        keptStride += declSize(e.type);
    }
    std::vector<Vector3> normals;
    std::vector<std::array<float, 2>> texcoords;
    mesh.extra.resize(size_t(keptStride) * mesh.positions.size());
    // For each vertex, the taken-out values go to their own arrays and the rest are copied in
    // element order into that vertex's slice of `extra`.
    for (size_t vertex = 0; vertex < mesh.positions.size(); ++vertex) {
        const uint8_t* from = bytes.data() + vertex * stride;
        uint32_t keptAt = 0;
        for (const ExtraElement& e : elements) {
            const bool normal = e.usage == 3 && e.usageIndex == 0 && e.type == 2 && mesh.normals.empty();
            const bool uv = e.usage == 5 && e.usageIndex == 0 && e.type == 1 && mesh.texcoords.empty();
            if (normal) {
                normals.emplace_back();
                std::memcpy(&normals.back(), from + e.offset, 12);
            } else if (uv) {
                texcoords.emplace_back();
                std::memcpy(texcoords.back().data(), from + e.offset, 8);
            } else {
                std::memcpy(mesh.extra.data() + vertex * keptStride + keptAt, from + e.offset,
                            declSize(e.type));
                keptAt += declSize(e.type);
            }
        }
    }
    if (!normals.empty()) {
        // Per-vertex normals: each face corner uses its vertex's own.
        mesh.normals = std::move(normals);
        // Copying the face layout makes each corner's normal index equal its vertex index, which
        // is what buildOutput reads.
        mesh.normalFaces = mesh.faces;
    }
    if (!texcoords.empty()) mesh.texcoords = std::move(texcoords);
    mesh.extraElements = std::move(kept);
    mesh.extraStride = keptStride;
    return true;
}

// Marks the header as present before reading its three whole values.
bool readSkinHeader(const DataObject& o, MeshData& out, std::string& error) {
    Values v(o, error);
    out.hasSkinHeader = true;
    return v.whole(out.maxWeightsPerVertex, "weights per vertex") &&
           v.whole(out.maxWeightsPerFace, "weights per face") && v.whole(out.boneCount, "bone count");
}

// Values come as the weight count, that many vertex indices, as many weights, then the 16
// offset-matrix values row by row. Indices are checked against the file's vertex count; readMesh
// adds the split copies afterwards.
bool readSkinWeights(const DataObject& o, uint32_t fileVertices, SkinWeights& skin, std::string& error) {
    Values v(o, error);
    if (o.strings.empty()) return v.fail("has no bone name");
    skin.boneName = o.strings.front();
    uint32_t n;
    // Two values per weight: one index and one weight.
    if (!v.count(n, "weight count", 2)) return false;
    skin.vertices.resize(n);
    skin.weights.resize(n);
    for (uint32_t& index : skin.vertices) {
        if (!v.whole(index, "weighted vertex")) return false;
        if (index >= fileVertices)
            return v.fail("weights vertex " + std::to_string(index) + " of " + std::to_string(fileVertices));
    }
    for (float& w : skin.weights)
        if (!v.real(w, "weight")) return false;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!v.real(skin.offset.m[r][c], "offset matrix")) return false;
    return true;
}

// ---- [splitting and triangles] ----

bool sameNormal(const Vector3& a, const Vector3& b) {
    // Exact float comparison: 0 and -0 match, and a NaN component never matches.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Copies the per-vertex channels, then, when normals exist, gives each corner an output vertex
// whose normal matches, and finally turns each polygon into a fan of triangles. sourceVertex
// starts as the identity, so the file's vertices keep their indices and copies are appended after
// them.
void buildOutput(const FileMesh& in, MeshData& out) {
    const size_t fileVertices = in.positions.size();
    out.positions = in.positions;
    out.texcoords = in.texcoords;
    out.colors = in.colors;
    out.extraElements = in.extraElements;
    out.extraStride = in.extraStride;
    out.extra = in.extra;
    out.sourceVertex.resize(fileVertices);
    for (size_t i = 0; i < fileVertices; ++i) out.sourceVertex[i] = uint32_t(i);

    // Corner indices after splitting, face by face.
    std::vector<uint32_t> corners = in.faces.indices;
    // Without normals no vertex is split, and corners stay the file's indices.
    if (!in.normals.empty()) {
        // Vertices that no face uses keep a zero normal.
        out.normals.assign(fileVertices, Vector3{0, 0, 0});
        std::vector<int64_t> normalOf(fileVertices, -1);  // the normal index each output vertex carries
        std::vector<int64_t> nextCopy(fileVertices, -1);  // chains of copies of one file vertex
        for (size_t f = 0; f < in.faces.size(); ++f) {
            for (size_t c = 0; c < in.faces.corners(f); ++c) {
                const uint32_t vertex = in.faces.at(f, c);
                const uint32_t normal = in.normalFaces.at(f, c);
                // The first corner to reach a file vertex claims it with its normal.
                if (normalOf[vertex] < 0) {
                    normalOf[vertex] = normal;
                    out.normals[vertex] = in.normals[normal];
                    continue;
                }
                // Otherwise walks the chain of this file vertex and its copies for one whose
                // normal has equal values (not an equal index). At the chain's end a new copy is
                // appended and linked. Vertex 7 used with normals A, B, A: the first corner sets 7
                // to A, the second makes copy 12 with B, the third reuses 7.
                int64_t at = vertex;
                for (;;) {
                    if (sameNormal(in.normals[size_t(normalOf[size_t(at)])], in.normals[normal])) break;
                    if (nextCopy[size_t(at)] < 0) {
                        const uint32_t copy = uint32_t(out.positions.size());
                        out.positions.push_back(in.positions[vertex]);
                        out.normals.push_back(in.normals[normal]);
                        // Each channel that exists is extended with the file vertex's values, so
                        // every channel stays as long as positions.
                        if (!out.texcoords.empty()) out.texcoords.push_back(in.texcoords[vertex]);
                        if (!out.colors.empty()) out.colors.push_back(in.colors[vertex]);
                        if (out.extraStride) {
                            const size_t from = size_t(vertex) * out.extraStride;
                            out.extra.insert(out.extra.end(), in.extra.begin() + from,
                                             in.extra.begin() + from + out.extraStride);
                        }
                        out.sourceVertex.push_back(vertex);
                        // normalOf and nextCopy grow with each copy, so the chain walk can index
                        // copies as well as file vertices.
                        normalOf.push_back(normal);
                        nextCopy.push_back(-1);
                        nextCopy[size_t(at)] = copy;
                        at = copy;
                        break;
                    }
                    at = nextCopy[size_t(at)];
                }
                // `corners` keeps the layout of in.faces, so start[f] still locates face f after
                // the rewrite.
                corners[in.faces.start[f] + c] = uint32_t(at);
            }
        }
    }
    // Fans: (0, 1, 2), (0, 2, 3), ...
    size_t triangles = 0;
    // A face of n corners gives n - 2 triangles; faces with fewer than three corners give none.
    for (size_t f = 0; f < in.faces.size(); ++f)
        triangles += in.faces.corners(f) >= 3 ? in.faces.corners(f) - 2 : 0;
    out.indices.reserve(triangles * 3);
    out.attributes.reserve(triangles);
    for (size_t f = 0; f < in.faces.size(); ++f) {
        const uint32_t* face = corners.data() + in.faces.start[f];
        // Without a material list every triangle uses material 0.
        const uint32_t material = in.faceMaterials.empty() ? 0 : in.faceMaterials[f];
        // A pentagon a b c d e gives (a, b, c), (a, c, d) and (a, d, e), each tagged with the
        // face's material.
        for (size_t k = 1; k + 1 < in.faces.corners(f); ++k) {
            out.indices.insert(out.indices.end(), {face[0], face[k], face[k + 1]});
            out.attributes.push_back(material);
        }
    }
    out.materials = in.materials;
    // A default material is added so attribute 0 names an existing material.
    if (out.materials.empty()) out.materials.push_back(Material{});
}

// ---- [gathering] ----

bool isIdentity(const Matrix& m) {
    // Exact comparison; any deviation from the identity makes transformMesh transform every
    // vertex.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

// Positions are moved by the world matrix as points. Normals are moved by the transposed inverse
// and renormalized, so non-uniform scaling does not skew them. When matrixInverse returns false
// the normals are left unchanged.
void transformMesh(MeshData& mesh, const Matrix& world) {
    if (isIdentity(world)) return;
    for (Vector3& p : mesh.positions) p = vec3TransformCoord(p, world);
    Matrix inverse;
    if (!mesh.normals.empty() && matrixInverse(inverse, nullptr, world)) {
        const Matrix normalMatrix = matrixTranspose(inverse);
        for (Vector3& n : mesh.normals) n = vec3Normalize(vec3TransformNormal(n, normalMatrix));
    }
}

// Adds one mesh to the gathered one. Vertex-relative indices (sourceVertex, triangle indices, skin
// vertices) are shifted by the vertex count before the append; attribute ids are shifted by the
// material count before it.
void append(MeshData& all, MeshData&& part) {
    if (all.positions.empty() && all.materials.empty()) {  // the first (often the only) mesh moves in whole
        all = std::move(part);
        return;
    }
    const uint32_t base = all.vertexCount();
    const uint32_t materialBase = uint32_t(all.materials.size());
    // `before` must be taken before positions are appended below, since grow pads each channel to
    // it.
    const size_t before = all.positions.size(), count = part.positions.size();
    // A channel stays empty only if both sides lack it. Otherwise the gathered side is padded to
    // `before` with `fill`, followed by the part's values or `count` fills. 10 vertices without
    // normals, then 5 with normals, give 10 zero normals followed by the 5.
    auto grow = [&](auto& channel, const auto& source, auto fill) {
        if (channel.empty() && source.empty()) return;
        channel.resize(before, fill);
        if (source.empty())
            channel.resize(before + count, fill);
        else
            channel.insert(channel.end(), source.begin(), source.end());
    };
    grow(all.normals, part.normals, Vector3{0, 0, 0});
    grow(all.texcoords, part.texcoords, std::array<float, 2>{0, 0});
    grow(all.colors, part.colors, 0xffffffffu);
    // Extra DeclData bytes are kept only when every part has the same layout (the usual single mesh).
    if (before == 0) {
        all.extraElements = part.extraElements;
        all.extraStride = part.extraStride;
        all.extra = std::move(part.extra);
    } else if (all.extraStride != part.extraStride) {
        // A stride mismatch drops the extra data of every part, earlier ones included.
        all.extraElements.clear(), all.extraStride = 0, all.extra.clear();
    } else {
        all.extra.insert(all.extra.end(), part.extra.begin(), part.extra.end());
    }
    all.positions.insert(all.positions.end(), part.positions.begin(), part.positions.end());
    for (uint32_t s : part.sourceVertex) all.sourceVertex.push_back(s + base);
    for (uint32_t i : part.indices) all.indices.push_back(i + base);
    for (uint32_t a : part.attributes) all.attributes.push_back(a + materialBase);
    all.materials.insert(all.materials.end(), part.materials.begin(), part.materials.end());
    all.hasSkinHeader = all.hasSkinHeader || part.hasSkinHeader;
    all.maxWeightsPerVertex = std::max(all.maxWeightsPerVertex, part.maxWeightsPerVertex);
    all.maxWeightsPerFace = std::max(all.maxWeightsPerFace, part.maxWeightsPerFace);
    // Bone counts add up across meshes, while the weight maxima take the larger value.
    all.boneCount += part.boneCount;
    for (SkinWeights& s : part.skin) {
        for (uint32_t& v : s.vertices) v += base;
        all.skin.push_back(std::move(s));
    }
}

// Walks one data object. Mesh objects, and references below the top level, are read and appended
// under the `parent` transform. Frame objects combine their own matrix with `parent` and recurse
// into every child. Other types are skipped along with their children, and objects deeper than
// kMaxDepth are skipped without an error.
bool gather(const File& file, const DataObject& object, const Matrix& parent, MeshData& all, int& meshes,
            std::string& error, int depth) {
    if (depth > kMaxDepth) return true;
    if (object.type == "Mesh" || (object.reference && depth > 0)) {
        const DataObject* mesh = &object;
        if (object.reference) {
            // A mesh reached through several references is read once per reference, each time with
            // the transform of the frame that holds that reference.
            mesh = file.findNamed(object.name);
            if (!mesh || mesh->type != "Mesh") return true;  // a reference to something other than a mesh
        }
        MeshData part;
        if (!readMesh(file, *mesh, part, error)) return false;
        transformMesh(part, parent);
        append(all, std::move(part));
        ++meshes;
        return true;
    }
    if (object.type != "Frame") return true;
    Matrix local = matrixIdentity();
    for (const DataObject& child : object.children) {
        // Each inline FrameTransformMatrix child's 16 values overwrite `local`, so the last one
        // counts; a frame without one uses the identity, and one with fewer than 16 values fails.
        if (child.reference || child.type != "FrameTransformMatrix") continue;
        Values v(child, error);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (!v.real(local.m[r][c], "frame matrix")) return false;
    }
    // The combined matrix is passed down, so a mesh is moved by every frame above it.
    const Matrix world = matrixMultiply(local, parent);
    for (const DataObject& child : object.children)
        if (!gather(file, child, world, all, meshes, error, depth + 1)) return false;
    return true;
}

}  // namespace

// Reads positions (three values each) and faces straight from the Mesh's values, then the children
// in file order. Each child reader checks against what the FileMesh already holds, so DeclData
// only fills normals or texture coordinates that no earlier child gave. Skin weights wait until
// buildOutput has made the vertex copies.
bool readMesh(const File& file, const DataObject& object, MeshData& out, std::string& error) {
    // The output is reset first so the skin header reader can write into it during the child loop.
    out = MeshData{};
    FileMesh mesh;
    Values v(object, error);
    uint32_t vertexCount;
    if (!v.count(vertexCount, "vertex count", 3)) return false;
    mesh.positions.resize(vertexCount);
    if (!v.reals(reinterpret_cast<float*>(mesh.positions.data()), size_t(vertexCount) * 3, "vertex"))
        return false;
    if (!readFaces(v, vertexCount, mesh.faces, "vertex")) return false;
    std::vector<const DataObject*> skinWeights;
    for (const DataObject& child : object.children) {
        // References inside a Mesh are not followed.
        if (child.reference) continue;
        bool ok = true;
        if (child.type == "MeshNormals") {
            ok = readNormals(child, mesh, error);
        } else if (child.type == "MeshTextureCoords") {
            ok = readTexcoords(child, mesh, error);
        } else if (child.type == "MeshVertexColors") {
            ok = readColors(child, mesh, error);
        } else if (child.type == "MeshMaterialList") {
            ok = readMaterialList(file, child, mesh, error);
        } else if (child.type == "DeclData") {
            ok = readDeclData(child, mesh, error);
        } else if (child.type == "XSkinMeshHeader") {
            ok = readSkinHeader(child, out, error);
        } else if (child.type == "SkinWeights") {
            skinWeights.push_back(&child);
        }
        if (!ok) {
            // The mesh's name is inserted at the start of the error string, before the child's own
            // reason.
            error.insert(0, "Mesh" + (object.name.empty() ? "" : " '" + object.name + "'") + ": ");
            return false;
        }
    }
    buildOutput(mesh, out);
    // Weights name file vertices; every copy of a weighted vertex is weighted the same.
    std::vector<std::vector<uint32_t>> copies(vertexCount);
    // copies[v] lists the output vertices past the file's own that copy file vertex v.
    for (uint32_t i = vertexCount; i < out.vertexCount(); ++i) copies[out.sourceVertex[i]].push_back(i);
    for (const DataObject* s : skinWeights) {
        SkinWeights skin;
        if (!readSkinWeights(*s, vertexCount, skin, error)) return false;
        // n is taken before the loop because copies are appended to the same vectors the loop
        // reads.
        const size_t n = skin.vertices.size();
        for (size_t k = 0; k < n; ++k)
            for (uint32_t copy : copies[skin.vertices[k]]) {
                skin.vertices.push_back(copy);
                skin.weights.push_back(skin.weights[k]);
            }
        out.skin.push_back(std::move(skin));
    }
    return true;
}

// Walks each top-level non-reference object from the identity transform; `meshes` counts every
// mesh read, and finding none is an error.
bool readAllMeshes(const File& file, MeshData& out, std::string& error) {
    out = MeshData{};
    int meshes = 0;
    for (const DataObject& object : file.objects)
        if (!object.reference && !gather(file, object, matrixIdentity(), out, meshes, error, 0)) return false;
    if (meshes == 0) {
        error += "the file holds no mesh";
        return false;
    }
    return true;
}

}  // namespace dx::xfile
