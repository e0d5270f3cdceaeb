#pragma once
// The handle every holder of an effect uses: scripts' `effect` values, the data store's cache, the
// renderers that draw with one. The last release deletes the EffectData and its compiled effect.

#include "data/smart_pointer.h"
#include "render/effects/effect_data.h"

namespace render {

using EffectDataHandle =
    data::ZorSmartPointer<EffectData, data::DeleteDestruct<EffectData>, data::EffectNameFunctor>;

}  // namespace render
