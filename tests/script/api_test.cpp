/*
 * Tests of the script API table. Building an engine must accept every declaration. dumpApi must
 * list the declarations in registration order, with no unregistered marker and no blank line.
 * installRegistration must put a replacement routine at the place of the step it replaces, and
 * refuse a step that the host owns.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "script/api_table.h"
#include "script/resource_handle.h"

namespace {

// createScriptEngine collects every declaration the engine rejects into failures. The engine is
// released straight away because only the registration outcome is checked.
TEST(ScriptApi, EveryDeclarationIsAccepted) {
    std::vector<std::string> failures;
    asIScriptEngine* engine = script::createScriptEngine(&failures);
    engine->ShutDownAndRelease();
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// The expected entries are prefixes, such as "void transform_Twirl(", so each one matches a full
// declaration without spelling out all of it.
TEST(ScriptApi, DumpListsDeclarationsInRegistrationOrder) {
    std::ostringstream out;
    script::dumpApi(out);
    std::string text = out.str();
    std::vector<std::string> expectedInOrder = {
        "type string",
        "uint string::length() const",
        "type vec_int",
        "int& vec_int::opIndex(int)",
        "type vector3",
        "float vector3::x",
        "float vector3::length()",
        "float dot(vector3&in v1, vector3&in v2)",
        "vector3 cross(vector3&in v1, vector3&in v2)",
        "matrix4 getViewMatrix()",
        "void setProjectionMatrix(matrix4&in)",
        "vector3 vector3::opMul(const matrix4&in) const",
        "matrix4& matrixStack::getTop()",
        "void matrixStack::popWM()",
        "void transform_Twirl(",
        "type texture",
        "type physObject",
        "void arrayPhysObj::set(int, physObject&in)",
        "void arrayPhysObj::get(int, physObject&inout)",
        "void arrayMatrix4::enqueueN(int, matrix4)",
        "void testDebug(int, string, string, int)",
        "void traceScriptEnd()",
    };
    // Each search starts where the previous entry was found, so every entry must appear at or
    // after the one before it. That checks the order without requiring the entries to be adjacent.
    size_t at = 0;
    for (const std::string& line : expectedInOrder) {
        size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        at = found;
    }
    EXPECT_EQ(text.find("NOT REGISTERED"), std::string::npos);
    // One declaration per line, none empty.
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

// Registers the texture handle type plus a function returning 7 whose declaration is easy to find
// in the dump.
void registerProbeTexture(script::Registrar& r) {
    script::registerHandleType(r, "texture");
    r.function("int probeTextureFunction()", asFUNCTION(+[]() { return 7; }));
}

TEST(ScriptApi, InstalledRoutineReplacesTheStandInAtItsPlace) {
    // A step the host owns cannot be replaced (a step that does not exist cannot even be named).
    EXPECT_THROW(script::installRegistration(script::ApiStep::MathValueTypes, registerProbeTexture),
                 std::logic_error);
    // After this call, the dump should show the probe's declarations in the textures step, in
    // place of what that step registered before.
    script::installRegistration(script::ApiStep::Textures, registerProbeTexture);
    std::ostringstream out;
    script::dumpApi(out);
    std::string text = out.str();
    size_t texture = text.find("type texture\n");
    size_t probe = text.find("int probeTextureFunction()");
    size_t mesh = text.find("type mesh\n");
    EXPECT_NE(texture, std::string::npos);
    // Searching again from just past the first hit would find a second "type texture" if the
    // replaced routine had still run as well.
    EXPECT_EQ(text.find("type texture\n", texture + 1), std::string::npos);  // registered once
    EXPECT_LT(texture, probe);
    EXPECT_LT(probe, mesh);  // in the textures step, before the meshes step
    EXPECT_EQ(text.find("NOT REGISTERED"), std::string::npos);
}

}  // namespace
