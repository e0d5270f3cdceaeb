#include "script/api_table.h"

#include <ostream>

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
void registerTextureType(Registrar& r) { registerHandleType(r, "texture"); }
void registerMeshType(Registrar& r) { registerHandleType(r, "mesh"); }
void registerPhysicsObjectType(Registrar& r) { registerHandleType(r, "physObject"); }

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
        // effects
        {"meshes, vertex buffers, skinned meshes, lines, trails, CSG meshes, billboards", registerMeshType},
        // fonts
        // render state, camera, lights and materials
        // post-processing
        {"physics", registerPhysicsObjectType},
        // music
        // space partition
        // PRT
        // render blocks
        {"resource arrays", registerResourceArrays},
        {"debug functions", registerDebugFunctions},
        // utility library
    };
    return steps;
}

asIScriptEngine* createScriptEngine(std::vector<std::string>* failures) {
    asIScriptEngine* engine = asCreateScriptEngine();
    configure(engine);
    Registrar r(engine, false);
    for (const RegistrationStep& step : registrationOrder()) step.run(r);
    if (failures) *failures = r.failures();
    return engine;
}

void dumpApi(std::ostream& out) {
    asIScriptEngine* engine = asCreateScriptEngine();
    configure(engine);
    Registrar r(engine, true);
    for (const RegistrationStep& step : registrationOrder()) step.run(r);
    for (const std::string& line : r.declarations()) out << line << '\n';
    for (const std::string& line : r.failures()) out << "NOT REGISTERED: " << line << '\n';
    engine->ShutDownAndRelease();
}

}  // namespace script
