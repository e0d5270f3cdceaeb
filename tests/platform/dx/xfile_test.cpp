// The `.x` reader: real files from other tools in all three encodings, counts checked against a reading
// of the text made here independently of the reader, and damaged files refused with a reason.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "corpus.h"
#include "platform/dx/xfile_mesh.h"
#include "platform/dx/xfile_parser.h"
#include "platform/dx/xfile_scene.h"

namespace dx::xfile {
namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Parses and gathers the meshes; the error text when either fails.
bool load(const std::vector<uint8_t>& bytes, MeshData& mesh, std::string& error) {
    File file;
    // The meshes are read only if parsing succeeds. error then holds the message of whichever step
    // failed first.
    return parseFile(bytes.data(), bytes.size(), file, error) && readAllMeshes(file, mesh, error);
}

MeshData loadOrFail(const std::vector<uint8_t>& bytes) {
    MeshData mesh;
    std::string error;
    // EXPECT rather than ASSERT lets the caller go on. After a failure the returned mesh is
    // whatever was read, possibly empty.
    EXPECT_TRUE(load(bytes, mesh, error)) << error;
    return mesh;
}

// ---- an independent reading of text files: numbers in order, no templates, no grammar ----

struct TextCounts {
    // vertices counts each vertex once per distinct normal it is used with, faces counts
    // triangles, and materials sums each mesh's list size.
    size_t vertices = 0, faces = 0, materials = 0;
};

TextCounts countByReadingText(const std::string& text) {
    // A token is a quoted string, a single brace, or a run of characters other than whitespace,
    // ';', ',' and braces. The separators themselves are never kept, so the numbers follow one
    // another.
    static const std::regex token(R"("[^"]*"|[{}]|[^\s;,{}]+)");
    std::vector<std::string> t;
    // The 16-character header such as "xof 0303txt 0032" is skipped. The text must be at least
    // that long.
    for (auto it = std::sregex_iterator(text.begin() + 16, text.end(), token); it != std::sregex_iterator();
         ++it)
        t.push_back(it->str());
    TextCounts counts;
    // Converts token i as a double and moves i past it.
    auto number = [&](size_t& i) { return std::stod(t[i++]); };
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == "template") {  // skip the declaration
            while (t[i] != "}") ++i;
            continue;
        }
        if (t[i] != "Mesh") continue;
        // Steps over "Mesh {" for an unnamed mesh or "Mesh name {" for a named one, leaving i on
        // the vertex count.
        i += t[i + 1] == "{" ? 2 : 3;
        const size_t vertexCount = size_t(number(i));
        // Each vertex is three coordinate tokens.
        i += vertexCount * 3;
        const size_t faceCount = size_t(number(i));
        std::vector<std::vector<size_t>> faces(faceCount);
        for (auto& face : faces) {
            face.resize(size_t(number(i)));
            for (size_t& v : face) v = size_t(number(i));
            // A face of n corners is fanned into n-2 triangles, so a quad counts 2.
            counts.faces += face.size() - 2;
        }
        // The normals and material list of this mesh: everything up to the next "Mesh" or the end.
        std::vector<std::set<std::vector<double>>> normalsOfVertex(vertexCount);
        bool sawNormals = false;
        // A mesh without a MeshMaterialList is counted as having one material.
        size_t materials = 1;
        // The scan ends at the next token that is exactly "Mesh". "MeshNormals" and
        // "MeshMaterialList" are distinct tokens and do not stop it.
        for (size_t j = i; j < t.size() && t[j] != "Mesh"; ++j) {
            if (t[j] == "MeshNormals") {
                j += t[j + 1] == "{" ? 2 : 3;
                std::vector<std::vector<double>> normals(size_t(number(j)));
                for (auto& n : normals) n = {number(j), number(j), number(j)};
                const size_t normalFaces = size_t(number(j));
                for (size_t f = 0; f < normalFaces; ++f) {
                    const size_t corners = size_t(number(j));
                    for (size_t c = 0; c < corners; ++c)
                        normalsOfVertex[faces[f][c]].insert(normals[size_t(number(j))]);
                }
                sawNormals = true;
            } else if (t[j] == "MeshMaterialList") {
                j += t[j + 1] == "{" ? 2 : 3;
                materials = size_t(number(j));
            }
        }
        for (const auto& set : normalsOfVertex)
            counts.vertices += sawNormals && !set.empty() ? set.size() : 1;
        counts.materials += materials;
    }
    return counts;
}

