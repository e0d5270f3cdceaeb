#pragma once
// The bytes of one surface (a level of one face, all slices of a volume level) in the device's locked
// layout: either owned, or borrowed from the file bytes a picture was read from. Borrowing lets a loader
// hand a file's levels to the device without copying them first; only a level that has to change (a
// colour key that matches, a format conversion) becomes a copy of its own, through `writable`.
//
// A borrowed surface points into bytes it does not keep alive: whoever borrows makes sure those bytes
// outlive it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace dx {

class SurfaceBytes {
public:
    SurfaceBytes() = default;
    // Implicit, as surfaces built in memory own their bytes.
    SurfaceBytes(std::vector<uint8_t> bytes) : owned_(std::move(bytes)) {}
    SurfaceBytes(std::initializer_list<uint8_t> bytes) : owned_(bytes) {}
    static SurfaceBytes borrowed(const uint8_t* bytes, size_t size) {
        SurfaceBytes surface;
        surface.borrowed_ = bytes;
        surface.borrowedSize_ = size;
        return surface;
    }

    // Copies and moves keep what they are: a copy of a borrowed surface borrows the same bytes.
    SurfaceBytes(const SurfaceBytes&) = default;
    SurfaceBytes& operator=(const SurfaceBytes&) = default;
    SurfaceBytes(SurfaceBytes&& other) noexcept { *this = std::move(other); }
    SurfaceBytes& operator=(SurfaceBytes&& other) noexcept {
        owned_ = std::move(other.owned_);
        borrowed_ = std::exchange(other.borrowed_, nullptr);
        borrowedSize_ = std::exchange(other.borrowedSize_, 0);
        return *this;
    }

    bool isBorrowed() const { return borrowed_ != nullptr; }
    const uint8_t* data() const { return borrowed_ ? borrowed_ : owned_.data(); }
    size_t size() const { return borrowed_ ? borrowedSize_ : owned_.size(); }
    bool empty() const { return size() == 0; }
    uint8_t operator[](size_t at) const { return data()[at]; }

    // The bytes to change in place (or to fill, for a surface still empty): a borrowed surface becomes a
    // copy of its own first, so the bytes it was read from are never written.
    std::vector<uint8_t>& writable() {
        if (borrowed_) {
            owned_.assign(borrowed_, borrowed_ + borrowedSize_);
            borrowed_ = nullptr;
            borrowedSize_ = 0;
        }
        return owned_;
    }

    friend bool operator==(const SurfaceBytes& a, const SurfaceBytes& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
    }

private:
    std::vector<uint8_t> owned_;
    const uint8_t* borrowed_ = nullptr;
    size_t borrowedSize_ = 0;
};

}  // namespace dx
