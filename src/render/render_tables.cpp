/*
 * Provides the camera state, the light schemes and the PRT pool as function-local statics, each
 * built on its first call and kept until exit. Also defines the PRT entry's comparison and
 * preparation.
 */
#include "render/camera_state.h"
#include "render/light_schemes.h"
#include "render/prt_pool.h"

#include <tuple>

namespace render {

// A function-local static is constructed on first use, so callers that run during other files'
// static initialisation still get a constructed object.
CameraState& cameraState() {
    static CameraState state;
    return state;
}

std::map<std::string, LightScheme>& lightSchemes() {
    static std::map<std::string, LightScheme> schemes;
    return schemes;
}

std::map<std::string, PrtPoolEntry>& prtPool() {
    static std::map<std::string, PrtPoolEntry> pool;
    return pool;
}

// std::tie compares field by field, in order. minEdgeLength and adaptiveThreshold compare as exact
// floats, with no tolerance.
bool PrtPoolEntry::sameSettings(const PrtPoolEntry& o) const {
    auto fields = [](const PrtPoolEntry& e) {
        return std::tie(e.meshPath, e.blockerPath, e.prtFilePath, e.lightingName, e.rayCount, e.bounceCount,
                        e.coefficientCount, e.order, e.channelCount, e.detailed, e.robustRefine,
                        e.refineMaxSubdivision, e.adaptiveDirect, e.adaptiveMaxSubdivision, e.keptFlag, e.keptCount,
                        e.minEdgeLength, e.adaptiveThreshold, e.keptText, e.keptValues[0], e.keptValues[1]);
    };
    return fields(*this) == fields(o);
}

// Sets the flag and nothing else.
void preparePrtPoolEntry(PrtPoolEntry& entry) { entry.prepared = true; }

}  // namespace render
