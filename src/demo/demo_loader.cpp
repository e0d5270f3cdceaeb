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
#include "data/printable_text.h"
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

// rfind starting at position 0 can only match at the very start, so this is a prefix test.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Reads a whole file of the data store as text; false, with the store's reason in `error` ("a.as (not
// found)", "b.as (empty)", "/etc/passwd (refused: ...)"), when it cannot.
bool readText(const std::string& fileName, std::string& text, std::string& error) {
    if (!engine.database) {
        error = fileName + " (no data store)";
        return false;
    }
    data::ZorDataHandler_Text handler;
    data::ZorSmartPointerTyped<char> buffer;
    // A load that reports success but yields no buffer also fails. The store's own reason is kept
    // when it gave one; otherwise "not found" is used.
    if (!engine.database->loadResource(fileName, handler, buffer, 0, error) || !buffer.get()) {
        if (error.empty()) error = fileName + " (not found)";
        return false;
    }
    text = buffer.get();
    return true;
}

// Everything up to and including the last backslash.
std::string directoryOf(const std::string& path) {
    // Only backslashes count as separators: "fx\inc.demo" gives "fx\", while "fx/inc.demo" gives
    // an empty string.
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
        const std::string expected =
            "setting " + std::to_string(i + 1) + " of " + std::to_string(count) + " (a name and its value)";
        if (!in.read(s.key, expected.c_str())) return false;
        in.line(rest);
        if (!in) return false;
        // The key is read as one token, so the remainder starts with its separator. For a line
        // "speed 2.5" the remainder " 2.5" gives the value "2.5", and an empty remainder gives an
        // empty value.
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
    // In readScene a nonzero cameraFlag makes a camera path whatever the kind. Kind 1 makes a
    // curve, 2 a sampled path and 3 a passive script scene.
    int settingCount = 0, cameraFlag = 0, kind = 0;

    // The block format always has the kind; the count format from version 2 on.
    bool read(DescriptionReader& in, bool withKind = true) {
        // Reading stops at the first token that fails, and the reader keeps the phrase describing
        // what was expected there.
        return in.read(name, "a scene's name") && in.read(scriplet, "the scene's scriplet") &&
               in.read(start, "the scene's start time (a number)") &&
               in.read(end, "the scene's end time (a number)") &&
               in.read(settingCount, "the scene's number of settings (a whole number)") &&
               in.read(cameraFlag, "the scene's camera flag (a whole number)") &&
               (!withKind || in.read(kind, "the scene's kind (a whole number)"));
    }
};

// The content of a camera path, curve or sampled path scene, read by the sequence readers.
bool readSceneContent(DescriptionReader& in, Scene& data) {
    // Camera paths and sampled paths share readPath. Both readers work on the underlying stream,
    // so a failure is reported afterwards at the reader's current position.
    if (data.isCurve) {
        readCurve(in.stream(), data.curve);
    } else {
        readPath(in.stream(), data.path);
    }
    if (!in)
        in.failHere(data.isCurve ? "the rest of a curve record (numbers)"
                                 : "the rest of a camera path record (numbers)");
    return bool(in);
}

}  // namespace

// ---- the model ----

Demo::Demo(script::ScriptHost* scriptHost) : host(scriptHost) {
    nullScene.name = "NoScene";
    nullScene.scriplet = "NoScriplet";
    // The first layer holds a copy of defaultPath as scene "DemoPath", spanning 0 to 45 s. A main
    // block-format load clears it along with every other layer.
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
    // The PRT pool and light schemes live in the process-wide render state rather than in this
    // Demo, so constructing a Demo empties them for everyone.
    render::renderState.prtPool.clear();
    render::renderState.lightSchemes.clear();
}

void Demo::message(const std::string& text) {
    // load compares this count before and after reading to tell whether a failure was already
    // reported.
    ++messageCount_;
    // Messages name the innermost description being read; outside any load the file name is empty.
    const std::string file = fileStack_.empty() ? std::string() : fileStack_.back();
    if (onLoadMessage) {
        onLoadMessage(file, text);
    } else {
        std::printf("%s: %s", data::printableName(file).c_str(), data::printableText(text).c_str());
        std::fflush(stdout);
    }
}

void Demo::markerMessage(DescriptionReader& in, const char* text) {
    // A line that could not be read (too long) is the reason its marker was not found.
    message(in.failure().empty() ? "line " + std::to_string(in.lineNumber()) + ": " + text
                                 : in.failure() + "\n");
}

