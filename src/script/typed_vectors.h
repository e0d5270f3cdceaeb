#pragma once
// The growable script arrays vec_int, vec_float and vec_string (std::vector on the C++ side).

#include "script/registrar.h"

namespace script {

// Registers vec_int, vec_float and vec_string; `string` must be registered first.
void registerTypedVectors(Registrar& r);

// The message a script gets for an index outside its array.
inline constexpr const char* kIndexOutOfBounds = "Array Index Out of Bounds.";

// Raises a script exception in the running context (no-op outside script execution).
void raiseScriptException(const char* message);

}  // namespace script
