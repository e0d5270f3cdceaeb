#pragma once
// Extruded 3D text, as the utility library makes it from a system font: each glyph's outline (FreeType,
// in em units: 1.0 is the font's em square) flattened so no chord strays from the curve by more than
// `deviation`, its inside tessellated with the holes left open (the GLU tessellator, non-zero winding),
// a front face at z = 0 looking toward -z, a back face at z = extrusion looking toward +z, and flat sides
// between them. Glyphs sit on the baseline y = 0 from x = 0 on, each after the previous one's advance.
// Faces are clockwise seen from outside; the layout is positions and normals.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/font_library.h"
#include "platform/dx/math.h"
#include "platform/dx/mesh.h"

namespace dx {

struct TextGeometry {
    std::vector<Vector3> positions, normals;
    std::vector<uint32_t> indices;  // three per triangle
};

// `text` is read as Latin-1 (one character per byte). False with the reason appended when the tessellator
// fails; characters the face lacks draw its missing-glyph shape.
bool buildTextGeometry(FT_Face face, const std::string& text, float deviation, float extrusion,
                       TextGeometry& out, std::string& error);

// The text as a mesh; null with the reason appended (no font, or nothing to draw: an empty or all-blank
// text makes no mesh).
Mesh* createTextMesh(gfx::Device* device, FontLibrary& fonts, const std::string& faceName,
                     const std::string& text, float deviation, float extrusion, std::string& error);

}  // namespace dx
