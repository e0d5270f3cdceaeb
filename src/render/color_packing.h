#pragma once
// How script colours and factors become Direct3D's packed 8-bit values: each component times 255,
// truncated toward zero, low 8 bits kept. Components outside 0..1 therefore wrap rather than clamp
// (1.5 gives 0x7E), as demos written for the player expect.

#include <cstdint>

#include "platform/dx/math.h"

namespace render {

// value × 255 truncated toward zero, as a full integer (the clear colour keeps it unmasked).
// NaN and values beyond the 64-bit range give 0 instead of an undefined conversion.
int64_t scaledComponent(float value);
// The low 8 bits of scaledComponent.
uint32_t factorByte(float value);
// D3DCOLOR_ARGB of the four components.
uint32_t packColor(const dx::Color& color);
// D3DCOLOR_ARGB(255, r, g, b): the clears ignore the colour's alpha.
uint32_t packOpaqueColor(const dx::Color& color);

}  // namespace render