// ---- real files ----

TEST(XFileCorpus, CubeInTextBinaryAndCompressedGivesTheSameMesh) {
    for (const char* name : {"x/test_cube_text.x", "x/test_cube_binary.x", "x/test_cube_compressed.x"})
        DP_REQUIRE_CORPUS_FILE(name);
    const MeshData text = loadOrFail(test::readCorpusFile("x/test_cube_text.x"));
    const MeshData binary = loadOrFail(test::readCorpusFile("x/test_cube_binary.x"));
    const MeshData compressed = loadOrFail(test::readCorpusFile("x/test_cube_compressed.x"));
    ASSERT_EQ(text.vertexCount(), 24u);
    ASSERT_EQ(text.faceCount(), 12u);
    for (const MeshData* other : {&binary, &compressed}) {
        ASSERT_EQ(other->vertexCount(), text.vertexCount());
        for (uint32_t v = 0; v < text.vertexCount(); ++v) {
            // Text holds six decimals of what the binary files hold exactly.
            EXPECT_NEAR(other->positions[v].x, text.positions[v].x, 1e-6f);
            EXPECT_NEAR(other->positions[v].y, text.positions[v].y, 1e-6f);
            EXPECT_NEAR(other->positions[v].z, text.positions[v].z, 1e-6f);
            EXPECT_NEAR(other->normals[v].x, text.normals[v].x, 1e-6f);
            EXPECT_NEAR(other->normals[v].z, text.normals[v].z, 1e-6f);
        }
        EXPECT_EQ(other->indices, text.indices);
        EXPECT_EQ(other->attributes, text.attributes);
        EXPECT_EQ(other->texcoords.size(), text.texcoords.size());
        EXPECT_EQ(other->materials.size(), text.materials.size());
        EXPECT_EQ(other->hasSkinHeader, text.hasSkinHeader);
        // The text file's skin is not size-checked here; skin[0] of text is read on the assumption
        // that it has one entry like the others.
        ASSERT_EQ(other->skin.size(), 1u);
        EXPECT_EQ(other->skin[0].boneName, "Cube");
        EXPECT_EQ(other->skin[0].vertices, text.skin[0].vertices);
    }
    EXPECT_NEAR(text.materials[0].diffuse.r, 0.639216f, 1e-6f);
    // The looser tolerance matches a value near 100, where 1e-6 would be below float precision.
    EXPECT_NEAR(text.materials[0].power, 96.07843f, 1e-4f);
}

TEST(XFileCorpus, CountsAgreeWithAnIndependentReadingOfTheText) {
    for (const char* name :
         {"x/test.x", "x/tiger.x", "x/kwxport_test_cubewithvcolors.x", "x/tiny_4anim.x", "x/anim_test.x"}) {
        SCOPED_TRACE(name);
        // GTEST_SKIP returns from the whole test, so one missing file also skips every file listed
        // after it.
        if (!std::filesystem::exists(test::corpusDir() / name))
            GTEST_SKIP() << "corpus file " << name << " missing";
        const auto bytes = test::readCorpusFile(name);
        const TextCounts expected = countByReadingText(std::string(bytes.begin(), bytes.end()));
        const MeshData mesh = loadOrFail(bytes);
        // Agreement means the reader splits vertices by distinct normal exactly as
        // countByReadingText does.
        EXPECT_EQ(mesh.vertexCount(), expected.vertices);
        EXPECT_EQ(mesh.faceCount(), expected.faces);
        EXPECT_EQ(mesh.materials.size(), expected.materials);
        std::set<uint32_t> used(mesh.attributes.begin(), mesh.attributes.end());
        // The distinct attribute values used cannot outnumber the materials gathered.
        EXPECT_LE(used.size(), mesh.materials.size());
    }
}

