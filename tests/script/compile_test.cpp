/*
 * Tests of ScriptHost::compile. They cover error texts that give the file, line, column and a
 * caret; extern lines being joined before compilation while errors still point at file lines;
 * nesting limits enforced before the compiler runs; fixed failure messages; entry-point lookup; a
 * separate engine per scriplet; and global initialisers that fail or never finish. A failed
 * compile leaves no module under the name, as the findModule checks show.
 */
#include <gtest/gtest.h>

#include "script/nesting_limit.h"
#include "script_test_support.h"

namespace {

using script_test::compileOk;
using script_test::scriplet;

TEST(Compile, SyntaxErrorNamesTheFileAndShowsTheLineAndACaret) {
    script::ScriptHost host;
    std::string error;
    // Column 14 is the ';' in "  int x = 1 +;". The echoed source line and its caret line end in
    // "\r\n", while the header lines end in "\n".
    EXPECT_FALSE(host.compile("s", "void render(float t) {\n  int x = 1 +;\n}\n", error, "scenes\\s.as"));
    EXPECT_EQ(error,
              "Syntax error in script\n"
              "scenes\\s.as (2, 14) : Error   : Expected expression value\n"
              "scenes\\s.as (2, 14) : Error   : Instead found ';'\n"
              "  int x = 1 +;\r\n"
              "             ^\r\n");
    EXPECT_EQ(host.findModule("s"), nullptr);
}

// Each extern line is joined with the next before the compiler sees the text; the message still names
// the line of the file, its own column, and shows that line.
TEST(Compile, ErrorBelowExternsIsReportedAtItsOwnLine) {
    const struct {
        std::string source, place, shown;
    } cases[] = {
        {"extern float a;\nextern float b;\nextern float c;\nvoid render(float t) {\n  int x = 1 +;\n}\n",
         "s.as (5, 14) : Error", "\n  int x = 1 +;\r\n             ^\r\n"},
        // The error on the line an extern was joined with.
        {"extern float a = 1;\nint y = 2 +;\nvoid render(float t) {}\n", "s.as (2, 12) : Error",
         "\nint y = 2 +;\r\n           ^\r\n"},
    };
    for (const auto& c : cases) {
        script::ScriptHost host;
        std::string error;
        EXPECT_FALSE(host.compile("s", c.source, error, "s.as"));
        EXPECT_NE(error.find(c.place), std::string::npos) << error;
        EXPECT_NE(error.find(c.shown), std::string::npos) << error;
    }
}

TEST(Compile, IndentedExternIsLeftToTheCompilerWhichRejectsIt) {
    script::ScriptHost host;
    std::string error;
    EXPECT_FALSE(host.compile("s", scriplet("  extern float x;"), error, "s.as"));
    EXPECT_EQ(error.rfind("Syntax error in script\ns.as (1, ", 0), 0u) << error;
    EXPECT_NE(error.find("  extern float x;\r\n"), std::string::npos) << error;
}

// Nesting the compiler would recurse through until the stack ends (or compile for minutes) is refused
// before the compiler sees it, with the place it goes too deep; nesting below the limits compiles.
TEST(Compile, NestingBeyondTheLimitsIsRefusedWithItsPlace) {
    auto repeat = [](const std::string& text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += text;
        return out;
    };
    // The passing bracket case stays two levels under kMaxNesting. Each failing case goes far past
    // the limit: 5000 brackets or calls, or 3000 nested statements or assignments.
    const int limit = script::kMaxNesting;
    const struct {
        std::string what, body;
        bool compiles;
        std::string message;
    } cases[] = {
        {"brackets at the limit", "float x = " + repeat("(", limit - 2) + "1" + repeat(")", limit - 2) + ";",
         true, ""},
        {"brackets past it", "float x = " + repeat("(", 5000) + "1" + repeat(")", 5000) + ";", false,
         "nested deeper than 1000 levels"},
        {"nested calls", "float x = " + repeat("abs(", 5000) + "1" + repeat(")", 5000) + ";", false,
         "nested deeper than 1000 levels"},
        {"else-if chain", "int a = 0; if (a == 0) a = 1;" + repeat(" else if (a == 1) a = 2;", 3000), false,
         "nested deeper than 1000 levels"},
        {"if inside if", "int a = 0; " + repeat("if (a == 0) ", 3000) + "a = 1;", false,
         "nested deeper than 1000 levels"},
        {"chained assignments", "int a = 0; " + repeat("a = ", 3000) + "1;", false,
         "nested deeper than 1000 levels"},
        {"chained conditions", "int a = 0; int b = " + repeat("a == 0 ? 1 : ", 100) + "2;", false,
         "more than 64 conditions (?:) in one statement"},
        {"conditions in separate statements", "int a = 0;" + repeat(" a = a == 0 ? 1 : 2;", 500), true, ""},
        {"many short else-if chains", repeat("if (t > 0) t = 1; else if (t < 0) t = 2; else t = 3;\n", 2000),
         true, ""},
        {"brackets in strings and comments",
         "string s = '(((((';\n// " + repeat("(", 5000) + "\n/* " + repeat("{", 5000) + " */", true, ""},
    };
    // Cases that belong together in pairs. 100 conditions in one statement exceed the 64 limit,
    // while 500 statements with one condition each compile, so conditions are counted per
    // statement. 2000 short else-if chains compile, so depth does not add up across statements.
    // Brackets inside strings and comments do not count at all.
    for (const auto& c : cases) {
        script::ScriptHost host;
        std::string error;
        const bool compiled =
            host.compile("s", "void render(float t) {\n" + c.body + "\n}\n", error, "deep.as");
        // The error is cut to 300 characters because the failing sources are thousands of
        // characters long.
        EXPECT_EQ(compiled, c.compiles) << c.what << ": " << error.substr(0, 300);
        if (!c.compiles) {
            EXPECT_EQ(error.rfind("Syntax error in script\ndeep.as (2, ", 0), 0u)
                << c.what << ": " << error.substr(0, 300);
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error.substr(0, 300);
        }
    }
}

// These failures carry no file position. A render() without a float parameter is reported the same
// way as a missing one.
TEST(Compile, FailuresAndTheirTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"void main() {}\n", "No render() function"},
        {"void render() {}\n", "No render() function"},  // the entry point takes the time
        {"extern float x\nvoid render(float t) {}\n", "Syntax error on extern statement.  Missing semicolon"},
        {"extern enum m = A:0,B;\nvoid render(float t) {}\n", "Syntax error in extern enum statement"},
    };
    for (const auto& [source, message] : cases) {
        script::ScriptHost host;
        std::string error;
        EXPECT_FALSE(host.compile("s", source, error)) << source;
        EXPECT_EQ(error, message) << source;
        EXPECT_EQ(host.findModule("s"), nullptr) << source;
    }
}

