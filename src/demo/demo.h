#pragma once
// The loaded demo description: layers of scenes on a timeline, time tags, joystick sequences, and the
// state the description loader and the timeline share.
//
// Index:
//   Scene, Layer, SceneRef      the model
//   Demo                        construction, lookups, loading (demo_loader.cpp), playback (timeline.cpp)

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "demo/camera_path.h"
#include "demo/current_scene.h"
#include "demo/curve.h"
#include "demo/joystick_sequence.h"
#include "platform/dx/math.h"
#include "render/render_state.h"

namespace script {
class ScriptHost;
}

namespace demo {

class DescriptionReader;

struct Setting {
    std::string key, value;
};

struct Scene {
    std::string name;         // unique key; also the name of the scriplet's script module
    std::string scriplet;     // script file, "INCLUDE:" + description, or "SEQDATA:" + sequence number
    std::string includeName;  // include the scene came from; "INCLUDE" on an include placeholder
    float start = -1;
    float end = -1;                // -1: open-ended
    std::string tagStart, tagEnd;  // time tags overriding start and end
    bool initDone = false;
    bool begun = false;
    float includeDuration = 0;
    float includeLength = 0;
    bool compiled = true;
    bool isCameraPath = false;
    CameraPath path;
    bool isCurve = false;
    Curve curve;
    bool isPath = false;
    bool isPlaceholder = false;
    bool isPassive = false;
    bool locked = false;
    bool enabled = true;

    // The transform last made from the scene's extern values, kept until they change.
    struct TransformCache {
        const void* module = nullptr;
        uint64_t revision = 0;
        dx::Matrix matrix;
        TransformValues values;
    };
    mutable TransformCache transformCache;
    // The scene's compiled module as last looked up, valid while the host's module generation is.
    mutable void* module = nullptr;
    mutable uint64_t moduleGeneration = UINT64_MAX;

    // Start and end both count: a scene from 10 to 20 plays at 10 and at 20.
    bool activeAt(float t) const { return start <= t && (t <= end || end == -1); }
    // Has its entry points called by the timeline.
    bool isScriptScene() const {
        return !isCameraPath && !isCurve && !isPath && !isPassive && compiled && enabled && !isPlaceholder;
    }
};

using Layer = std::vector<Scene>;  // sorted by start; equal starts keep file order

struct SceneRef {
    int layer = 0;
    int position = 0;
};

class Demo {
public:
    // A demo of one layer holding the default camera path scene "DemoPath" (0 to 45 s). Also empties the
    // process-wide PRT pool and light schemes.
    explicit Demo(script::ScriptHost* host);

    // ---- loading (demo_loader.cpp) ----

    // Main load (`includeName` empty, no `length`), measuring pass of an include (`length` given: the
    // include's length in seconds, at least 1) or include pass (`includeName` = the include file).
    bool load(const std::string& fileName, const std::string& includeName = "", float* length = nullptr);
    bool loadInclude(const std::string& fileName, float start, float duration, int layer);
    // Compiles the scriplet, creates and inserts the scene, declares its extern variables.
    bool registerScene(const std::string& sceneName, int layer, const std::string& scriplet, float start,
                       float end);
    // Inserts after every scene that starts no later; returns the position.
    int addSceneToLayer(int layer, const Scene& scene);

    std::string makeUniqueSceneName(const std::string& name) const;
    // The named scene, or `nullScene` (a scene every caller may write to) when there is none.
    Scene& findScene(const std::string& name);
    // The tag's time in seconds; 0 for a tag that is not defined.
    float timeTag(const std::string& name) const;

    // Takes the timeline `other` loaded (layers, scenes, tags, sequences) in place of this one's, so
    // everything that points at this Demo plays the new one (timeline_reload.cpp).
    void adoptTimelineOf(Demo& other);

    // ---- playback (timeline.cpp) ----

    // Calls every scene's `init` once, advancing the loading bar.
    void startScenes();
    // Calls `scene`'s `init` now at time `t`, as a frame would, and marks it done.
    void initScene(Scene& scene, float t);
    // Runs the four passes of one frame at the host's time.
    void renderFrame();

