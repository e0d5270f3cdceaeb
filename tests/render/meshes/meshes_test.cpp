// The `mesh` script type: subsets drawn by material count, the lock and the accessors, and the sound
// answers where the described behaviour would misbehave.

#include <gtest/gtest.h>

#include "meshes_fixture.h"
#include "render/meshes/mesh_handler.h"

namespace render::testing {
namespace {

// Three materials over four triangles; the file's face order interleaves them.
constexpr const char* kThreeMaterials = R"(xof 0303txt 0032
Mesh {
 6; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;, 2;0;0;, 2;1;0;;
 4; 3;0,2,1;, 3;1,2,3;, 3;1,3,4;, 3;4,3,5;;
 MeshMaterialList { 3; 4; 2, 0, 1, 0;;
  Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; }
  Material { 0;1;0;1;; 1; 0;0;0;; 0;0;0;; }
  Material { 0;0;1;1;; 1; 0;0;0;; 0;0;0;; } }
})";

using MeshScriptTest = MeshesApiTest;

TEST_F(MeshScriptTest, DrawGoesThroughEverySubsetOfTheFile) {
    const std::string path = writeFile("three.x", kThreeMaterials);
    const std::string log = run("mesh m = createMeshFromFile(\"" + path + R"(");
        record("" + m.getNumMaterials() + "," + m.getNumVertices());
        m.draw();
        record("inverse");
        m.drawSubsetInverse(1);
        mesh teapot = createTeapot();
        record("" + teapot.getNumMaterials());
        teapot.draw();
    )");
    EXPECT_EQ(log, "3,6;inverse;1;");
    // Faces sorted by material: subset 0 is faces 0-1, subset 1 face 2, subset 2 face 3.
    ASSERT_EQ(draws.size(), 6u);
    const uint32_t expectedStarts[] = {0, 6, 9, 0, 9};
    const uint32_t expectedCounts[] = {2, 1, 1, 2, 1};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(draws[i].source, gfx::DrawRecord::Source::IndexedStream);
        EXPECT_EQ(draws[i].start, expectedStarts[i]) << "draw " << i;
        EXPECT_EQ(draws[i].primitiveCount, expectedCounts[i]) << "draw " << i;
    }
    // The teapot draws as one subset, and asking its material count does not stop that.
    EXPECT_EQ(draws[5].primitiveCount, 2256u);
    EXPECT_EQ(deviceRenderState(D3DRS_NORMALIZENORMALS), 1u);
}

TEST_F(MeshScriptTest, AccessorsWorkThroughTheLockAndDoNothingWithoutIt) {
    const std::string path = writeFile("three.x", kThreeMaterials);
    // (An &out argument is a fresh value the call fills, so an access that does nothing is seen through
    // what a later call records rather than through the argument.)
    const std::string log = run("mesh m = createEditableMeshFromFile(\"" + path + R"(");
        vector3 v;
        m.setVertex(3, vector3(9, 9, 9));        // no lock yet: nothing
        m.lockVertex();
        m.getVertex(3, v);
        record("" + v.x + "," + v.y);
        m.setVertex(3, vector3(5, 6, 0));
        m.setUV(3, 0.5, 0.5);                    // this layout has no texture coordinates: nothing
        m.setVertex(99, vector3(1, 1, 1));       // no such vertex: nothing
        vectorN all;
        m.getVertexData(all);
        record("" + all.size() + "," + all.get(9) + "," + all.get(10) + "," + all.get(12));
        m.releaseVertex(0);
        m.setVertex(3, vector3(8, 8, 8));        // released: nothing
        vectorN again;
        m.getVertices(again);
        record("" + again.get(9));
    )");
    EXPECT_EQ(log, "1,1;18,5,6,2;5;");
}

TEST_F(MeshScriptTest, UndecodableFileGivesAnEmptyMeshAndSaysWhy) {
    const std::string path = writeFile("broken.x", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;; }");
    ::testing::internal::CaptureStdout();
    const std::string log = run("mesh m = createMeshFromFile(\"" + path + R"(");
        record("" + m.getNumVertices());
        m.draw();
    )");
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "0;");
    EXPECT_TRUE(draws.empty());
    EXPECT_NE(said.find("MESH: [" + path + "] Mesh (line 1): vertex count of 3 is larger than the data"),
              std::string::npos)
        << said;
}

