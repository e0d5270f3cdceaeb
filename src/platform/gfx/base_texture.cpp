/*
 * Backs every Direct3D-style texture with one OpenGL texture. allocateFrom picks the GL target and
 * the stored level count. It then fills the storage either immutably (compressed formats, when
 * texture storage exists) or level by level from a LevelSource. Locks keep a whole-level CPU copy
 * in locks_, keyed face * storedLevels_ + level: lockLevel reads the level down unless discarding,
 * and unlockLevel uploads it back unless read-only. That upload marks level 0 of an AUTOGENMIPMAP
 * texture so prepareForSampling regenerates the chain. Every GL call that needs the texture bound
 * goes through ScopedBinding, which restores the unit's previous binding afterwards.
 */
#include "platform/gfx/base_texture.h"

#include <algorithm>
#include <cstring>

namespace gfx {
namespace {

// Maps a texture target to the glGetIntegerv query that reports what is bound to it; any target
// other than cube or 3D is taken as 2D, the only other target allocateFrom produces.
GLenum bindingQuery(GLenum target) {
    switch (target) {
        case GL_TEXTURE_CUBE_MAP:
            return GL_TEXTURE_BINDING_CUBE_MAP;
        case GL_TEXTURE_3D:
            return GL_TEXTURE_BINDING_3D;
        default:
            return GL_TEXTURE_BINDING_2D;
    }
}

// Binds a texture on the active unit for the length of a scope and puts the previous binding back, so
// the device's shadow of the texture units stays true.
class ScopedBinding {
public:
    ScopedBinding(GLenum target, GLuint name) : target_(target) {
        // The previous binding is read before binding so the destructor can put it back; both act
        // on whichever texture unit is active at the time.
        glGetIntegerv(bindingQuery(target), &previous_);
        glBindTexture(target, name);
    }
    ~ScopedBinding() { glBindTexture(target_, GLuint(previous_)); }
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;

private:
    GLenum target_;
    GLint previous_ = 0;
};

// Immutable storage came with OpenGL 4.2; older drivers may offer it as an extension. The version comes
// as two integers: cheaper than parsing the version string on every texture.
bool hasTextureStorage() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Example: a 4.1 context qualifies only through the extension; 4.2 or any 5.x qualifies on the
    // version alone.
    return major > 4 || (major == 4 && minor >= 2) || epoxy_has_gl_extension("GL_ARB_texture_storage");
}

void clearGlErrors() {
    // Drains errors left by earlier calls so the single glGetError at the end of allocateFrom
    // reports only this allocation; the bound of 16 keeps the loop finite.
    for (int stale = 0; stale < 16 && glGetError() != GL_NO_ERROR; ++stale) {
    }
}

}  // namespace

uint32_t fullMipCount(uint32_t width, uint32_t height, uint32_t depth) {
    // Counts halvings of the largest dimension down to 1, plus the base level: 256x128x1 halves
    // eight times (256 to 2) and gives 9 levels; 1x1x1 gives 1.
    uint32_t levels = 1;
    for (uint32_t size = std::max({width, height, depth}); size > 1; size /= 2) ++levels;
    return levels;
}

TextureKind BaseTexture::kind() const {
    // Any type other than cube or volume, including D3DRTYPE_TEXTURE, samples as planar.
    switch (type_) {
        case D3DRTYPE_CUBETEXTURE:
            return TextureKind::Cube;
        case D3DRTYPE_VOLUMETEXTURE:
            return TextureKind::Volume;
        default:
            return TextureKind::Planar;
    }
}

GLenum BaseTexture::faceTarget(uint32_t face) const {
    // OpenGL's six cube face targets are consecutive in +x, -x, +y, -y, +z, -z order, the same as
    // D3DCUBEMAP_FACES, so face 3 (-y) becomes POSITIVE_X + 3, NEGATIVE_Y; 2D and 3D textures have
    // one face and use their own target.
    return target_ == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target_;
}

