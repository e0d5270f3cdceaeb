// Reading demo descriptions: the block format (versions 5 and 6) with includes, time tags, the PRT pool,
// light schemes and joystick sequence files, and the older count format (versions 1 to 4).
//
// Index:
//   reading helpers     text from the store, settings lines, scene headers
//   the model           construction, messages, scene insertion, lookups
//   scene registration  registerScene (compile, insert, declare externs)
//   block format        load, loadFile, loadBlockFormat, readScene, applySettings, loadInclude
//   tables              time tags, the PRT pool, light schemes
//   sequence files      loadSequences
//   count format        loadCountFormat

#include <cstdio>
#include <cstring>

#include "data/database.h"
#include "demo/demo.h"
#include "demo/description_reader.h"
#include "demo/scene_transform.h"
#include "engine/engine.h"
#include "engine/fatal_error.h"
#include "render/light_schemes.h"
#include "render/prt_pool.h"
#include "script/script_host.h"

namespace demo {
namespace {

// ---- reading helpers ----

constexpr const char* kIncludePrefix = "INCLUDE:";
constexpr const char* kSequencePrefix = "SEQDATA:";

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Reads a whole file of the data store as text; false when it is missing or empty.
bool readText(const std::string& fileName, std::string& text) {
    if (!engine.database) return false;
    data::ZorDataHandler_Text handler;
    data::ZorSmartPointerTyped<char> buffer;
    std::string error;
    if (!engine.database->loadResource(fileName, handler, buffer, 0, error) || !buffer.get()) return false;
    text = buffer.get();
    return true;
}

bool readable(const std::string& fileName) {
    std::string text;
    return readText(fileName, text);
}

// Everything up to and including the last backslash.
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// A scene's setting lines: a key word, then the rest of the line without its separator character and
// without anything from a carriage return on.
bool readSettings(DescriptionReader& in, int count, std::vector<Setting>& settings) {
    for (int i = 0; i < count; ++i) {
        Setting s;
        std::string rest;
        in >> s.key;
        in.line(rest);
        if (!in) return false;
        rest = rest.substr(0, rest.find('\r'));
        s.value = rest.empty() ? rest : rest.substr(1);
        settings.push_back(s);
    }
    return true;
}

// The seven tokens that open a scene.
struct SceneHeader {
    std::string name, scriplet;
    float start = 0, end = 0;
    int settingCount = 0, cameraFlag = 0, kind = 0;
};

}  // namespace

// ---- the model ----

Demo::Demo(script::ScriptHost* scriptHost) : host(scriptHost) {
    nullScene.name = "NoScene";
    nullScene.scriplet = "NoScriplet";
    Scene path;
    path.name = "DemoPath";
    path.scriplet = "DemoPath";
    path.start = 0;
    path.end = 45;
    path.isCameraPath = true;
    path.path = defaultPath;
    layers.resize(1);
    layers[0].push_back(path);
    rebuildSceneIndex();
    render::renderState.prtPool.clear();
    render::renderState.lightSchemes.clear();
}

void Demo::message(const std::string& text) {
    ++messageCount_;
    if (onLoadMessage) {
        onLoadMessage(fileStack_.empty() ? std::string() : fileStack_.back(), text);
    } else {
        std::fputs(text.c_str(), stdout);
    }
}

void Demo::rebuildSceneIndex() {
    sceneIndex.clear();
    for (size_t l = 0; l < layers.size(); ++l)
        for (size_t p = 0; p < layers[l].size(); ++p) sceneIndex[layers[l][p].name] = {int(l), int(p)};
}

int Demo::addSceneToLayer(int layer, const Scene& scene) {
    if (layer < 0) layer = 0;
    if (size_t(layer) >= layers.size()) layers.resize(size_t(layer) + 1);
    Layer& scenes = layers[size_t(layer)];
    size_t position = 0;
    while (position < scenes.size() && scenes[position].start <= scene.start) ++position;
    scenes.insert(scenes.begin() + long(position), scene);
    rebuildSceneIndex();
    return int(position);
}

std::string Demo::makeUniqueSceneName(const std::string& name) const {
    auto taken = [&](const std::string& candidate) {
        for (const Layer& layer : layers)
            for (const Scene& scene : layer)
                if (scene.name == candidate) return true;
        return false;
    };
    if (!taken(name)) return name;
    for (int n = 1;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (!taken(candidate)) return candidate;
    }
}

Scene& Demo::findScene(const std::string& name) {
    auto it = sceneIndex.find(name);
    if (it == sceneIndex.end()) return nullScene;
    const SceneRef ref = it->second;
    if (ref.layer < 0 || size_t(ref.layer) >= layers.size() || ref.position < 0 ||
        size_t(ref.position) >= layers[size_t(ref.layer)].size())
        return nullScene;
    return layers[size_t(ref.layer)][size_t(ref.position)];
}

float Demo::timeTag(const std::string& name) const {
    auto it = timeTags.find(name);
    return it == timeTags.end() ? 0.0f : it->second;
}

// ---- scene registration ----

bool Demo::registerScene(const std::string& sceneName, int layer, const std::string& scriplet, float start,
                         float end) {
    Scene scene;
    scene.name = sceneName;
    scene.scriplet = scriplet;
    scene.start = start;
    scene.end = end;
    const bool isSequence = startsWith(scriplet, kSequencePrefix);
    if (!startsWith(scriplet, kIncludePrefix) && !isSequence) {
        std::string source;
        if (!readText(scriplet, source)) {
            scene.compiled = false;  // a missing scriplet only leaves the scene out
            if (onMissingScriplet) onMissingScriplet(sceneName, scriplet);
        } else {
            std::string error;
            scene.compiled = host && host->compile(sceneName, source, error);
            if (!scene.compiled && !error.empty()) {
                if (!onCompileError)
                    fatalLoadError("Error compiling scene (" + sceneName + ") - Abort\n" + error);
                onCompileError(sceneName, scriplet, error);
            }
        }
    }
    scene.isPlaceholder = scriplet.empty();
    addSceneToLayer(layer, scene);

    if (!host) return true;
    auto declare = [&](const char* name, const char* type, const std::string& value) {
        host->declareExtern(name, type, sceneName, value);
    };
    if (isSequence) {
        declare("jstk_playback_id", "float", "0");
        declare("jstk_record_id", "float", "-1");
    } else {
        for (const TransformExtern& t : kTransformExterns) declare(t.name, "float", t.defaultText);
    }
    char time[64];
    std::snprintf(time, sizeof time, "%f", start);
    declare("script_time_start", "float", time);
    std::snprintf(time, sizeof time, "%f", end);
    declare("script_time_end", "float", time);
    declare("script_tag_start", "string", "");
    declare("script_tag_end", "string", "");
    return true;
}

// ---- block format ----

void Demo::clearForMainLoad() {
    render::renderState.prtPool.clear();
    render::renderState.lightSchemes.clear();
    timeTags.clear();
    timeTagSources.clear();
    layers.clear();
    sceneIndex.clear();
    includedFiles.clear();
    sequences.clear();
    sequences.reserve(100);
}

bool Demo::load(const std::string& fileName, const std::string& includeName, float* length) {
    fileStack_.push_back(fileName);
    const int messagesBefore = messageCount_;
    const bool loaded = loadFile(fileName, includeName, length);
    if (!loaded && explainSilentFailures && messageCount_ == messagesBefore)
        message(std::string(readable(fileName)
                                ? "the text ends in the middle of a record, or a value is not a number"
                                : "missing or empty") +
                "\n");
    fileStack_.pop_back();
    return loaded;
}

bool Demo::loadFile(const std::string& fileName, const std::string& includeName, float* length) {
    std::string text;
    if (!readText(fileName, text)) return false;
    DescriptionReader in(std::move(text));
    int version = 0;
    if (!(in >> version) || version >= 7) return false;
    const bool mainLoad = includeName.empty() && !length;
    if (version <= 4) {
        if (!mainLoad) {
            message("CANNOT LOAD MIXED OLD FORMAT DEMOFILE IN INCLUDE MODE\n");
            return false;
        }
        return loadCountFormat(in, version);
    }
    if (mainLoad) clearForMainLoad();
    if (!includeName.empty()) includedFiles.insert(includeName);
    return loadBlockFormat(in, fileName, includeName, length);
}

bool Demo::loadBlockFormat(DescriptionReader& in, const std::string& fileName, const std::string& includeName,
                           float* length) {
    if (length) *length = 1;  // an include lasts at least one second
    std::string line;
    in.line(line);  // the rest of the version line
    in.line(line);
    if (!contains(line, "{LAYER")) {
        message("Error searching for {LAYER\n");
        return false;
    }
    std::map<int, std::string> sequenceScenes;  // sequence number -> scene, for this file's joystick ids
    for (int layer = 0;; ++layer) {
        in.line(line);
        while (contains(line, "{SCENE")) {
            if (length) {
                SceneHeader h;
                in >> h.name >> h.scriplet >> h.start >> h.end >> h.settingCount >> h.cameraFlag >> h.kind;
                if (!in || !skipSceneBody(in)) return false;
                if (h.end > *length) *length = h.end;
            } else if (!readScene(in, layer, includeName, sequenceScenes)) {
                return false;
            }
            in.line(line);
        }
        if (!contains(line, "}LAYER")) {
            message("Error searching for }LAYER\n");
            return false;
        }
        in.line(line);
        if (!contains(line, "{LAYER")) break;
    }
    if (length) return true;

    if (!contains(line, "{TIMETAGS")) {
        message("Error searching for {TIMETAGS\n");
        return false;
    }
    if (!readTimeTags(in, includeName)) return false;
    in.line(line);
    if (contains(line, "{PRTPOOL")) {
        // Pool file names are relative to the description that declares them.
        if (!readPrtPool(in, directoryOf(includeNamePrefix), 6, includeName)) return false;
    }
    in.line(line);
    if (!contains(line, "{LIGHTS")) {
        message("Error searching for {LIGHTS\n");
        return false;
    }
    if (!readLightSchemes(in)) return false;
    loadSequences(fileName, sequenceScenes);
    return in.good();
}

bool Demo::skipSceneBody(DescriptionReader& in) {
    std::string line;
    do {
        if (!in.line(line)) return false;
    } while (!contains(line, "}SCENE"));
    return true;
}

bool Demo::readScene(DescriptionReader& in, int layer, const std::string& includeName,
                     std::map<int, std::string>& sequenceScenes) {
    SceneHeader h;
    in >> h.name >> h.scriplet >> h.start >> h.end >> h.settingCount >> h.cameraFlag >> h.kind;
    if (!in) return false;

    Scene data;  // the content of a camera path, curve or sampled path scene
    std::vector<Setting> settings;
    if (h.cameraFlag != 0) {
        data.isCameraPath = true;
        readPath(in.stream(), data.path);
    } else if (h.kind == 1) {
        data.isCurve = true;
        readCurve(in.stream(), data.curve);
    } else if (h.kind == 2) {
        data.isPath = true;
        readPath(in.stream(), data.path);
    } else {
        if (!readSettings(in, h.settingCount, settings)) return false;
    }
    if (!in) return false;

    // The rest of the scene's last line, then the closing marker.
    std::string line;
    in.line(line);
    if (line.empty() || line[0] != '}') in.line(line);
    if (!contains(line, "}SCENE")) {
        message("Error searching for }SCENE\n");
        return false;
    }

    const float start = h.start / includeTimeScale + includeTimeOffset;
    const float end = h.end / includeTimeScale + includeTimeOffset;
    const bool includePass = !includeName.empty();
    std::string settingsScene;  // where the settings go

    if (startsWith(h.scriplet, kIncludePrefix)) {
        if (includePass) {
            message("Dont event think of recursive demo inclusions !  Abort\n");
            return false;
        }
        const std::string placeholder = makeUniqueSceneName(h.name);
        registerScene(placeholder, layer, kIncludePrefix + h.name, start, end);
        Scene& scene = findScene(placeholder);
        scene.isPlaceholder = true;
        scene.includeName = "INCLUDE";
        if (!loadInclude(h.scriplet.substr(std::strlen(kIncludePrefix)), start, end - start, layer)) {
            message("Error loading include " + h.name + "\n");
            return false;
        }
        settingsScene = h.name;
    } else if (!data.isCameraPath && !data.isCurve && !data.isPath) {
        const std::string name = includeNamePrefix + h.name;
        const std::string scriplet = includePass ? directoryOf(includeNamePrefix) + h.scriplet : h.scriplet;
        registerScene(name, includeLayerOffset + layer, scriplet, start, end);
        Scene& scene = findScene(name);
        if (h.kind == 3) scene.isPassive = true;
        if (includePass) scene.includeName = includeName;
        if (startsWith(h.scriplet, kSequencePrefix))
            sequenceScenes[std::atoi(h.scriplet.c_str() + std::strlen(kSequencePrefix))] = name;
        settingsScene = name;
    } else {
        data.name = data.isCameraPath ? includeNamePrefix + h.name : h.name;
        data.scriplet = h.scriplet;
        data.start = start;
        data.end = end;
        if (includePass) {
            if (data.isCameraPath && !data.path.keys.empty())
                rescalePath(data.path, (end - start) - data.path.keys.back().time);
            data.includeName = includeName;
        }
        addSceneToLayer(includeLayerOffset + layer, data);
    }

    applySettings(settingsScene, settings);
    return true;
}

void Demo::applySettings(const std::string& sceneName, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        Scene& scene = findScene(sceneName);
        if (s.key == "__locked") {
            scene.locked = true;
        } else if (s.key == "__disabled") {
            scene.enabled = false;
        } else {
            if (host) host->setExtern(s.key, s.value, sceneName);
            if (s.key == "script_tag_start") scene.tagStart = s.value;
            if (s.key == "script_tag_end") scene.tagEnd = s.value;
        }
    }
}