// end(int) has the wrong signature and stays empty. This shows that entry points are matched by
// their whole declaration, not by name alone.
TEST(Compile, FindsEntryPointsAndLeavesAbsentOnesEmpty) {
    script::ScriptHost host;
    script::ScriptModule& m =
        compileOk(host, "s",
                  "void init() {}\nvoid preRender(float t) {}\nvoid render(float t) {}\n"
                  "void trigger(float t) {}\nvoid end(int wrongSignature) {}\n");
    EXPECT_NE(m.entryPoints[int(script::EntryKind::Init)], nullptr);
    EXPECT_NE(m.entryPoints[int(script::EntryKind::PreRender)], nullptr);
    EXPECT_NE(m.entryPoints[int(script::EntryKind::Render)], nullptr);
    // The trigger slot is indexed by ScriptModule::kTrigger rather than by an EntryKind value.
    EXPECT_NE(m.entryPoints[script::ScriptModule::kTrigger], nullptr);
    EXPECT_EQ(m.entryPoints[int(script::EntryKind::InitGlobals)], nullptr);
    EXPECT_EQ(m.entryPoints[int(script::EntryKind::Begin)], nullptr);
    EXPECT_EQ(m.entryPoints[int(script::EntryKind::End)], nullptr);
    EXPECT_FALSE(m.externsDirty);  // initGlobals ran right after compilation and transferred
}

// Both scriplets declare a global named "shared". Each keeps its own value because each has its
// own engine.
TEST(Compile, EveryScripletGetsItsOwnEngine) {
    script::ScriptHost host;
    script::ScriptModule& a = compileOk(host, "a", scriplet("int shared = 1;"));
    script::ScriptModule& b = compileOk(host, "b", scriplet("int shared = 2;"));
    EXPECT_NE(a.engine, b.engine);
    EXPECT_EQ(script_test::global<int>(a, "shared"), 1);
    EXPECT_EQ(script_test::global<int>(b, "shared"), 2);
}

// The watchdog also covers global initialisers run during compilation. The message names the file,
// the limit and the option that sets it.
TEST(Compile, RunawayGlobalInitialiserIsStoppedByTheWatchdog) {
    script::ScriptHost host;
    host.scriptTimeoutSeconds = 0.05;
    std::string error;
    EXPECT_FALSE(host.compile(
        "s", scriplet("int forever() { while (true) {} return 0; }\nint g = forever();"), error, "s.as"));
    EXPECT_EQ(error,
              "Global variables could not be initialised\ns.as: stopped after 0.05 s (--script-timeout)\n");
}

// A global initialiser that raises an exception is no syntax error: the message says which line did.
TEST(Compile, AGlobalInitialiserThatFailsSaysWhere) {
    script::ScriptHost host;
    std::string error;
    EXPECT_FALSE(host.compile(
        "s", "extern float a;\nint ok = 1;\nvectorN huge(1000000000);\nvoid render(float t) {}\n", error,
        "s.as"));
    EXPECT_EQ(error.rfind("Global variables could not be initialised\ns.as (3, ", 0), 0u) << error;
    EXPECT_NE(error.find("script memory: a vectorN of 4000000000 bytes"), std::string::npos) << error;
    EXPECT_NE(error.find("\nvectorN huge(1000000000);\r\n"), std::string::npos) << error;
}

}  // namespace
