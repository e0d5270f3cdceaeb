// What a script may take: memory for its strings and arrays up to the --script-memory limit, calls up
// to a depth. Beyond them the script gets an exception that says so, and the host goes on.

#include <gtest/gtest.h>

#include "script/script_state.h"
#include "script_test_support.h"

namespace {

using script_test::compileOk;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Runs the scene's render once and returns what the host printed.
std::string renderOnce(script::ScriptHost& host, const std::string& scene) {
    CaptureStdout();
    host.callEntry(scene, script::EntryKind::Render);
    return GetCapturedStdout();
}

class ScriptLimits : public ::testing::Test {
protected:
    void SetUp() override { script::scriptState.memory = {}; }
    void TearDown() override { script::scriptState.memory = {}; }
    script::ScriptHost host;
};

// Each way of taking gigabytes is refused with the size, the scene goes on to its next line, and the
// next frame runs it again.
TEST_F(ScriptLimits, AllocationsBeyondTheLimitRaiseAnExceptionWithTheSize) {
    script::scriptState.memory.limit = int64_t(64) << 20;
    const struct {
        std::string what, body, size;
    } cases[] = {
        {"vectorN", "vectorN v(1000000000);", "4000000000 bytes"},
        {"vec_float", "vec_float v(1000000000);", "4000000000 bytes"},
        {"vec_int resize", "vec_int v; v.resize(900000000);", "3600000000 bytes"},
        {"string doubling", "string s = 'abcdefgh'; for (int i = 0; i < 40; ++i) s += s;",
         "bytes would pass"},
        {"string joining", "string s = 'abcdefgh'; for (int i = 0; i < 40; ++i) s = s + s;",
         "bytes would pass"},
        {"vec_string of copies",
         "string s = 'abcdefgh'; for (int i = 0; i < 17; ++i) s += s; vec_string v; "
         "for (int i = 0; i < 1000; ++i) v.push_back(s);",
         "bytes would pass"},
    };
    for (const auto& c : cases) {
        const std::string scene = "scene_" + std::to_string(&c - cases);
        compileOk(host, scene, "int after = 0;\nvoid render(float t) {\n" + c.body + "\nafter = 1;\n}\n");
        const std::string output = renderOnce(host, scene);
        EXPECT_NE(output.find("[" + scene + "] exception in void render(float), line 3: script memory:"),
                  std::string::npos)
            << c.what << ": " << output;
        EXPECT_NE(output.find(c.size), std::string::npos) << c.what << ": " << output;
        EXPECT_NE(output.find("limit of 64 MB"), std::string::npos) << c.what << ": " << output;
        EXPECT_EQ(script_test::global<int>(*host.findModule(scene), "after"), 0) << c.what;
        // Everything the stopped call took was given back at once.
        EXPECT_EQ(script::scriptState.memory.used, 0) << c.what;
        // The next frame runs the scene again, and is refused again, without a second message.
        EXPECT_EQ(renderOnce(host, scene), "") << c.what;
    }
}

TEST_F(ScriptLimits, TheLimitIsTheOptionsAndWithinItAllocationsWork) {
    script::scriptState.memory.limit = int64_t(60) << 20;
    compileOk(host, "s",
              "int n = 0;\nvoid render(float t) {\n"
              "  vectorN a(8000000); n = a.size();\n"        // 32 MB: fits
              "  vectorN b(8000000); n += b.size();\n}\n");  // another 32 MB: does not
    const std::string output = renderOnce(host, "s");
    EXPECT_NE(output.find("line 4: script memory: a vectorN of 32000000 bytes would pass the limit of 60 MB"),
              std::string::npos)
        << output;
    EXPECT_EQ(script_test::global<int>(*host.findModule("s"), "n"), 8000000);
    EXPECT_EQ(script::scriptState.memory.used, 0);
}

// Strings and arrays that scripts keep (globals) stay counted; growing, shrinking, copying and dropping
// them leaves the count where it belongs.
TEST_F(ScriptLimits, KeptMemoryIsCountedAndGivenBackExactly) {
    compileOk(
        host, "s",
        "string kept; vec_string list; vectorN numbers; vec_int ints; arrayMatrix4 matrices;\n"
        "void grow() {\n"
        "  kept = 'x'; for (int i = 0; i < 20; ++i) kept += kept;\n"
        "  for (int i = 0; i < 100; ++i) list.push_back(kept.length() > 0 ? 'item number ' + i : '');\n"
        "  list[3] = kept; list[4] += kept; vec_string copy = list; copy.resize(2); list.pop_back();\n"
        "  for (int i = 0; i < 1000; ++i) { numbers.push_back(i); ints.push_back(i); }\n"
        "  ints.resize(10); ints.reserve(5000); matrices.push_back(matrix4()); vectorN other = numbers;\n"
        "  string letter = kept.letter(3); letter = kept; kept.letter(0) = kept;\n"
        "}\n"
        "void render(float t) {}\n");
    const int64_t start = script::scriptState.memory.used;
    ASSERT_EQ(script_test::run(*host.findModule("s"), "grow"), asEXECUTION_FINISHED);
    EXPECT_GT(script::scriptState.memory.used, start + 3 * (1 << 20)) << "kept strings and arrays count";
    // The scene goes, and with it its globals.
    host.modules.erase("s");
    // The letter result keeps what a script assigned to it until the next letter().
    compileOk(host, "t", "void render(float t) { string s = 'abc'; s.letter(1); }\n");
    host.callEntry("t", script::EntryKind::Render);
    EXPECT_EQ(script::scriptState.memory.used, start);
}

// A length that does not fit an int would reach scripts as a negative number: no string or array gets
// that long, whatever the memory limit allows.
TEST_F(ScriptLimits, LengthsNeverWrapNegative) {
    script::scriptState.memory.limit = int64_t(64) << 20;
    compileOk(
        host, "s",
        "int length = 0;\nvoid render(float t) {\n"
        "  string s = 'abcdefgh'; for (int i = 0; i < 40; ++i) { s += s; length = int(s.length()); }\n}\n");
    const std::string output = renderOnce(host, "s");
    EXPECT_NE(output.find("script memory"), std::string::npos) << output;
    EXPECT_GT(script_test::global<int>(*host.findModule("s"), "length"), 0);

    script::scriptState.memory.limit = int64_t(64) << 30;
    EXPECT_TRUE(script::admitScriptMemory(0, INT32_MAX, "a string"));
    EXPECT_FALSE(script::admitScriptMemory(0, int64_t(INT32_MAX) + 1, "a string"));
}

TEST_F(ScriptLimits, EndlessRecursionIsReportedAsSuch) {
    compileOk(host, "s",
              "int depth(int n) { return depth(n + 1) + 1; }\nvoid render(float t) { depth(0); }\n");
    const std::string output = renderOnce(host, "s");
    EXPECT_NE(
        output.find("[s] exception in int depth(int), line 1: deep recursion: script functions called each "
                    "other more than 10000 deep"),
        std::string::npos)
        << output;
    // Recursion within the depth works.
    compileOk(host, "r",
              "int result = 0;\nint sum(int n) { return n == 0 ? 0 : n + sum(n - 1); }\n"
              "void render(float t) { result = sum(5000); }\n");
    EXPECT_EQ(renderOnce(host, "r"), "");
    EXPECT_EQ(script_test::global<int>(*host.findModule("r"), "result"), 12502500);
}

}  // namespace