bool Demo::loadInclude(const std::string& fileName, float start, float duration, int layer) {
    const bool measured = load(fileName, "", &includeTimeScale);
    const float length = includeTimeScale;
    includeTimeOffset = start;
    includeNamePrefix = fileName + "_";
    Scene& including = findScene(fileName);
    including.includeDuration = duration;
    including.includeLength = length;
    includeLayerOffset = layer;
    includeTimeScale = length / duration;
    const bool ok = measured && load(fileName, fileName, nullptr);
    includeTimeOffset = 0;
    includeTimeScale = 1;
    includeLayerOffset = 0;
    includeNamePrefix.clear();
    return ok;
}

// ---- tables ----

bool Demo::readTimeTags(DescriptionReader& in, const std::string& includeName) {
    std::string line;
    while (in.line(line) && !contains(line, "}TIMETAGS")) {
        char name[1024];
        float seconds = 0;
        if (std::sscanf(line.c_str(), "%1023s %f", name, &seconds) != 2) continue;
        timeTags[name] = seconds / includeTimeScale + includeTimeOffset;
        timeTagSources[name] = includeName;
    }
    return bool(in);
}

namespace {

// One pool record: name, three file lines (prefixed with `directory`), the lighting set line from
// version 6 on, then the numbers.
bool readPrtEntry(DescriptionReader& in, const std::string& directory, int version, std::string& name,
                  render::PrtPoolEntry& e) {
    std::string line;
    in >> name;
    in.line(line);
    std::string* paths[] = {&e.meshPath, &e.blockerPath, &e.prtFilePath};
    for (std::string* path : paths) {
        in.line(line);
        *path = directory + withoutCarriageReturns(line);
    }
    if (version > 5) {
        in.line(line);
        line = withoutCarriageReturns(line);
        if (!line.empty()) e.lightingName = line;
    }
    in >> e.rayCount >> e.bounceCount >> e.coefficientCount >> e.order >> e.channelCount >> e.detailed;
    if (e.detailed) {
        in >> e.robustRefine >> e.refineMaxSubdivision >> e.adaptiveDirect >> e.adaptiveMaxSubdivision >>
            e.keptFlag >> e.keptCount >> e.minEdgeLength >> e.adaptiveThreshold;
        in.line(line);
        e.keptText = withoutCarriageReturns(line);
    }
    in >> e.keptValues[0] >> e.keptValues[1];
    return bool(in);
}

bool readLightScheme(DescriptionReader& in) {
    std::string name;
    int ignored = 0, count = 0;
    in >> name >> ignored >> count;
    if (!in || count < 0) return false;
    render::LightScheme& scheme = render::renderState.lightSchemes[name];
    scheme = render::LightScheme{};
    for (int i = 0; i < count && in; ++i) {
        render::SchemeLight light;
        in >> light.kind;
        for (float& v : light.values) in >> v;
        if (in) scheme.lights.push_back(light);
    }
    return bool(in);
}

// Table blocks: after each entry the rest of its line and the next line are read; unless that line closes
// the block, reading goes back and takes the next entry from there.
template <class ReadEntry>
bool readTable(DescriptionReader& in, const char* closing, ReadEntry readEntry) {
    std::string line;
    for (bool first = true;; first = false) {
        const std::streampos position = in.tell();
        if (!first) in.line(line);
        if (!in.line(line)) return false;
        if (contains(line, closing)) return true;
        in.seek(position);
        if (!readEntry()) return false;
    }
}

}  // namespace

