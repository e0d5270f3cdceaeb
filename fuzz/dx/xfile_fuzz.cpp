// `.x` mesh files from a package (meshes, skinned meshes) through the reader: tokenizer, decompression,
// grammar, the mesh builder and the scene reader.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dx/xfile_mesh.h"
#include "platform/dx/xfile_parser.h"
#include "platform/dx/xfile_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dx::xfile::File file;
    std::string error;
    if (!dx::xfile::parseFile(data, size, file, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    dx::xfile::MeshData mesh;
    error.clear();
    if (dx::xfile::readAllMeshes(file, mesh, error)) {
        // What the reader hands on is consistent: every index names a vertex, every face has a material.
        for (uint32_t index : mesh.indices)
            if (index >= mesh.vertexCount()) __builtin_trap();
        if (mesh.attributes.size() != mesh.faceCount() || mesh.materials.empty()) __builtin_trap();
        for (uint32_t a : mesh.attributes)
            if (a >= mesh.materials.size()) __builtin_trap();
        if (mesh.sourceVertex.size() != mesh.vertexCount()) __builtin_trap();
        for (const auto& skin : mesh.skin)
            for (uint32_t v : skin.vertices)
                if (v >= mesh.vertexCount()) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    dx::xfile::Scene scene;
    error.clear();
    if (!dx::xfile::readScene(file, scene, error) && error.empty()) __builtin_trap();
    return 0;
}
