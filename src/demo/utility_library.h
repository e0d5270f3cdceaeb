#pragma once
// The general-purpose script functions: logging, scene and time queries, demo control, calls into other
// scenes, curves and paths, quality settings, random numbers, float functions and beat envelopes,
// conversions and strings, game pads.

#include <cstdint>
#include <string>

#include "script/registrar.h"

namespace demo {

class Demo;

void registerUtilityLibrary(script::Registrar& r);

// Puts the timeline's script functions into the script API (once, before the first compilation).
void installScriptApi();

// Formats `format` with the given numbers as C's printf would, but safely: only conversions that match
// the arguments in kind and order are honoured (integer conversions for an int, floating ones for a
// float); any other conversion is printed as written. Scripts supply the format.
std::string formatScriptText(const std::string& format, const int* ints, int intCount, const double* floats,
                             int floatCount);

}  // namespace demo
