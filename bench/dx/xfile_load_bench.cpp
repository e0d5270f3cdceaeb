// Reading a large `.x` file (a 330 x 330 grid: 108,900 vertices with normals and texture coordinates,
// 216,000 triangles as quads), written here in the text and the binary encoding, against assimp importing
// the same bytes. Our side parses the file and gathers its meshes as the loader does; assimp builds its
// scene with no post-processing. Goal: at most half of assimp's time.

#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/interleaved_ratio.h"
#include "platform/dx/xfile_mesh.h"
#include "platform/dx/xfile_parser.h"

namespace {

// 330 vertices per side: 330 * 330 = 108,900 vertices and 329 * 329 = 108,241 quads, two triangles
// each.
constexpr int kSide = 330;

std::string textFile() {
    // The text header first, then one Mesh named grid. Each list is preceded by its count line.
    std::string s = "xof 0303txt 0032\nMesh grid {\n";
    char line[128];
    s += std::to_string(kSide * kSide) + ";\n";
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            // Heights vary with (i * 7 + j * 3) % 11; i = 2, j = 1 gives 17 % 11 = 6, so y = 0.06.
            // Each entry ends with "," except the last, whose ";" closes the list.
            std::snprintf(line, sizeof line, "%.6f;%.6f;%.6f;%s\n", i * 0.1, 0.01 * ((i * 7 + j * 3) % 11),
                          j * 0.1, (i == kSide - 1 && j == kSide - 1) ? ";" : ",");
            s += line;
        }
    const int quads = (kSide - 1) * (kSide - 1);
    s += std::to_string(quads) + ";\n";
    int q = 0;
    for (int j = 0; j + 1 < kSide; ++j)
        for (int i = 0; i + 1 < kSide; ++i, ++q) {
            const int a = j * kSide + i;
            // The vertex, the one a row further, its right neighbour, and the vertex to the right;
            // for i = 0, j = 0 that is 0, 330, 331, 1.
            std::snprintf(line, sizeof line, "4;%d,%d,%d,%d;%s\n", a, a + kSide, a + kSide + 1, a + 1,
                          q == quads - 1 ? ";" : ",");
            s += line;
        }
    // One upward normal per vertex, followed by the same face list as the positions.
    s += "MeshNormals {\n" + std::to_string(kSide * kSide) + ";\n";
    for (int v = 0; v < kSide * kSide; ++v)
        s += v == kSide * kSide - 1 ? "0.000000;1.000000;0.000000;;\n" : "0.000000;1.000000;0.000000;,\n";
    s += std::to_string(quads) + ";\n";
    q = 0;
    for (int j = 0; j + 1 < kSide; ++j)
        for (int i = 0; i + 1 < kSide; ++i, ++q) {
            const int a = j * kSide + i;
            std::snprintf(line, sizeof line, "4;%d,%d,%d,%d;%s\n", a, a + kSide, a + kSide + 1, a + 1,
                          q == quads - 1 ? ";" : ",");
            s += line;
        }
    s += "}\nMeshTextureCoords {\n" + std::to_string(kSide * kSide) + ";\n";
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            // Dividing by kSide keeps the last coordinate at 329/330, below 1.
            std::snprintf(line, sizeof line, "%.6f;%.6f;%s\n", i / double(kSide), j / double(kSide),
                          (i == kSide - 1 && j == kSide - 1) ? ";" : ",");
            s += line;
        }
    // Closes MeshTextureCoords, then the Mesh.
    s += "}\n}\n";
    return s;
}

// Appends little-endian values; each list is written as a 16-bit tag word, a 32-bit count, then
// its elements.
struct Binary {
    std::vector<uint8_t> b;
    // Low byte first: word(0x0102) appends 0x02, then 0x01.
    void word(uint16_t w) { b.insert(b.end(), {uint8_t(w), uint8_t(w >> 8)}); }
    void dword(uint32_t d) { word(uint16_t(d)), word(uint16_t(d >> 16)); }
    void name(const char* n) {
        // A tag word, a 32-bit length, then the bytes of the name without a terminator.
        word(1), dword(uint32_t(std::strlen(n)));
        b.insert(b.end(), n, n + std::strlen(n));
    }
    void integers(const std::vector<uint32_t>& v) {
        word(6), dword(uint32_t(v.size()));
        for (uint32_t x : v) dword(x);
    }
    void floats(const std::vector<float>& v) {
        word(7), dword(uint32_t(v.size()));
        for (float f : v) {
            uint32_t bits;
            // memcpy copies the float's bit pattern into an integer, which is then written as four
            // bytes, low byte first.
            std::memcpy(&bits, &f, 4);
            dword(bits);
        }
    }
};