size_t BaseTexture::levelSize(uint32_t level) const {
    // A volume level holds levelDepth slices, each the size of one 2D slice; 2D and cube levels
    // have depth 1.
    return levelBytes(gl_, levelWidth(level), levelHeight(level)) * levelDepth(level);
}

bool BaseTexture::allocate(D3DRESOURCETYPE type, uint32_t width, uint32_t height, uint32_t depth,
                           uint32_t levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           const void* const* initial, uint32_t initialLevels) {
    LevelSource source;
    // With `initial` null the source stays empty, so both allocators skip every upload.
    if (initial)
        source = [initial, initialLevels](uint32_t face, uint32_t level) -> const void* {
            // `initial` is face-major: with initialLevels 3, face 2 level 1 reads initial[7];
            // level 3 and beyond read nothing and stay undefined.
            return level < initialLevels ? initial[face * initialLevels + level] : nullptr;
        };
    return allocateFrom(type, width, height, depth, levels, usage, format, pool, source);
}

bool BaseTexture::allocateFrom(D3DRESOURCETYPE type, uint32_t width, uint32_t height, uint32_t depth,
                               uint32_t levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               const LevelSource& source) {
    gl_ = glFormat(format);
    // A zero internalFormat marks a format glFormat cannot map; a zero dimension is refused before
    // any GL object is made, so name_ stays 0.
    if (!gl_.internalFormat || width == 0 || height == 0 || depth == 0) return false;
    // Compressed pictures are stored in blocks; a volume of blocks is not offered.
    if (gl_.compressed && type == D3DRTYPE_VOLUMETEXTURE) return false;
    type_ = type;
    // Every type other than cube or volume gets a 2D target.
    target_ = type == D3DRTYPE_CUBETEXTURE     ? GL_TEXTURE_CUBE_MAP
              : type == D3DRTYPE_VOLUMETEXTURE ? GL_TEXTURE_3D
                                               : GL_TEXTURE_2D;
    format_ = format;
    usage_ = usage;
    pool_ = pool;
    width_ = width;
    height_ = height;
    depth_ = depth;
    const uint32_t full = fullMipCount(width, height, depth);
    // An automatically generated chain is always complete; Direct3D reports it as one level.
    if (levels == 0 || levels > full || (usage & D3DUSAGE_AUTOGENMIPMAP)) levels = full;
    // Stored levels can exceed what GetLevelCount reports: AUTOGENMIPMAP textures store the full
    // chain but report one level.
    storedLevels_ = levels;

    clearGlErrors();
    glGenTextures(1, &name_);
    // The binding lasts to the end of this method, so the allocators, the swizzle and the error
    // check all act on the new texture, and the previous binding returns afterwards.
    ScopedBinding bind(target_, name_);
    // Blocks are only ever loaded from files, never drawn into or re-specified: their storage can be
    // immutable, which the driver allocates once for every level instead of level by level.
    if (gl_.compressed && hasTextureStorage())
        allocateImmutable(source);
    else
        allocateLevelByLevel(source);
    // A swizzle is set only when it differs from GlFormat's default.
    if (gl_.swizzle != GlFormat{}.swizzle)
        glTexParameteriv(target_, GL_TEXTURE_SWIZZLE_RGBA, gl_.swizzle.data());
    // A size the driver cannot hold fails here rather than at the first draw.
    return glGetError() == GL_NO_ERROR;
}

void BaseTexture::allocateImmutable(const LevelSource& source) {
    // For a cube map target this one call allocates all six faces; volumes never reach here
    // because compressed volumes are refused above.
    glTexStorage2D(target_, GLsizei(storedLevels_), gl_.internalFormat, GLsizei(width_), GLsizei(height_));
    // Immutable storage with no source leaves every level undefined.
    if (!source) return;
    for (uint32_t level = 0; level < storedLevels_; ++level) {
        const uint32_t w = levelWidth(level), h = levelHeight(level);
        // A null entry from the source skips that face's upload and leaves it undefined.
        for (uint32_t face = 0; face < faceCount(); ++face)
            if (const void* data = source(face, level))
                glCompressedTexSubImage2D(faceTarget(face), GLint(level), 0, 0, GLsizei(w), GLsizei(h),
                                          gl_.internalFormat, GLsizei(levelBytes(gl_, w, h)), data);
    }
}

