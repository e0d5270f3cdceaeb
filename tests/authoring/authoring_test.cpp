// The authoring commands of the player, run as an author runs them: --check and --dump-api.

#include <gtest/gtest.h>

#include <vector>

#include "../common/command_run.h"
#include "../data/test_files.h"
#include "package_writer.h"

namespace {

using Result = test::CommandRun;

// `environment` is put before the command ("NAME=value ").
Result demoplayer(const std::string& args, const std::string& environment = {}) {
    // The environment text is placed before the player's path, so the shell applies the assignment
    // to this one command only; runCommand merges stderr into the output.
    return test::runCommand(environment + std::string(DEMOPLAYER_PATH) + " " + args);
}

// Builds a whole demo text around the given scenes: a leading line "5", a LAYER block holding the
// scenes, then empty TIMETAGS and LIGHTS blocks.
std::string description(const std::string& scenes) {
    return "5\n{LAYER\n" + scenes + "}LAYER\n{TIMETAGS\n}TIMETAGS\n\n{LIGHTS\n}LIGHTS\n";
}

// Wraps one scene header line, used as written, between the {SCENE and }SCENE markers.
std::string scene(const std::string& header) {
    return "{SCENE\n" + header + "\n}SCENE\n";
}

// DP_SOURCE_DIR is a string literal macro, so the two strings are joined at compile time.
const std::string kShowcase = DP_SOURCE_DIR "/examples/showcase/";
// The showcase pictures copied into every Check folder and packed into every test package.
const char* const kPictures[] = {"splash.jpg", "loader.jpg", "loader_bar.jpg"};

class Check : public ::testing::Test {
protected:
    // Writes three scriplets: good.as defines render, bad.as lacks a semicolon at the end of its
    // second line, so the compiler reports the error at (3, 1), and norender.as has no render
    // function.
    void SetUp() override {
        for (const char* picture : kPictures)
            test::writeFile(dir / picture, test::readFile(kShowcase + picture));
        test::writeFile(dir / "good.as", "void render(float t) { logPrint('frame'); }\n");
        test::writeFile(dir / "bad.as", "void render(float t) {\n  float x = 1\n}\n");
        test::writeFile(dir / "norender.as", "void init() {}\n");
    }
    // Runs --check on a file inside this test's temporary folder.
    Result check(const std::string& target) { return demoplayer("--check " + (dir / target).string()); }
    test::TempDir dir;
};

TEST_F(Check, ACleanDemoPasses) {
    test::writeFile(dir / "main.demo",
                    description(scene("a good.as 0 10 0 0 0") + scene("b good.as 5 20 0 0 0")));
    const Result r = check("main.demo");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Both scenes share good.as, yet the summary reports 2 scriplets compiled, so scriplets are
    // counted per scene and not per distinct file.
    EXPECT_NE(r.output.find("0 problems, 2 scenes, 2 scriplets compiled"), std::string::npos) << r.output;
}

TEST_F(Check, EffectsOfThePackageAreCompiledAndTheirErrorsListed) {
    test::writeFile(dir / "main.demo", description(scene("a good.as 0 10 0 0 0")));
    test::writeFile(dir / "fx" / "good.fx",
                    "float4x4 WorldViewProjection;\n"
                    "float4 VS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProjection); }\n"
                    "technique T { pass P { VertexShader = compile vs_2_0 VS(); } }\n");
    test::writeFile(dir / "fx" / "broken.fx",
                    "float4 Tint;\n"
                    "float4 PS() : COLOR\n"
                    "{\n"
                    "    return Tint * undefinedName;\n"
                    "}\n"
                    "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n");
    test::writeFile(dir / "fx" / "unclosed.fx", "technique T { pass P { CullMode = None;\n");
    // The compiled-shader cache goes to a folder of the test's own.
    const Result checked = demoplayer("--check " + (dir / "main.demo").string(),
                                      "XDG_CACHE_HOME=" + (dir / "cache").string() + " ");
    // The scenes are clean, but two of the three effects fail, and that alone makes the exit code
    // 1.
    EXPECT_EQ(checked.exitCode, 1) << checked.output;
    for (const char* expected :
         {"FX: [fx/broken.fx] line 6: ps_2_0 PS does not compile",
          "FX: [fx/broken.fx] line 4: 'undefinedName' : unknown variable",
          "fx/unclosed.fx: FX: fx/unclosed.fx(1): pass P is never closed", "1 of 3 effects compiled"})
        EXPECT_NE(checked.output.find(expected), std::string::npos) << expected << "\n" << checked.output;
    // An effect that compiles produces no line naming it.
    EXPECT_EQ(checked.output.find("good.fx:"), std::string::npos) << checked.output;
}

// Scenes a to c each carry one problem (a syntax error, no render, a missing file), and only d
// compiles, which gives 3 problems and 1 scriplet.
TEST_F(Check, EveryProblemIsListed) {
    // inc.demo stops after a scene header, with no }SCENE and no }LAYER.
    test::writeFile(dir / "inc.demo", "5\n{LAYER\n{SCENE\nx good.as 0 1 0 0 0\n");
    test::writeFile(dir / "main.demo",
                    description(scene("a bad.as 0 10 0 0 0") + scene("b norender.as 0 10 0 0 0") +
                                scene("c missing.as 0 10 0 0 0") + scene("d good.as 0 1 0 0 0")));
    Result r = check("main.demo");
    EXPECT_EQ(r.exitCode, 1);
    for (const char* expected :
         {"scene a (bad.as):", "Syntax error in script", "bad.as (3, 1)", "Expected ',' or ';'",
          "scene b (norender.as):", "No render() function", "scene c: scriplet missing.as (not found)"}) {
        EXPECT_NE(r.output.find(expected), std::string::npos) << expected << "\n" << r.output;
    }
    EXPECT_NE(r.output.find("3 problems, 4 scenes, 1 scriplet compiled"), std::string::npos) << r.output;

    test::writeFile(dir / "broken.demo", description(scene("i INCLUDE:inc.demo 0 10 0 0 0")) + "");
    test::writeFile(dir / "nolayer.demo", "5\n\n{LAYER\n");
    r = check("broken.demo");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("inc.demo: the text ends inside a scene: no }SCENE after it"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("broken.demo: line 4: Error loading include i"), std::string::npos) << r.output;
    r = check("nolayer.demo");
    EXPECT_NE(r.output.find("nolayer.demo: line 2: Error searching for {LAYER"), std::string::npos)
        << r.output;
    r = check("absent.demo");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("absent.demo: not found"), std::string::npos) << r.output;
}