std::vector<uint8_t> binaryFile() {
    Binary f;
    const char* header = "xof 0303bin 0032";
    // The 16 header bytes are copied without a terminator.
    f.b.assign(header, header + 16);
    std::vector<float> positions, normals, uvs;
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            positions.insert(positions.end(), {i * 0.1f, 0.01f * float((i * 7 + j * 3) % 11), j * 0.1f});
            normals.insert(normals.end(), {0, 1, 0});
            uvs.insert(uvs.end(), {i / float(kSide), j / float(kSide)});
        }
    // The count of faces comes first, then 5 integers per face: the corner count 4 and the four
    // indices. The same list serves positions and normals.
    std::vector<uint32_t> faces = {uint32_t((kSide - 1) * (kSide - 1))};
    for (int j = 0; j + 1 < kSide; ++j)
        for (int i = 0; i + 1 < kSide; ++i) {
            const uint32_t a = uint32_t(j * kSide + i);
            faces.insert(faces.end(), {4, a, a + kSide, a + kSide + 1, a + 1});
        }
    // The same nesting as the text file: Mesh grid with its vertex count, positions and faces,
    // then the MeshNormals and MeshTextureCoords children.
    f.name("Mesh"), f.name("grid"), f.word(0x0a);
    f.integers({uint32_t(kSide * kSide)}), f.floats(positions), f.integers(faces);
    f.name("MeshNormals"), f.word(0x0a), f.integers({uint32_t(kSide * kSide)}), f.floats(normals),
        f.integers(faces), f.word(0x0b);
    f.name("MeshTextureCoords"), f.word(0x0a), f.integers({uint32_t(kSide * kSide)}), f.floats(uvs),
        f.word(0x0b);
    f.word(0x0b);
    return f.b;
}

// Parses, gathers the meshes and checks for 108,900 vertices. Any failure exits, so a reader that
// gives up early cannot report a short time.
void readOurs(const std::vector<uint8_t>& bytes) {
    dx::xfile::File file;
    dx::xfile::MeshData mesh;
    std::string error;
    if (!dx::xfile::parseFile(bytes.data(), bytes.size(), file, error) ||
        !dx::xfile::readAllMeshes(file, mesh, error) || mesh.vertexCount() != kSide * kSide) {
        std::fprintf(stderr, "xfile_load_bench: our reader failed: %s\n", error.c_str());
        std::exit(1);
    }
}

void readAssimp(const std::vector<uint8_t>& bytes) {
    Assimp::Importer importer;
    // Flags 0 request no post-processing, and the hint "x" names the format for bytes that have no
    // file name. The Importer is local, so each call also pays for freeing the scene.
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "x");
    if (!scene || scene->mNumMeshes == 0) {
        std::fprintf(stderr, "xfile_load_bench: assimp failed: %s\n", importer.GetErrorString());
        std::exit(1);
    }
}

}  // namespace

int main() {
    const std::string text = textFile();
    // Both readers take bytes, so the text is copied into a vector once, outside the timed work.
    const std::vector<uint8_t> textBytes(text.begin(), text.end());
    const std::vector<uint8_t> binaryBytes = binaryFile();
    std::printf("xfile_load_bench: text file %zu bytes, binary file %zu bytes, %d vertices\n",
                textBytes.size(), binaryBytes.size(), kSide * kSide);
    // All work runs on this thread: its CPU time leaves other processes out.
    bench::Plan plan;
    plan.clock = bench::Clock::ThreadCpu;
    plan.repetitions = 20;
    plan.batchSeconds = 0.2;
    // Two ratios with the same plan, one per encoding, each against assimp reading the same bytes.
    for (const auto& [label, bytes] : {std::pair{"text", &textBytes}, std::pair{"binary", &binaryBytes}}) {
        const bench::Side ours{std::string("our .x reader, ") + label, [&](int64_t n) {
                                   for (int64_t i = 0; i < n; ++i) readOurs(*bytes);
                               }};
        const bench::Side floor{std::string("assimp import, ") + label, [&](int64_t n) {
                                    for (int64_t i = 0; i < n; ++i) readAssimp(*bytes);
                                }};
        bench::measureRatio(std::string("dx: reading a 108,900-vertex .x (") + label + ") vs assimp", ours,
                            floor, plan, bench::Goal::atMost(0.5));
    }
    return 0;
}