TEST_F(MeshScriptTest, TangentVariantHasTheTangentLayoutAndLettersAreCached) {
    const std::string path = writeFile("three.x", kThreeMaterials);
    const std::string log = run("mesh m = createMeshFromFile_withBinormals(\"" + path + R"(");
        m.draw();
        mesh a = createMesh_GetFontLetter(" ", "Liberation Sans");
        mesh b = createMesh_GetFontLetter(" ", "DejaVu Sans");
        record("" + a.getNumVertices() + "," + (a.getNumVertices() == b.getNumVertices() ? "same" : "other"));
    )");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].fvf, 0u);  // drawn through the 56-byte declaration
    EXPECT_EQ(draws[0].stride, 56u);
    EXPECT_NE(log.find(",same;"), std::string::npos) << log;
    EXPECT_EQ(renderState.meshes.letterMeshes.size(), 1u);  // the face is not part of the key
}

// Font files are read where a demo may read (its folder), never by a name that leads out of it; a file
// that is no font is refused with the reason, and the text is still made from a face the system has.
TEST_F(MeshScriptTest, FontFilesComeOnlyFromTheDemoAndBadOnesSayWhy) {
    std::filesystem::create_directories("fonts");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts/own.ttf");
    writeFile("fonts/not_a_font.ttf", "plain text");
    struct Case {
        const char* file;
        const char* said;  // nullptr: nothing to say
    } cases[] = {{"fonts/own.ttf", nullptr},
                 {"/etc/hostname", "refused"},
                 {"../../etc/hostname", "refused"},
                 {"fonts/not_a_font.ttf", "not a font"},
                 {"fonts/missing.ttf", "missing.ttf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ::testing::internal::CaptureStdout();
        const std::string log =
            run(std::string("mesh m = createTextLoadFont(\"O\", \"") + c.file + R"(", "DejaVu Sans", 0.1);
            record("" + (m.getNumVertices() > 0 ? "made" : "empty"));
        )");
        const std::string said = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, "made;");
        if (c.said) {
            EXPECT_NE(said.find(std::string("FONT: [") + c.file + "]"), std::string::npos) << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        } else {
            EXPECT_EQ(said.find("FONT:"), std::string::npos) << said;
        }
    }
}

// Live reload: the changed file goes into the handle scripts and blocks hold, with its own material
// count; a file that does not decode leaves the mesh as it was.
TEST_F(MeshScriptTest, AReloadPutsTheChangedMeshIntoTheHandleAndKeepsItWhenBroken) {
    const std::string path = writeFile("three.x", kThreeMaterials);
    const MeshHandle held = loadMeshFile(path, {});
    ASSERT_TRUE(held.get());
    EXPECT_EQ(held->GetNumVertices(), 6u);
    EXPECT_EQ(materialCountOf(held.get()), 3);
    const std::string key = store_.cacheKey(path);

    writeFile("three.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }");
    std::string error;
    ASSERT_TRUE(store_.reloadResource(key, error)) << error;
    EXPECT_EQ(held->GetNumVertices(), 3u);
    EXPECT_EQ(materialCountOf(held.get()), 1);

    writeFile("three.x", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;; }");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(store_.reloadResource(key, error));
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(error.find(path + " (Mesh (line 1): vertex count of 3 is larger than the data"),
              std::string::npos)
        << error;
    EXPECT_EQ(held->GetNumVertices(), 3u);

    // While a script holds the vertices locked, the mesh stays: its accessors point into it.
    writeFile("three.x", kThreeMaterials);
    run("createMeshFromFile(\"" + path + "\").lockVertex();");
    ASSERT_EQ(renderState.meshes.lockedMesh.get(), held.get());
    error.clear();
    EXPECT_FALSE(store_.reloadResource(key, error));
    EXPECT_NE(error.find("locked"), std::string::npos) << error;
    EXPECT_EQ(held->GetNumVertices(), 3u);
    run("createMeshFromFile(\"" + path + "\").releaseVertex(0);");
    EXPECT_TRUE(store_.reloadResource(key, error)) << error;
    EXPECT_EQ(held->GetNumVertices(), 6u);
}

}  // namespace
}  // namespace render::testing
