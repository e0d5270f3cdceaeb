#include "app/live_reload.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/database_filesystem.h"
#include "demo/demo.h"
#include "demo/scene_reload.h"
#include "platform/os/file_watcher.h"

namespace app {
namespace {

bool readFile(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text = bytes.str();
    return true;
}

}  // namespace

LiveReload::LiveReload(demo::Demo& demo) : demo_(demo), watcher_(std::make_unique<os::FileWatcher>()) {
    for (const demo::Layer& layer : demo.layers) {
        for (const demo::Scene& scene : layer) {
            if (!scene.isScriptScene() || scene.scriplet.empty()) continue;
            std::error_code code;
            const std::string path =
                std::filesystem::absolute(data::ZorDatabaseFilesystem::hostPath(scene.scriplet), code)
                    .lexically_normal()
                    .string();
            std::string error;
            if (scenesOfFile_.count(path) == 0 && !watcher_->watch(path, error))
                std::fprintf(stderr, "demoplayer: live reload: %s\n", error.c_str());
            scenesOfFile_[path].push_back(scene.name);
        }
    }
}

LiveReload::~LiveReload() = default;

void LiveReload::poll() {
    for (const std::string& path : watcher_->changes()) reloadFile(path);
}

void LiveReload::reloadFile(const std::string& path) {
    const auto scenes = scenesOfFile_.find(path);
    if (scenes == scenesOfFile_.end()) return;
    std::string source;
    std::string error;
    if (!readFile(path, source)) error = "cannot be read";
    for (const std::string& scene : scenes->second) {
        if (!error.empty() || !demo::reloadScene(demo_, scene, source, error)) break;
    }
    if (error.empty()) {
        problems_.erase(path);
        std::fprintf(stderr, "demoplayer: reloaded %s\n", path.c_str());
        return;
    }
    // The compiler names its input "section"; the author knows it as the file.
    for (size_t at = error.find("section ("); at != std::string::npos; at = error.find("section (", at))
        error.replace(at, 7, path), at += path.size();
    problems_[path] = path + ": " + error;
    std::fprintf(stderr, "demoplayer: %s: not reloaded, the previous version keeps running:\n%s\n",
                 path.c_str(), error.c_str());
}

std::vector<std::string> LiveReload::problems() const {
    std::vector<std::string> list;
    for (const auto& [path, message] : problems_) list.push_back(message);
    return list;
}

}  // namespace app
