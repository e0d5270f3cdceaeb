/*
 * A lock hands out a pointer into the CPU copy, and each unlock widens one dirty range. bind
 * creates the OpenGL buffer on first use with the whole copy; after that it uploads only the dirty
 * range, so many unlocks between draws cost one upload. The version counter lets IndexBuffer cache
 * its largest index until the bytes change.
 */
#include "platform/gfx/vertex_buffer.h"

#include <algorithm>
#include <cstring>

namespace gfx {

// Begin 0 and end size mark the whole zero-filled copy as not yet uploaded.
BufferStorage::BufferStorage(uint32_t size) : bytes_(size, 0), dirtyEnd_(size) {}

BufferStorage::~BufferStorage() {
    if (buffer_) glDeleteBuffers(1, &buffer_);
}

HRESULT BufferStorage::lock(uint32_t offset, uint32_t size, void** data, DWORD flags) {
    if (!data || locked_) return D3DERR_INVALIDCALL;
    if (offset == 0 && size == 0) size = this->size();
    // Adding in 64 bits stops an offset near the 32-bit limit plus a size from wrapping past the
    // check.
    if (uint64_t(offset) + size > this->size()) return D3DERR_INVALIDCALL;
    locked_ = true;
    readOnly_ = (flags & D3DLOCK_READONLY) != 0;
    lockBegin_ = offset;
    lockEnd_ = offset + size;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferStorage::unlock() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    // A read-only or empty lock leaves the version and the dirty range alone, so a cached maxIndex
    // stays valid.
    if (readOnly_ || lockEnd_ == lockBegin_) return D3D_OK;
    ++version_;
    if (dirtyBegin_ == dirtyEnd_) {
        dirtyBegin_ = lockBegin_;
        dirtyEnd_ = lockEnd_;
    } else {
        // The dirty range stays a single span: dirty 16..32 followed by a lock of 64..80 gives
        // 16..80, which resends the untouched bytes in between.
        dirtyBegin_ = std::min(dirtyBegin_, lockBegin_);
        dirtyEnd_ = std::max(dirtyEnd_, lockEnd_);
    }
    return D3D_OK;
}

GLuint BufferStorage::bind(GlCache& cache, GLenum target) {
    const bool created = !buffer_;
    if (created) glGenBuffers(1, &buffer_);
    // Array buffers are bound through the cache so its record of the bound buffer stays correct.
    if (target == GL_ARRAY_BUFFER)
        cache.bindArrayBuffer(buffer_);
    else
        glBindBuffer(target, buffer_);
    if (created) {
        // A new buffer receives the whole copy, which already holds every unlocked write, so the
        // dirty range is simply dropped.
        glBufferData(target, GLsizeiptr(bytes_.size()), bytes_.data(), GL_DYNAMIC_DRAW);
        dirtyBegin_ = dirtyEnd_ = 0;
        return buffer_;
    }
    if (dirtyEnd_ > dirtyBegin_) {
        glBufferSubData(target, GLintptr(dirtyBegin_), GLsizeiptr(dirtyEnd_ - dirtyBegin_),
                        bytes_.data() + dirtyBegin_);
        dirtyBegin_ = dirtyEnd_ = 0;
    }
    return buffer_;
}

VertexBuffer::VertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool) : storage_(length) {
    desc_ = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
}

VertexBuffer* VertexBuffer::create(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool) {
    return length ? new VertexBuffer(length, usage, fvf, pool) : nullptr;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

IndexBuffer::IndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool) : storage_(length) {
    desc_ = {format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
}

IndexBuffer* IndexBuffer::create(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    if (!length || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return nullptr;
    return new IndexBuffer(length, usage, format, pool);
}

uint32_t IndexBuffer::maxIndex() {
    // maxIndexVersion_ starts at 0 and the storage version at 1, so the first call always scans.
    if (maxIndexVersion_ != storage_.version()) {
        maxIndex_ = maxIndex(0, indexCount());
        maxIndexVersion_ = storage_.version();
    }
    return maxIndex_;
}

uint32_t IndexBuffer::maxIndex(uint32_t first, uint32_t count) const {
    uint32_t highest = 0;
    const uint8_t* bytes = storage_.bytes();
    for (uint32_t i = first; i < first + count; ++i) {
        uint32_t index;
        if (indexSize() == 2) {
            uint16_t value;
            // memcpy reads each index without assuming alignment; a count of 0 returns 0.
            std::memcpy(&value, bytes + size_t(i) * 2, 2);
            index = value;
        } else {
            std::memcpy(&index, bytes + size_t(i) * 4, 4);
        }
        highest = std::max(highest, index);
    }
    return highest;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

}  // namespace gfx