TEST(XFileCorpus, SixtyFourBitFloatsAndBinaryFilesLoad) {
    DP_REQUIRE_CORPUS_FILE("x/tiger.x");
    const auto tiger = test::readCorpusFile("x/tiger.x");
    File file;
    std::string error;
    ASSERT_TRUE(parseFile(tiger.data(), tiger.size(), file, error)) << error;
    // The header's last field, "0064" here, selects 8-byte floats.
    EXPECT_EQ(file.header.floatBits, 64);
    const MeshData mesh = loadOrFail(tiger);
    EXPECT_EQ(mesh.texcoords.size(), mesh.vertexCount());
    EXPECT_EQ(mesh.materials[0].textureFile, "tiger.bmp");
    for (const char* name : {"x/teapot.x", "x/fromtruespace_bin32.x"}) {
        SCOPED_TRACE(name);
        // Unlike the counts test, a missing file here is passed over and the remaining checks
        // still run.
        if (!std::filesystem::exists(test::corpusDir() / name)) continue;
        const MeshData binary = loadOrFail(test::readCorpusFile(name));
        EXPECT_GT(binary.faceCount(), 100u);
        // The binary files must yield only indices that are in range.
        for (uint32_t i : binary.indices) ASSERT_LT(i, binary.vertexCount());
    }
}

TEST(XFileCorpus, SceneKeepsFramesSkinAndAnimations) {
    DP_REQUIRE_CORPUS_FILE("x/tiny_4anim.x");
    const auto bytes = test::readCorpusFile("x/tiny_4anim.x");
    File file;
    std::string error;
    ASSERT_TRUE(parseFile(bytes.data(), bytes.size(), file, error)) << error;
    Scene scene;
    ASSERT_TRUE(readScene(file, scene, error)) << error;
    EXPECT_EQ(scene.animationSets.size(), 4u);
    size_t bones = 0;
    // std::function lets the lambda call itself for each child frame.
    std::function<void(const Frame&)> visit = [&](const Frame& f) {
        for (const MeshData& m : f.meshes) bones += m.skin.size();
        for (const Frame& c : f.children) visit(c);
    };
    visit(scene.root);
    // Skin entries are summed over every mesh in the whole frame tree.
    EXPECT_EQ(bones, 35u);
    const Animation& first = scene.animationSets[0].animations.at(0);
    EXPECT_NE(findFrame(scene.root, first.frameName), nullptr) << first.frameName;
    ASSERT_FALSE(first.tracks.empty());
    EXPECT_FALSE(first.tracks[0].keys.empty());
}

// ---- small files of our own ----

constexpr const char* kHeader = "xof 0303txt 0032\n";

TEST(XFileMesh, PerFaceNormalsCopyVerticesInTheOrderFacesNeedThem) {
    // A quad and a triangle sharing vertices 0 and 2, each face with a normal of its own; the quad is one
    // four-corner face (a fan of two triangles).
    const std::string text = std::string(kHeader) + R"(
Mesh quad {
 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
 2; 4;0,1,2,3;, 3;0,2,1;;
 MeshNormals { 2; 0;0;-1;, 0;0;1;; 2; 4;0,0,0,0;, 3;1,1,1;; }
 MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }
 MeshMaterialList { 2; 1; 1;; Material { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; } Material { 0;1;0;1;; 5; 0;0;0;; 0;0;0;; } }
})";
    const MeshData mesh = loadOrFail(bytesOf(text));
    // The quad keeps vertices 0–3 with normal 0. The triangle needs normal 1 at vertices 0, 2 and
    // 1, so copies of them are appended in that corner order as 4, 5 and 6.
    EXPECT_EQ(mesh.sourceVertex, (std::vector<uint32_t>{0, 1, 2, 3, 0, 2, 1}));
    // The quad fans into 0,1,2 and 0,2,3, and the triangle uses its copies 4,5,6.
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
    // The material list names one face: the faces after it take its material.
    EXPECT_EQ(mesh.attributes, (std::vector<uint32_t>{1, 1, 1}));
    // Copy 4 is vertex 0 carrying the triangle's normal (0,0,1).
    EXPECT_FLOAT_EQ(mesh.normals[4].z, 1.0f);
    EXPECT_FLOAT_EQ(mesh.texcoords[5][0], 1.0f);  // copies keep their vertex's coordinates
    EXPECT_FLOAT_EQ(mesh.texcoords[5][1], 1.0f);
}

TEST(XFileMesh, FramesMoveTheirMeshesAndMaterialsAppend) {
    const std::string mesh = R"(Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
  MeshMaterialList { 1; 1; 0;; { Red } } })";
    // The unknown template, with its open "[...]", and the unknown data objects must be passed
    // over. Red is declared at top level and reached from both meshes by name.
    const std::string text = std::string(kHeader) + R"(
