// Playing the demo: starting the scenes once, then per frame the four passes over layers and scenes.
//
// Index:
//   scene calls        the current-scene values, entry points with the render state saved around them
//   Demo::startScenes  every scene's init, with the loading bar
//   frame helpers      scene and include transforms, published externs, time-tag overrides
//   Demo::renderFrame  the four passes of one frame
//   applyCamera        a camera path's view and projection on the device

#include <algorithm>
#include <cmath>

#include "demo/demo.h"
#include "demo/demo_state.h"
#include "demo/scene_transform.h"
#include "demo/sequence_values.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "platform/os/clock.h"
#include "render/render_state.h"
#include "script/script_host.h"

namespace demo {
namespace {

// ---- scene calls ----

const D3DMATRIX* asD3D(const dx::Matrix& m) {
    return reinterpret_cast<const D3DMATRIX*>(&m);
}

// The scene's values, and the frame's demo time where the music finds it: startMusic asks the frame
// loop to continue from that time once the music has loaded. A jump a script asked for earlier in the
// frame (demoSetTime) keeps its time.
void setCurrentScene(const Scene& scene, float t) {
    if (!engine.setTimeRequested) engine.setTimeValue = t;
    CurrentScene& current = demoState.currentScene;
    current.start = scene.start;
    current.end = scene.end;
    current.name = scene.name;
    float progress = scene.end == scene.start ? 0 : (t - scene.start) / (scene.end - scene.start);
    if (scene.end == -1 || !std::isfinite(progress)) progress = 0;
    current.progress = std::clamp(progress, 0.0f, 1.0f);
}

script::ScriptModule* moduleOf(script::ScriptHost* host, const Scene& scene) {
    if (!host) return nullptr;
    if (scene.moduleGeneration != host->moduleGeneration) {
        scene.module = host->findModule(scene.name);
        scene.moduleGeneration = host->moduleGeneration;
    }
    return static_cast<script::ScriptModule*>(scene.module);
}

// Entry points a scriplet lacks are skipped here rather than looked up by name in the host: a demo of
// many scenes calls several absent ones per scene and frame. Their extern values still reach the script
// before the next function that does run.
bool hasEntry(script::ScriptHost* host, const Scene& scene, script::EntryKind kind) {
    script::ScriptModule* module = moduleOf(host, scene);
    return module && module->entryPoints[size_t(kind)];
}

void call(script::ScriptHost* host, const Scene& scene, script::EntryKind kind) {
    if (hasEntry(host, scene, kind)) host->callEntry(scene.name, kind);
}

// An entry point with the render state saved before and restored after. Saving, restoring and setting
// the scene's values around a function the scriplet lacks would change nothing, so that is skipped.
void callSaved(script::ScriptHost* host, const Scene& scene, script::EntryKind kind, float t) {
    if (!hasEntry(host, scene, kind)) return;
    setCurrentScene(scene, t);
    render::pushAllStates();
    host->callEntry(scene.name, kind);
    render::popAllStates();
}

// The transform of `module`, from its cache while the module's externs are unchanged.
dx::Matrix transformOf(script::ScriptHost* host, script::ScriptModule* compiled, const std::string& module,
                       Scene::TransformCache& cache, TransformValues& values) {
    if (compiled && cache.module == compiled && cache.revision == compiled->externRevision) {
        values = cache.values;
        return cache.matrix;
    }
    const std::vector<script::ExternVariable>* externs = compiled ? &compiled->externs : nullptr;
    if (!compiled && host) {
        if (auto pending = host->pendingExterns.find(module); pending != host->pendingExterns.end())
            externs = &pending->second;
    }
    const dx::Matrix m = computeSceneTransform(externs, values);
    cache = {compiled, compiled ? compiled->externRevision : 0, m, values};
    return m;
}

}  // namespace

// ---- Demo::startScenes ----

void Demo::startScenes() {
    loading = true;
    render::captureDeviceStatesOnce();
    render::pushAllStates();
    updateSequenceData(*this, 0);

    int denominator = 0;
    for (const Layer& layer : layers)
        for (const Scene& scene : layer)
            if (!scene.isCameraPath && !scene.isCurve && !scene.isPath && scene.compiled) ++denominator;
    denominator += 5 * int(render::renderState.prtPool.size());

    int handled = 0;
    for (Layer& layer : layers) {
        for (Scene& scene : layer) {
            if (scene.isCameraPath || scene.isCurve || scene.isPath || scene.isPlaceholder ||
                scene.isPassive || !scene.compiled)
                continue;
            if (showLoadingProgress && denominator > 0)
                showLoadingProgress(float(handled) / float(denominator));
            ++handled;
            if (!scene.initDone) {
                callSaved(host, scene, script::EntryKind::Init, 0);
                scene.initDone = true;
            }
        }
    }
    render::popAllStates();
    loading = false;
}

void Demo::initScene(Scene& scene, float t) {
    callSaved(host, scene, script::EntryKind::Init, t);
    scene.initDone = true;
}

// ---- frame helpers ----

void Demo::applySceneTransform(const Scene& scene) {
    gfx::Device* device = engine.device;
    CurrentScene& current = demoState.currentScene;
    if (device) device->GetTransform(D3DTS_WORLD, reinterpret_cast<D3DMATRIX*>(&worldReset));
    if (!scene.includeName.empty()) {
        current.includeTransform =
            transformOf(host, host ? host->findModule(scene.includeName) : nullptr, scene.includeName,
                        includeCaches_[scene.includeName], current.include);
    }
    const dx::Matrix local =
        transformOf(host, moduleOf(host, scene), scene.name, scene.transformCache, current.scene);
    const dx::Matrix world = dx::matrixMultiply(current.includeTransform, local);
    if (device) device->SetTransform(D3DTS_WORLD, asD3D(world));
}

void Demo::resetSceneTransform(const Scene& scene) {
    if (!engine.device) return;
    // Scenes from an include put the world back twice, as their transform was applied in two steps.
    const int times = scene.includeName.empty() ? 1 : 2;
    for (int i = 0; i < times; ++i) engine.device->SetTransform(D3DTS_WORLD, asD3D(worldReset));
}

bool Demo::anyPublishedExterns() {
    if (!host) return false;
    // Which externs are "global" or "import" is fixed when a scriplet compiles.
    if (publishedCheckedAt_ != host->moduleGeneration) {
        publishedCheckedAt_ = host->moduleGeneration;
        anyPublished_ = false;
        for (const auto& [name, module] : host->modules)
            for (const script::ExternVariable& v : module->externs)
                anyPublished_ = anyPublished_ || v.isGlobal || v.isImport;
    }
    return anyPublished_;
}

void Demo::applyTagOverride(Scene& scene) {
    if (scene.tagStart.empty() && scene.tagEnd.empty()) return;
    const float k = scene.tagStart.empty() ? scene.start : timeTag(scene.tagStart);
    const float l = scene.tagEnd.empty() ? scene.end : timeTag(scene.tagEnd);
    if (l > k + 0.1f && k >= 0) {
        scene.start = k;
        scene.end = l;
    }
    if ((scene.isCameraPath || scene.isPath) && !scene.path.keys.empty())
        rescalePath(scene.path, (l - k) - scene.path.keys.back().time);
}

// ---- Demo::renderFrame ----

void Demo::renderFrame() {
    if (loading) return;
    const float t = host ? host->time : 0;
    render::captureDeviceStatesOnce();
    render::pushAllStates();
    updateSequenceData(*this, t);
    updateJoystickPlayback(*this, t, int32_t(os::timeGetTime()));
    demoState.currentScene.timeTags = timeTags;

    // Pass 1: tag overrides, init, begin, preRender.
    for (Layer& layer : layers) {
        for (Scene& scene : layer) {
            if (scene.isPlaceholder) continue;
            applyTagOverride(scene);
            if (!scene.isScriptScene()) continue;
            if (!scene.initDone) {
                callSaved(host, scene, script::EntryKind::Init, t);
                scene.initDone = true;
            }
            if (!scene.activeAt(t)) continue;
            if (!scene.begun) {
                callSaved(host, scene, script::EntryKind::Begin, t);
                scene.begun = true;
            }
            if (!hasEntry(host, scene, script::EntryKind::PreRender)) continue;
            setCurrentScene(scene, t);
            render::pushAllStates();
            applySceneTransform(scene);
            call(host, scene, script::EntryKind::PreRender);
            resetSceneTransform(scene);
            render::popAllStates();
        }
    }

    // Pass 2: hand "global" extern values to the "import" externs of the active scenes.
    if (anyPublishedExterns()) {
        std::vector<std::string> active;
        for (const Layer& layer : layers)
            for (const Scene& scene : layer)
                if (scene.compiled && scene.activeAt(t)) active.push_back(scene.name);
        host->publishExterns(active);
    }

    gfx::Device* device = engine.device;
    if (device) {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                      D3DCOLOR_XRGB(clearColor[1] & 0xFF, clearColor[2] & 0xFF, clearColor[3] & 0xFF), 1.0f,
                      0);
    }