bool Demo::readPrtPool(DescriptionReader& in, const std::string& directory, int version,
                       const std::string& source) {
    return readTable(in, "}PRTPOOL", [&] {
        std::string name;
        render::PrtPoolEntry entry;
        if (!readPrtEntry(in, directory, version, name, entry)) return false;
        entry.source = source;
        auto& pool = render::renderState.prtPool;
        if (pool.count(name)) return true;  // the first definition of a name stays
        render::preparePrtPoolEntry(pool[name] = entry);
        return true;
    });
}

bool Demo::readLightSchemes(DescriptionReader& in) {
    return readTable(in, "}LIGHTS", [&] { return readLightScheme(in); });
}

// ---- sequence files ----

void Demo::loadSequences(const std::string& fileName, const std::map<int, std::string>& sequenceScenes) {
    for (int n = 0; n < 100; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".seq.%02d", n);
        std::string text;
        if (!readText(fileName + suffix, text)) break;
        SequenceSlot slot;
        slot.index = n;
        std::istringstream in(text);
        readSequence(in, slot);
        if (auto scene = sequenceScenes.find(n); scene != sequenceScenes.end() && host) {
            float value = 0;
            if (host->getExternFloat("jstk_playback_id", scene->second, value)) slot.playbackId = int(value);
            if (host->getExternFloat("jstk_record_id", scene->second, value)) slot.recordId = int(value);
        }
        sequences.push_back(std::move(slot));
    }
}

