#pragma once
// The scriplet API: one ordered table of registration routines, run on every new script engine.

#include <angelscript.h>

#include <iosfwd>
#include <string>
#include <vector>

#include "script/registrar.h"

namespace script {

using RegistrationRoutine = void (*)(Registrar&);

struct RegistrationStep {
    const char* what;
    // The host's own routine. For a step owned by a layer above the host it is that layer's stand-in
    // until the layer installs its routine (the resource handle types), or null (nothing to register).
    RegistrationRoutine run;
    bool installable;  // owned by a layer above the host, which installs its routine here
};

// The steps in their fixed order (later steps may use the types of earlier ones).
const std::vector<RegistrationStep>& registrationOrder();

// The layers above the host (renderers, music, the timeline's utility library) put their routine in the
// step of their name, before the first scriplet is compiled; it replaces the step's stand-in. A name that
// is not an installable step is a programming error. A routine for the texture, mesh or physics step
// must register its handle type first (registerHandleType), as the stand-in does.
void installRegistration(const std::string& step, RegistrationRoutine routine);

// A new engine with the engine settings scriplets are written for and the whole API registered.
// Registration failures are programming errors; they are kept in `failures` when it is given.
asIScriptEngine* createScriptEngine(std::vector<std::string>* failures = nullptr);

// Prints every registered declaration, one per line, in registration order (`demoplayer --dump-api`).
void dumpApi(std::ostream& out);

}  // namespace script
