#pragma once
// The two fatal error reports. Both show the message (a box when a person is watching, always a line on
// stderr) and end the process; neither returns.

#include <string>

// Start-up failures: caption "Exiting Demo (Failure)", exit code 1.
[[noreturn]] void fatalError(const std::string& message);

// Failures of the loaders a demo cannot survive (description, textures, meshes, music...): caption
// "Demo Error", exit code -1 (255 as the shell sees it).
[[noreturn]] void fatalLoadError(const std::string& message);
