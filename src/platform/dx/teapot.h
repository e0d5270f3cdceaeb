#pragma once
// The teapot of the utility library: Newell's 32 bicubic patches (ten written out, the rest their mirror
// images), each tessellated into 6 x 6 quads, with the triangles that collapse at the lid's knob and the
// bottom's centre left out: 2256 triangles. Vertices carry the surface's exact normals; vertices that
// patches share along their edges are shared when their normals agree.
//
// Placement: y up, the spout toward +x and the handle toward -x, half the classic size, centred in height:
// x -1.5 .. 1.7625, y -0.75 .. 0.825, z -1 .. 1. Faces are clockwise seen from outside (Direct3D's
// front faces under the default culling).

#include "platform/dx/mesh.h"

namespace dx {

// The teapot as a mesh of positions and normals (FVF XYZ | NORMAL), one subset. Null when the device
// refuses the buffers.
Mesh* createTeapot(gfx::Device* device);

}  // namespace dx
