/*
 * Tests call script::preprocess on source text and a module name, then check the rewritten text,
 * the extern variables it records, its error messages and its map from output rows back to file
 * lines. Each test builds a fresh PreprocessResult and error string, calls preprocess once with
 * default or changed PreprocessOptions, and compares every output. Joining an extern line with the
 * next one merges rows. Later code therefore names its file line through an explicit number or
 * through sourceLineOfRow.
 */
#include <gtest/gtest.h>

#include "script/preprocessor.h"

namespace {

using script::preprocess;
using script::PreprocessOptions;
using script::PreprocessResult;

// One table row: a label for failure messages, the module name given to preprocess, the input, and
// the exact expected output.
struct Case {
    const char* what;
    const char* module;
    const char* source;
    const char* processed;
};

const Case kCases[] = {
    {"assertion inside a body", "scene", "void f() {\n    ZOR_ASSERT(x > 0, \"x must be positive\");\n}\n",
     "void f() {\ntestDebug(x > 0, \"x must be positive\",\"scene\",2);\r\n}\n"},
    {"assertion in column 0 stays", "scene", "ZOR_ASSERT(x, \"m\");\n", "ZOR_ASSERT(x, \"m\");\n"},
    {"commented-out assertion stays", "scene", "  //ZOR_ASSERT(x, \"m\");\n", "  //ZOR_ASSERT(x, \"m\");\n"},
    {"assertion keeps the file's line number below externs", "scene",
     "extern float a;\nextern float b;\nvoid f() {\n  ZOR_ASSERT(a < b, \"order\");\n}\n",
     "float a;float b;void f() {\ntestDebug(a < b, \"order\",\"scene\",4);\r\n}\n"},
    {"extern joins the next line and drops its default", "scene", "extern float speed = 2;\nint x;\n",
     "float speed ;int x;\n"},
    {"extern without default", "scene", "extern vector3 pos;\n", "vector3 pos;"},
    {"global extern loses the word global", "scene", "extern global float g = 1;\n", "float g ;"},
    {"import extern", "scene", "import extern float g;\n", "float g;"},
    {"enum becomes an int", "scene", "extern enum mode = SLOW:0,FAST:1;\nint y;\n", "int mode;int y;\n"},
    {"indented extern goes to the compiler unchanged", "scene", "  extern float x;\n", "  extern float x;\n"},
    {"only the first at sign expands", "scene", "execSceneFunc(@fx, @other);\n",
     "execSceneFunc(\"scene\",\"fx\", @other);\n"},
    {"function names may hold digits", "scene", "call(@pass2);\n", "call(\"scene\",\"pass2\");\n"},
    {"a handle's bare at sign stays", "scene", "Foo@ f;\n", "Foo@ f;\n"},
    {"scene names in subdirectories are escaped", "fx\\sub\\tunnel", "call(@go);\n",
     "call(\"fx\\\\sub\\\\tunnel\",\"go\");\n"},
    {"last line without line end", "scene", "int a;\nint b;", "int a;\nint b;"},
};

// Every row must succeed and leave error empty; the label goes into each failure so the failing
// row is named.
TEST(Preprocessor, RewritesLinesAsDocumented) {
    for (const Case& c : kCases) {
        PreprocessResult out;
        std::string error;
        // ASSERT returns from the whole test, so the rows after a failing one go unchecked.
        ASSERT_TRUE(preprocess(c.source, c.module, {}, out, error)) << c.what << ": " << error;
        EXPECT_EQ(out.text, c.processed) << c.what;
        EXPECT_EQ(error, "") << c.what;
    }
}

// Externs are recorded in declaration order. Those without a default get a value from their type:
// vector3 "0 0 0", color "0 0 0 0", string "", float "0". valueSet is expected true for all nine,
// including these.
TEST(Preprocessor, RecordsExternVariables) {
    PreprocessResult out;
    std::string error;
    const char* source =
        "extern float speed = 1.5f;\n"
        "extern vector3 pos;\n"
        "extern color tint;\n"
        "extern string label;\n"
        "extern string word = leaf;\n"
        "extern float plain;\n"
        "import extern global float shared = 3;\n"
        "extern enum mode = SLOW:0, FAST:1;\n"
        "extern int count = 4;\n";
    ASSERT_TRUE(preprocess(source, "scene", {}, out, error)) << error;
    struct Expected {
        const char *type, *name, *value;
        bool isGlobal, isImport;
    } expected[] = {
        {"float", "speed", "1.5", false, false},    {"vector3", "pos", "0 0 0", false, false},
        {"color", "tint", "0 0 0 0", false, false}, {"string", "label", "", false, false},
        {"string", "word", "leaf", false, false},   {"float", "plain", "0", false, false},
        {"float", "shared", "3", true, true},       {"enum", "mode", "FAST", false, false},
        {"int", "count", "4", false, false},
    };
    // The size is asserted first so the indexed loop below never reads past the recorded list.
    ASSERT_EQ(out.externs.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const script::ExternVariable& v = out.externs[i];
        EXPECT_EQ(v.type, expected[i].type) << i;
        EXPECT_EQ(v.name, expected[i].name) << i;
        EXPECT_EQ(v.value, expected[i].value) << i;
        EXPECT_EQ(v.isGlobal, expected[i].isGlobal) << i;
        EXPECT_EQ(v.isImport, expected[i].isImport) << i;
        EXPECT_TRUE(v.valueSet) << i;
    }
    // Index 1 is pos, the only vector3 line; the flag is checked for it alone.
    EXPECT_TRUE(out.externs[1].isVector3);
    std::map<std::string, int> items = {{"SLOW", 0}, {"FAST", 1}};
    // Index 7 is mode. Its value above is "FAST", while enumItems keeps each name with its number.
    EXPECT_EQ(out.externs[7].enumItems, items);
    // Every extern line was joined with the next: the nine file lines became one row.
    EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '\n'), 0);
}

