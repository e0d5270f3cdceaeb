#pragma once
// Reference counting of the objects the device creates. Direct3D objects are freed by their last Release,
// and the engine's handles rely on exactly that (DXReleaseDestruct calls Release), so every texture and
// surface counts its references the same way: it is born with one, AddRef adds one, Release drops one
// and deletes the object when none is left.

#include <cstdint>

namespace gfx {

class Resource {
public:
    Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    uint32_t AddRef() { return ++refs_; }
    uint32_t Release() {
        const uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    uint32_t refCount() const { return refs_; }

protected:
    virtual ~Resource() = default;

private:
    uint32_t refs_ = 1;
};

}  // namespace gfx
