#include "generated_audio.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace sound::test {

namespace {

// libsndfile writing into a growing byte vector.
struct Sink {
    Bytes bytes;
    int64_t offset = 0;
};

sf_count_t sinkLength(void* user) {
    return static_cast<sf_count_t>(static_cast<Sink*>(user)->bytes.size());
}
sf_count_t sinkSeek(sf_count_t offset, int whence, void* user) {
    auto* sink = static_cast<Sink*>(user);
    int64_t base = whence == SEEK_CUR ? sink->offset : whence == SEEK_END ? int64_t(sink->bytes.size()) : 0;
    sink->offset = base + offset;
    return sink->offset;
}
sf_count_t sinkRead(void* out, sf_count_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(sink->bytes.size()) - sink->offset));
    if (n > 0) std::memcpy(out, sink->bytes.data() + sink->offset, size_t(n));
    sink->offset += n;
    return n;
}
sf_count_t sinkWrite(const void* in, sf_count_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    if (sink->bytes.size() < size_t(sink->offset + count)) sink->bytes.resize(size_t(sink->offset + count));
    std::memcpy(sink->bytes.data() + sink->offset, in, size_t(count));
    sink->offset += count;
    return count;
}
sf_count_t sinkTell(void* user) {
    return static_cast<Sink*>(user)->offset;
}

void put16be(Bytes& out, size_t at, int value) {
    out[at] = static_cast<unsigned char>((value >> 8) & 0xFF);
    out[at + 1] = static_cast<unsigned char>(value & 0xFF);
}

constexpr int kSampleBytes = 2048;  // per instrument; looped, so a note sounds until the next

}  // namespace

Bytes encode(const std::vector<float>& frames, int rate, int channels, int format) {
    Sink sink;
    SF_VIRTUAL_IO io{sinkLength, sinkSeek, sinkRead, sinkWrite, sinkTell};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!file) throw std::runtime_error(std::string("encode: ") + sf_strerror(nullptr));
    sf_writef_float(file, frames.data(), sf_count_t(frames.size() / size_t(channels)));
    sf_close(file);
    return sink.bytes;
}

Bytes sineWav(double frequency, double seconds, int rate, int channels, double amplitude) {
    auto count = static_cast<size_t>(seconds * rate);
    std::vector<float> frames(count * size_t(channels));
    for (size_t i = 0; i < count; ++i) {
        float v = float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate));
        for (int c = 0; c < channels; ++c) frames[i * size_t(channels) + size_t(c)] = v;
    }
    return encode(frames, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

Bytes clickWav(double interval, double seconds, int rate) {
    auto count = static_cast<size_t>(seconds * rate);
    std::vector<float> frames(count * 2, 0.0f);
    for (int k = 0;; ++k) {
        auto at = static_cast<size_t>(std::llround(k * interval * rate));
        if (at >= count) break;
        frames[2 * at] = frames[2 * at + 1] = 0.99f;
    }
    return encode(frames, rate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

Bytes tinyMod(const std::vector<ModNote>& notes, int instrumentCount, int patternBreakRow) {
    const size_t header = 20 + 31 * 30 + 2 + 128 + 4;
    const size_t pattern = 64 * 4 * 4;
    Bytes mod(header + pattern + size_t(instrumentCount) * kSampleBytes, 0);
    std::memcpy(mod.data(), "tiny test module", 16);
    for (int i = 0; i < instrumentCount; ++i) {
        size_t at = 20 + size_t(i) * 30;
        std::snprintf(reinterpret_cast<char*>(&mod[at]), 22, "square %d", i + 1);
        put16be(mod, at + 22, kSampleBytes / 2);  // length in words
        mod[at + 25] = 64;                        // default volume
        put16be(mod, at + 26, 0);                 // loop start
        put16be(mod, at + 28, kSampleBytes / 2);  // loop length: the whole sample
    }
    mod[20 + 31 * 30] = 1;        // song length: one order
    mod[20 + 31 * 30 + 1] = 127;  // restart byte, as trackers write it
    std::memcpy(&mod[header - 4], "M.K.", 4);
    auto cell = [&](int row, int channel) { return header + size_t(row * 4 + channel) * 4; };
    for (const ModNote& n : notes) {
        size_t at = cell(n.row, n.channel);
        mod[at] = static_cast<unsigned char>((n.instrument & 0xF0) | ((n.period >> 8) & 0x0F));
        mod[at + 1] = static_cast<unsigned char>(n.period & 0xFF);
        mod[at + 2] = static_cast<unsigned char>((n.instrument & 0x0F) << 4);
        if (n.volume >= 0) {
            mod[at + 2] |= 0x0C;  // Cxx: set volume
            mod[at + 3] = static_cast<unsigned char>(n.volume);
        }
    }
    if (patternBreakRow >= 0) {
        size_t at = cell(patternBreakRow, 3);
        mod[at + 2] = static_cast<unsigned char>((mod[at + 2] & 0xF0) | 0x0D);  // Dxx: pattern break
    }
    // Instrument i is a square wave whose period in bytes halves with each instrument, so they are
    // told apart by ear and by spectrum.
    for (int i = 0; i < instrumentCount; ++i) {
        size_t at = header + pattern + size_t(i) * kSampleBytes;
        int half = 32 >> std::min(i, 4);
        for (int k = 0; k < kSampleBytes; ++k) mod[at + size_t(k)] = (k / half) % 2 ? 0x90 : 0x70;
    }
    return mod;
}

}  // namespace sound::test
