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
    RegistrationRoutine run;  // null: the step is installed by the layer that owns it
};

// The steps in their fixed order (later steps may use the types of earlier ones).
const std::vector<RegistrationStep>& registrationOrder();

// The layers above the host (renderers, music, the timeline's utility library) put their routine in the
// step of their name, before the first scriplet is compiled. An unknown name is a programming error.
void installRegistration(const std::string& step, RegistrationRoutine routine);

// A new engine with the engine settings scriplets are written for and the whole API registered.
// Registration failures are programming errors; they are kept in `failures` when it is given.
asIScriptEngine* createScriptEngine(std::vector<std::string>* failures = nullptr);

// Prints every registered declaration, one per line, in registration order (`demoplayer --dump-api`).
void dumpApi(std::ostream& out);

}  // namespace script
