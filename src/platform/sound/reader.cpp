#include "platform/sound/reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sound {

namespace {
// Rates outside this range are corrupt headers, not sound; refusing them keeps the resampler's step
// and every length computation within sane bounds.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 64;

bool plausible(const PcmReader& r, std::string& error) {
    if (r.channels() >= 1 && r.channels() <= kMaxChannels && r.rate() >= kMinRate && r.rate() <= kMaxRate)
        return true;
    error += "unsupported channel count (" + std::to_string(r.channels()) + ") or sample rate (" +
             std::to_string(r.rate()) + ")";
    return false;
}
}  // namespace

size_t MemoryCursor::read(void* out, size_t count) {
    if (offset >= size) return 0;
    size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size - offset));
    std::memcpy(out, data + offset, n);
    offset += static_cast<int64_t>(n);
    return n;
}

int64_t MemoryCursor::seek(int64_t to, int whence) {
    int64_t base = whence == SEEK_CUR ? offset : whence == SEEK_END ? size : 0;
    if (to < -base) return -1;
    // Positions past the end are allowed, as with a real file; reads there return nothing.
    offset = base + to;
    return offset;
}

std::unique_ptr<PcmReader> openReader(const void* data, size_t size, std::string& error) {
    std::unique_ptr<PcmReader> reader;
    std::string reasons;
    // An Ogg file may carry Vorbis or another codec; only Vorbis goes to libvorbisfile.
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) reader = openVorbis(data, size, reasons);
    if (!reader) {
        bool isMpeg = false;
        reasons.clear();
        reader = openSndfile(data, size, &isMpeg, reasons);
        if (reader && isMpeg) reader = openMpg123(data, size, reasons);
    }
    if (!reader) {
        error += reasons;
        return nullptr;
    }
    if (!plausible(*reader, error)) return nullptr;
    return reader;
}

}  // namespace sound
