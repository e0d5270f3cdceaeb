#include <gtest/gtest.h>

#include "script_test_support.h"

namespace {

using script_test::compileOk;
using script_test::scriplet;

TEST(Compile, SyntaxErrorShowsTheProcessedLineAndACaret) {
    script::ScriptHost host;
    std::string error;
    EXPECT_FALSE(host.compile("s", "void render(float t) {\n  int x = 1 +;\n}\n", error));
    EXPECT_EQ(error,
              "Syntax error in script\n"
              "section (2, 14) : Error   : Expected expression value\n"
              "section (2, 14) : Error   : Instead found ';'\n"
              "  int x = 1 +;\r\n"
              "             ^\r\n");
    EXPECT_EQ(host.findModule("s"), nullptr);
}

TEST(Compile, ErrorBelowExternsIsReportedRowsEarlier) {
    // The error stands in file line 5; each of the three extern lines was joined with the next.
    script::ScriptHost host;
    std::string error;
    EXPECT_FALSE(host.compile(
        "s", "extern float a;\nextern float b;\nextern float c;\nvoid render(float t) {\n  int x = 1 +;\n}\n",
        error));
    EXPECT_NE(error.find("section (2, 14) : Error"), std::string::npos) << error;
    EXPECT_NE(error.find("\n  int x = 1 +;\r\n             ^\r\n"), std::string::npos) << error;
}

TEST(Compile, IndentedExternIsLeftToTheCompilerWhichRejectsIt) {
    script::ScriptHost host;
    std::string error;
    EXPECT_FALSE(host.compile("s", scriplet("  extern float x;"), error));
    EXPECT_EQ(error.rfind("Syntax error in script\nsection (1, ", 0), 0u) << error;
    EXPECT_NE(error.find("  extern float x;\r\n"), std::string::npos) << error;
}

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

TEST(Compile, FindsEntryPointsAndLeavesAbsentOnesEmpty) {
    script::ScriptHost host;
    script::ScriptModule& m =
        compileOk(host, "s",
                  "void init() {}\nvoid preRender(float t) {}\nvoid render(float t) {}\n"
                  "void trigger(float t) {}\nvoid end(int wrongSignature) {}\n");
    EXPECT_NE(m.entryPoints[int(script::EntryKind::Init)], nullptr);
    EXPECT_NE(m.entryPoints[int(script::EntryKind::PreRender)], nullptr);
    EXPECT_NE(m.entryPoints[int(script::EntryKind::Render)], nullptr);
    EXPECT_NE(m.entryPoints[script::ScriptModule::kTrigger], nullptr);
    EXPECT_EQ(m.entryPoints[int(script::EntryKind::InitGlobals)], nullptr);
    EXPECT_EQ(m.entryPoints[int(script::EntryKind::Begin)], nullptr);
    EXPECT_EQ(m.entryPoints[int(script::EntryKind::End)], nullptr);
    EXPECT_FALSE(m.externsDirty);  // initGlobals ran right after compilation and transferred
}

TEST(Compile, EveryScripletGetsItsOwnEngine) {
    script::ScriptHost host;
    script::ScriptModule& a = compileOk(host, "a", scriplet("int shared = 1;"));
    script::ScriptModule& b = compileOk(host, "b", scriplet("int shared = 2;"));
    EXPECT_NE(a.engine, b.engine);
    EXPECT_EQ(script_test::global<int>(a, "shared"), 1);
    EXPECT_EQ(script_test::global<int>(b, "shared"), 2);
}

TEST(Compile, RunawayGlobalInitialiserIsStoppedByTheWatchdog) {
    script::ScriptHost host;
    host.scriptTimeoutSeconds = 0.05;
    std::string error;
    EXPECT_FALSE(host.compile(
        "s", scriplet("int forever() { while (true) {} return 0; }\nint g = forever();"), error));
    EXPECT_EQ(error.rfind("Syntax error in script\n", 0), 0u) << error;
}

}  // namespace
