/*
 * Rebuilds the curve and path tables in demoState.sequenceValues from the demo's layers for one
 * time, and advances joystick sequences to it. The getters read only these tables, so they see
 * what the last updateSequenceData call stored. The source maps point into the demo's scenes.
 */
#include "demo/sequence_values.h"

#include "demo/demo.h"
#include "demo/demo_state.h"

namespace demo {

void updateSequenceData(Demo& demo, float t) {
    SequenceValues& v = demoState.sequenceValues;
    // Only the source maps are cleared. The value maps keep the last value of a name that no
    // longer appears.
    v.curveSources.clear();
    v.pathSources.clear();  // rebuilt below; never left pointing into an older model
    for (const Layer& layer : demo.layers) {
        for (const Scene& scene : layer) {
            if (scene.isCurve) {
                v.curveSources[scene.name] = &scene.curve;
                float x = 0;
                if (t < scene.start) {
                    x = 0;
                } else if (t > scene.end) {
                    x = 1;
                } else {
                    // Example: start 10, end 20, t 15 gives x 0.5. Times outside the scene clamp
                    // to 0 or 1.
                    x = (t - scene.start) / (scene.end - scene.start);
                }
                v.curveValues[scene.name] = evaluateCurve(scene.curve, x);
            } else if (scene.isPath) {
                v.pathSources[scene.name] = &scene.path;
                // A path takes seconds from its scene's start, unclamped.
                v.pathValues[scene.name] = pathPosition(scene.path, t - scene.start);
            }
        }
    }
}

void updateJoystickPlayback(Demo& demo, float t, int32_t nowMs) {
    for (const SequenceSlot& slot : demo.sequences) {
        // Slot 3 looks for the scriplet "SEQDATA:3". The first matching scene gives the start;
        // with no match, start stays 0 and the slot plays at t.
        const std::string scriplet = "SEQDATA:" + std::to_string(slot.index);
        float start = 0;
        bool found = false;
        for (const Layer& layer : demo.layers) {
            for (const Scene& scene : layer) {
                if (scene.scriplet == scriplet) {
                    start = scene.start;
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
        playSequence(slot, t - start, nowMs);
    }
}

float getCurveData(const std::string& scene) {
    // An unknown name is inserted with 0 and reads as 0.
    return demoState.sequenceValues.curveValues[scene];
}

float getCurveDataValue(const std::string& scene, float x) {
    const auto& sources = demoState.sequenceValues.curveSources;
    auto it = sources.find(scene);
    return it == sources.end() ? 0.0f : evaluateCurve(*it->second, x);
}

dx::Vector3 getPathData(const std::string& scene) {
    const auto& values = demoState.sequenceValues.pathValues;
    auto it = values.find(scene);
    return it == values.end() ? dx::Vector3{0, 0, 0} : it->second;
}

dx::Vector3 getPathDataValue(const std::string& scene, float fraction) {
    const auto& sources = demoState.sequenceValues.pathSources;
    auto it = sources.find(scene);
    if (it == sources.end() || it->second->keys.empty()) return {0, 0, 0};
    // The fraction scales the last key's time: 0.5 with a last key at 8 samples the path at 4.
    return pathPosition(*it->second, fraction * it->second->keys.back().time);
}

}  // namespace demo
