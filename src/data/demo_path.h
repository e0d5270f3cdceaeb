#pragma once
// The names a demo gives its files are untrusted: a package or a script may name "/etc/passwd" or
// "..\..\.bashrc". Every name is made relative to the demo's root here, once, before anything opens it:
// '\' (the separator demos are written with) and '/' both separate folders, "." and empty parts drop
// out, ".." steps back one folder. A name that is absolute or steps out of the root is refused.

#include <string>

namespace data {

// `name` as a path below the demo's root, with '/' between its parts. False, with the reason in `why`,
// for an empty name, an absolute one (a leading separator or a drive letter) and one whose ".." parts
// leave the root.
bool demoRelativePath(const std::string& name, std::string& path, std::string& why);

}  // namespace data