void Demo::rebuildSceneIndex() {
    // Insertions shift positions, so the whole index is rebuilt. A name that occurs twice maps to
    // its last occurrence in layer and position order.
    sceneIndex.clear();
    for (size_t l = 0; l < layers.size(); ++l)
        for (size_t p = 0; p < layers[l].size(); ++p) sceneIndex[layers[l][p].name] = {int(l), int(p)};
}

int Demo::addSceneToLayer(int layer, const Scene& scene) {
    // A negative layer is treated as 0. A higher layer grows the list with empty layers, so layer
    // 3 in a one-layer demo makes four layers.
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
    // The check scans every layer rather than the index. With "intro" and "intro_1" both taken,
    // the result is "intro_2".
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

// The returned reference points into a layer vector, so an insertion into that layer can move the
// scene. Do not hold it across addSceneToLayer.
Scene& Demo::findScene(const std::string& name) {
    auto it = sceneIndex.find(name);
    if (it == sceneIndex.end()) return nullScene;
    const SceneRef ref = it->second;
    // An index entry that no longer lies inside the layers yields nullScene, just as an unknown
    // name does.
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
    // Scriplets with the "INCLUDE:" or "SEQDATA:" prefix name no script file, so they are neither
    // read nor compiled. An empty scriplet makes a placeholder.
    const bool isSequence = startsWith(scriplet, kSequencePrefix);
    if (!scriplet.empty() && !startsWith(scriplet, kIncludePrefix) && !isSequence) {
        std::string source, why;
        if (!readText(scriplet, source, why)) {
            // A scene that cannot be read cannot play: the demo would run without it, silently.
            scene.compiled = false;
            // Without a hook, the reason is printed and fatalLoadError is called.
            if (!onMissingScriplet) {
                std::printf("DEMO: scene %s: scriplet %s\n", data::printableName(sceneName).c_str(),
                            data::printableName(why).c_str());
                fatalLoadError("Error compiling scene (" + sceneName + ") - Abort");
            }
            onMissingScriplet(sceneName, scriplet, why);
        } else {
            if (onScripletRead) onScripletRead(sceneName, scriplet, source);
            std::string error;
            // Without a host nothing compiles and no error text is produced, so the scene is
            // stored uncompiled without a report; isScriptScene then leaves it out.
            scene.compiled = host && host->compile(sceneName, source, error, scriplet);
            if (!scene.compiled && !error.empty()) {
                if (!onCompileError) {
                    // The details first, on lines of their own; the report keeps its one line.
                    std::string details = withoutCarriageReturns(error);
                    while (!details.empty() && details.back() == '\n') details.pop_back();
                    std::printf("DEMO: scene %s (%s):\n%s\n", data::printableName(sceneName).c_str(),
                                data::printableName(scriplet).c_str(), data::printableText(details).c_str());
                    fatalLoadError("Error compiling scene (" + sceneName + ") - Abort");
                }
                onCompileError(sceneName, scriplet, error);
            }
        }
    }
    // Only an empty scriplet marks a placeholder here; readScene marks include placeholders itself
    // after registration.
    scene.isPlaceholder = scriplet.empty();
    // The scene is inserted even when reading or compiling failed, so its name and times can still
    // be looked up and receive settings.
    addSceneToLayer(layer, scene);

    if (!host) return true;
    // Extern declarations go through the host under the scene's name, so they are skipped entirely
    // when there is no host.
    auto declare = [&](const char* name, const char* type, const std::string& value) {
        host->declareExtern(name, type, sceneName, value);
    };
    // Sequence scenes get the joystick ids as text, with playback 0 and record -1. All other
    // scenes get the transform externs with their default texts.
    if (isSequence) {
        declare("jstk_playback_id", "float", "0");
        declare("jstk_record_id", "float", "-1");
    } else {
        for (const TransformExtern& t : kTransformExterns) declare(t.name, "float", t.defaultText);
    }
    char time[64];
    // Times are passed as text with six decimals: a start of 12.5 becomes "12.500000".
    std::snprintf(time, sizeof time, "%f", start);
    declare("script_time_start", "float", time);
    std::snprintf(time, sizeof time, "%f", end);
    declare("script_time_end", "float", time);
    declare("script_tag_start", "string", "");
    declare("script_tag_end", "string", "");
    // Registration reports failures only through hooks or prints and always returns true to the
    // caller.
    return true;
}

// ---- block format ----

void Demo::clearForMainLoad() {
    // Only a main block-format load clears this state; include passes add to what the main load
    // built. loadSequences appends at most 100 slots per call.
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
    // The file is pushed before reading so every message names it, and popped afterwards so later
    // messages name the including file again.
    fileStack_.push_back(fileName);
    const int messagesBefore = messageCount_;
    std::string failure;
    const bool loaded = loadFile(fileName, includeName, length, failure);
    // Every failure says where: the loader's own messages, or what the reader or the store found.
    if (!loaded && messageCount_ == messagesBefore)
        message((failure.empty() ? "the description does not load" : failure) + "\n");
    fileStack_.pop_back();
    return loaded;
}

bool Demo::loadFile(const std::string& fileName, const std::string& includeName, float* length,
                    std::string& failure) {
    std::string text;
    if (!readText(fileName, text, failure)) {
        // The message names the file already: keep the store's reason alone.
        if (failure.rfind(fileName + " (", 0) == 0 && failure.back() == ')')
            failure = failure.substr(fileName.size() + 2, failure.size() - fileName.size() - 3);
        return false;
    }
    DescriptionReader in(std::move(text));
    const bool loaded = readDescription(in, fileName, includeName, length);
    if (!loaded) failure = in.failure();
    return loaded;
}

bool Demo::readDescription(DescriptionReader& in, const std::string& fileName, const std::string& includeName,
                           float* length) {
    int version = 0;
    if (!in.read(version, "the format version (a whole number)")) return false;
    // Versions of 7 and above are refused. Every version of 4 or below, including 0 or a negative
    // number, takes the count format.
    if (version >= 7) {
        in.fail("line 1: format version " + std::to_string(version) +
                " is newer than this player reads (1 to 6)");
        return false;
    }
    // A main load is neither an include pass (includeName set) nor a measuring pass (length
    // given).
    const bool mainLoad = includeName.empty() && !length;
    if (version <= 4) {
        if (!mainLoad) {
            message("line 1: CANNOT LOAD MIXED OLD FORMAT DEMOFILE IN INCLUDE MODE\n");
            return false;
        }
        return loadCountFormat(in, version);
    }
    if (mainLoad) clearForMainLoad();
    // includedFiles records each file loaded as an include pass.
    if (!includeName.empty()) includedFiles.insert(includeName);
    return loadBlockFormat(in, fileName, includeName, length);
}

bool Demo::loadBlockFormat(DescriptionReader& in, const std::string& fileName, const std::string& includeName,
                           float* length) {
    // The length starts at 1 and only grows, to the largest scene end read in the file.
    if (length) *length = 1;  // an include lasts at least one second
    std::string line;
    in.line(line);  // the rest of the version line
    in.line(line);
    // The {LAYER marker must be on the line right after the version line.
    if (!contains(line, "{LAYER")) {
        markerMessage(in, "Error searching for {LAYER\n");
        return false;
    }
    std::map<int, std::string> sequenceScenes;  // sequence number -> scene, for this file's joystick ids
    // Each iteration reads one layer block. The line after }LAYER either opens the next layer or
    // is kept and checked for {TIMETAGS.
    for (int layer = 0;; ++layer) {
        in.line(line);
        while (contains(line, "{SCENE")) {
            // A measuring pass reads only scene headers and skips their bodies. Ends of 8 and 30
            // give a length of 30, while ends all below 1 leave it at 1.
            if (length) {
                SceneHeader h;
                if (!h.read(in) || !skipSceneBody(in)) return false;
                if (h.end > *length) *length = h.end;
            } else if (!readScene(in, layer, includeName, sequenceScenes)) {
                return false;
            }
            in.line(line);
        }
        if (!contains(line, "}LAYER")) {
            markerMessage(in, "Error searching for }LAYER\n");
            return false;
        }
        in.line(line);
        if (!contains(line, "{LAYER")) break;
    }
    // A measuring pass stops after the layers, so tags, the pool and lights are not read.
    if (length) return true;

    if (!contains(line, "{TIMETAGS")) {
        markerMessage(in, "Error searching for {TIMETAGS\n");
        return false;
    }
    if (!readTimeTags(in, includeName)) return false;
    in.line(line);
    // The pool block is optional. Without it, the line after }TIMETAGS is passed over and {LIGHTS
    // is looked for on the following line.
    if (contains(line, "{PRTPOOL")) {
        // Pool file names are relative to the description that declares them.
        if (!readPrtPool(in, directoryOf(includeNamePrefix), 6, includeName)) return false;
    }
    in.line(line);
    if (!contains(line, "{LIGHTS")) {
        markerMessage(in, "Error searching for {LIGHTS\n");
        return false;
    }
    if (!readLightSchemes(in)) return false;
    // Sequence files are read after the lights block, once readScene has applied every setting, so
    // the joystick id externs hold their set values.
    loadSequences(fileName, sequenceScenes);
    if (!in.good()) in.fail("the text ends inside the {LIGHTS block");
    return in.good();
}

bool Demo::skipSceneBody(DescriptionReader& in) {
    std::string line;
    do {
        // Lines up to and including the one that holds }SCENE are consumed. Reaching the end of
        // the text first is a failure.
        if (!in.line(line)) {
            in.fail("the text ends inside a scene: no }SCENE after it");
            return false;
        }
    } while (!contains(line, "}SCENE"));
    return true;
}

bool Demo::readScene(DescriptionReader& in, int layer, const std::string& includeName,
                     std::map<int, std::string>& sequenceScenes) {
    SceneHeader h;
    // The header's line is remembered before reading so that include messages name the scene's
    // first line.
    const int headerLine = in.nextTokenLine();
    if (!h.read(in)) return false;

    Scene data;  // the content of a camera path, curve or sampled path scene
    std::vector<Setting> settings;
    data.isCameraPath = h.cameraFlag != 0;
    data.isCurve = !data.isCameraPath && h.kind == 1;
    data.isPath = !data.isCameraPath && !data.isCurve && h.kind == 2;
    // Content scenes read their record instead of settings, so their settingCount is not used.
    if (data.isCameraPath || data.isCurve || data.isPath) {
        if (!readSceneContent(in, data)) return false;
    } else if (!readSettings(in, h.settingCount, settings)) {
        return false;
    }

    // The rest of the scene's last line, then the closing marker.
    std::string line;
    // After a content record, the first read takes the rest of the record's last line. After
    // settings, that read may already return the closing line, which starts with '}' and is kept.
    in.line(line);
    if (line.empty() || line[0] != '}') in.line(line);
    if (!contains(line, "}SCENE")) {
        markerMessage(in, "Error searching for }SCENE\n");
        return false;
    }

    // During an include pass, file time is divided by the scale and then offset. An include placed
    // at 60 s for 20 s, whose scenes end at 40 at most, has a scale of 40 / 20 = 2, so its scene
    // at 10 starts at 10 / 2 + 60 = 65.
    const float start = h.start / includeTimeScale + includeTimeOffset;
    const float end = h.end / includeTimeScale + includeTimeOffset;
    const bool includePass = !includeName.empty();
    std::string settingsScene;  // where the settings go

    if (startsWith(h.scriplet, kIncludePrefix)) {
        // An include inside an include is refused.
        if (includePass) {
            message("line " + std::to_string(headerLine) +
                    ": Dont event think of recursive demo inclusions !  Abort\n");
            return false;
        }
        // The placeholder gets a unique name, and its scriplet carries the header's name after the
        // prefix, not the file name.
        const std::string placeholder = makeUniqueSceneName(h.name);
        registerScene(placeholder, layer, kIncludePrefix + h.name, start, end);
        Scene& scene = findScene(placeholder);
        scene.isPlaceholder = true;
        scene.includeName = "INCLUDE";
        // `scene` is not used after this call because the include's insertions can move it within
        // the vector.
        if (!loadInclude(h.scriplet.substr(std::strlen(kIncludePrefix)), start, end - start, layer)) {
            message("line " + std::to_string(headerLine) + ": Error loading include " + h.name + "\n");
            return false;
        }
        settingsScene = h.name;
    } else if (!data.isCameraPath && !data.isCurve && !data.isPath) {
        // An include scene "glow" with scriplet "glow.as" from "fx\inc.demo" becomes
        // "fx\inc.demo_glow", read from "fx\glow.as".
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
        // Camera paths get the include prefix, while curves and sampled paths keep the header's
        // name.
        data.name = data.isCameraPath ? includeNamePrefix + h.name : h.name;
        data.scriplet = h.scriplet;
        data.start = start;
        data.end = end;
        if (includePass) {
            // In an include pass only camera paths that have keys are rescaled; curve and sampled
            // path records stay as read.
            if (data.isCameraPath && !data.path.keys.empty())
                rescalePath(data.path, (end - start) - data.path.keys.back().time);
            data.includeName = includeName;
        }
        // Content scenes are inserted without registration: nothing is compiled and no externs are
        // declared.
        addSceneToLayer(includeLayerOffset + layer, data);
    }

    applySettings(settingsScene, settings);
    return true;
}

void Demo::applySettings(const std::string& sceneName, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        // The scene is looked up for each setting. A name with no scene makes the flags land on
        // nullScene.
        Scene& scene = findScene(sceneName);
        if (s.key == "__locked") {
            scene.locked = true;
        } else if (s.key == "__disabled") {
            scene.enabled = false;
        } else {
            // Every other key becomes an extern value of the scene; the two tag keys are also
            // stored on the scene for the tag overrides.
            if (host) host->setExtern(s.key, s.value, sceneName);
            if (s.key == "script_tag_start") scene.tagStart = s.value;
            if (s.key == "script_tag_end") scene.tagEnd = s.value;
        }
    }
}

