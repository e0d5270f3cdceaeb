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

namespace {

// An Ogg file whose first page carries a Vorbis identification header. Ogg files of other codecs
// (Opus, FLAC) go to libsndfile.
bool isOggVorbis(const void* data, size_t size) {
    static constexpr char kOgg[] = "OggS";
    static constexpr char kVorbis[] = "\x01vorbis";
    const auto* bytes = static_cast<const char*>(data);
    if (size < 4 || std::memcmp(bytes, kOgg, 4) != 0) return false;
    // The identification packet follows the first page's 27-byte header and its segment table.
    const char* end = bytes + std::min<size_t>(size, 27 + 255 + 7);
    return std::search(bytes, end, kVorbis, kVorbis + 7) != end;
}

}  // namespace

std::unique_ptr<PcmReader> openReader(const void* data, size_t size, std::string& error) {
    std::unique_ptr<PcmReader> reader;
    if (isOggVorbis(data, size)) {
        // libvorbisfile's refusal is final: libsndfile's own Ogg Vorbis path would only fail again,
        // and leaks its codec setup when it does.
        reader = openVorbis(data, size, error);
    } else {
        bool isMpeg = false;
        reader = openSndfile(data, size, &isMpeg, error);
        if (reader && isMpeg) reader = openMpg123(data, size, error);
    }
    if (!reader || !plausible(*reader, error)) return nullptr;
    return reader;
}

}  // namespace sound
