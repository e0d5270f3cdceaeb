#pragma once
// `ScriptState`: the script subsystem's process-wide state beside the host itself (which `Engine` points
// to): the routines the layers above installed into the API table, and the values the registered string
// type shares between every script engine.

#include <angelscript.h>

#include <array>
#include <memory>
#include <set>
#include <string>

#include "script/api_table.h"
#include "script/script_memory.h"
#include "script/script_string.h"

namespace script {

struct ScriptState {
    // By ApiStep: the routine a layer above the host installed, or null for the step's own routine.
    std::array<RegistrationRoutine, kApiStepCount> installedRoutines{};
    // String literals are shared between every engine through one factory (made at the first
    // registration of the string type).
    std::unique_ptr<LiteralPool> literalPool;
    // The one result of `string::letter`: scripts get a reference to it, valid until the next call.
    std::string letterResult;
    // What scripts' strings and arrays hold, and the limit (--script-memory).
    ScriptMemory memory;
    // Files scripts failed to read or write, each said once (a script may try every frame).
    std::set<std::string> reportedFileFailures;
};

extern ScriptState scriptState;

}  // namespace script
