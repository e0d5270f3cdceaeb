#pragma once
// The scriplet API: one ordered table of registration routines, run on every new script engine.

#include <angelscript.h>

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "script/registrar.h"

namespace script {

using RegistrationRoutine = void (*)(Registrar&);

// The steps of the API, in their fixed order: later steps may use the types of earlier ones.
enum class ApiStep {
    StringsAndArrays,  // string, vec_int, vec_float, vec_string
    MathValueTypes,
    Textures,  // textures, surfaces and render targets
    Effects,
    Meshes,  // meshes, vertex buffers, skinned meshes, lines, trails, CSG meshes, billboards
    Fonts,
    RenderState,  // render state, camera, lights and materials
    PostProcessing,
    Physics,
    Music,
    SpacePartition,
    Prt,
    RenderBlocks,
    ResourceArrays,
    DebugFunctions,
    UtilityLibrary,
};
inline constexpr size_t kApiStepCount = size_t(ApiStep::UtilityLibrary) + 1;

struct RegistrationStep {
    ApiStep step;
    const char* what;
    // The host's own routine. For a step owned by a layer above the host it is that layer's stand-in
    // until the layer installs its routine (the resource handle types), or null (nothing to register).
    RegistrationRoutine run;
    bool installable;  // owned by a layer above the host, which installs its routine here
};

// The steps in their fixed order.
const std::array<RegistrationStep, kApiStepCount>& registrationOrder();

// The layers above the host (renderers, music, the timeline's utility library) put their routine in their
// step before the first scriplet is compiled; it replaces the step's stand-in. Installing into a step the
// host owns is a programming error (std::logic_error). A routine for the texture, mesh or physics step
// must register its handle type first (registerHandleType), as the stand-in does.
void installRegistration(ApiStep step, RegistrationRoutine routine);

// How deep script functions may call each other, and the most stack (in bytes) one script context may
// use; beyond either a call stops with a "Stack overflow" exception.
inline constexpr asUINT kMaxScriptCallDepth = 10000;
inline constexpr asUINT kMaxScriptStackBytes = 16u << 20;

// A new engine with the engine settings scriplets are written for and the whole API registered.
// Registration failures are programming errors; they are kept in `failures` when it is given.
asIScriptEngine* createScriptEngine(std::vector<std::string>* failures = nullptr);

// Prints every registered declaration, one per line, in registration order (`demoplayer --dump-api`).
void dumpApi(std::ostream& out);

}  // namespace script
