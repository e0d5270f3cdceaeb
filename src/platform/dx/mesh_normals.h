#pragma once
// Normals and tangent frames computed from a mesh's triangles, with the utility library's semantics:
//
// - computeNormals: each vertex's normal is the normalised sum of the normals of the faces that use it,
//   each weighted by the face's angle at that vertex. Vertices are shared by index only (without
//   adjacency, coincident vertices with different indices are not welded). Degenerate faces add nothing;
//   a vertex no face uses keeps a zero normal.
// - computeTangent: per vertex, the directions in which texture coordinate u (tangent) and v (binormal)
//   grow across the faces that use it, made perpendicular to the vertex normal and normalised. With
//   `wrap`, a coordinate difference across a face of more than half the texture is taken the short way
//   round (the texture repeats); a difference of a whole texture or more is left alone, since a face the
//   texture spans once is no seam. A binormal is written only when the layout has a BINORMAL element.

#include "platform/dx/mesh.h"

namespace dx {

// D3DERR_INVALIDCALL when the layout has no float3 NORMAL. `adjacency` is accepted and not used.
HRESULT computeNormals(Mesh* mesh, const DWORD* adjacency);

// D3DERR_INVALIDCALL when the layout lacks the texture coordinates of `texStage` (float2) or the float3
// TANGENT of `tangentIndex`. `binormIndex` names the BINORMAL element written when present.
HRESULT computeTangent(Mesh* mesh, DWORD texStage, DWORD tangentIndex, DWORD binormIndex, DWORD wrap,
                       const DWORD* adjacency);

}  // namespace dx
