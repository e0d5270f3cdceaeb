#pragma once
// Parameter values in Direct3D 9 register layout, and the mapping from a parameter's own component order
// (element after element, each row by row) to registers: one register per column of a column-major
// matrix, per row of a row-major matrix, per vector or scalar. Shared by the effect's setters and its
// uploads; internal to the effect.

#include <cstdint>
#include <vector>

#include "platform/dx/effect.h"

namespace dx {

struct Effect::Value {
    std::vector<float> registers;     // 4 floats per register
    gfx::BaseTexture* texture = nullptr;  // holds a reference (2D, cube or volume)
    uint64_t version = 0;             // the effect's change count when last set
};

uint32_t valueRegisters(const EffectParameter& p);
// Writes `count` components from component `start` on; components past the parameter are dropped.
void writeLogical(const EffectParameter& p, std::vector<float>& registers, const float* values,
                  uint32_t count, uint32_t start);
void readLogical(const EffectParameter& p, const std::vector<float>& registers, float* values,
                 uint32_t count);

}  // namespace dx
