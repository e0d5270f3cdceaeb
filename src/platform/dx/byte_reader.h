#pragma once
// The one reader of little-endian binary file structures (BMP, TGA and DDS headers and pixel runs): every
// read is checked against the end of the bytes. A read past the end returns zeros and marks the reader
// failed, so a parser reads a whole header and asks `ok()` once, and a truncated file can never make it
// read outside its buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dx {

class ByteReader {
public:
    ByteReader(const void* bytes, size_t size) : data_(static_cast<const uint8_t*>(bytes)), size_(size) {}

    bool ok() const { return ok_; }
    size_t position() const { return position_; }
    size_t size() const { return size_; }
    size_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }

    uint8_t u8() {
        uint8_t value = 0;
        read(&value, 1);
        return value;
    }
    uint16_t u16() {
        uint8_t b[2] = {};
        read(b, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    uint32_t u32() {
        uint8_t b[4] = {};
        read(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    int32_t i32() { return int32_t(u32()); }
    int16_t i16() { return int16_t(u16()); }

    // `count` bytes in place, or null (and the reader failed) when fewer remain.
    const uint8_t* bytes(size_t count) {
        if (!ok_ || count > remaining()) {
            ok_ = false;
            return nullptr;
        }
        const uint8_t* at = data_ + position_;
        position_ += count;
        return at;
    }
    void skip(size_t count) { bytes(count); }
    // Moves to an absolute offset; an offset past the end fails the reader.
    void seek(size_t offset) {
        if (offset > size_) {
            ok_ = false;
            return;
        }
        position_ = offset;
    }
    // Marks the reader failed for a reason the caller found in the values it read.
    void fail() { ok_ = false; }

private:
    void read(uint8_t* out, size_t count) {
        if (const uint8_t* at = bytes(count)) std::memcpy(out, at, count);
    }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace dx