    // Pass 3: cameras and render. Render state is shared between the scenes of a frame on purpose.
    for (Layer& layer : layers) {
        for (Scene& scene : layer) {
            if (!scene.compiled || !scene.enabled || scene.isPlaceholder) continue;
            setCurrentScene(scene, t);
            if (!scene.activeAt(t)) continue;
            if (scene.isCameraPath) {
                if (!render::renderState.camera.interactive) applyCamera(scene.path, t - scene.start);
            } else if (scene.isScriptScene()) {
                applySceneTransform(scene);
                call(host, scene, script::EntryKind::Render);
                resetSceneTransform(scene);
            }
        }
    }

    // Pass 4: postRender, and end for scenes whose time is over.
    for (Layer& layer : layers) {
        for (Scene& scene : layer) {
            if (!scene.isScriptScene()) continue;
            if (scene.activeAt(t)) callSaved(host, scene, script::EntryKind::PostRender, t);
            if (t > scene.end && scene.end != -1 && scene.begun) {
                callSaved(host, scene, script::EntryKind::End, t);
                scene.begun = false;
            }
        }
    }

    if (device) device->EndScene();
    render::popAllStates();
}

// ---- applyCamera ----

void applyCamera(CameraPath& path, float time) {
    const float aspect =
        engine.screenHeight > 0 ? float(engine.screenWidth) / float(engine.screenHeight) : 4.0f / 3;
    const CameraView view = cameraAt(path, time, aspect);
    render::CameraState& camera = render::renderState.camera;
    camera.eye = view.eye;
    camera.target = view.target;
    camera.up = view.up;
    camera.view = view.view;
    camera.projection = view.projection;
    camera.fov = view.fov;
    camera.nearPlane = view.nearPlane;
    camera.farPlane = view.farPlane;
    path.world = dx::matrixIdentity();
    if (gfx::Device* device = engine.device) {
        device->SetTransform(D3DTS_WORLD, asD3D(path.world));
        device->GetTransform(D3DTS_WORLD, reinterpret_cast<D3DMATRIX*>(&path.world));
        device->SetTransform(D3DTS_VIEW, asD3D(view.view));
        device->SetTransform(D3DTS_PROJECTION, asD3D(view.projection));
    }
}

}  // namespace demo
