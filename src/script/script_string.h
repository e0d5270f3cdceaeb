#pragma once
// The script `string`: a byte string (std::string on the C++ side) with byte-wise comparison,
// concatenation, `letter`, and numbers appended or assigned in the formats of a default output stream.

#include <string>

#include "script/registrar.h"

namespace script {

void registerScriptString(Registrar& r);

// How a number becomes text when a script adds it to a string.
std::string formatDouble(double value);            // six significant digits, as a default ostream prints
std::string formatBits(unsigned long long value);  // lower-case hexadecimal without prefix

}  // namespace script
