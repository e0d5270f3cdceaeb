// The effect corpus under effects/: files written the way Direct3D 9 era effects are written (two of them
// start with the UTF-8 byte-order mark Visual Studio saved files with). Each one parses, every shader
// compiles (to GLSL and by the driver), and the tables the front end builds match the `// expect-...`
// lines the file carries about itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../gfx/device_fixture.h"
#include "platform/dx/effect.h"
#include "platform/dx/effect_parser.h"
#include "platform/dx/shader_cache.h"
#include "platform/dx/shader_translator.h"

namespace {

namespace fs = std::filesystem;
using gfx::testing::DeviceTest;

// Rooted at DP_SOURCE_DIR rather than the working directory, so the corpus is found wherever the
// test binary is run from.
const fs::path kCorpus = fs::path(DP_SOURCE_DIR) / "tests/platform/dx/effects";

// Binary mode hands the parser the file's bytes unchanged, byte-order mark and line endings
// included, with no newline translation.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Include names resolve against the corpus directory only; a name with no file there fails with
// the reason "missing" and leaves text untouched.
dx::IncludeReader corpusIncludes() {
    return [](const std::string& name, std::string& text, std::string& reason) {
        // The comma expression assigns the reason and then yields false as the lambda's result.
        if (!fs::exists(kCorpus / name)) return reason = "missing", false;
        text = readText(kCorpus / name);
        return true;
    };
}

// The `// expect-KIND: words...` lines of a file, in order.
std::vector<std::vector<std::string>> expectations(const std::string& text, const std::string& kind) {
    std::vector<std::vector<std::string>> out;
    std::istringstream lines(text);
    const std::string marker = "// expect-" + kind + ":";
    for (std::string line; std::getline(lines, line);) {
        // The marker has to open the line, so an indented expectation is ignored; "//
        // expect-parameter: Tint float4 -" gives the words {"Tint", "float4", "-"}.
        if (line.rfind(marker, 0) != 0) continue;
        std::istringstream words(line.substr(marker.size()));
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        out.push_back(w);
    }
    return out;
}

// Joins words[from] onward with single spaces, so annotation text is compared with its original
// spacing collapsed; a start past the end gives "".
std::string rest(const std::vector<std::string>& words, size_t from) {
    std::string s;
    for (size_t i = from; i < words.size(); ++i) s += (i > from ? " " : "") + words[i];
    return s;
}

// Sorted because directory order is unspecified; only .fx files are tested on their own, so
// included files with other extensions are checked only through their includers.
std::vector<fs::path> corpusFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kCorpus))
        if (entry.path().extension() == ".fx") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(EffectCorpus, TablesMatchWhatEachFileSaysAboutItself) {
    const auto files = corpusFiles();
    // Guards against an empty or misplaced corpus directory letting every loop below pass
    // vacuously.
    ASSERT_GE(files.size(), 5u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string text = readText(file);
        const dx::ParseResult parsed = dx::parseEffect(text, file.filename().string(), corpusIncludes());
        // The streamed message is only built when the assertion fails, so errors[0] is read only
        // when it exists.
        ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0];
        const dx::EffectDescription& d = parsed.description;

        const auto params = expectations(text, "parameter");
        // Parameters match expectations by position: name, type with "[n]" when it is an array
        // (Bones[3] of float4x3 gives "float4x3[3]"), and semantic or "-" when it has none.
        ASSERT_EQ(d.parameters.size(), params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const dx::EffectParameter& p = d.parameters[i];
            EXPECT_EQ(p.name, params[i][0]);
            const std::string type = p.typeName + (p.elements ? "[" + std::to_string(p.elements) + "]" : "");
            EXPECT_EQ(type, params[i][1]) << p.name;
            EXPECT_EQ(p.semantic.empty() ? "-" : p.semantic, params[i][2]) << p.name;
        }
        for (const auto& a : expectations(text, "annotation")) {
            const dx::EffectParameter* p = d.findParameter(a[0]);
            ASSERT_TRUE(p) << a[0];
            bool found = false;
            // A match is by joined text or by the first number equal to the third word; if several
            // annotations share a name, the last one decides.
            for (const dx::Annotation& an : p->annotations)
                if (an.name == a[1])
                    found =
                        an.text == rest(a, 2) || (!an.numbers.empty() && an.numbers[0] == std::stof(a[2]));
            EXPECT_TRUE(found) << a[0] << " " << a[1];
        }
        for (const auto& s : expectations(text, "shared")) EXPECT_TRUE(d.findParameter(s[0])->shared) << s[0];
        for (const auto& v : expectations(text, "initial")) {
            const dx::EffectParameter* p = d.findParameter(v[0]);
            ASSERT_TRUE(p);
            std::vector<float> expected;
            for (size_t i = 1; i < v.size(); ++i) expected.push_back(std::stof(v[i]));
            // Exact float comparison against the written values read with stof.
            EXPECT_EQ(p->initialValue, expected) << v[0];
        }
        const auto techniques = expectations(text, "technique");
        ASSERT_EQ(d.techniques.size(), techniques.size());
        for (size_t i = 0; i < techniques.size(); ++i) {
            EXPECT_EQ(d.techniques[i].name, techniques[i][0]);
            EXPECT_EQ(std::to_string(d.techniques[i].passes.size()), techniques[i][1]) << techniques[i][0];
        }
        for (const auto& s : expectations(text, "state")) {
            const dx::EffectTechnique* t = nullptr;
            for (const auto& candidate : d.techniques)
                if (candidate.name == s[0]) t = &candidate;
            ASSERT_TRUE(t) << s[0];
            // Words are technique name, pass index, state name and the value as a decimal DWORD;
            // at() throws on a pass index past the end.
            const auto& pass = t->passes.at(std::stoul(s[1]));
            bool found = false;
            for (const dx::StateAssignment& a : pass.states)
                if (a.name == s[2]) found = a.value.dword == std::stoul(s[3]);
            EXPECT_TRUE(found) << s[0] << " " << s[2];
        }
        const auto warnings = expectations(text, "warning");
        ASSERT_EQ(d.warnings.size(), warnings.size());
        for (size_t i = 0; i < warnings.size(); ++i)
            EXPECT_EQ(d.warnings[i].rfind(warnings[i][0], 0), 0u) << d.warnings[i];

        // d is a const view of the parse result, and layoutRegisters changes its argument, so
        // registers are laid out on a copy.
        dx::EffectDescription laidOut = d;
        dx::layoutRegisters(laidOut);
        for (const auto& r : expectations(text, "register"))
            EXPECT_EQ(std::to_string(laidOut.findParameter(r[0])->firstRegister), r[1]) << r[0];
    }
}

class EffectCorpusOnDevice : public DeviceTest {};

TEST_F(EffectCorpusOnDevice, EveryShaderCompilesAndEveryTechniqueValidatesButAssembly) {
    dx::ShaderCache cache("-");
    for (const fs::path& file : corpusFiles()) {
        SCOPED_TRACE(file.filename().string());
        std::vector<std::string> errors;
        auto effect = dx::Effect::create(*device, readText(file), file.filename().string(), corpusIncludes(),
                                         &cache, errors);
        ASSERT_TRUE(effect) << (errors.empty() ? "" : errors[0]);
        EXPECT_FALSE(effect->description().shaders.empty());
        for (uint32_t t = 0; t < effect->description().techniques.size(); ++t) {
            const std::string& name = effect->description().techniques[t].name;
            // Handles here are index plus one; every technique must validate except the one named
            // Assembly, which must fail validation.
            EXPECT_EQ(effect->ValidateTechnique(t + 1) == D3D_OK, name != "Assembly") << name;
        }
    }
}

}  // namespace
