#pragma once
// Meshes read from a parsed `.x` file, as Direct3D's mesh loader builds them: polygon faces split into
// triangle fans, and a vertex copied wherever the faces that share it give it different normals (the copies
// are appended after the file's vertices, in the order the faces first need them, so the file's own
// vertex indices stay valid). Every mesh of the file is gathered into one, each moved by the combined
// transforms of the frames that hold it, with its materials appended to the list and its attribute ids
// shifted to match.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/math.h"
#include "platform/dx/xfile_parser.h"

namespace dx::xfile {

struct Material {
    Color diffuse{1, 1, 1, 1};
    float power = 0;
    Color specular{0, 0, 0, 1};
    Color emissive{0, 0, 0, 1};
    std::string textureFile;  // empty when none
};

// One element of a DeclData block carried through to the vertices (usage and type as in Direct3D).
struct ExtraElement {
    uint8_t type = 0, method = 0, usage = 0, usageIndex = 0;
    uint32_t offset = 0;  // inside a vertex's extra bytes
};

struct SkinWeights {
    std::string boneName;
    std::vector<uint32_t> vertices;  // output vertex indices (copies included)
    std::vector<float> weights;
    Matrix offset{};
};

struct MeshData {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;                 // per vertex, or empty
    std::vector<std::array<float, 2>> texcoords;  // per vertex, or empty
    std::vector<uint32_t> colors;                 // ARGB per vertex, or empty
    std::vector<ExtraElement> extraElements;      // DeclData elements not covered above
    uint32_t extraStride = 0;                     // bytes of extra data per vertex
    std::vector<uint8_t> extra;                   // extraStride bytes per vertex
    std::vector<uint32_t> sourceVertex;           // per vertex: the file vertex it copies
    std::vector<uint32_t> indices;                // three per triangle
    std::vector<uint32_t> attributes;             // per triangle: its material
    std::vector<Material> materials;              // at least one
    // Skinning, kept for the skinned-mesh loader.
    bool hasSkinHeader = false;
    uint32_t maxWeightsPerVertex = 0, maxWeightsPerFace = 0, boneCount = 0;
    std::vector<SkinWeights> skin;

    uint32_t vertexCount() const { return uint32_t(positions.size()); }
    uint32_t faceCount() const { return uint32_t(indices.size() / 3); }
};

// Reads one Mesh object (`file` resolves material references). False with the reason appended.
bool readMesh(const File& file, const DataObject& mesh, MeshData& out, std::string& error);

// Every mesh of the file, gathered as described above. False with the reason when a mesh is damaged or
// the file holds no mesh.
bool readAllMeshes(const File& file, MeshData& out, std::string& error);

}  // namespace dx::xfile
