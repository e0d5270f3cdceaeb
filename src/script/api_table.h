#pragma once
// The scriplet API: one ordered table of registration routines, run on every new script engine.

#include <angelscript.h>

#include <iosfwd>
#include <string>
#include <vector>

#include "script/registrar.h"

namespace script {

struct RegistrationStep {
    const char* what;
    void (*run)(Registrar&);
};

// The steps in their fixed order (later steps may use the types of earlier ones).
const std::vector<RegistrationStep>& registrationOrder();

// A new engine with the engine settings scriplets are written for and the whole API registered.
// Registration failures are programming errors; they are kept in `failures` when it is given.
asIScriptEngine* createScriptEngine(std::vector<std::string>* failures = nullptr);

// Prints every registered declaration, one per line, in registration order (`demoplayer --dump-api`).
void dumpApi(std::ostream& out);

}  // namespace script
