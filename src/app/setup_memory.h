#pragma once
// The setup dialog remembers the last choices it started a demo with, per user: a small text file in
// the XDG configuration folder ($XDG_CONFIG_HOME/demoplayer/setup, else ~/.config/demoplayer/setup).
// Nothing is written beside a demo.

#include <string>

#include "platform/os/setup_dialog.h"

namespace app {

// The file the choices live in; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string setupMemoryPath();

// Fills `choices` from the file; false (leaving them) when there is none or it does not read. The mode is
// stored by its text, so a list that changes between versions does not pick a wrong entry; the monitor
// by its index (a monitor gone since is replaced by the first when the dialog or window opens).
bool recallSetupChoices(os::SetupChoices& choices);

// Writes `choices`; false with the reason in `error`.
bool rememberSetupChoices(const os::SetupChoices& choices, std::string& error);

}  // namespace app
