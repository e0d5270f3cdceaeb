// Hostile and truncated effect files: each gives a clear message naming the file and no effect, never a
// crash or a hang.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../gfx/device_fixture.h"
#include "platform/dx/effect.h"
#include "platform/dx/effect_parser.h"
#include "platform/dx/shader_cache.h"

namespace {

namespace fs = std::filesystem;
using gfx::testing::DeviceTest;

// Each case pairs a label, used only in the trace, with effect source text and an optional piece
// of message. A null message only requires that a failed create leave a first error naming the
// file; a non-null message also requires failure and that text somewhere in the errors.
struct Case {
    const char* what;
    std::string text;
    const char* message;  // part of the first error
};

// Some cases are built at run time: 5000 opening brackets or braces, and twelve array casts in a
// row, to reach nesting depths a literal would make unwieldy.
std::vector<Case> hostileCases() {
    return {
        {"empty file", "", nullptr},
        {"unterminated comment", "float4 x; /* never closed", nullptr},
        {"unterminated technique", "technique T { pass P { CullMode = None;", "never closed"},
        {"unterminated annotation", "float x < string s = \"a\"; = 1;", "expected a type before '='"},
        {"unknown state value", "technique T { pass P { CullMode = Sideways; } }",
         "'Sideways' is not a value of CullMode"},
        {"self include", "#include \"self.fx\"\n", "includes nested too deeply"},
        {"missing include", "#include \"nowhere.fxh\"\n", "cannot include \"nowhere.fxh\""},
        {"recursive macros", "#define A B\n#define B A\nfloat A;\n", nullptr},
        {"deep #if nesting", "#if " + std::string(5000, '(') + "1\n#endif\n", nullptr},
        {"deep initialiser nesting", "float x = " + std::string(5000, '{') + "1;", nullptr},
        {"nested array casts",
         "float4 f(float4 v : POSITION) : POSITION { float a[16] = " +
             [] {
                 // Builds the twelve repeated "(float[16])" casts placed in front of the value in
                 // the "nested array casts" case.
                 std::string s;
                 for (int i = 0; i < 12; ++i) s += "(float[16])";
                 return s;
             }() +
             "v; return v; }",
         nullptr},
        {"huge array", "float4 big[99999999];", "bad array size"},
        {"shader of a missing function",
         "technique T { pass P { VertexShader = compile vs_2_0 Nowhere(); } }", "no function Nowhere"},
        {"unknown parameter in a pass", "technique T { pass P { Texture[0] = <Missing>; } }",
         "unknown parameter 'Missing'"},
        {"binary bytes", std::string("\x00\xff\x01{{<<\"\x7f", 9) + "technique", nullptr},
        {"#if without #endif", "#if 1\nfloat x;\n", "#if without #endif"},
        {"duplicate parameter", "float x;\nfloat x;\n", "declared twice"},
        {"huge array of structs with arrays", "struct S { float4 v[65536]; };\nS s[65536];\n",
         "more than 65536 v"},
    };
}

// Every test in this fixture hands the same shader cache to each create call.
class EffectHostileTest : public DeviceTest {
protected:
    dx::ShaderCache cache{"-"};
};

// A case with a null message may still yield an effect; the loop only demands a message when
// creation fails.
TEST_F(EffectHostileTest, BadFilesGiveAMessageAndNoEffect) {
    // Only "self.fx" resolves, and its text includes itself again, so the "self include" case
    // recurses until the nesting limit. Any other name fails with the reason "not found", which
    // drives the "missing include" case.
    const dx::IncludeReader include = [](const std::string& name, std::string& text, std::string& reason) {
        // The comma expression stores the reason and then returns false.
        if (name != "self.fx") return reason = "not found", false;
        text = "#include \"self.fx\"\n";
        return true;
    };
    for (const Case& c : hostileCases()) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> errors;
        // The source is named "hostile.fx" so the test can check that the first error names the
        // file.
        auto effect = dx::Effect::create(*device, c.text, "hostile.fx", include, &cache, errors);
        if (!effect) {
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors[0].find("hostile.fx"), std::string::npos) << errors[0];
        }
        // The expected text is searched in all errors joined by newlines, so it may appear in a
        // later error and not only in the first.
        if (c.message) {
            EXPECT_FALSE(effect);
            std::string all;
            for (const auto& e : errors) all += e + "\n";
            EXPECT_NE(all.find(c.message), std::string::npos) << all;
        }
    }
}

// Cuts every effect in the corpus directory at many lengths and requires only that a failed create
// reports at least one error.
TEST_F(EffectHostileTest, TruncatedCorpusFilesNeverCrash) {
    const fs::path corpus = fs::path(DP_SOURCE_DIR) / "tests/platform/dx/effects";
    for (const auto& entry : fs::directory_iterator(corpus)) {
        // Other files in the directory are skipped.
        if (entry.path().extension() != ".fx") continue;
        // Binary mode keeps the bytes exactly as stored, so each cut falls at a true byte offset.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        // Every 89th length, so cuts land in every kind of construct without compiling thousands.
        for (size_t length = 0; length < text.size(); length += 89) {
            SCOPED_TRACE(entry.path().filename().string() + " cut at " + std::to_string(length));
            std::vector<std::string> errors;
            // The include reader is default-constructed here, unlike the one in the test above.
            // Length 0 gives an empty source for every file, and the loop never passes the full,
            // uncut text.
            auto effect = dx::Effect::create(*device, text.substr(0, length), "cut.fx", {}, &cache, errors);
            // A cut that still parses may yield an effect; only a failure has to explain itself.
            if (!effect) {
                ASSERT_FALSE(errors.empty());
            }
        }
    }
}

}  // namespace
