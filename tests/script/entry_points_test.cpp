/*
 * Tests of how ScriptHost runs compiled scriplets. callEntry calls each entry point with the host
 * time. An assertion, an exception or the watchdog ends only the current call and prints once.
 * Trace values, include scope and script directory are set around calls and put back afterwards.
 * The named calls execScript* pass arguments, resolve scene names against the include prefix and
 * are cut off at a fixed nesting depth. A memory-backed store, installed as engine.database, shows
 * which script directory was current while a file was read. Every test uses its own ScriptHost.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "data/database.h"
#include "engine/engine.h"
#include "script/vector_n.h"
#include "script_test_support.h"

namespace {

using script_test::compileOk;
using script_test::global;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Every entry point appends its name (and the time it got) to `log`.
const char* kLogger =
    "string log;\n"
    "void initGlobals() { log += \"initGlobals \"; }\n"
    "void init() { log += \"init \"; }\n"
    "void begin() { log += \"begin \"; }\n"
    "void preRender(float t) { log += \"preRender=\" + t + \" \"; }\n"
    "void render(float t) { log += \"render=\" + t + \" \"; }\n"
    "void postRender(float t) { log += \"postRender=\" + t + \" \"; }\n"
    "void end() { log += \"end \"; }\n"
    "void died() { log += \"died \"; }\n"
    "void trigger(float t) { log += \"trigger \"; }\n";

// The single "initGlobals" comes from compilation. Kinds 1 to 7 then log init, begin, preRender,
// render, postRender, end and died in that order, and only the three that take a float get the
// host time, 2.5.
TEST(EntryPoints, EachKindCallsItsFunctionWithTheHostTime) {
    script::ScriptHost host;
    script::ScriptModule& m = compileOk(host, "s", kLogger);
    host.time = 2.5f;
    for (int kind = 1; kind <= 7; ++kind) host.callEntry("s", script::EntryKind(kind));
    EXPECT_EQ(global<std::string>(m, "log"),
              "initGlobals init begin preRender=2.5 render=2.5 postRender=2.5 end died ");
}

// Without an explicit call each log starts with the initGlobals run at compile time. Both scenes
// then receive the same host time, 7.25.
TEST(EntryPoints, ScenesOfOneFrameGetTheSameTime) {
    script::ScriptHost host;
    script::ScriptModule& a = compileOk(host, "a", kLogger);
    script::ScriptModule& b = compileOk(host, "b", kLogger);
    host.time = 7.25f;
    host.callEntry("a", script::EntryKind::Render);
    host.callEntry("b", script::EntryKind::Render);
    EXPECT_EQ(global<std::string>(a, "log"), "initGlobals render=7.25 ");
    EXPECT_EQ(global<std::string>(b, "log"), "initGlobals render=7.25 ");
}

// Neither an unknown scene nor a kind whose function is absent calls anything. Since render is
// never called, the log stays empty.
TEST(EntryPoints, MissingSceneOrFunctionDoesNothing) {
    script::ScriptHost host;
    script::ScriptModule& m = compileOk(host, "s", "string log;\nvoid render(float t) { log += \"r\"; }\n");
    host.callEntry("other", script::EntryKind::Render);
    for (int kind = 0; kind <= 7; ++kind) {
        if (kind != int(script::EntryKind::Render)) host.callEntry("s", script::EntryKind(kind));
    }
    EXPECT_EQ(global<std::string>(m, "log"), "");
}

// "with" reads back the 3 its initGlobals assigned, in six-decimal form. "without" reads back its
// defaults 1 2 3, reformatted the same way.
TEST(EntryPoints, ExternsAreReadBackAfterCompilationWithOrWithoutInitGlobals) {
    script::ScriptHost host;
    compileOk(host, "with", "extern float v = 1;\nvoid initGlobals() { v = 3; }\nvoid render(float t) {}\n");
    // Without initGlobals the defaults go in and come straight back out in the transfer's own format.
    compileOk(host, "without", "extern vector3 p = 1 2 3;\nvoid render(float t) {}\n");
    std::string value;
    ASSERT_TRUE(host.getExternText("with", "v", value));
    EXPECT_EQ(value, "3.000000");
    ASSERT_TRUE(host.getExternText("without", "p", value));
    EXPECT_EQ(value, "1.000000 2.000000 3.000000");
}

TEST(EntryPoints, FailedAssertionEndsTheCallWithTheFilesLineNumber) {
    script::ScriptHost host;
    script::ScriptModule& m = compileOk(host, "s",
                                        "extern float a;\n"
                                        "int progress = 0;\n"
                                        "void render(float t) {\n"
                                        "  progress = 1;\n"
                                        "  ZOR_ASSERT(progress == 2, \"progress must be 2\");\n"
                                        "  progress = 3;\n"
                                        "}\n");
    CaptureStdout();
    host.callEntry("s", script::EntryKind::Render);
    host.callEntry("s", script::EntryKind::Render);
    std::string printed = GetCapturedStdout();
    EXPECT_EQ(global<int>(m, "progress"), 1);
    EXPECT_FALSE(host.assertFailed);  // cleared after the call
    EXPECT_EQ(host.activeContext, nullptr);
    EXPECT_EQ(printed, "SCRIPT: [s] assertion failed, line 5: progress must be 2\n");  // once, not per frame
}

// Each call increments progress once and then stops at v[2] on a two-element array. After two
// calls progress is 2, and the += 10 never runs.
TEST(EntryPoints, ScriptExceptionEndsOnlyThatCallAndIsReportedOnce) {
    script::ScriptHost host;
    script::ScriptModule& m = compileOk(host, "s",
                                        "int progress = 0;\n"
                                        "void render(float t) {\n"
                                        "  progress++;\n"
                                        "  vec_int v(2);\n"
                                        "  v[2] = 1;\n"
                                        "  progress += 10;\n"
                                        "}\n");
    CaptureStdout();
    host.callEntry("s", script::EntryKind::Render);
    host.callEntry("s", script::EntryKind::Render);
    std::string printed = GetCapturedStdout();
    EXPECT_EQ(global<int>(m, "progress"), 2);
    EXPECT_EQ(printed, "SCRIPT: [s] exception in void render(float), line 5: Array Index Out of Bounds.\n");
}

// The stale trace scope and line are reset to "" and -1 when the entry point returns.
TEST(EntryPoints, TraceValuesAreResetAfterAnEntryPoint) {
    script::ScriptHost host;
    host.traceEnabled = true;
    compileOk(host, "s", "int g;\nvoid render(float t)\n{\n  g = 1;\n  g = 2;\n}\n");
    host.traceScope = "stale";
    host.callEntry("s", script::EntryKind::Render);
    EXPECT_EQ(host.traceScope, "");
    EXPECT_EQ(host.traceLine, -1);
}

// ---- current script directory ----

// A store that keys files by the asking script's directory + name, as the packed store does, and serves
// them from memory: what a script loads shows which directory the host passed during its call.
class MemoryStore : public data::ZorDatabase {
public:
    // Contents keyed by the full key, which is the script directory followed by the file name.
    std::map<std::string, std::string> files;

    bool isCached(const std::string& name, const std::string& scriptDir = {}) const override {
        return findEntry(cacheKey(name, scriptDir)) != nullptr;
    }
    int32_t fileSize(const std::string& name, const std::string& scriptDir = {}) override {
        auto it = files.find(cacheKey(name, scriptDir));
        return it == files.end() ? 0 : int32_t(it->second.size());
    }
    // The directory and the name are joined with no separator, so a directory must already end in
    // a backslash, as in "fx\\".
    std::string cacheKey(const std::string& name, const std::string& scriptDir = {}) const override {
        return scriptDir + name;
    }

protected:
    // On a hit, copies the entry into storage, which owns the bytes and is what bytes points at.
    // On a miss, appends the key to error and returns false.
    bool readBytes(const std::string&, const std::string& key, std::unique_ptr<char[]>& storage,
                   const char*& bytes, int32_t& size, std::string& error) override {
        auto it = files.find(key);
        if (it == files.end()) {
            error += key;
            return false;
        }
        storage.reset(new char[it->second.size()]);
        std::copy(it->second.begin(), it->second.end(), storage.get());
        bytes = storage.get();
        size = int32_t(it->second.size());
        return true;
    }
};

class ScriptDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        // The same file name in two directories: the values a script reads show which key was
        // used.
        store_.files["fx\\numbers.txt"] = "1.5 2.5\n-4";
        store_.files["numbers.txt"] = "9 9 9";
        engine.database = &store_;
    }
    void TearDown() override { engine.database = nullptr; }

    MemoryStore store_;
};

// Scene "fx\\tunnel" reads fx\numbers.txt, whose three values fill three of the four elements
// while the fourth stays 0. Scene "top" has no directory and reads the root file's 9 9 9.
TEST_F(ScriptDirectory, RelativeNamesResolveAgainstTheSceneDuringItsCalls) {
    script::ScriptHost host;
    const char* source =
        "vectorN v(4);\n"
        "void render(float t) { v.readFromFile(\"numbers.txt\"); }\n";
    script::ScriptModule& m = compileOk(host, "fx\\tunnel", source);
    host.callEntry("fx\\tunnel", script::EntryKind::Render);
    EXPECT_EQ(global<script::VectorN>(m, "v").elements, (std::vector<float>{1.5f, 2.5f, -4.0f, 0.0f}));
    EXPECT_EQ(host.scriptDir, "") << "outside calls no directory is current";

    script::ScriptModule& top = compileOk(host, "top", source);
    host.callEntry("top", script::EntryKind::Render);
    EXPECT_EQ(global<script::VectorN>(top, "v").elements, (std::vector<float>{9, 9, 9, 0}));
}

// The callee's directory applies during the named call, and the caller's "caller\\" is back
// afterwards. The two-element vector takes only 1.5 and 2.5 from the file.
TEST_F(ScriptDirectory, NamedCallsUseTheCalleesDirectoryAndRestoreTheCallers) {
    script::ScriptHost host;
    script::ScriptModule& m = compileOk(host, "fx\\tunnel",
                                        "vectorN v(2);\nvoid load() { v.readFromFile(\"numbers.txt\"); }\n"
                                        "void render(float t) {}\n");
    host.scriptDir = "caller\\";
    host.execScriptNoArg("fx\\tunnel", "load");
    // scriptDir is cleared after the check so the host does not keep the fake caller directory.
    EXPECT_EQ(host.scriptDir, "caller\\");
    host.scriptDir.clear();
    EXPECT_EQ(global<script::VectorN>(m, "v").elements, (std::vector<float>{1.5f, 2.5f}));
}

// The 7 set before the failed read and the untouched 0 show that nothing was overwritten.
TEST_F(ScriptDirectory, UnreadableFileLeavesTheValuesAndSaysWhy) {
    script::ScriptHost host;
    script::ScriptModule& m = compileOk(
        host, "s", "vectorN v(2);\nvoid render(float t) { v.set(0, 7); v.readFromFile(\"absent.txt\"); }\n");
    CaptureStdout();
    host.callEntry("s", script::EntryKind::Render);
    EXPECT_EQ(GetCapturedStdout(), "SCRIPT: vectorN.readFromFile: cannot load absent.txt\n");
    EXPECT_EQ(global<script::VectorN>(m, "v").elements, (std::vector<float>{7, 0}));
}

// ---- named calls ----

const char* kCallee =
    "float gotFloat = -1; int gotInt = -1; int calls = 0;\n"
    "void noArg() { calls++; traceScriptInit(\"inner\"); traceScript(99); }\n"
    "void oneFloat(float f) { gotFloat = f; }\n"
    "void floatInt(float f, int i) { gotFloat = f; gotInt = i; }\n"
    "void fill(int w, int h, vectorN &inout buf) { for (int i = 0; i < w * h; i++) buf.set(i, i * 10 + w); "
    "}\n"
    "void wrongFill(int w, int h, string &inout s) { s = \"overwritten\"; }\n"
    "void overloaded() {}\nvoid overloaded(int a) {}\n"
    "void render(float t) {}\n";

// noArg sets its own trace values through traceScriptInit and traceScript, yet the caller's
// "outer" and 12 are restored afterwards.
TEST(NamedCalls, PassTheirArgumentsAndKeepTheCallersTraceValues) {
    script::ScriptHost host;
    script::ScriptModule& m = compileOk(host, "s", kCallee);
    host.traceScope = "outer";
    host.traceLine = 12;
    host.execScriptNoArg("s", "noArg");
    EXPECT_EQ(global<int>(m, "calls"), 1);
    EXPECT_EQ(host.traceScope, "outer");
    EXPECT_EQ(host.traceLine, 12);
    host.execScript1Float("s", "oneFloat", 0.75f);
    EXPECT_EQ(global<float>(m, "gotFloat"), 0.75f);
    host.execScript1Float1Int("s", "floatInt", 1.25f, -7);
    EXPECT_EQ(global<float>(m, "gotFloat"), 1.25f);
    EXPECT_EQ(global<int>(m, "gotInt"), -7);
}

// view points at the caller's array, so fill writes i * 10 + w with w = 3 straight into texels: 3,
// 13, up to 53.
TEST(NamedCalls, ObjectArgumentIsTheCallersBuffer) {
    script::ScriptHost host;
    compileOk(host, "s", kCallee);
    float texels[6] = {};
    script::VectorN view;
    view.viewData = texels;
    view.viewCount = 6;
    host.execScript2Int1Object("s", "fill", 3, 2, &view);
    EXPECT_EQ(std::vector<float>(texels, texels + 6), (std::vector<float>{3, 13, 23, 33, 43, 53}));

    // A function whose third parameter is not a vectorN never sees the buffer.
    CaptureStdout();
    host.execScript2Int1Object("s", "wrongFill", 3, 2, &view);
    EXPECT_NE(GetCapturedStdout().find("wrongFill does not take (int,int,vectorN)"), std::string::npos);
}

// Only the missing scene called through execScriptNoArg prints anything. The missing function, the
// ambiguous overloaded name and the missing scene for execScript1Float print nothing. calls stays
// 0, so nothing ran.
TEST(NamedCalls, MissingTargetsAndAmbiguousNames) {
    script::ScriptHost host;
    script::ScriptModule& m = compileOk(host, "s", kCallee);
    CaptureStdout();
    host.execScriptNoArg("nosuchscene", "noArg");
    host.execScriptNoArg("s", "nosuchfunction");
    host.execScriptNoArg("s", "overloaded");
    host.execScript1Float("nosuchscene", "oneFloat", 1.0f);
    EXPECT_EQ(GetCapturedStdout(), "execScriptNoArg not found: nosuchscene\n");
    EXPECT_EQ(global<int>(m, "calls"), 0);
}

// While includeScope is set, "b" is found as part.demo_b, and a name that already carries the
// prefix is found as it is. The two calls make calls equal 2.
TEST(NamedCalls, SiblingsInAnIncludeAreNamedWithoutThePrefix) {
    script::ScriptHost host;
    script::ScriptModule& sibling = compileOk(host, "part.demo_b", kCallee);
    compileOk(host, "plain", kCallee);
    host.includeScope = "part.demo_";  // as while an entry point of part.demo_a runs
    host.execScriptNoArg("b", "noArg");
    host.execScriptNoArg("part.demo_b", "noArg");  // an already prefixed name stays as it is
    EXPECT_EQ(global<int>(sibling, "calls"), 2);
    CaptureStdout();
    host.execScriptNoArg("plain", "noArg");  // outside the include only with its own prefix
    EXPECT_EQ(GetCapturedStdout(), "execScriptNoArg not found: plain\n");
}

// The scope is set to the "part.demo_" prefix only while the scene runs, and is empty once
// callEntry returns.
TEST(NamedCalls, IncludeScopeIsSetOnlyWhileAnIncludedSceneRuns) {
    script::ScriptHost host;
    compileOk(host, "part.demo_a", kCallee);
    host.callEntry("part.demo_a", script::EntryKind::Render);
    EXPECT_EQ(host.includeScope, "");
}

// A scene function that calls itself through the host, as a script would through a scene-function call.
script::ScriptHost* recursionHost = nullptr;
// A plain cdecl function gets no host argument, so it reaches the host through the global
// recursionHost.
void callSelf() {
    recursionHost->execScriptNoArg("s", "recurse");
}

// The context is unprepared so the module can be rebuilt with recurse and depth. ResetGlobalVars
// runs the new globals' initialisers. Each nested call raises depth before calling itself again,
// so depth ends at kMaxNamedCallDepth, where the next call is refused and reported once.
TEST(NamedCalls, EndlessRecursionIsCutOff) {
    script::ScriptHost host;
    script::ScriptModule& m = compileOk(host, "s", kCallee);
    // The scene-function calls of the utility library live elsewhere: give this engine a stand-in and
    // rebuild the module with a function that uses it.
    ASSERT_GE(m.engine->RegisterGlobalFunction("void callSelf()", asFUNCTION(callSelf), asCALL_CDECL), 0);
    const char* source = "int depth = 0;\nvoid recurse() { depth++; callSelf(); }\n";
    m.context->Unprepare();
    m.module->AddScriptSection("section", source, strlen(source));
    ASSERT_GE(m.module->Build(), 0);
    m.module->ResetGlobalVars(nullptr);
    recursionHost = &host;
    CaptureStdout();
    host.execScriptNoArg("s", "recurse");
    std::string printed = GetCapturedStdout();
    EXPECT_EQ(global<int>(m, "depth"), script::ScriptHost::kMaxNamedCallDepth);
    EXPECT_EQ(printed, "SCRIPT: [s] recurse: scene functions nested deeper than 64 calls; not called\n");
}

// ---- watchdog ----

TEST(Watchdog, StopsARunawayEntryPointAndNamedCall) {
    // The first render loops forever because frames == 1, and spin always loops, so the watchdog
    // stops both. The second render finds frames already 1, reaches 2 and finishes.
    script::ScriptHost host;
    host.scriptTimeoutSeconds = 0.05;
    script::ScriptModule& m = compileOk(host, "s",
                                        "int frames = 0;\n"
                                        "void spin() { while (true) {} }\n"
                                        "void render(float t) { frames++; if (frames == 1) for (;;) {} }\n");
    CaptureStdout();
    host.callEntry("s", script::EntryKind::Render);
    host.execScriptNoArg("s", "spin");
    host.callEntry("s", script::EntryKind::Render);  // the scene keeps playing afterwards
    std::string printed = GetCapturedStdout();
    EXPECT_EQ(global<int>(m, "frames"), 2);
    EXPECT_NE(printed.find("SCRIPT: [s] void render(float) ran longer than 0.05 s and was stopped"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("SCRIPT: [s] void spin() ran longer than 0.05 s and was stopped"),
              std::string::npos)
        << printed;
}

// A limit of zero turns the watchdog off, so all 3000000 iterations finish.
TEST(Watchdog, ZeroLimitLetsLongCallsFinish) {
    script::ScriptHost host;
    host.scriptTimeoutSeconds = 0;
    script::ScriptModule& m =
        compileOk(host, "s", "int n = 0;\nvoid render(float t) { for (int i = 0; i < 3000000; i++) n++; }\n");
    host.callEntry("s", script::EntryKind::Render);
    EXPECT_EQ(global<int>(m, "n"), 3000000);
}

}  // namespace
