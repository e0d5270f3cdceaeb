#include "demo/timeline_end.h"

#include <algorithm>

#include "demo/demo.h"

namespace demo {
namespace {

// The end a scene will have once the timeline applies its tag override (the same rule: the tags count
// only when they leave the scene more than a tenth of a second long and start it at or after 0).
float effectiveEnd(const Demo& demo, const Scene& scene) {
    if (scene.tagStart.empty() && scene.tagEnd.empty()) return scene.end;
    const float start = scene.tagStart.empty() ? scene.start : demo.timeTag(scene.tagStart);
    const float end = scene.tagEnd.empty() ? scene.end : demo.timeTag(scene.tagEnd);
    return end > start + 0.1f && start >= 0 ? end : scene.end;
}

}  // namespace

std::optional<float> timelineEnd(const Demo& demo) {
    std::optional<float> latest;
    for (const Layer& layer : demo.layers) {
        for (const Scene& scene : layer) {
            const float end = effectiveEnd(demo, scene);
            if (end == -1) return std::nullopt;
            latest = std::max(latest.value_or(end), end);
        }
    }
    return latest;
}

}  // namespace demo
