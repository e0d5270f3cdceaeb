#pragma once
// `demoplayer --check`: loads a demo's description and its includes and compiles every scriplet, without
// a window or any output device, and reports every problem found instead of stopping at the first.

#include <string>

namespace app {

// Returns the process exit code: 0 when the demo is clean, 1 otherwise.
int runCheck(const std::string& target);

}  // namespace app
