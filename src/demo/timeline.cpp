// Playing the demo: starting the scenes once, then per frame the four passes over layers and scenes.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/engine.h"
#include "demo/current_scene.h"
#include "demo/demo.h"
#include "demo/render_state_hooks.h"
#include "demo/sequence_values.h"
#include "platform/gfx/device.h"
#include "platform/os/clock.h"
#include "render/camera_state.h"
#include "render/prt_pool.h"
#include "script/script_host.h"

namespace demo {

CurrentScene& currentScene() {
    static CurrentScene current;
    return current;
}

RenderStateHooks& renderStateHooks() {
    static RenderStateHooks hooks;
    return hooks;
}

namespace {

void saveState() {
    if (renderStateHooks().save) renderStateHooks().save();
}
void restoreState() {
    if (renderStateHooks().restore) renderStateHooks().restore();
}
void captureDefaults() {
    static bool captured = false;
    if (captured) return;
    captured = true;
    if (renderStateHooks().captureDefaults) renderStateHooks().captureDefaults();
}

const D3DMATRIX* asD3D(const dx::Matrix& m) { return reinterpret_cast<const D3DMATRIX*>(&m); }

void setCurrentScene(const Scene& scene, float t) {
    CurrentScene& current = currentScene();
    current.time = t;
    current.start = scene.start;
    current.end = scene.end;
    current.name = scene.name;
    float progress = scene.end == scene.start ? 0 : (t - scene.start) / (scene.end - scene.start);
    if (scene.end == -1 || !std::isfinite(progress)) progress = 0;
    current.progress = std::clamp(progress, 0.0f, 1.0f);
    engine.sceneStart = current.start;
    engine.sceneEnd = current.end;
    engine.sceneProgress = current.progress;
}

ScriptModule* moduleOf(ScriptHost* host, const Scene& scene) {
    if (!host) return nullptr;
    if (scene.moduleGeneration != host->moduleGeneration) {
        scene.module = host->findModule(scene.name);
        scene.moduleGeneration = host->moduleGeneration;
    }
    return static_cast<ScriptModule*>(scene.module);
}

// Entry points a scriplet lacks are skipped here rather than looked up by name in the host: a demo of
// many scenes calls several absent ones per scene and frame. Their extern values still reach the script
// before the next function that does run.
bool hasEntry(ScriptHost* host, const Scene& scene, EntryKind kind) {
    ScriptModule* module = moduleOf(host, scene);
    return module && module->entryPoints[size_t(kind)];
}

void call(ScriptHost* host, const Scene& scene, EntryKind kind) {
    if (hasEntry(host, scene, kind)) host->callEntry(scene.name, kind);
}

// An entry point with the render state saved before and restored after. Saving, restoring and setting
// the scene's values around a function the scriplet lacks would change nothing, so that is skipped.
void callSaved(ScriptHost* host, const Scene& scene, EntryKind kind, float t) {
    if (!hasEntry(host, scene, kind)) return;
    setCurrentScene(scene, t);
    saveState();
    host->callEntry(scene.name, kind);
    restoreState();
}

// The externs a transform is made of, as offsets into TransformValues (x, y, z of one vector3 each).
struct TransformExtern {
    const char* name;
    dx::Vector3 TransformValues::*vector;
    float dx::Vector3::*component;
};
constexpr TransformExtern kTransformExterns[] = {
    {"script_pos_x", &TransformValues::position, &dx::Vector3::x},
    {"script_pos_y", &TransformValues::position, &dx::Vector3::y},
    {"script_pos_z", &TransformValues::position, &dx::Vector3::z},
    {"script_scal_x", &TransformValues::scale, &dx::Vector3::x},
    {"script_scal_y", &TransformValues::scale, &dx::Vector3::y},
    {"script_scal_z", &TransformValues::scale, &dx::Vector3::z},
    {"script_rot_x", &TransformValues::rotation, &dx::Vector3::x},
    {"script_rot_y", &TransformValues::rotation, &dx::Vector3::y},
    {"script_rot_z", &TransformValues::rotation, &dx::Vector3::z},
    {"script_dir_x", &TransformValues::direction, &dx::Vector3::x},
    {"script_dir_y", &TransformValues::direction, &dx::Vector3::y},
    {"script_dir_z", &TransformValues::direction, &dx::Vector3::z},
    {"script_up_x", &TransformValues::up, &dx::Vector3::x},
    {"script_up_y", &TransformValues::up, &dx::Vector3::y},
    {"script_up_z", &TransformValues::up, &dx::Vector3::z},
};

// Reads a module's transform externs: S · B · Rz · Ry · Rx · W · T(P), row vectors. The values are read
// in one pass over the module's externs (a scene has a handful), as this runs for every scene twice a frame.
dx::Matrix computeTransform(const std::vector<ExternVariable>* externs, TransformValues& values) {
    TransformValues v;
    bool hasRotation = false, hasBasis = false;
    static const std::vector<ExternVariable> none;
    for (const ExternVariable& e : externs ? *externs : none) {
        if (e.name.size() < 12 || e.name.compare(0, 7, "script_") != 0) continue;
        for (const TransformExtern& t : kTransformExterns) {
            if (e.name != t.name) continue;
            // As "%f" reads it: leading blanks skipped, the number's text taken, anything else is 0.
            v.*t.vector.*t.component = std::strtof(e.value.c_str(), nullptr);
            hasRotation = hasRotation || (t.component == &dx::Vector3::x && t.vector == &TransformValues::rotation);
            hasBasis = hasBasis || (t.component == &dx::Vector3::x && t.vector == &TransformValues::direction);
            break;
        }
    }
    values = v;

    dx::Matrix m = dx::matrixScaling(v.scale.x, v.scale.y, v.scale.z);
    if (hasBasis) {
        const dx::Vector3 side = dx::vec3Cross(v.direction, v.up);
        dx::Matrix basis = dx::matrixIdentity();
        const dx::Vector3 rows[] = {v.direction, v.up, side};
        for (int r = 0; r < 3; ++r) basis.m[r][0] = rows[r].x, basis.m[r][1] = rows[r].y, basis.m[r][2] = rows[r].z;
        m = dx::matrixMultiply(m, basis);
    }
    if (hasRotation) {
        m = dx::matrixMultiply(m, dx::matrixRotationAxis({0, 0, 1}, v.rotation.z));
        m = dx::matrixMultiply(m, dx::matrixRotationAxis({0, 1, 0}, v.rotation.y));
        m = dx::matrixMultiply(m, dx::matrixRotationAxis({1, 0, 0}, v.rotation.x));
    }
    return dx::matrixMultiply(m, dx::matrixTranslation(v.position.x, v.position.y, v.position.z));
}

// The transform of `module`, from its cache while the module's externs are unchanged.
dx::Matrix transformOf(ScriptHost* host, ScriptModule* compiled, const std::string& module,
                       Scene::TransformCache& cache, TransformValues& values) {
    if (compiled && cache.module == compiled && cache.revision == compiled->externRevision) {
        values = cache.values;
        return cache.matrix;
    }
    const std::vector<ExternVariable>* externs = compiled ? &compiled->externs : nullptr;
    if (!compiled && host) {
        if (auto pending = host->pendingExterns.find(module); pending != host->pendingExterns.end())
            externs = &pending->second;
    }
    const dx::Matrix m = computeTransform(externs, values);
    cache = {compiled, compiled ? compiled->externRevision : 0, m, values};
    return m;
}

}  // namespace

void Demo::startScenes() {
    loading = true;
    captureDefaults();
    saveState();
    updateSequenceData(*this, 0);

    int denominator = 0;
    for (const Layer& layer : layers)
        for (const Scene& scene : layer)
            if (!scene.isCameraPath && !scene.isCurve && !scene.isPath && scene.compiled) ++denominator;
    denominator += 5 * int(render::prtPool().size());

    int handled = 0;
    for (Layer& layer : layers) {
        for (Scene& scene : layer) {
            if (scene.isCameraPath || scene.isCurve || scene.isPath || scene.isPlaceholder || scene.isPassive ||
                !scene.compiled)
                continue;
            if (showLoadingProgress && denominator > 0) showLoadingProgress(float(handled) / float(denominator));
            ++handled;
            if (!scene.initDone) {
                callSaved(host, scene, EntryKind::Init, 0);
                scene.initDone = true;
            }
        }
    }
    restoreState();
    loading = false;
}

void Demo::applySceneTransform(const Scene& scene) {
    gfx::Device* device = engine.device;
    CurrentScene& current = currentScene();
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
            for (const ExternVariable& v : module->externs) anyPublished_ = anyPublished_ || v.isGlobal || v.isImport;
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

void Demo::renderFrame() {
    if (loading) return;
    const float t = host ? host->time : 0;
    captureDefaults();
    saveState();
    updateSequenceData(*this, t);
    updateJoystickPlayback(*this, t, int32_t(os::timeGetTime()));
    currentScene().timeTags = timeTags;

    // Pass 1: tag overrides, init, begin, preRender.
    for (Layer& layer : layers) {
        for (Scene& scene : layer) {
            if (scene.isPlaceholder) continue;
            applyTagOverride(scene);
            if (!scene.isScriptScene()) continue;
            if (!scene.initDone) {
                callSaved(host, scene, EntryKind::Init, t);
                scene.initDone = true;
            }
            if (!scene.activeAt(t)) continue;
            if (!scene.begun) {
                callSaved(host, scene, EntryKind::Begin, t);
                scene.begun = true;
            }
            if (!hasEntry(host, scene, EntryKind::PreRender)) continue;
            setCurrentScene(scene, t);
            saveState();
            applySceneTransform(scene);
            call(host, scene, EntryKind::PreRender);
            resetSceneTransform(scene);
            restoreState();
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
                      D3DCOLOR_XRGB(clearColor[1] & 0xFF, clearColor[2] & 0xFF, clearColor[3] & 0xFF), 1.0f, 0);
    }

    // Pass 3: cameras and render. Render state is shared between the scenes of a frame on purpose.
    for (Layer& layer : layers) {
        for (Scene& scene : layer) {
            if (!scene.compiled || !scene.enabled || scene.isPlaceholder) continue;
            setCurrentScene(scene, t);
            if (!scene.activeAt(t)) continue;
            if (scene.isCameraPath) {
                if (!render::cameraState().interactive) applyCamera(scene.path, t - scene.start);
            } else if (scene.isScriptScene()) {
                applySceneTransform(scene);
                call(host, scene, EntryKind::Render);
                resetSceneTransform(scene);
            }
        }
    }

    // Pass 4: postRender, and end for scenes whose time is over.
    for (Layer& layer : layers) {
        for (Scene& scene : layer) {
            if (!scene.isScriptScene()) continue;
            if (scene.activeAt(t)) callSaved(host, scene, EntryKind::PostRender, t);
            if (t > scene.end && scene.end != -1 && scene.begun) {
                callSaved(host, scene, EntryKind::End, t);
                scene.begun = false;
            }
        }
    }

    if (device) device->EndScene();
    restoreState();
}

void applyCamera(CameraPath& path, float time) {
    const float aspect = engine.screenHeight > 0 ? float(engine.screenWidth) / float(engine.screenHeight) : 4.0f / 3;
    const CameraView view = cameraAt(path, time, aspect);
    render::CameraState& camera = render::cameraState();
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
