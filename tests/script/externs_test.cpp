/*
 * Tests how the host moves extern values between text records, kept per scene, and the globals of
 * a compiled script module. setExtern stores text and sets the module's externsDirty flag. The
 * value reaches the script only at the next callEntry. After a render call, the script's values
 * are read back into the text, which is rewritten only where it differs. The tests also cover
 * undeclared names, host-declared records, settings given before compilation, and publishing
 * values from one scene to another. The Externs fixture compiles kScriplet anew for each test, so
 * no test sees another's changes.
 */
#include <gtest/gtest.h>

#include "platform/dx/math.h"
#include "script_test_support.h"

namespace {

using script_test::compileOk;
using script_test::global;

std::string text(const script::ScriptHost& host, const char* scene, const char* name) {
    std::string value;
    if (!host.getExternText(scene, name, value)) return "<none>";
    return value;
}

// A scriplet whose render() copies the `next*` globals into the externs, so a test can make the
// script change a value and then watch the read-back.
const char* kScriplet =
    "extern float speed = 1.5f;\n"
    "extern vector3 pos = 1 2 3;\n"
    "extern color tint = 0.5 0.5 0.5 1;\n"
    "extern string label = hello;\n"
    "extern enum mode = SLOW:0,FAST:1;\n"
    "extern int notTransferred = 5;\n"
    "bool change = false;\n"
    "float nextSpeed; vector3 nextPos; float nextRed; string nextLabel; int nextMode;\n"
    "void render(float t) {\n"
    "  if (!change) return;\n"
    "  speed = nextSpeed; pos = nextPos; tint.r = nextRed; label = nextLabel; mode = nextMode;\n"
    "}\n";

class Externs : public ::testing::Test {
protected:
    script::ScriptHost host;
    // Points into the host's module table and is only valid while this fixture's host lives.
    script::ScriptModule* m = nullptr;
    void SetUp() override { m = &compileOk(host, "s", kScriplet); }
};

TEST_F(Externs, DefaultsReachTheScriptAtCompilation) {
    EXPECT_FLOAT_EQ(global<float>(*m, "speed"), 1.5f);
    dx::Vector3 pos = global<dx::Vector3>(*m, "pos");
    EXPECT_EQ(pos.x, 1.0f);
    EXPECT_EQ(pos.z, 3.0f);
    EXPECT_FLOAT_EQ(global<dx::Color>(*m, "tint").g, 0.5f);
    EXPECT_EQ(global<std::string>(*m, "label"), "hello");
    EXPECT_EQ(global<int>(*m, "mode"), 1);            // the last item is the default
    EXPECT_EQ(global<int>(*m, "notTransferred"), 0);  // other types are declared, never written
    // The read-back right after compilation rewrote only what the script holds differently as text.
    EXPECT_EQ(text(host, "s", "speed"), "1.5");
    // Unlike speed, whose "1.5" is kept, the vector and colour texts are rewritten in the host's
    // own format: six decimals for vector3, and three decimals and no alpha for color.
    EXPECT_EQ(text(host, "s", "pos"), "1.000000 2.000000 3.000000");
    EXPECT_EQ(text(host, "s", "tint"), "0.500 0.500 0.500");
    EXPECT_EQ(text(host, "s", "mode"), "FAST");
}

TEST_F(Externs, SettingsAreWrittenInBeforeTheNextCall) {
    struct In {
        const char *name, *value;
    } settings[] = {{"speed", "4.25"},
                    {"pos", "1e10 5 -1e10"},
                    {"tint", "0.1 0.2 0.3"},
                    {"label", "two words"},
                    {"mode", "SLOW"}};
    // Alpha is set in the script first, so the check below can show the transfer never touches it.
    global<dx::Color>(*m, "tint").a = 0.75f;
    // None of these reach the script yet. They only mark the module dirty until the Init call
    // below writes them in.
    for (const In& s : settings) host.setExtern(s.name, s.value, "s");
    EXPECT_TRUE(m->externsDirty);
    host.callEntry("s", script::EntryKind::Init);
    EXPECT_FLOAT_EQ(global<float>(*m, "speed"), 4.25f);
    dx::Vector3 pos = global<dx::Vector3>(*m, "pos");
    EXPECT_EQ(pos.x, 9e9f);  // clamped from above only
    EXPECT_EQ(pos.y, 5.0f);
    EXPECT_EQ(pos.z, -1e10f);
    dx::Color tint = global<dx::Color>(*m, "tint");
    EXPECT_FLOAT_EQ(tint.r, 0.1f);
    EXPECT_FLOAT_EQ(tint.b, 0.3f);
    EXPECT_FLOAT_EQ(tint.a, 0.75f);  // alpha is never transferred
    EXPECT_EQ(global<std::string>(*m, "label"), "two words");
    EXPECT_EQ(global<int>(*m, "mode"), 0);
}

// "1 2" has only two numbers, so the whole vector is written as zero rather than filling the first
// two parts.
TEST_F(Externs, IncompleteVectorTextGivesZero) {
    host.setExtern("pos", "1 2", "s");
    host.callEntry("s", script::EntryKind::Init);
    dx::Vector3 pos = global<dx::Vector3>(*m, "pos");
    EXPECT_EQ(pos.x, 0.0f);
    EXPECT_EQ(pos.y, 0.0f);
}

TEST_F(Externs, UnknownEnumItemReadsAsZeroAndJoinsTheList) {
    // The first Init writes the compile-time state, so the second call transfers only the unknown
    // item, which reads as 0, the same number as SLOW.
    host.callEntry("s", script::EntryKind::Init);
    host.setExtern("mode", "MEDIUM", "s");
    host.callEntry("s", script::EntryKind::Init);
    EXPECT_EQ(global<int>(*m, "mode"), 0);
}

// With change set, render copies every next* global into the externs. The read-back then gives
// floats six decimals and tint three, with only red changed from 0.5 to 1.
TEST_F(Externs, RenderChangesAreReadBack) {
    global<bool>(*m, "change") = true;
    global<float>(*m, "nextSpeed") = 7.0f;
    global<dx::Vector3>(*m, "nextPos") = {0.5f, -1.0f, 2.0f};
    global<float>(*m, "nextRed") = 1.0f;
    global<std::string>(*m, "nextLabel") = "bye";
    global<int>(*m, "nextMode") = 0;
    host.callEntry("s", script::EntryKind::Render);
    EXPECT_EQ(text(host, "s", "speed"), "7.000000");
    EXPECT_EQ(text(host, "s", "pos"), "0.500000 -1.000000 2.000000");
    EXPECT_EQ(text(host, "s", "tint"), "1.000 0.500 0.500");
    EXPECT_EQ(text(host, "s", "label"), "bye");
    EXPECT_EQ(text(host, "s", "mode"), "SLOW");
    EXPECT_TRUE(m->externsDirty);  // read-back values count as new for the next call

    global<int>(*m, "nextMode") = 7;  // no item has that number: the text stays
    host.callEntry("s", script::EntryKind::Render);
    EXPECT_EQ(text(host, "s", "mode"), "SLOW");
}

TEST_F(Externs, OtherEntryPointsDoNotReadBack) {
    global<bool>(*m, "change") = true;
    global<float>(*m, "nextSpeed") = 7.0f;
    host.callEntry("s", script::EntryKind::PostRender);  // absent: nothing at all
    // Written straight into the script. If Init read back, the text would become "8.000000"
    // instead of staying "1.5".
    global<float>(*m, "speed") = 8.0f;
    host.callEntry("s", script::EntryKind::Init);
    EXPECT_EQ(text(host, "s", "speed"), "1.5");
}

TEST(ExternFloatRule, ReadsBackOnlyARealChange) {
    // The text keeps the author's spelling while the script holds the same float; a text of 0 with a
    // non-zero script value is a change (the relative difference is infinite).
    struct Case {
        const char* text;
        float script;
        const char* after;
    } cases[] = {{"0.1", 0.1f, "0.1"},    {"1e3", 1000.0f, "1e3"},         {"0", 0.0f, "0"},
                 {"0", 2.0f, "2.000000"}, {"0.1", 0.1000001f, "0.100000"}, {"-3", 3.0f, "3.000000"}};
    for (const Case& c : cases) {
        // A fresh host and module for each case, so no record or dirty flag carries over between
        // cases.
        script::ScriptHost host;
        script::ScriptModule& m =
            compileOk(host, "s", "extern float v;\nfloat next;\nvoid render(float t) { v = next; }\n");
        host.setExtern("v", c.text, "s");
        global<float>(m, "next") = c.script;
        host.callEntry("s", script::EntryKind::Render);
        EXPECT_EQ(text(host, "s", "v"), c.after) << c.text << " vs " << c.script;
    }
}

TEST(ExternRecords, UndeclaredSettingsVanishButHostDeclarationsStay) {
    script::ScriptHost host;
    compileOk(host, "s", script_test::scriplet("float plainGlobal = 1;"));
    // "nothing" names no script global. It is readable until the next call, which drops it, while
    // the host-declared script_pos_x is kept.
    host.setExtern("nothing", "3", "s");
    host.declareExtern("script_pos_x", "float", "s", "4");
    host.setExtern("plainGlobal", "6", "s");  // a float global need not be declared extern
    EXPECT_EQ(text(host, "s", "nothing"), "3");
    host.callEntry("s", script::EntryKind::Init);
    EXPECT_EQ(text(host, "s", "nothing"), "<none>");
    EXPECT_EQ(text(host, "s", "script_pos_x"), "4");
    EXPECT_FLOAT_EQ(global<float>(*host.findModule("s"), "plainGlobal"), 6.0f);
    float x = 0;
    EXPECT_TRUE(host.getExternFloat("script_pos_x", "s", x));
    EXPECT_EQ(x, 4.0f);
    // The dropped record no longer answers as a float.
    EXPECT_FALSE(host.getExternFloat("nothing", "s", x));
}

TEST(ExternRecords, SettingOfTheWrongTypeLeavesTheScriptVariableAlone) {
    script::ScriptHost host;
    script::ScriptModule& m = compileOk(host, "s", script_test::scriplet("string name = \"kept\";"));
    // The record is kept as text, but the string global keeps "kept" because the types do not
    // match.
    host.setExtern("name", "3", "s");  // a "float" record for a string global
    host.callEntry("s", script::EntryKind::Init);
    EXPECT_EQ(global<std::string>(m, "name"), "kept");
    EXPECT_EQ(text(host, "s", "name"), "3");
}

TEST(ExternRecords, PendingValuesMergeAtCompilation) {
    script::ScriptHost host;
    // No module "s" exists yet, so these settings wait in pendingExterns under the scene name.
    host.setExtern("speed", "9", "s");
    host.declareExtern("script_time_start", "float", "s", "12.5");
    host.declareExtern("jstk_record_id", "float", "seq", "-1");
    float id = 0;
    EXPECT_TRUE(host.getExternFloat("jstk_record_id", "seq", id));  // readable without a module
    EXPECT_EQ(id, -1.0f);

    // Compilation merges the pending setting: speed becomes 9, not its default of 1, and the
    // scene's pending entry is removed.
    script::ScriptModule& m = compileOk(host, "s", "extern float speed = 1;\nvoid render(float t) {}\n");
    EXPECT_FLOAT_EQ(global<float>(m, "speed"), 9.0f);
    EXPECT_EQ(host.pendingExterns.count("s"), 0u);
    EXPECT_EQ(text(host, "s", "script_time_start"), "12.5");
    host.callEntry("s", script::EntryKind::Render);
    EXPECT_EQ(text(host, "s", "script_time_start"), "12.5");  // host-only: survives every transfer
}

TEST(ExternRecords, PublishedValuesReachImporters) {
    script::ScriptHost host;
    // "extern global" lets a publish its value; each render adds 1, so after one render the value
    // is 2 + 1 = 3.
    compileOk(host, "a", "extern global float level = 2;\nvoid render(float t) { level = level + 1; }\n");
    script::ScriptModule& b = compileOk(host, "b", "import extern float level;\nvoid render(float t) {}\n");
    host.callEntry("a", script::EntryKind::Render);  // a's text becomes 3
    // The list includes a scene with no module; the call still completes, and b's record gets a's
    // text.
    host.publishExterns({"a", "b", "nosuchscene"});
    EXPECT_EQ(text(host, "b", "level"), "3.000000");
    EXPECT_TRUE(b.externsDirty);
    // b's dirty flag makes this call write 3 into b's own level global.
    host.callEntry("b", script::EntryKind::Render);
    EXPECT_FLOAT_EQ(global<float>(b, "level"), 3.0f);
}

}  // namespace
