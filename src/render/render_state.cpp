/*
 * Defines the single process-wide RenderState record, together with the PRT pool entry's
 * comparison and preparation.
 */
#include "render/render_state.h"

#include <tuple>

namespace render {

RenderState renderState;

// Compares the settings through tuples of references. source and prepared are left out, so entries
// from different includes with equal settings compare equal.
bool PrtPoolEntry::sameSettings(const PrtPoolEntry& o) const {
    auto fields = [](const PrtPoolEntry& e) {
        return std::tie(e.meshPath, e.blockerPath, e.prtFilePath, e.lightingName, e.rayCount, e.bounceCount,
                        e.coefficientCount, e.order, e.channelCount, e.detailed, e.robustRefine,
                        e.refineMaxSubdivision, e.adaptiveDirect, e.adaptiveMaxSubdivision, e.keptFlag,
                        e.keptCount, e.minEdgeLength, e.adaptiveThreshold, e.keptText, e.keptValues[0],
                        e.keptValues[1]);
    };
    return fields(*this) == fields(o);
}

// Only marks the entry prepared and loads no data.
void preparePrtPoolEntry(PrtPoolEntry& entry) {
    entry.prepared = true;
}

}  // namespace render
