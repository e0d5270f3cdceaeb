#include "app/live_reload.h"

#include <cstdio>
#include <filesystem>

#include "data/database.h"
#include "data/demo_folder.h"
#include "demo/demo.h"
#include "demo/scene_reload.h"
#include "demo/timeline_reload.h"
#include "platform/os/file_watcher.h"

namespace app {

LiveReload::LiveReload(demo::Demo& demo, data::ZorDatabase& store, const std::string& description)
    : demo_(demo),
      store_(store),
      folder_(store.demoFolder()),
      description_(description),
      watcher_(std::make_unique<os::FileWatcher>()) {
    watchDescriptions(demo.includedFiles);
    watchScriplets();
    watchResources();
}

LiveReload::~LiveReload() = default;

std::string LiveReload::watch(const std::string& name) {
    std::string hostPath, error;
    if (!folder_.hostPath(name, hostPath, error)) return {};  // loading it reported that already
    std::error_code code;
    const std::string path = std::filesystem::absolute(hostPath, code).lexically_normal().string();
    if (watched_.count(path)) return path;
    if (!watcher_->watch(path, error)) {
        std::fprintf(stderr, "demoplayer: live reload: %s\n", error.c_str());
        return {};
    }
    watched_.insert(path);
    return path;
}

void LiveReload::watchDescriptions(const std::set<std::string>& includes) {
    descriptions_.clear();
    const std::string main = watch(description_);
    if (!main.empty()) descriptions_.insert(main);
    for (const std::string& include : includes) {
        const std::string path = watch(include);
        if (!path.empty()) descriptions_.insert(path);
    }
}

void LiveReload::watchScriplets() {
    scriplets_.clear();
    for (const demo::Layer& layer : demo_.layers) {
        for (const demo::Scene& scene : layer) {
            if (!scene.isScriptScene() || scene.scriplet.empty()) continue;
            const std::string path = watch(scene.scriplet);
            if (path.empty()) continue;
            scriplets_[path].name = scene.scriplet;
            scriplets_[path].scenes.push_back(scene.name);
        }
    }
}

void LiveReload::watchResources() {
    if (store_.changeCount() == storeChanges_) return;
    storeChanges_ = store_.changeCount();
    resources_.clear();
    for (const data::ZorDatabase::ReloadableResource& resource : store_.reloadableResources()) {
        const std::string mainPath = watch(resource.files.front());
        if (mainPath.empty()) continue;
        for (const std::string& file : resource.files) {
            const std::string path = watch(file);
            if (!path.empty()) resources_[path].push_back({resource.key, mainPath});
        }
    }
}

void LiveReload::poll() {
    // Resources a scene loaded since the last frame are watched before their files can change unseen.
    watchResources();
    const std::vector<std::string> changed = watcher_->changes();
    // A new timeline compiles every scriplet from its file: it covers their changes as well (when it
    // does not load, the old scriplets still take their own changes).
    bool timelineReloaded = false;
    for (const std::string& path : changed) {
        if (descriptions_.count(path)) {
            timelineReloaded = reloadTimeline(path);
            break;
        }
    }
    for (const std::string& path : changed) {
        if (!timelineReloaded && scriplets_.count(path)) reloadScriplet(path);
        if (resources_.count(path)) reloadResources(path);
    }
}

bool LiveReload::reloadTimeline(const std::string& changed) {
    std::set<std::string> includes;
    std::string error;
    const bool loaded = demo::reloadTimeline(demo_, description_, error, &includes);
    // The files of the new description are watched either way: a fix to any of them must be seen.
    if (!loaded) includes.insert(demo_.includedFiles.begin(), demo_.includedFiles.end());
    watchDescriptions(includes);
    if (loaded) {
        // Every scene was compiled from its file just now: earlier scriplet problems are gone.
        for (const auto& [path, scriplet] : scriplets_) problems_.erase(path);
        watchScriplets();
    }
    // The problems of a description go under the main one, whichever of its files changed.
    const std::string main = watch(description_);
    report(main.empty() ? changed : main, changed, error);
    return loaded;
}

void LiveReload::reloadScriplet(const std::string& path) {
    const WatchedScriplet& file = scriplets_.at(path);
    std::vector<char> bytes;
    std::string error;
    if (!folder_.readFile(file.name, bytes, error)) error = "cannot be read: " + error;
    const std::string source(bytes.begin(), bytes.end());
    for (const std::string& scene : file.scenes) {
        if (!error.empty() || !demo::reloadScene(demo_, scene, source, error, path)) break;
    }
    report(path, path, error);
}

void LiveReload::reloadResources(const std::string& path) {
    // A copy: reloading moves the store's count, and the next look rebuilds the map.
    const std::vector<WatchedResource> fed = resources_.at(path);
    for (const WatchedResource& resource : fed) {
        std::string error;
        store_.reloadResource(resource.key, error);
        report(resource.mainPath, path, error);
    }
}

void LiveReload::report(const std::string& path, const std::string& changed, const std::string& error) {
    if (error.empty()) {
        problems_.erase(path);
        std::fprintf(stderr, "demoplayer: reloaded %s\n", path.c_str());
        return;
    }
    const std::string where = changed == path ? path : path + " (after a change of " + changed + ")";
    problems_[path] = where + ": " + error;
    std::fprintf(stderr, "demoplayer: %s: not reloaded, the previous version keeps running:\n%s\n",
                 where.c_str(), error.c_str());
}

std::vector<std::string> LiveReload::problems() const {
    std::vector<std::string> list;
    for (const auto& [path, message] : problems_) list.push_back(message);
    return list;
}

}  // namespace app
