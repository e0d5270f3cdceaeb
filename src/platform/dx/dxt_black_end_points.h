#pragma once
// The search that lets the usual colour key (opaque black) skip a DXT level untouched. A block can
// decode to an opaque black texel only when one of its two colour end points is black (0): the colours
// between two end points are black only when both are. Most pictures have no such block, so the whole
// level is searched first, as fast as the machine reads memory, and only a level with a candidate is
// looked at block by block.

#include <cstddef>
#include <cstdint>

#include "platform/gfx/d3d_types.h"

namespace dx {

// Whether any block of the DXT1-5 level `bytes` (whole blocks; a partial block at the end is not looked
// at) has a colour end point of 0.
bool anyBlackEndPoint(D3DFORMAT format, const uint8_t* bytes, size_t size);

}  // namespace dx
