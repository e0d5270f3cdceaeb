#pragma once
// Extern variables: named values that the demo description, the host and a scriplet share as text. The
// text is the truth on the host side; transfers copy it into the script's global of the same name before
// a call ("in") and read the global back after one ("out").

#include <map>
#include <string>

namespace script {

struct ExternVariable {
    std::string name;
    // "float", "vector3", "color", "string", "enum", or any other word of the extern statement (those
    // are declared in the script but never transferred).
    std::string type;
    std::string value;
    std::map<std::string, int> enumItems;  // for "enum": item name -> number
    int globalIndex = -1;                  // the script global, looked up on first transfer
    bool valueSet = true;   // the text is newer than the script variable, or was just read back
    bool isGlobal = false;  // "extern global": published to importing scenes every frame
    bool isImport = false;  // "import extern": receives the published value of the same name
    bool hostOnly = false;  // exists only on the host side; never written into or read from the script
    bool isVector3 = false;
    bool missing = false;  // the script has no global of that name: dropped after the transfer
};

}  // namespace script