template Unknown { <11111111-2222-3333-4444-555555555555> DWORD a; [...] }
Material Red { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "red.png"; } }
Unknown thing { 7; Nested { 1; 2; { Red } } }
Frame A { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Frame B { FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,5,0,1;; } )" +
                             mesh + R"( } }
)" + mesh;
    const MeshData all = loadOrFail(bytesOf(text));
    // Two meshes of three vertices each are merged into one.
    ASSERT_EQ(all.vertexCount(), 6u);
    // B scales by 2 and moves up 5, then A moves right 10.
    EXPECT_FLOAT_EQ(all.positions[1].x, 12.0f);
    EXPECT_FLOAT_EQ(all.positions[1].y, 5.0f);
    EXPECT_FLOAT_EQ(all.positions[3].x, 0.0f);  // the top-level mesh is not moved
    // Each mesh's single face takes material 0 of its own list. The second list is appended after
    // the first, so its index is offset to 1.
    EXPECT_EQ(all.attributes, (std::vector<uint32_t>{0, 1}));
    ASSERT_EQ(all.materials.size(), 2u);
    // Both lists name Red, and each gets its own entry rather than being shared.
    EXPECT_EQ(all.materials[1].textureFile, "red.png");
}

TEST(XFileMesh, BinaryListsAndSixtyFourBitFloats) {
    // Mesh { 3 vertices as a 64-bit float list; 1 face as an integer list }
    std::vector<uint8_t> b = bytesOf("xof 0303bin 0064");
    auto word = [&](uint16_t w) { b.insert(b.end(), {uint8_t(w), uint8_t(w >> 8)}); };
    auto dword = [&](uint32_t d) { word(uint16_t(d)), word(uint16_t(d >> 16)); };
    // A name token: word 1, a dword length of 4, then the four characters.
    word(1), dword(4), b.insert(b.end(), {'M', 'e', 's', 'h'});
    // Open brace.
    word(0x0a);
    // Integer list: token 6, one element, value 3 for the vertex count.
    word(6), dword(1), dword(3);
    // Float list of nine elements, each 8 bytes because the header says 0064.
    word(7), dword(9);
    for (double d : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.25, 0.0}) {
        uint8_t raw[8];
        std::memcpy(raw, &d, 8);
        b.insert(b.end(), raw, raw + 8);
    }
    // Integer list of five elements: face count 1, corner count 3, and indices 0, 1, 2.
    word(6), dword(5), dword(1), dword(3), dword(0), dword(1), dword(2);
    // Close brace.
    word(0x0b);
    const MeshData mesh = loadOrFail(b);
    ASSERT_EQ(mesh.vertexCount(), 3u);
    // 0.25 is exact as both a double and a float, so exact equality holds.
    EXPECT_EQ(mesh.positions[2].y, 0.25f);
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
}

struct Damage {
    const char* what;
    std::string bytes;
    // The check needs only this substring to appear in the error, not the whole message.
    const char* reason;  // a part of the message
};