// The shipped showcase demo must pass --check with exit code 0.
TEST(Showcase, TheBundledDemoIsClean) {
    const Result r = demoplayer("--check " + std::string(DP_SOURCE_DIR) + "/examples/showcase/main.demo");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(Check, PackagesAreCheckedLikeLooseFiles) {
    auto pack = [&](const std::string& name, const std::string& description) {
        std::vector<demopack::PackedFile> files;
        auto add = [&](const std::string& entry, const std::string& text) {
            files.push_back({entry, std::vector<char>(text.begin(), text.end())});
        };
        add("main.demo", description);
        for (const char* picture : kPictures) add(picture, test::readFile(dir / picture));
        add("scenes\\good.as", test::readFile(dir / "good.as"));
        add("scenes\\bad.as", test::readFile(dir / "bad.as"));
        std::string error;
        demopack::PackOptions options;
        options.lzma = true;
        EXPECT_TRUE(demopack::writePackage((dir / name).string(), files, options, error)) << error;
    };
    pack("clean.dat", description(scene("a scenes\\good.as 0 10 0 0 0")));
    Result r = check("clean.dat");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // With one scene and one scriplet the summary uses the singular words.
    EXPECT_NE(r.output.find("0 problems, 1 scene, 1 scriplet compiled"), std::string::npos) << r.output;

    // The text after the LIGHTS block is ignored, so only two problems are counted: bad.as fails
    // to compile and gone.as is absent from the package.
    pack("broken.dat",
         description(scene("a scenes\\bad.as 0 10 0 0 0") + scene("b scenes\\gone.as 0 10 0 0 0")) +
             "trailing words after the lights are ignored\n");
    r = check("broken.dat");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("scene a (scenes\\bad.as):"), std::string::npos) << r.output;
    // A scriplet missing from a package is reported as not in the package instead of not found.
    EXPECT_NE(r.output.find("scene b: scriplet scenes\\gone.as (not in the package)"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("2 problems"), std::string::npos) << r.output;
}

TEST_F(Check, PackagesAreCheckedThroughTheirStore) {
    // A .dat file that is not a package makes --check fail with exit code 1.
    test::writeFile(dir / "junk.dat", "not a package");
    const Result r = check("junk.dat");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("cannot be opened as a package"), std::string::npos) << r.output;
}

// The scene spans 0 to -1 and its render logs t; with 10 fps from 2.5 to 2.7, frames at 2.5 and
// 2.6 must be logged and none at 0.
TEST(Start, PlaybackBeginsAtTheGivenTime) {
    test::TempDir dir;
    test::writeFile(dir / "t.as", "void render(float t) { logPrint1f('time', t); }\n");
    test::writeFile(dir / "main.demo", description(scene("t t.as 0 -1 0 0 0")));
    test::writeFile(dir / "splash.jpg",
                    test::readFile(std::string(DP_SOURCE_DIR) + "/examples/showcase/splash.jpg"));
    test::writeFile(dir / "loader.jpg",
                    test::readFile(std::string(DP_SOURCE_DIR) + "/examples/showcase/loader.jpg"));
    test::writeFile(dir / "loader_bar.jpg",
                    test::readFile(std::string(DP_SOURCE_DIR) + "/examples/showcase/loader_bar.jpg"));
    // main.demo and its pictures are given as relative names, so the player is run from the test
    // folder.
    test::CurrentDir cd(dir.path());
    const Result r = demoplayer("main.demo --headless --render frames --fps 10 --start 2.5 --to 2.7");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("time 2.500000"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("time 2.600000"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("time 0.000000"), std::string::npos) << r.output;
}

// --dump-api must report every declaration as registered, and list them in the order the steps
// register them.
TEST(DumpApi, ListsEveryStepInRegistrationOrder) {
    const Result r = demoplayer("--dump-api");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.find("NOT REGISTERED"), std::string::npos) << r.output;
    // A few declarations from the first, a middle and the last step, in that order.
    const size_t cross = r.output.find("vector3 cross(");
    const size_t music = r.output.find("void startMusic(");
    const size_t beat = r.output.find("float t_beat(");
    ASSERT_NE(cross, std::string::npos);
    ASSERT_NE(music, std::string::npos);
    ASSERT_NE(beat, std::string::npos);
    // The positions in the output must grow from cross to startMusic to t_beat.
    EXPECT_LT(cross, music);
    EXPECT_LT(music, beat);
}

}  // namespace