bool Demo::loadInclude(const std::string& fileName, float start, float duration, int layer) {
    // The measuring pass writes the include's length straight into includeTimeScale, which is then
    // read back as `length`.
    const bool measured = load(fileName, "", &includeTimeScale);
    const float length = includeTimeScale;
    includeTimeOffset = start;
    includeNamePrefix = fileName + "_";
    Scene& including = findScene(fileName);
    including.includeDuration = duration;
    including.includeLength = length;
    includeLayerOffset = layer;
    // The scale compresses the file's length into the placeholder's duration, so a length of 40
    // over a duration of 20 gives 2.
    includeTimeScale = length / duration;
    // The include pass runs only if measuring succeeded. The include state is reset afterwards
    // either way, so later scenes of the main file are unscaled.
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
        // Lines that do not parse as a name and a number are skipped. Names are cut at 1023
        // characters.
        if (std::sscanf(line.c_str(), "%1023s %f", name, &seconds) != 2) continue;
        // Tag times are scaled like scene times. A later definition of a name overwrites an
        // earlier one and its recorded source.
        timeTags[name] = seconds / includeTimeScale + includeTimeOffset;
        timeTagSources[name] = includeName;
    }
    if (!in) in.fail("the text ends inside the {TIMETAGS block: no }TIMETAGS after it");
    return bool(in);
}