TEST(XFileMesh, DamagedFilesAreRefusedWithAReason) {
    const std::string h = kHeader;
    // Byte lengths are given explicitly wherever the bytes contain zeros, which would otherwise
    // end the string. The binary name's "AB" sits in a separate literal so those letters are not
    // read as more hex digits. In that case the header takes 16 bytes, the token word 2, and the
    // length 0xff another 4, so the name starts at byte 22 with only 2 of its 255 bytes present.
    const std::vector<Damage> cases = {
        {"face index out of range", h + "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,5;; }",
         "face 0 uses vertex 5 of 3"},
        {"vertex count larger than the data", h + "Mesh { 1000000; 0;0;0;; 0;; }", "larger than the data"},
        {"face size larger than the data", h + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 4000000000;0,1,2;; }",
         "larger than the data"},
        {"normals for another face count",
         h + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; "
             "} }",
         "gives normals for 2 faces"},
        {"material out of range",
         h + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 3;; } }",
         "uses material 3 of 1"},
        {"material reference to nothing",
         h + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Nowhere } } }",
         "'Nowhere'"},
        {"skin weight on a missing vertex",
         h + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; SkinWeights { \"b\"; 1; 9; 1.0; "
             "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }",
         "weights vertex 9 of 3"},
        {"unclosed object", h + "Mesh { 3; 0;0;0;", "not closed"},
        {"unclosed string", h + "Foo { \"abc }", "string not closed"},
        {"no mesh", h + "Frame { }", "holds no mesh"},
        {"not an x file", "hello world, this is text", "no \"xof \" header"},
        {"unknown format", "xof 0303abc 0032", "unknown format"},
        {"truncated binary name",
         std::string("xof 0303bin 0032\x01\x00\xff\x00\x00\x00"
                     "AB",
                     24),
         "truncated name at byte 22"},
        {"binary list past the end", std::string("xof 0303bin 0032\x06\x00\xff\xff\x00\x00\x01\x00", 24),
         "runs past the end"},
        {"compressed body too short", "xof 0303bzip0032\x10", "too short"},
        {"compressed block without its signature",
         std::string("xof 0303tzip0032\x20\x00\x00\x00\x10\x00\x04\x00XX\x03\x00", 28), "\"CK\""},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        MeshData mesh;
        std::string error;
        EXPECT_FALSE(load(bytesOf(d.bytes), mesh, error));
        EXPECT_NE(error.find(d.reason), std::string::npos) << error;
    }
    // Nesting beyond any real hierarchy is refused rather than followed down the stack.
    std::string deep = h;
    // A thousand unclosed Frame openings; the reader must stop with an error on depth alone.
    for (int i = 0; i < 1000; ++i) deep += "Frame {";
    MeshData mesh;
    std::string error;
    EXPECT_FALSE(load(bytesOf(deep), mesh, error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
}

TEST(XFileCorpus, DamagedRealFilesAreRefusedWithAReason) {
    for (auto [name, reason] : {std::pair{"x/malformed_skinweights_oob.x", "weights vertex 1000000"},
                                std::pair{"x/OV_GetNextToken", "block"}}) {
        SCOPED_TRACE(name);
        if (!std::filesystem::exists(test::corpusDir() / name))
            GTEST_SKIP() << "corpus file " << name << " missing";
        MeshData mesh;
        std::string error;
        EXPECT_FALSE(load(test::readCorpusFile(name), mesh, error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
    // One flipped byte in the deflate data of a good file.
    DP_REQUIRE_CORPUS_FILE("x/test_cube_compressed.x");
    auto bytes = test::readCorpusFile("x/test_cube_compressed.x");
    // XOR with 0x55 alters every bit pattern, so byte 40 is certain to change.
    bytes[40] ^= 0x55;
    MeshData mesh;
    std::string error;
    EXPECT_FALSE(load(bytes, mesh, error));
    EXPECT_NE(error.find("block at byte 20"), std::string::npos) << error;
}

}  // namespace
}  // namespace dx::xfile

namespace dx::xfile {
namespace {

// The fuzz target's seeds are real examples of each encoding: the good ones must load, the damaged ones
// must be refused, or the fuzzer starts from the wrong places.
TEST(XFileMesh, FuzzSeedsLoadOrAreRefusedAsNamed) {
    // The seed directory is located from DP_SOURCE_DIR in the source tree, not from the corpus
    // directory used above.
    const std::filesystem::path seeds = std::filesystem::path(DP_SOURCE_DIR) / "fuzz/dx/xfile_corpus";
    const std::set<std::string> damaged = {"oob_index.x", "count_too_large.x", "truncated_binary.x",
                                           "bad_deflate.x", "empty_list.x"};
    MeshData text;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        MeshData mesh;
        std::string error;
        const std::string name = entry.path().filename().string();
        // Any seed not named in damaged must load, so a newly added seed is expected to be good
        // unless listed.
        EXPECT_EQ(load(bytes, mesh, error), !damaged.count(name)) << name << ": " << error;
        // A copy is kept for the checks after the loop. If mesh_text.x is absent, text stays empty
        // and the size assertion below fails.
        if (name == "mesh_text.x") text = mesh;
        if (name == "mesh_tzip.x") {
            EXPECT_EQ(mesh.indices.size(), 9u);
        }
    }
    ASSERT_EQ(text.vertexCount(), 7u);
    EXPECT_FLOAT_EQ(text.positions[0].y, 2.0f);  // moved by the root frame
    // The colour is packed with alpha in the top byte, so this is opaque red in the same layout as
    // the texels above.
    EXPECT_EQ(text.colors[0], 0xffff0000u);
    ASSERT_EQ(text.extraElements.size(), 1u);  // the DeclData tangent rides along
    EXPECT_EQ(text.extraElements[0].usage, 6);
    EXPECT_EQ(text.skin.at(0).vertices, (std::vector<uint32_t>{0, 1, 4, 6}));
}

}  // namespace
}  // namespace dx::xfile
