#pragma once
// The player: start-up in order (data store, splash, setup, window and device, loader, description,
// scene preparation) and then the frame loop, live or offline. Ends the process; never returns.

#include <string>

#include "app/command_line.h"
#include "platform/gfx/d3d_types.h"

namespace app {

[[noreturn]] void runPlayer(Options options);

// For a loose description path, makes its folder current and gives the description's file name; false
// (with one line on stderr) when the folder cannot be entered.
bool enterDescriptionFolder(const std::string& path, std::string& name);

// The report of a failed device creation, with the description of its result.
std::string deviceFailureText(HRESULT result);

}  // namespace app
