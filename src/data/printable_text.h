#pragma once
// Names and texts from a demo reach the terminal: an entry name, a scriplet line in a compile error, a
// script's log line. Written raw, their control characters would be the terminal's commands (retitle
// the window, recolour, move the cursor, hide a line). Every such text goes out through one of these,
// which show control characters as escapes instead: "\x1b", "\u009b", "\u202e".

#include <string>
#include <string_view>

namespace data {

// One name on one line: every control character escaped, line breaks and tabs included.
std::string printableName(std::string_view text);
// Text of several lines: like printableName, but line feeds and tabs stay.
std::string printableText(std::string_view text);

}  // namespace data
