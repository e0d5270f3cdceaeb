#pragma once
// What 2D, cube and volume textures share: one OpenGL texture holding every level (and every face), the
// Direct3D description (format, usage, pool), locking of one level through a CPU copy, and the mip chain
// of AUTOGENMIPMAP textures.
//
// Row 0 of every level (and of every cube face) is the top of the picture, as in Direct3D's memory. The
// device renders with the same row order, and OpenGL's cube map face orientation matches Direct3D's
// memory layout, so uploads, render targets, locks and sampling agree without any flip.
//
// Locks: a lock reads the level into a CPU copy (unless D3DLOCK_DISCARD), hands out a pointer into it
// with Direct3D's pitch, and the unlock uploads the copy (unless D3DLOCK_READONLY). Direct3D refuses to
// lock non-dynamic textures of the default pool; this device allows it, as the engine reads render
// targets back and blurs them in place.

#include <epoxy/gl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/format.h"
#include "platform/gfx/resource.h"

namespace gfx {

struct D3DBOX {
    uint32_t Left, Top, Right, Bottom, Front, Back;
};

enum D3DCUBEMAP_FACES : uint32_t {
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

struct D3DLOCKED_RECT {
    int32_t Pitch;
    void* pBits;
};

struct D3DLOCKED_BOX {
    int32_t RowPitch;
    int32_t SlicePitch;
    void* pBits;
};

// The bytes of one level of one face in the locked layout (null leaves the level undefined), asked for
// right before the level goes to the driver: work a loader still does on a level (a colour key) then
// leaves the level's bytes in the cache for the driver's copy.
using LevelSource = std::function<const void*(uint32_t face, uint32_t level)>;

// The kind of a texture as the fixed-function programs sample it.
enum class TextureKind : uint8_t { Planar = 1, Cube = 2, Volume = 3 };

class BaseTexture : public Resource {
public:
    D3DRESOURCETYPE GetType() const { return type_; }
    // AUTOGENMIPMAP textures report one level, as in Direct3D; the lower levels are the device's business.
    uint32_t GetLevelCount() const { return usage_ & D3DUSAGE_AUTOGENMIPMAP ? 1 : storedLevels_; }
    // Rebuilds the lower levels from level 0 (a box filter). Direct3D does this only for AUTOGENMIPMAP
    // textures and leaves other chains stale; here every texture with lower levels gets them rebuilt,
    // so a level 0 written by the CPU never sits over a chain of old pictures.
    void GenerateMipSubLevels();

    D3DFORMAT format() const { return format_; }
    DWORD usage() const { return usage_; }
    D3DPOOL pool() const { return pool_; }
    TextureKind kind() const;
    GLuint glName() const { return name_; }
    GLenum glTarget() const { return target_; }
    const GlFormat& gl() const { return gl_; }
    uint32_t storedLevels() const { return storedLevels_; }
    uint32_t levelWidth(uint32_t level) const { return std::max(1u, width_ >> level); }
    uint32_t levelHeight(uint32_t level) const { return std::max(1u, height_ >> level); }
    uint32_t levelDepth(uint32_t level) const { return std::max(1u, depth_ >> level); }
    uint32_t faceCount() const { return type_ == D3DRTYPE_CUBETEXTURE ? 6 : 1; }
    // The description of one level of a 2D or cube texture, as its surfaces report it.
    D3DSURFACE_DESC levelDesc(uint32_t level) const;
    // Bytes of one level of one face (all slices of a volume level), in the locked layout.
    size_t levelSize(uint32_t level) const;

    // Locks `level` of `face` (0 for 2D and volume textures). `box` null locks the whole level; the
    // pointer then points at its first texel (at the box's corner otherwise).
    HRESULT lockLevel(uint32_t face, uint32_t level, const D3DBOX* box, DWORD flags, D3DLOCKED_BOX* locked);
    HRESULT unlockLevel(uint32_t face, uint32_t level);

    // Whole-level transfers in the locked layout (rows `levelPitch` apart), for the file loaders.
    void writeLevel(uint32_t face, uint32_t level, const void* bytes);
    void readLevel(uint32_t face, uint32_t level, void* bytes) const;

    // Something was drawn into or written to `level`: an AUTOGENMIPMAP texture rebuilds its lower levels
    // before it is next sampled.
    void levelWritten(uint32_t level);
    // Called before a draw samples the texture.
    void prepareForSampling() {
        if (mipsStale_) GenerateMipSubLevels();
    }

protected:
    BaseTexture() = default;
    ~BaseTexture() override;
    // Creates the OpenGL storage; false when the format or size is not supported. `initial` (may be null)
    // holds each level's bytes in the locked layout, face-major (face * levels + level; null entries and
    // levels past the ones given stay undefined): a loader hands its pictures over at creation instead of
    // uploading them into fresh storage.
    bool allocate(D3DRESOURCETYPE type, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                  DWORD usage, D3DFORMAT format, D3DPOOL pool, const void* const* initial = nullptr,
                  uint32_t initialLevels = 0);
    // The same with each level's bytes given by `source` (may be empty: no level's bytes).
    bool allocateFrom(D3DRESOURCETYPE type, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                      DWORD usage, D3DFORMAT format, D3DPOOL pool, const LevelSource& source);
    bool validLevel(uint32_t face, uint32_t level) const {
        return face < faceCount() && level < GetLevelCount();
    }

private:
    GLenum faceTarget(uint32_t face) const;
    void upload(uint32_t face, uint32_t level, const void* bytes);
    // Storage for every level and face at once, filled level by level from `source`.
    void allocateImmutable(const LevelSource& source);
    // Storage and bytes level by level and face by face.
    void allocateLevelByLevel(const LevelSource& source);

    struct Lock {
        DWORD flags = 0;
        std::vector<uint8_t> bytes;
    };

    D3DRESOURCETYPE type_ = D3DRTYPE_TEXTURE;
    GLenum target_ = GL_TEXTURE_2D;
    GLuint name_ = 0;
    GlFormat gl_;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    DWORD usage_ = 0;
    D3DPOOL pool_ = D3DPOOL_MANAGED;
    uint32_t width_ = 0, height_ = 0, depth_ = 1;
    uint32_t storedLevels_ = 0;
    bool mipsStale_ = false;
    std::map<uint32_t, Lock> locks_;  // by face * levels + level
};

// The number of levels of a full mip chain for a width x height (x depth) picture.
uint32_t fullMipCount(uint32_t width, uint32_t height, uint32_t depth = 1);

}  // namespace gfx