    // ---- the model ----

    script::ScriptHost* host;
    std::vector<Layer> layers;
    std::set<std::string> includedFiles;
    std::map<std::string, float> timeTags;
    std::map<std::string, std::string> timeTagSources;
    std::map<std::string, SceneRef> sceneIndex;
    std::vector<SequenceSlot> sequences;
    bool loading = false;
    float includeTimeOffset = 0;
    float includeTimeScale = 1;
    int includeLayerOffset = 0;
    std::string includeNamePrefix;
    // The last three: red, green, blue of the frame's clear colour; scripts set it through the renderers.
    int (&clearColor)[4] = render::renderState.clearColor;
    dx::Matrix worldReset = dx::matrixIdentity();
    Scene nullScene;
    CameraPath defaultPath;

    // Where scriplet compile errors go. Unset, an error ends the program as a demo cannot run without the
    // scene; `--check` collects them instead and the scene stays uncompiled.
    std::function<void(const std::string& scene, const std::string& file, const std::string& error)>
        onCompileError;
    // Where description errors go, with the description file they were found in; stdout ("file: text")
    // unless set. Every failed load sends one: the loader's own messages, and otherwise where reading
    // stopped and what was expected there ("line 7: expected the scene's end time (a number), found
    // "ten"") or why the file could not be read ("inc.demo (not found)").
    std::function<void(const std::string& file, const std::string& message)> onLoadMessage;
    // Told of a scene whose scriplet cannot be read, with the store's reason ("a.as (empty)"). Unset,
    // that ends the program like a compile error: the demo cannot run without the scene.
    std::function<void(const std::string& scene, const std::string& file, const std::string& why)>
        onMissingScriplet;
    // Told of every scriplet's source as it is read (the shell looks for the music it names).
    std::function<void(const std::string& scene, const std::string& file, const std::string& source)>
        onScripletRead;

    // Hooks the loading bar and the render-state save/restore of the timeline reach through; the shell and
    // the render state connect them.
    std::function<void(float progress)> showLoadingProgress;

private:
    void rebuildSceneIndex();
    void message(const std::string& text);
    // A message that names the line the reader read last.
    void markerMessage(DescriptionReader& in, const char* text);
    bool loadFile(const std::string& fileName, const std::string& includeName, float* length,
                  std::string& failure);
    bool readDescription(DescriptionReader& in, const std::string& fileName, const std::string& includeName,
                         float* length);
    bool loadBlockFormat(DescriptionReader& in, const std::string& fileName, const std::string& includeName,
                         float* length);
    bool loadCountFormat(DescriptionReader& in, int version);
    bool readScene(DescriptionReader& in, int layer, const std::string& includeName,
                   std::map<int, std::string>& sequenceScenes);
    bool skipSceneBody(DescriptionReader& in);
    bool readTimeTags(DescriptionReader& in, const std::string& includeName);
    bool readPrtPool(DescriptionReader& in, const std::string& directory, int version,
                     const std::string& source);
    bool readLightSchemes(DescriptionReader& in);
    void applySettings(const std::string& sceneName, const std::vector<Setting>& settings);
    void loadSequences(const std::string& fileName, const std::map<int, std::string>& sequenceScenes);
    void clearForMainLoad();
    std::vector<std::string> fileStack_;  // the description files being read, innermost last
    int messageCount_ = 0;
    void applyTagOverride(Scene& scene);
    std::map<std::string, Scene::TransformCache> includeCaches_;
    bool anyPublishedExterns();
    uint64_t publishedCheckedAt_ = UINT64_MAX;
    bool anyPublished_ = false;
    void applySceneTransform(const Scene& scene);
    void resetSceneTransform(const Scene& scene);
};

// Sets the view and projection of the camera path at a scene-relative time on the device, and the
// process-wide camera values the camera functions report.
void applyCamera(CameraPath& path, float time);

}  // namespace demo
