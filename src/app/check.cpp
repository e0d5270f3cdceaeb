/*
 * Opens a demo as a package or from its folder, points the engine's database at that store, and
 * loads the demo's description through a Demo whose callbacks collect load messages, compile
 * errors, missing scriplets and unplayable named music into one Problem list instead of stopping
 * at the first. It also checks the start pictures, the package's reading problems and every .fx
 * effect, then counts scenes and compiled scriplets. Each problem is printed through the printable
 * filters, followed by a summary line. engine.database and demoState.scriptDemo are set for the
 * run and cleared before the final return. The exit code is 0 only when no problem was recorded.
 */
#include "app/check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/demo_files.h"
#include "app/script_apis.h"
#include "audio/music_preload.h"
#include "data/database_filesystem.h"
#include "data/database_packed_file.h"
#include "data/printable_text.h"
#include "demo/demo.h"
#include "demo/demo_state.h"
#include "demo/utility_library.h"
#include "engine/engine.h"
#include "platform/dx/image.h"
#include "render/effects/effect_handler.h"
#include "script/script_host.h"

namespace app {

namespace {

// One printed line: where goes before the colon and what after it. what starts with a line break
// when it holds an indented compile error.
struct Problem {
    std::string where;  // file, or scene and file
    std::string what;
};

// Compile errors come as the engine's message followed by the offending line and a caret; each line is
// indented under the scene it belongs to.
std::string indented(const std::string& text) {
    // Starts with two spaces, adds two more after every line feed and drops carriage returns. The
    // padding left after a final line feed is trimmed below, so "err\n^\n" becomes "  err\n  ^".
    std::string out = "  ";
    for (char c : text) {
        if (c == '\r') continue;
        out += c;
        if (c == '\n') out += "  ";
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    return out;
}

// Compares the last three characters without regard to case, so "a.FX" matches. Names shorter than
// three characters never match.
bool isEffectFile(const std::string& name) {
    if (name.size() < 3) return false;
    std::string tail = name.substr(name.size() - 3);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".fx";
}

// Every effect of the package, compiled as a load would; one problem per message.
int checkEffects(const std::vector<std::string>& names, std::vector<Problem>& problems) {
    // Counts only effects whose source passed checkEffectSource. A resource that fails to load
    // adds its error as a problem and is not counted.
    int compiled = 0;
    for (const std::string& name : names) {
        data::ZorDataHandler_Raw raw;
        data::ZorSmartPointerTyped<char> bytes;
        std::string error;
        if (!engine.database->loadResource(name, raw, bytes, data::ZorDatabase::uniqueInstance, error)) {
            problems.push_back({name, error});
            continue;
        }
        std::vector<std::string> messages;
        // The source string spans exactly raw.size bytes. Each message then loses its trailing
        // line feeds, so "bad\n\n" is stored as "bad", and a message made only of line feeds
        // becomes empty.
        const bool ok = render::checkEffectSource(std::string(raw.data, size_t(raw.size)), name, messages);
        compiled += ok;
        for (const std::string& m : messages)
            problems.push_back({name, m.substr(0, m.find_last_not_of('\n') + 1)});
    }
    return compiled;
}

// The effect files below a loose demo's folder, as store names.
std::vector<std::string> looseEffectFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // Iteration and status errors go into ec instead of throwing: a failed step ends the loop, and
    // a failed status check skips the entry. Names are made relative to the folder with forward
    // slashes and sorted, so the list order does not depend on the directory.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = std::filesystem::relative(it->path(), folder, ec).generic_string();
        if (isEffectFile(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The pictures the player shows before the demo runs: without them it cannot start.
void checkPictures(std::vector<Problem>& problems) {
    // A picture that is absent or loads without bytes is reported as not found, unless the store
    // gave a reason. One that loads but fails to decode is reported with the decoder's reason.
    for (const char* picture : {"splash.jpg", "loader.jpg", "loader_bar.jpg"}) {
        data::ZorDataHandler_Raw raw;
        data::ZorSmartPointerTyped<char> bytes;
        std::string error;
        if (!engine.database->loadResource(picture, raw, bytes, data::ZorDatabase::uniqueInstance, error) ||
            !bytes.get()) {
            problems.push_back({picture, (error.empty() ? std::string("not found") : error) +
                                             "; the player needs it to start"});
            continue;
        }
        dx::Image image;
        std::string why;
        if (!dx::decodeImage(bytes.get(), size_t(raw.size), image, why))
            problems.push_back({picture, "does not decode: " + why + "; the player needs it to start"});
    }
}

}  // namespace

// A packed target must open as a package, or the check ends at once with exit code 1 and nothing
// else is reported. Otherwise the filesystem store serves a loose demo.
int runCheck(const std::string& target) {
    std::vector<Problem> problems;
    data::ZorDatabaseFilesystem files;
    data::ZorDatabasePackedFile packed;
    const DemoLocation where = locateDemo(target);
    const std::string demoName = where.packed ? where.package : target;
    data::ZorDatabase* store = &files;
    if (where.packed) {
        if (!packed.open(where.package)) {
            std::printf("check: %s: cannot be opened as a package (missing, unreadable or not a package)\n",
                        data::printableName(where.package).c_str());
            return 1;
        }
        packed.setQuiet(true);  // its reading problems are listed with the others below
        packed.archive();
        store = &packed;
    }
    std::string why;
    // When the folder cannot be used, the pictures, the description load and the loose effects are
    // skipped below. Package problems and the package's effects are still reported.
    const bool folderOpen = useDemoFolders(*store, where, why);
    if (!folderOpen) problems.push_back({target, "the demo's folder " + why});
    engine.database = store;

    installScriptApis();
    script::ScriptHost host;
    demo::Demo demo(&host);
    demo::demoState.scriptDemo = &demo;
    int compiled = 0;
    // Every callback appends to the same list in the order the load reports problems. A load
    // message keeps text only up to its last character that is not a line feed.
    demo.onLoadMessage = [&](const std::string& file, const std::string& message) {
        problems.push_back({file, message.substr(0, message.find_last_not_of('\n') + 1)});
    };
    demo.onCompileError = [&](const std::string& scene, const std::string& file, const std::string& error) {
        problems.push_back(
            {"scene " + scene + (file.empty() ? "" : " (" + file + ")"), "\n" + indented(error)});
    };
    demo.onMissingScriplet = [&](const std::string& scene, const std::string& file,
                                 const std::string& error) {
        problems.push_back({"scene " + scene, "scriplet " + (error.empty() ? file + " (not found)" : error)});
    };
    // The music a scriplet names by a literal name must be there and decode, or the demo ends when it
    // starts it.
    std::set<std::string> musicChecked;
    // Music is checked once per cache key of name and scene folder. A track named by many
    // scriplets that share a folder therefore adds at most one problem.
    demo.onScripletRead = [&](const std::string& scene, const std::string& file, const std::string& source) {
        for (const std::string& music : audio::musicNamedIn(source)) {
            const std::string dir = sceneScriptDir(scene);
            if (!musicChecked.insert(store->cacheKey(music, dir)).second) continue;
            std::string reason;
            if (!audio::checkMusic(music, dir, reason))
                problems.push_back({"scene " + scene + " (" + file + ")", "music " + music + ": " + reason});
        }
    };

    if (folderOpen) {
        checkPictures(problems);
        demo.load(where.description);
    }
    // Collected after the load, so problems met while reading files during it are included.
    for (const std::string& p : packed.problems()) problems.push_back({demoName, p});

    std::vector<std::string> effects;
    if (where.packed) {
        // Packed effects come from the archive's own name list, whether or not the demo's folder
        // could be used.
        for (const std::string& name : packed.archive().names())
            if (isEffectFile(name)) effects.push_back(name);
    } else if (folderOpen) {
        effects = looseEffectFiles(where.folder);
    }
    const int effectsCompiled = checkEffects(effects, problems);

    int scenes = 0;
    // A scene counts as compiled when the host holds a module under its name. Scenes that failed
    // to compile add only to the scene count.
    for (const demo::Layer& layer : demo.layers) {
        for (const demo::Scene& scene : layer) {
            ++scenes;
            compiled += host.findModule(scene.name) != nullptr;
        }
    }
    // Everything printed comes from the demo: its control characters are shown, not obeyed.
    for (const Problem& p : problems)
        std::printf("%s: %s\n", data::printableName(p.where).c_str(), data::printableText(p.what).c_str());
    std::printf("check: %s: %zu problem%s, %d scene%s, %d scriplet%s compiled, %d of %zu effect%s compiled\n",
                data::printableName(demoName).c_str(), problems.size(), problems.size() == 1 ? "" : "s",
                scenes, scenes == 1 ? "" : "s", compiled, compiled == 1 ? "" : "s", effectsCompiled,
                effects.size(), effects.size() == 1 ? "" : "s");
    // The demo and both stores are locals of this function, so the global pointers to them are
    // cleared before it returns.
    demo::demoState.scriptDemo = nullptr;
    engine.database = nullptr;
    return problems.empty() ? 0 : 1;
}

}  // namespace app
