#include "app/demo_files.h"

#include <cstdio>
#include <filesystem>

#include "data/printable_text.h"

namespace app {

namespace fs = std::filesystem;

namespace {

std::string absoluteFolder(const fs::path& folder) {
    std::error_code code;
    const fs::path absolute = fs::absolute(folder.empty() ? fs::path(".") : folder, code);
    return (code ? folder : absolute.lexically_normal()).string();
}

}  // namespace

DemoLocation locateDemo(const std::string& target) {
    DemoLocation where;
    where.packed = target.empty() || target.find(".dat") != std::string::npos;
    if (where.packed) {
        where.package = target.empty() ? "demo.dat" : target;
        where.folder = absoluteFolder(fs::path(where.package).parent_path());
        where.description = "main.demo";
        where.writeFolder = data::packageWriteFolder(where.package);
        return where;
    }
    // Either separator: '\' as demos are written on the designed platform, '/' here.
    const size_t separator = target.find_last_of("\\/");
    std::string folder = separator == std::string::npos ? std::string() : target.substr(0, separator + 1);
    for (char& c : folder)
        if (c == '\\') c = '/';
    where.folder = absoluteFolder(folder);
    where.description = separator == std::string::npos ? target : target.substr(separator + 1);
    where.writeFolder = where.folder;
    return where;
}

bool useDemoFolders(data::ZorDatabase& store, const DemoLocation& where, std::string& error) {
    if (!store.demoFolder().open(where.folder, error)) return false;
    if (where.writeFolder.empty()) {
        store.writeFolder().refuse("no folder for the demo's files: neither XDG_DATA_HOME nor HOME is set");
        return true;
    }
    // A loose demo writes beside its own files, as its author expects; a package's files go to a folder
    // of its own, which the viewer is told about once.
    store.writeFolder().setFolder(where.writeFolder, [packed = where.packed](const std::string& folder) {
        if (!packed) return;
        std::fprintf(stderr, "demoplayer: this demo's scripts write their files into %s\n",
                     data::printableName(folder).c_str());
    });
    return true;
}

std::string sceneScriptDir(const std::string& sceneName) {
    const size_t slash = sceneName.rfind('\\');
    return slash == std::string::npos ? std::string() : sceneName.substr(0, slash + 1);
}

}  // namespace app
