#pragma once
// Vertex and index buffers: Direct3D's lockable buffers over OpenGL buffer objects. A lock hands out a
// pointer into a CPU copy of the buffer; the unlock uploads the range that was locked, so a draw never
// waits for the driver to map anything and a buffer locked with D3DLOCK_DISCARD can be refilled at once.

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/gl_cache.h"
#include "platform/gfx/resource.h"

namespace gfx {

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    uint32_t Size;
    DWORD FVF;
};

struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    uint32_t Size;
};

// The bytes shared by both kinds of buffer.
class BufferStorage {
public:
    explicit BufferStorage(uint32_t size);
    ~BufferStorage();
    BufferStorage(const BufferStorage&) = delete;
    BufferStorage& operator=(const BufferStorage&) = delete;

    // offset 0 and size 0 lock the whole buffer, as in Direct3D. Fails on a range outside the buffer or
    // a second lock before the unlock.
    HRESULT lock(uint32_t offset, uint32_t size, void** data, DWORD flags);
    HRESULT unlock();
    const uint8_t* bytes() const { return bytes_.data(); }
    // Grows with every unlock that may have changed the bytes.
    uint64_t version() const { return version_; }
    uint32_t size() const { return uint32_t(bytes_.size()); }
    // Binds the OpenGL buffer holding the bytes as of the last unlock (made on first use): array buffers
    // through the shadow cache, index buffers on the bound vertex array.
    GLuint bind(GlCache& cache, GLenum target);

private:
    std::vector<uint8_t> bytes_;
    GLuint buffer_ = 0;
    bool locked_ = false, readOnly_ = false;
    uint32_t dirtyBegin_ = 0, dirtyEnd_ = 0;  // the range not uploaded yet
    uint64_t version_ = 1;
    uint32_t lockBegin_ = 0, lockEnd_ = 0;
};

class VertexBuffer : public Resource {
public:
    // Null for a zero length.
    static VertexBuffer* create(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool);

    HRESULT Lock(uint32_t offset, uint32_t size, void** data, DWORD flags) {
        return storage_.lock(offset, size, data, flags);
    }
    HRESULT Unlock() { return storage_.unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) const;

    BufferStorage& storage() { return storage_; }

private:
    VertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool);
    BufferStorage storage_;
    D3DVERTEXBUFFER_DESC desc_{};
};

class IndexBuffer : public Resource {
public:
    // `format` is D3DFMT_INDEX16 or D3DFMT_INDEX32; null otherwise or for a zero length.
    static IndexBuffer* create(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    HRESULT Lock(uint32_t offset, uint32_t size, void** data, DWORD flags) {
        return storage_.lock(offset, size, data, flags);
    }
    HRESULT Unlock() { return storage_.unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) const;

    BufferStorage& storage() { return storage_; }
    uint32_t indexSize() const { return desc_.Format == D3DFMT_INDEX32 ? 4 : 2; }
    uint32_t indexCount() const { return storage_.size() / indexSize(); }
    // The largest index in the whole buffer (kept until the next unlock), and in a range of it.
    uint32_t maxIndex();
    uint32_t maxIndex(uint32_t first, uint32_t count) const;

private:
    uint32_t maxIndex_ = 0;
    uint64_t maxIndexVersion_ = 0;
    IndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    BufferStorage storage_;
    D3DINDEXBUFFER_DESC desc_{};
};

}  // namespace gfx
