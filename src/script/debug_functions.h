#pragma once
// The functions the preprocessor's rewriting calls: testDebug (assertions) and the trace functions.

#include "script/registrar.h"

namespace script {

void registerDebugFunctions(Registrar& r);

}  // namespace script
