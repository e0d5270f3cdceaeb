#include "app/live_reload.h"

#include <cstdio>
#include <filesystem>

#include "data/demo_folder.h"
#include "demo/demo.h"
#include "demo/scene_reload.h"
#include "platform/os/file_watcher.h"

namespace app {

LiveReload::LiveReload(demo::Demo& demo, const data::DemoFolder& folder)
    : demo_(demo), folder_(folder), watcher_(std::make_unique<os::FileWatcher>()) {
    for (const demo::Layer& layer : demo.layers) {
        for (const demo::Scene& scene : layer) {
            if (!scene.isScriptScene() || scene.scriplet.empty()) continue;
            std::string hostPath, error;
            if (!folder.hostPath(scene.scriplet, hostPath, error)) continue;  // loading reported it
            std::error_code code;
            const std::string path = std::filesystem::absolute(hostPath, code).lexically_normal().string();
            if (files_.count(path) == 0 && !watcher_->watch(path, error))
                std::fprintf(stderr, "demoplayer: live reload: %s\n", error.c_str());
            files_[path].name = scene.scriplet;
            files_[path].scenes.push_back(scene.name);
        }
    }
}

LiveReload::~LiveReload() = default;

void LiveReload::poll() {
    for (const std::string& path : watcher_->changes()) reloadFile(path);
}

void LiveReload::reloadFile(const std::string& path) {
    const auto file = files_.find(path);
    if (file == files_.end()) return;
    std::vector<char> bytes;
    std::string error;
    if (!folder_.readFile(file->second.name, bytes, error)) error = "cannot be read: " + error;
    const std::string source(bytes.begin(), bytes.end());
    for (const std::string& scene : file->second.scenes) {
        if (!error.empty() || !demo::reloadScene(demo_, scene, source, error, path)) break;
    }
    if (error.empty()) {
        problems_.erase(path);
        std::fprintf(stderr, "demoplayer: reloaded %s\n", path.c_str());
        return;
    }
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