namespace {

// One pool record: name, three file lines (prefixed with `directory`), the lighting set line from
// version 6 on, then the numbers.
bool readPrtEntry(DescriptionReader& in, const std::string& directory, int version, std::string& name,
                  render::PrtPoolEntry& e) {
    std::string line;
    if (!in.read(name, "a PRT pool entry's name")) return false;
    // The rest of the name's line is dropped, so each of the three paths is a whole line of its
    // own.
    in.line(line);
    std::string* paths[] = {&e.meshPath, &e.blockerPath, &e.prtFilePath};
    for (std::string* path : paths) {
        in.line(line);
        *path = directory + withoutCarriageReturns(line);
    }
    if (version > 5) {
        in.line(line);
        line = withoutCarriageReturns(line);
        // An empty lighting line leaves lightingName as it was.
        if (!line.empty()) e.lightingName = line;
    }
    in >> e.rayCount >> e.bounceCount >> e.coefficientCount >> e.order >> e.channelCount >> e.detailed;
    // A detailed entry carries eight more numbers and a text line before the final two kept
    // values.
    if (e.detailed) {
        in >> e.robustRefine >> e.refineMaxSubdivision >> e.adaptiveDirect >> e.adaptiveMaxSubdivision >>
            e.keptFlag >> e.keptCount >> e.minEdgeLength >> e.adaptiveThreshold;
        in.line(line);
        e.keptText = withoutCarriageReturns(line);
    }
    in >> e.keptValues[0] >> e.keptValues[1];
    // Stream failures are reported once, after all the numbers have been read.
    if (!in) in.failHere("the numbers of the PRT pool entry " + name);
    return bool(in);
}

bool readLightScheme(DescriptionReader& in) {
    std::string name;
    int ignored = 0, count = 0;
    if (!in.read(name, "a light scheme's name") ||
        !in.read(ignored, "a whole number after the scheme's name") ||
        !in.read(count, "the scheme's number of lights (a whole number)"))
        return false;
    if (count < 0) {
        in.fail("light scheme " + name + ": a negative number of lights");
        return false;
    }
    // A scheme of the same name is reset and refilled, so the last definition of a name wins.
    render::LightScheme& scheme = render::renderState.lightSchemes[name];
    scheme = render::LightScheme{};
    for (int i = 0; i < count && in; ++i) {
        render::SchemeLight light;
        in.read(light.kind, "a light's kind (a whole number)");
        for (float& v : light.values) in.read(v, "one of a light's eight numbers");
        // A light is kept only when its kind and all eight numbers were read.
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
        // The position is saved before the check so that a line which does not close the table can
        // be given back to the entry reader from its start.
        const std::streampos position = in.tell();
        // After an entry, the first read finishes the entry's last line and the second read is the
        // one checked for the closing marker.
        if (!first) in.line(line);
        if (!in.line(line)) {
            in.fail(std::string("the text ends before ") + closing);
            return false;
        }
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
        // Includes are read while the main file's layers are, so an include's pool entry comes
        // first and keeps its name against the main file's later entry.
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
    // Files are named after the description with ".seq.00" to ".seq.99" appended, and reading
    // stops at the first one that cannot be read.
    for (int n = 0; n < 100; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".seq.%02d", n);
        std::string text, missing;
        if (!readText(fileName + suffix, text, missing)) break;
        SequenceSlot slot;
        slot.index = n;
        std::istringstream in(text);
        readSequence(in, slot);
        // Ids come from the mapped scene's externs, already set by its settings. A float value
        // such as 2.7 is truncated to 2.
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
    // Layers are cleared here, but the pool and light schemes are not. A pool entry with the same
    // settings is kept, and one that differs is replaced.
    layers.clear();
    sceneIndex.clear();
    int layerCount = 0;
    in.read(layerCount, "the number of layers (a whole number)");
    // A count that fails to read stays 0, so its loop does not run.
    for (int layer = 0; layer < layerCount && in; ++layer) {
        int sceneCount = 0;
        in.read(sceneCount, "the layer's number of scenes (a whole number)");
        for (int i = 0; i < sceneCount && in; ++i) {
            SceneHeader h;
            // Version 1 headers carry no kind, so it stays 0.
            if (!h.read(in, version >= 2)) return false;
            Scene data;
            data.name = h.name;
            data.scriplet = h.scriplet;
            data.start = h.start;
            data.end = h.end;
            // Content scenes here get no prefix and no scaling, and they are not registered.
            if (h.cameraFlag != 0 || h.kind == 1 || h.kind == 2) {
                data.isCameraPath = h.cameraFlag != 0;
                data.isCurve = !data.isCameraPath && h.kind == 1;
                data.isPath = !data.isCameraPath && h.kind == 2;
                if (!readSceneContent(in, data)) return false;
                addSceneToLayer(layer, data);
                continue;
            }
            std::vector<Setting> settings;
            if (!readSettings(in, h.settingCount, settings)) return false;
            // Script scenes use the file's times unchanged.
            registerScene(h.name, layer, h.scriplet, h.start, h.end);
            applySettings(h.name, settings);
        }
    }
    timeTags.clear();
    timeTagSources.clear();
    // Time tags exist from version 3 on; the PRT pool and light schemes exist from version 4 on.
    if (version >= 3) {
        int count = 0;
        in.read(count, "the number of time tags (a whole number)");
        for (int i = 0; i < count && in; ++i) {
            std::string name;
            float seconds = 0;
            if (in.read(name, "a time tag's name") && in.read(seconds, "the time tag's time (a number)"))
                timeTags[name] = seconds;
        }
    }
    if (version >= 4) {
        int count = 0;
        in.read(count, "the number of PRT pool entries (a whole number)");
        for (int i = 0; i < count && in; ++i) {
            std::string name;
            render::PrtPoolEntry entry;
            // Pool entries in this format have no lighting line and no directory prefix.
            if (!readPrtEntry(in, "", 5, name, entry)) return false;
            auto& pool = render::renderState.prtPool;
            auto existing = pool.find(name);
            if (existing != pool.end() && existing->second.sameSettings(entry)) continue;
            render::preparePrtPoolEntry(pool[name] = entry);
        }
        in.read(count, "the number of light schemes (a whole number)");
        for (int i = 0; i < count && in; ++i)
            if (!readLightScheme(in)) return false;
    }
    return in.good();
}

}  // namespace demo