// Each malformed line must make preprocess return false. The error must be the pre-filled text
// with the message added, which shows errors are appended.
TEST(Preprocessor, MalformedExternsFailWithTheirMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {"extern float x\n", "Syntax error on extern statement.  Missing semicolon"},
        {"extern speed;\n", "Syntax error on extern statement.  No type/name"},
        {"extern float = 2;\n", "Syntax error on extern statement.  No type/name"},
        {"extern enum mode = SLOW:0,FAST;\n", "Syntax error in extern enum statement"},
    };
    for (const auto& [source, message] : cases) {
        PreprocessResult out;
        std::string error = "earlier text|";
        EXPECT_FALSE(preprocess(source, "scene", {}, out, error)) << source;
        EXPECT_EQ(error, std::string("earlier text|") + message) << source;  // appended, never cleared
    }
}

// The disabled assertion becomes an empty row ending in "\r\n", so the output keeps three rows and
// the lines after it keep their numbers.
TEST(Preprocessor, DisabledAssertionsVanishKeepingRows) {
    PreprocessResult out;
    std::string error;
    PreprocessOptions options;
    options.assertsEnabled = false;
    ASSERT_TRUE(preprocess("void f() {\n  ZOR_ASSERT(false, \"m\");\n}\n", "scene", options, out, error));
    EXPECT_EQ(out.text, "void f() {\n\r\n}\n");
}

TEST(Preprocessor, TracingNamesModuleLinesAndEnd) {
    PreprocessResult out;
    std::string error;
    PreprocessOptions options;
    options.traceEnabled = true;
    const char* source =
        "int g;\r\n"
        "void f()\r\n"
        "{\r\n"
        "  if (g > 0) {\r\n"
        "    g = 0;\r\n"
        "  }\r\n"
        "}\r\n"
        "void h() { g = 1; }\n"
        "void k() {\n"
        "}\n";
    ASSERT_TRUE(preprocess(source, "scene", options, out, error));
    EXPECT_EQ(out.text,
              "int g;\r\n"
              "void f()\r\n"
              "{traceScriptInit(\"scene\");\n"
              "traceScript(4);    if (g > 0) {\r\n"
              "traceScript(5);      g = 0;\r\n"
              "traceScript(6);    }\r\n"
              "traceScriptEnd();  }\r\n"
              "void h() { g = 1; }\n"
              "void k() {traceScriptInit(\"scene\");\n"
              "traceScriptEnd();  }\n");
}

// sourceLineOfRow is indexed by zero-based output row and holds the file line on which that row
// ends.
TEST(Preprocessor, MapsProcessedRowsBackToFileLines) {
    PreprocessResult out;
    std::string error;
    ASSERT_TRUE(preprocess("extern float a;\nextern float b;\nint c;\nint d;\n", "scene", {}, out, error));
    // Row 1 holds file lines 1 to 3 and ends with line 3; row 2 is line 4.
    ASSERT_GE(out.sourceLineOfRow.size(), 2u);
    EXPECT_EQ(out.sourceLineOfRow[0], 3);
    EXPECT_EQ(out.sourceLineOfRow[1], 4);
}

}  // namespace
