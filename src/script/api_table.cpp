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

// Until the renderers and the physics scene register their resource types with their functions, the
// handle types exist as empty handles, so the resource arrays (and scripts declaring such variables)
// already compile. Each owner replaces its line below with its own routine, which calls
// registerHandleType for its type first.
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
        {"string, vec_int, vec_float, vec_string", registerStringAndArrays},
        {"math value types", registerMathValueTypes},
        {"textures, surfaces and render targets", registerTextureType},
        {"effects", nullptr},
        {"meshes, vertex buffers, skinned meshes, lines, trails, CSG meshes, billboards", registerMeshType},
        {"fonts", nullptr},
        {"render state, camera, lights and materials", nullptr},
        {"post-processing", nullptr},
        {"physics", registerPhysicsObjectType},
        {"music", nullptr},
        {"space partition", nullptr},
        {"PRT", nullptr},
        {"render blocks", nullptr},
        {"resource arrays", registerResourceArrays},
        {"debug functions", registerDebugFunctions},
        {"utility library", nullptr},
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
        if (step.run) {
            step.run(r);
        } else if (auto it = installedRoutines().find(step.what); it != installedRoutines().end()) {
            it->second(r);
        }
    }
}

}  // namespace

void installRegistration(const std::string& step, RegistrationRoutine routine) {
    for (const RegistrationStep& s : registrationOrder()) {
        if (step == s.what && !s.run) {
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
