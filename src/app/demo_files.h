#pragma once
// Where a demo's files are, worked out once from the command line and given to the data store: the
// store itself (a package, or a loose demo's folder), the folder the demo's on-purpose file reads look
// in, and the one folder its scripts write into. Both the player and `--check` start from here, so a
// loose demo finds its own files whatever the working folder is.

#include <string>

#include "data/database_filesystem.h"
#include "data/database_packed_file.h"

namespace app {

struct DemoLocation {
    bool packed = false;
    std::string package;      // the package's path as given
    std::string folder;       // absolute: the loose demo's folder, or the folder the package lies in
    std::string description;  // the description's name inside the demo
    std::string writeFolder;  // where scripts write; empty when no folder can be found for them
};

// A target containing ".dat" is a package (no target: "demo.dat"); anything else is the path of a loose
// description, whose folder is the demo's.
DemoLocation locateDemo(const std::string& target);

// Points the store's demo folder and write folder at the demo (a package's write folder is announced on
// stderr at its first write). False with the reason when the demo's folder cannot be opened.
bool useDemoFolders(data::ZorDatabase& store, const DemoLocation& where, std::string& error);

// The scene's own folder as scripts resolve names against it ("fx\\tunnel" -> "fx\\").
std::string sceneScriptDir(const std::string& sceneName);

}  // namespace app
