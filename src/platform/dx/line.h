#pragma once
// Screen-space lines in the manner of the utility library's line object: a polyline of pixel positions
// drawn `width` pixels wide. Antialiased lines fade over one pixel on each side: their coverage rides in
// the vertex alpha, interpolated across a fringe strip and blended, so the edge's partial pixels come out
// in proportion to how much of them the line covers. Begin saves the device states the line changes, End
// puts them back.

#include <cstdint>
#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/resource.h"

namespace gfx {
class Device;
class BaseTexture;
}  // namespace gfx

namespace dx {

struct LinePoint {
    float x, y;
};

class Line : public gfx::Resource {
public:
    static Line* create(gfx::Device* device);

    void SetWidth(float width) { width_ = width; }
    float GetWidth() const { return width_; }
    void SetAntialias(bool on) { antialias_ = on; }
    HRESULT Begin();
    // Segments between consecutive points; the colour's alpha scales the coverage.
    HRESULT Draw(const LinePoint* points, uint32_t count, D3DCOLOR color);
    HRESULT End();

    // The pre-transformed vertices (x, y, z, rhw, colour) of one segment, as a triangle list.
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR color;
    };
    static std::vector<Vertex> segmentVertices(LinePoint a, LinePoint b, float width, bool antialias,
                                               D3DCOLOR color);

private:
    explicit Line(gfx::Device* device);
    ~Line() override;

    gfx::Device* device_;
    float width_ = 1;
    bool antialias_ = false;
    bool begun_ = false;
    // What Begin saved.
    DWORD savedStates_[8] = {};
    DWORD savedStage_[6] = {};
    DWORD savedFvf_ = 0;
    gfx::BaseTexture* savedTexture_ = nullptr;
};

}  // namespace dx