// ---- count format ----

bool Demo::loadCountFormat(DescriptionReader& in, int version) {
    layers.clear();
    sceneIndex.clear();
    int layerCount = 0;
    in >> layerCount;
    for (int layer = 0; layer < layerCount && in; ++layer) {
        int sceneCount = 0;
        in >> sceneCount;
        for (int i = 0; i < sceneCount && in; ++i) {
            SceneHeader h;
            in >> h.name >> h.scriplet >> h.start >> h.end >> h.settingCount >> h.cameraFlag;
            if (version >= 2) in >> h.kind;
            if (!in) return false;
            Scene data;
            data.name = h.name;
            data.scriplet = h.scriplet;
            data.start = h.start;
            data.end = h.end;
            if (h.cameraFlag != 0 || h.kind == 1 || h.kind == 2) {
                data.isCameraPath = h.cameraFlag != 0;
                data.isCurve = !data.isCameraPath && h.kind == 1;
                data.isPath = !data.isCameraPath && h.kind == 2;
                if (data.isCurve) {
                    readCurve(in.stream(), data.curve);
                } else {
                    readPath(in.stream(), data.path);
                }
                addSceneToLayer(layer, data);
                continue;
            }
            std::vector<Setting> settings;
            if (!readSettings(in, h.settingCount, settings)) return false;
            registerScene(h.name, layer, h.scriplet, h.start, h.end);
            applySettings(h.name, settings);
        }
    }
    timeTags.clear();
    timeTagSources.clear();
    if (version >= 3) {
        int count = 0;
        in >> count;
        for (int i = 0; i < count && in; ++i) {
            std::string name;
            float seconds = 0;
            in >> name >> seconds;
            if (in) timeTags[name] = seconds;
        }
    }
    if (version >= 4) {
        int count = 0;
        in >> count;
        for (int i = 0; i < count && in; ++i) {
            std::string name;
            render::PrtPoolEntry entry;
            if (!readPrtEntry(in, "", 5, name, entry)) return false;
            auto& pool = render::renderState.prtPool;
            auto existing = pool.find(name);
            if (existing != pool.end() && existing->second.sameSettings(entry)) continue;
            render::preparePrtPoolEntry(pool[name] = entry);
        }
        in >> count;
        for (int i = 0; i < count && in; ++i)
            if (!readLightScheme(in)) return false;
    }
    return in.good();
}

}  // namespace demo
