#include "script/api_table.h"

#include <map>
#include <ostream>
#include <stdexcept>

#include "script/debug_functions.h"
#include "script/math_types.h"
#include "script/matrix_stack_type.h"
#include "script/resource_arrays.h"
#include "script/resource_handle.h"
#include "script/script_string.h"
#include "script/typed_vectors.h"
#include "script/vector_n.h"

namespace script {

namespace {

void registerStringAndArrays(Registrar& r) {
    registerScriptString(r);
    registerTypedVectors(r);
}

void registerMathValueTypes(Registrar& r) {
    registerMathTypes(r);
    registerMatrixStack(r);
    registerVectorN(r);
}

// Stand-ins until the renderers and the physics scene install their routines: the handle types exist as
// empty handles, so the resource arrays (and scripts declaring such variables) already compile. Each
// owner's installed routine registers the handle type itself (registerHandleType) and then its functions.
void registerTextureType(Registrar& r) {
    registerHandleType(r, "texture");
}
void registerMeshType(Registrar& r) {
    registerHandleType(r, "mesh");
}
void registerPhysicsObjectType(Registrar& r) {
    registerHandleType(r, "physObject");
}

void configure(asIScriptEngine* engine) {
    // Scriplets pass values by "&inout" and "&out" reference (int, float, string, vector3 ...).
    engine->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, true);
    // Global initialisers run later in the host's context, under the watchdog.
    engine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, false);
}

}  // namespace

const std::vector<RegistrationStep>& registrationOrder() {
    // THE ORDER OF THE SCRIPT API. Add a subsystem's routine at its place in this list.
    static const std::vector<RegistrationStep> steps = {
        {"string, vec_int, vec_float, vec_string", registerStringAndArrays, false},
        {"math value types", registerMathValueTypes, false},
        {"textures, surfaces and render targets", registerTextureType, true},
        {"effects", nullptr, true},
        {"meshes, vertex buffers, skinned meshes, lines, trails, CSG meshes, billboards", registerMeshType,
         true},
        {"fonts", nullptr, true},
        {"render state, camera, lights and materials", nullptr, true},
        {"post-processing", nullptr, true},
        {"physics", registerPhysicsObjectType, true},
        {"music", nullptr, true},
        {"space partition", nullptr, true},
        {"PRT", nullptr, true},
        {"render blocks", nullptr, true},
        {"resource arrays", registerResourceArrays, false},
        {"debug functions", registerDebugFunctions, false},
        {"utility library", nullptr, true},
    };
    return steps;
}

namespace {

// Routines of the layers above the host (renderers, music, timeline), by the name of their step.
std::map<std::string, RegistrationRoutine>& installedRoutines() {
    static std::map<std::string, RegistrationRoutine> routines;
    return routines;
}

void runAll(Registrar& r) {
    for (const RegistrationStep& step : registrationOrder()) {
        auto installed = step.installable ? installedRoutines().find(step.what) : installedRoutines().end();
        if (installed != installedRoutines().end()) {
            installed->second(r);
        } else if (step.run) {
            step.run(r);
        }
    }
}

}  // namespace

void installRegistration(const std::string& step, RegistrationRoutine routine) {
    for (const RegistrationStep& s : registrationOrder()) {
        if (step == s.what && s.installable) {
            installedRoutines()[step] = routine;
            return;
        }
    }
    throw std::logic_error("no installable script API step named " + step);
}

asIScriptEngine* createScriptEngine(std::vector<std::string>* failures) {
    asIScriptEngine* engine = asCreateScriptEngine();
    configure(engine);
    Registrar r(engine, false);
    runAll(r);
    if (failures) *failures = r.failures();
    return engine;
}

void dumpApi(std::ostream& out) {
    asIScriptEngine* engine = asCreateScriptEngine();
    configure(engine);
    Registrar r(engine, true);
    runAll(r);
    for (const std::string& line : r.declarations()) out << line << '\n';
    for (const std::string& line : r.failures()) out << "NOT REGISTERED: " << line << '\n';
    engine->ShutDownAndRelease();
}

}  // namespace script