void BaseTexture::allocateLevelByLevel(const LevelSource& source) {
    // Alignment 4 with row length 0 spaces rows at their width padded to 4 bytes, the layout the
    // locks use.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (uint32_t level = 0; level < storedLevels_; ++level) {
        const GLsizei w = GLsizei(levelWidth(level)), h = GLsizei(levelHeight(level));
        for (uint32_t face = 0; face < faceCount(); ++face) {
            const GLenum target = faceTarget(face);
            // Each level is still specified when data is null, because mutable storage exists only
            // for levels given an image call.
            const void* data = source ? source(face, level) : nullptr;
            if (target_ == GL_TEXTURE_3D)
                glTexImage3D(target, GLint(level), GLint(gl_.internalFormat), w, h,
                             GLsizei(levelDepth(level)), 0, gl_.format, gl_.type, data);
            else if (gl_.compressed)
                glCompressedTexImage2D(target, GLint(level), gl_.internalFormat, w, h, 0,
                                       GLsizei(levelBytes(gl_, uint32_t(w), uint32_t(h))), data);
            else
                glTexImage2D(target, GLint(level), GLint(gl_.internalFormat), w, h, 0, gl_.format, gl_.type,
                             data);
        }
    }
    // A new texture's base level is already 0; the top of its chain is what the driver must be told.
    glTexParameteri(target_, GL_TEXTURE_MAX_LEVEL, GLint(storedLevels_ - 1));
}

D3DSURFACE_DESC BaseTexture::levelDesc(uint32_t level) const {
    // Depth and multisample fields stay zero; width and height halve per level with a floor of 1.
    D3DSURFACE_DESC desc{};
    desc.Format = format_;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = usage_;
    desc.Pool = pool_;
    desc.Width = levelWidth(level);
    desc.Height = levelHeight(level);
    return desc;
}

BaseTexture::~BaseTexture() {
    // name_ stays 0 when allocateFrom refused its arguments before creating the texture.
    if (name_) glDeleteTextures(1, &name_);
}

void BaseTexture::GenerateMipSubLevels() {
    // Cleared even for single-level textures, so prepareForSampling stops calling in.
    mipsStale_ = false;
    // Fewer than two stored levels leave nothing below level 0 to rebuild.
    if (storedLevels_ < 2) return;
    ScopedBinding bind(target_, name_);
    glGenerateMipmap(target_);
    // Mesa's llvmpipe may answer a read of a lower level right after the generation with the level's old
    // contents unless the generation was flushed first.
    glFlush();
}

void BaseTexture::levelWritten(uint32_t level) {
    // Only level 0 feeds the generated chain, and only AUTOGENMIPMAP textures with more than one
    // stored level regenerate lazily; writes to other levels leave mipsStale_ alone.
    if (level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP) && storedLevels_ > 1) mipsStale_ = true;
}

void BaseTexture::readLevel(uint32_t face, uint32_t level, void* bytes) const {
    // Binds even though the method is const; ScopedBinding restores the previous binding on
    // return.
    ScopedBinding bind(target_, name_);
    // The pack settings match the unpack settings of upload, so a locked copy read here goes back
    // unchanged.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (gl_.compressed)
        glGetCompressedTexImage(faceTarget(face), GLint(level), bytes);
    else
        glGetTexImage(faceTarget(face), GLint(level), gl_.format, gl_.type, bytes);
}

