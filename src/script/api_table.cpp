#include "script/api_table.h"

#include <ostream>
#include <stdexcept>

#include "script/debug_functions.h"
#include "script/math_types.h"
#include "script/matrix_stack_type.h"
#include "script/resource_arrays.h"
#include "script/resource_handle.h"
#include "script/script_state.h"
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

// A registered function that throws (a loader failing inside a live reload) stops the script with the
// reason it gave rather than the engine's generic words. Called inside the engine's handler, so the
// exception can be looked at again here; nothing leaves this function.
void translateApplicationException(asIScriptContext* context, void*) {
    try {
        throw;
    } catch (const std::exception& e) {
        context->SetException(e.what());
    } catch (...) {
        // The engine's generic message stands.
    }
}

void configure(asIScriptEngine* engine) {
    engine->SetTranslateAppExceptionCallback(asFUNCTION(translateApplicationException), nullptr,
                                             asCALL_CDECL);
    // Scriplets pass values by "&inout" and "&out" reference (int, float, string, vector3 ...).
    engine->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, true);
    // Global initialisers run later in the host's context, under the watchdog.
    engine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, false);
    // A script that recurses without end stops with a "Stack overflow" exception at this depth (the host
    // reports it as deep recursion) instead of growing its stack until memory runs out.
    engine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, kMaxScriptCallDepth);
    engine->SetEngineProperty(asEP_MAX_STACK_SIZE, kMaxScriptStackBytes);
}

// THE ORDER OF THE SCRIPT API. Add a subsystem's routine at its place in this list (and in ApiStep).
constexpr std::array<RegistrationStep, kApiStepCount> kSteps = {{
    {ApiStep::StringsAndArrays, "string, vec_int, vec_float, vec_string", registerStringAndArrays, false},
    {ApiStep::MathValueTypes, "math value types", registerMathValueTypes, false},
    {ApiStep::Textures, "textures, surfaces and render targets", registerTextureType, true},
    {ApiStep::Effects, "effects", nullptr, true},
    {ApiStep::Meshes, "meshes, vertex buffers, skinned meshes, lines, trails, CSG meshes, billboards",
     registerMeshType, true},
    {ApiStep::Fonts, "fonts", nullptr, true},
    {ApiStep::RenderState, "render state, camera, lights and materials", nullptr, true},
    {ApiStep::PostProcessing, "post-processing", nullptr, true},
    {ApiStep::Physics, "physics", registerPhysicsObjectType, true},
    {ApiStep::Music, "music", nullptr, true},
    {ApiStep::SpacePartition, "space partition", nullptr, true},
    {ApiStep::Prt, "PRT", nullptr, true},
    {ApiStep::RenderBlocks, "render blocks", nullptr, true},
    {ApiStep::ResourceArrays, "resource arrays", registerResourceArrays, false},
    {ApiStep::DebugFunctions, "debug functions", registerDebugFunctions, false},
    {ApiStep::UtilityLibrary, "utility library", nullptr, true},
}};

// A step's place in the table is its enum value: installRegistration and the installed routines index
// by it.
constexpr bool stepsInEnumOrder() {
    for (size_t i = 0; i < kSteps.size(); ++i)
        if (size_t(kSteps[i].step) != i) return false;
    return true;
}
static_assert(stepsInEnumOrder(), "the steps of kSteps must follow the order of ApiStep");

}  // namespace

const std::array<RegistrationStep, kApiStepCount>& registrationOrder() {
    return kSteps;
}

namespace {

void runAll(Registrar& r) {
    for (const RegistrationStep& step : registrationOrder()) {
        const RegistrationRoutine installed = scriptState.installedRoutines[size_t(step.step)];
        if (step.installable && installed) {
            installed(r);
        } else if (step.run) {
            step.run(r);
        }
    }
}

}  // namespace

void installRegistration(ApiStep step, RegistrationRoutine routine) {
    const RegistrationStep& s = registrationOrder()[size_t(step)];
    if (!s.installable) throw std::logic_error(std::string("the script host owns the API step ") + s.what);
    scriptState.installedRoutines[size_t(step)] = routine;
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
