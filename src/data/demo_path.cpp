/*
 * Turns a name a demo gives into a path below the demo's root, or refuses it. Either separator
 * splits parts; empty and "." parts drop out and each ".." removes the part before it. So
 * "Scenes\\.\\x\\..\\intro.as" becomes "Scenes/intro.as".
 */
#include "data/demo_path.h"

#include <cctype>
#include <vector>

namespace data {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// "C:" and the like name a drive: as absolute as a leading separator on the designed platform.
bool hasDriveLetter(const std::string& name) {
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

}  // namespace

bool demoRelativePath(const std::string& name, std::string& path, std::string& why) {
    if (name.empty()) {
        why = "empty name";
        return false;
    }
    if (isSeparator(name[0]) || hasDriveLetter(name)) {
        why = "refused: an absolute path, outside the demo";
        return false;
    }
    // A NUL would cut the name short once it is passed on as a C string, so the opened file would
    // differ from the one checked here.
    if (name.find('\0') != std::string::npos) {
        why = "refused: the name holds a NUL byte";
        return false;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // The `<=` makes a trailing separator yield one last empty part, which is dropped: "a\\b\\"
    // gives the parts a and b.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            // This is checked at each "..", not only at the end, so "a/../../a/x" is refused even
            // though it would come back inside.
            if (parts.empty()) {
                why = "refused: \"..\" leads out of the demo";
                return false;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // Names such as "." or "a\\.." leave no part at all.
    if (parts.empty()) {
        why = "names the demo's folder itself, not a file";
        return false;
    }
    path.clear();
    for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
    return true;
}

}  // namespace data