void BaseTexture::upload(uint32_t face, uint32_t level, const void* bytes) {
    // Writes into storage allocateFrom already created, so it also works for immutable storage.
    ScopedBinding bind(target_, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const GLsizei w = GLsizei(levelWidth(level)), h = GLsizei(levelHeight(level));
    const GLenum target = faceTarget(face);
    if (target_ == GL_TEXTURE_3D)
        glTexSubImage3D(target, GLint(level), 0, 0, 0, w, h, GLsizei(levelDepth(level)), gl_.format, gl_.type,
                        bytes);
    else if (gl_.compressed)
        glCompressedTexSubImage2D(target, GLint(level), 0, 0, w, h, gl_.internalFormat,
                                  GLsizei(levelBytes(gl_, uint32_t(w), uint32_t(h))), bytes);
    else
        glTexSubImage2D(target, GLint(level), 0, 0, w, h, gl_.format, gl_.type, bytes);
}

void BaseTexture::writeLevel(uint32_t face, uint32_t level, const void* bytes) {
    // The level is marked after the upload, so a regenerated chain is built from the new bytes.
    upload(face, level, bytes);
    levelWritten(level);
}

HRESULT BaseTexture::lockLevel(uint32_t face, uint32_t level, const D3DBOX* box, DWORD flags,
                               D3DLOCKED_BOX* locked) {
    if (!locked || !validLevel(face, level)) return D3DERR_INVALIDCALL;
    // Key example: face 3 of a cube with 10 stored levels, level 2, gives 32; keys do not collide
    // because level is below storedLevels_.
    const uint32_t key = face * storedLevels_ + level;
    // A second lock would replace the copy that the first lock's pointer points into.
    if (locks_.count(key)) return D3DERR_INVALIDCALL;  // locked twice
    const uint32_t width = levelWidth(level), height = levelHeight(level), depth = levelDepth(level);
    // Right, Bottom and Back are exclusive and must not exceed the level; an empty box is refused.
    if (box && (box->Left >= box->Right || box->Top >= box->Bottom || box->Front >= box->Back ||
                box->Right > width || box->Bottom > height || box->Back > depth))
        return D3DERR_INVALIDCALL;
    // Compressed levels are locked in whole blocks.
    if (box && gl_.compressed && ((box->Left | box->Top) & 3)) return D3DERR_INVALIDCALL;

    Lock& lock = locks_[key];
    lock.flags = flags;
    // The copy always covers the whole level, even for a box lock; the pointer handed out is an
    // offset into it.
    lock.bytes.resize(levelSize(level));
    // DISCARD skips the read, so the new copy starts zero-filled by the resize.
    if (!(flags & D3DLOCK_DISCARD)) readLevel(face, level, lock.bytes.data());
    const uint32_t pitch = levelPitch(gl_, width);
    const size_t slice = size_t(pitch) * levelRows(gl_, height);
    size_t offset = 0;
    if (box) {
        // Compressed offsets count blocks: Left 8, Top 4 become column 2, row 1, giving Front *
        // slice + pitch + 2 * bytesPerPixel.
        const uint32_t column = gl_.compressed ? box->Left / 4 : box->Left;
        const uint32_t row = gl_.compressed ? box->Top / 4 : box->Top;
        offset = size_t(box->Front) * slice + size_t(row) * pitch + size_t(column) * gl_.bytesPerPixel;
    }
    // Pitches describe the whole level even for a box lock, since the pointer walks the full-level
    // copy.
    locked->RowPitch = int32_t(pitch);
    locked->SlicePitch = int32_t(slice);
    locked->pBits = lock.bytes.data() + offset;
    return D3D_OK;
}

HRESULT BaseTexture::unlockLevel(uint32_t face, uint32_t level) {
    const auto found = locks_.find(face * storedLevels_ + level);
    if (found == locks_.end()) return D3DERR_INVALIDCALL;
    // Read-only locks skip the upload, so they send nothing to the driver and do not mark the
    // chain stale.
    if (!(found->second.flags & D3DLOCK_READONLY)) writeLevel(face, level, found->second.bytes.data());
    // Erasing frees the copy; the pointer lockLevel handed out is dangling after this.
    locks_.erase(found);
    return D3D_OK;
}

}  // namespace gfx
