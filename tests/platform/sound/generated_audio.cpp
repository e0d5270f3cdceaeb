/*
 * Builds test audio in memory. WAV and Ogg Vorbis go through libsndfile, which writes into a byte
 * vector through the Sink callbacks. ProTracker and Scream Tracker 3 modules are laid out byte by
 * byte. encode is the common path for sampled sound: sineWav, clickWav and noisyOgg fill
 * interleaved float frames and hand them to it. damagedOgg finds a stream's pages with oggPages,
 * alters one page or a header page, and recomputes checksums with resealPage. modSong and tinyS3m
 * write a fixed header, then pattern cells, then looped square-wave samples of kSampleBytes each;
 * tinyMod adds an optional pattern break and calls modSong.
 */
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
    // Current read/write position. It may sit past the end of bytes: there reads return nothing,
    // and a write first zero-fills the gap through resize.
    int64_t offset = 0;
};

sf_count_t sinkLength(void* user) {
    return static_cast<sf_count_t>(static_cast<Sink*>(user)->bytes.size());
}
sf_count_t sinkSeek(sf_count_t offset, int whence, void* user) {
    auto* sink = static_cast<Sink*>(user);
    // SEEK_SET, or any other whence, counts from 0; the result is not clamped to the data's size.
    int64_t base = whence == SEEK_CUR ? sink->offset : whence == SEEK_END ? int64_t(sink->bytes.size()) : 0;
    sink->offset = base + offset;
    return sink->offset;
}
sf_count_t sinkRead(void* out, sf_count_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    // Clamps to what lies between the offset and the end, and to 0 when the offset is past the
    // end, so n never goes negative.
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

// Writes frames.size() / channels whole frames; a trailing partial frame is dropped.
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
    // The bytes are complete only after sf_close, where libsndfile finishes the file.
    sf_close(file);
    return sink.bytes;
}

Bytes noisyOgg(double seconds) {
    // Truncated to whole frames: 0.5 s gives 22050 frames, each stored as two equal channel
    // values.
    const auto count = static_cast<size_t>(seconds * 44100);
    std::vector<float> frames(2 * count);
    uint32_t noise = 1;
    for (size_t i = 0; i < count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        // A 441 Hz sine at 0.3 plus noise from the generator's top 24 bits. (noise >> 8) / 2^24
        // lies in [0, 1), so the noise stays within ±0.05. The fixed seed makes every call produce
        // the same samples.
        const float v = float(0.3 * std::sin(2.0 * M_PI * 441.0 * double(i) / 44100.0) +
                              0.1 * (double(noise >> 8) / double(1 << 24) - 0.5));
        frames[2 * i] = frames[2 * i + 1] = v;
    }
    return encode(frames, 44100, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
}

namespace {

// The Ogg page checksum: CRC-32 with the polynomial 0x04c11db7, no reflection, over the page with its
// checksum field zeroed.
uint32_t oggChecksum(const unsigned char* page, size_t length) {
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        // Bytes 22 to 25 are the page header's checksum field. They count as zero, so a page can
        // be checked or resealed whatever they hold.
        const unsigned char byte = i >= 22 && i < 26 ? 0 : page[i];
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

struct OggPage {
    // Offsets into the stream: the page start, the header length including the segment table, and
    // the whole page length including the body.
    size_t start, headerLength, length;
};

std::vector<OggPage> oggPages(const Bytes& ogg) {
    std::vector<OggPage> pages;
    // Stops at the first spot that lacks the "OggS" capture pattern or whose 27-byte fixed header
    // does not fit.
    for (size_t at = 0; at + 27 <= ogg.size() && std::memcmp(&ogg[at], "OggS", 4) == 0;) {
        // Byte 26 is the segment count. The lacing values that follow sum to the body length: 255,
        // 255, 10 gives a 520-byte body.
        const size_t segments = ogg[at + 26];
        if (at + 27 + segments > ogg.size()) break;
        size_t body = 0;
        for (size_t s = 0; s < segments; ++s) body += ogg[at + 27 + s];
        pages.push_back({at, 27 + segments, 27 + segments + body});
        at += 27 + segments + body;
    }
    return pages;
}

void resealPage(Bytes& ogg, const OggPage& page) {
    // A page whose body runs past the buffer is left as it is. oggPages still lists such a page,
    // and a cut stream can end inside one.
    if (page.start + page.length > ogg.size()) return;
    const uint32_t crc = oggChecksum(&ogg[page.start], page.length);
    for (int i = 0; i < 4; ++i) ogg[page.start + 22 + size_t(i)] = static_cast<unsigned char>(crc >> (8 * i));
}

}  // namespace

Bytes damagedOgg(const Bytes& ogg, int variant) {
    Bytes out = ogg;
    const std::vector<OggPage> pages = oggPages(ogg);
    // Needs three header pages plus at least three audio pages.
    if (pages.size() < 6) throw std::runtime_error("damagedOgg: too few pages");
    const size_t audioPages = pages.size() - 3;  // the first pages carry the three header packets
    // Example: with 10 pages, variant 13 picks page 3 + 13 % 7 = 9 and damage kind 13 % 6 = 1.
    const OggPage& page = pages[3 + size_t(variant) % audioPages];
    auto setGranule = [&](const OggPage& p, int64_t value) {
        for (int i = 0; i < 8; ++i)
            out[p.start + 6 + size_t(i)] = static_cast<unsigned char>(uint64_t(value) >> (8 * i));
    };
    switch (variant % 6) {
        case 0:  // audio packets with flipped bits
            for (size_t i = page.headerLength; i < page.length; i += 97) out[page.start + i] ^= 0x5a;
            break;
        case 1:  // granule positions far beyond the stream, before it, and running backwards
            // Kind 1 variants are 1, 7, 13, 19 and so on. Their remainder mod 4 alternates between
            // 1 and 3, so huge and negative granules take turns. The last page's granule of 7 runs
            // backwards against the earlier ones.
            setGranule(page, variant % 4 == 1 ? INT64_MAX / 2 : -12345);
            setGranule(pages.back(), 7);
            break;
        case 2:  // a segment table that disagrees with the body
            // Flips the top bit of the first lacing value and drops one segment from the count, so
            // the header ends a byte early and the body no longer lines up.
            out[page.start + 27] = static_cast<unsigned char>(out[page.start + 27] ^ 0x80);
            out[page.start + 26] = static_cast<unsigned char>(out[page.start + 26] - 1);
            break;
        case 3: {  // header packets damaged: the stream no longer opens
            const OggPage& header = pages[size_t(variant) % 3];
            // Starting 7 bytes in leaves a Vorbis header packet's type byte and "vorbis" tag
            // intact; every fifth byte after that is flipped. Only this page is resealed.
            for (size_t i = header.headerLength + 7; i < header.length; i += 5) out[header.start + i] ^= 0xff;
            resealPage(out, header);
            return out;
        }
        case 4:  // continued-packet flags on a page that starts a packet, and the end-of-stream flag early
            // Byte 5 holds the header type flags. XOR with 0x05 toggles the continued-packet bit
            // 0x01 and the end-of-stream bit 0x04.
            out[page.start + 5] ^= 0x05;
            break;
        default:  // cut anywhere
            // Keeps (variant % 47 + 1) 48ths of the stream, never all of it: variant 5 keeps 6/48.
            // The result is not resealed, so the last page may be cut mid-body.
            out.resize(ogg.size() * size_t(variant % 47 + 1) / 48);
            return out;
    }
    // Sealed as a reader sees the damaged pages, so each is taken in and decoded.
    for (const OggPage& p : oggPages(out)) resealPage(out, p);
    return out;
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
        // Each position is rounded on its own rather than accumulated, so clicks do not drift.
        // Interval 0.5 at 44100 Hz gives frames 0, 22050, 44100 and so on; the loop ends at the
        // first position past the sound.
        auto at = static_cast<size_t>(std::llround(k * interval * rate));
        if (at >= count) break;
        frames[2 * at] = frames[2 * at + 1] = 0.99f;
    }
    return encode(frames, rate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

Bytes modSong(const std::vector<std::vector<ModNote>>& patterns, const std::vector<int>& orders,
              int instrumentCount) {
    // A 20-byte title, 31 sample records of 30 bytes, song length, restart byte, a 128-entry order
    // table and the 4-byte tag: 1084 bytes.
    const size_t header = 20 + 31 * 30 + 2 + 128 + 4;
    // 64 rows of 4 channels of 4-byte cells: 1024 bytes per pattern.
    const size_t pattern = 64 * 4 * 4;
    // Sample data follows the patterns, in instrument order, kSampleBytes each.
    const size_t samples = header + patterns.size() * pattern;
    Bytes mod(samples + size_t(instrumentCount) * kSampleBytes, 0);
    std::memcpy(mod.data(), "tiny test module", 16);
    for (int i = 0; i < instrumentCount; ++i) {
        size_t at = 20 + size_t(i) * 30;
        std::snprintf(reinterpret_cast<char*>(&mod[at]), 22, "square %d", i + 1);
        put16be(mod, at + 22, kSampleBytes / 2);  // length in words
        mod[at + 25] = 64;                        // default volume
        put16be(mod, at + 26, 0);                 // loop start
        put16be(mod, at + 28, kSampleBytes / 2);  // loop length: the whole sample
    }
    // The table below stops at 128 entries, but this byte takes orders.size() cast to one byte.
    mod[20 + 31 * 30] = static_cast<unsigned char>(orders.size());  // song length
    mod[20 + 31 * 30 + 1] = 127;                                    // restart byte, as trackers write it
    for (size_t i = 0; i < orders.size() && i < 128; ++i)
        mod[20 + 31 * 30 + 2 + i] = static_cast<unsigned char>(orders[i]);
    std::memcpy(&mod[header - 4], "M.K.", 4);
    for (size_t p = 0; p < patterns.size(); ++p) {
        auto cell = [&](int row, int channel) {
            return header + p * pattern + size_t(row * 4 + channel) * 4;
        };
        for (const ModNote& n : patterns[p]) {
            size_t at = cell(n.row, n.channel);
            // Example: instrument 2 at period 428 (0x1AC) packs as 0x01, 0xAC, 0x20. The
            // instrument's high nibble and the period's top 4 bits share the first byte; the
            // instrument's low nibble and the effect number share the third.
            mod[at] = static_cast<unsigned char>((n.instrument & 0xF0) | ((n.period >> 8) & 0x0F));
            mod[at + 1] = static_cast<unsigned char>(n.period & 0xFF);
            mod[at + 2] = static_cast<unsigned char>((n.instrument & 0x0F) << 4);
            // A set volume takes the cell's one effect slot, so an effect given with it is not
            // written.
            if (n.volume >= 0) {
                mod[at + 2] |= 0x0C;  // Cxx: set volume
                mod[at + 3] = static_cast<unsigned char>(n.volume);
            } else if (n.effect >= 0) {
                mod[at + 2] |= static_cast<unsigned char>(n.effect & 0x0F);
                mod[at + 3] = static_cast<unsigned char>(n.parameter);
            }
        }
    }
    // Instrument i is a square wave whose period in bytes halves with each instrument, so they are
    // told apart by ear and by spectrum.
    for (int i = 0; i < instrumentCount; ++i) {
        size_t at = samples + size_t(i) * kSampleBytes;
        // Half periods of 32, 16, 8 and 4 bytes for instruments 1 to 4, then 2 for every later
        // one, so from the fifth on they share one wave.
        int half = 32 >> std::min(i, 4);
        // As signed 8-bit samples, 0x70 and 0x90 are +112 and -112.
        for (int k = 0; k < kSampleBytes; ++k) mod[at + size_t(k)] = (k / half) % 2 ? 0x90 : 0x70;
    }
    return mod;
}

Bytes tinyMod(const std::vector<ModNote>& notes, int instrumentCount, int patternBreakRow) {
    std::vector<ModNote> cells = notes;
    if (patternBreakRow >= 0) {
        // A cell already on channel 3 of that row is reused and loses its volume and effect.
        // Otherwise an effect-only cell (instrument 0, period 0) is appended.
        auto on = std::find_if(cells.begin(), cells.end(),
                               [&](const ModNote& n) { return n.row == patternBreakRow && n.channel == 3; });
        if (on == cells.end()) on = cells.insert(cells.end(), ModNote{patternBreakRow, 3, 0, 0, -1});
        on->volume = -1;
        on->effect = 0x0D;  // Dxx: pattern break
        on->parameter = 0;
    }
    return modSong({cells}, {0}, instrumentCount);
}

namespace {

void put16le(Bytes& out, size_t at, int value) {
    out[at] = static_cast<unsigned char>(value & 0xFF);
    out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}
void put32le(Bytes& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

Bytes tinyS3m(const std::vector<S3mCell>& cells, int speed, int tempo) {
    // Header, two orders, one instrument and one pattern pointer; then the instrument, the pattern and
    // the sample, each at a 16-byte boundary (pointers count paragraphs).
    constexpr size_t kInstrument = 0x70, kPattern = 0xC0;
    Bytes packed;
    // Packs row by row, taking each row's cells in the order given; a row without cells is just
    // its 0 terminator.
    for (int row = 0; row < 64; ++row) {
        for (const S3mCell& c : cells) {
            if (c.row != row) continue;
            // The low 5 bits hold the channel; 0x20 means a note and instrument follow, and 0x80
            // means a command and parameter follow.
            unsigned char what = static_cast<unsigned char>(c.channel & 0x1F);
            if (c.note >= 0) what |= 0x20;
            if (c.command) what |= 0x80;
            packed.push_back(what);
            if (c.note == kS3mNoteCut) {
                packed.push_back(kS3mNoteCut), packed.push_back(0);
            } else if (c.note >= 0) {
                // Octave in the high nibble, semitone in the low: note 48 becomes 0x40.
                packed.push_back(static_cast<unsigned char>((c.note / 12) << 4 | (c.note % 12)));
                packed.push_back(1);  // the instrument
            }
            if (c.command) {
                // Commands count from 'A' = 1, so 'T' is 20.
                packed.push_back(static_cast<unsigned char>(c.command - 'A' + 1));
                packed.push_back(static_cast<unsigned char>(c.parameter));
            }
        }
        packed.push_back(0);  // end of row
    }
    // Rounded up to a 16-byte paragraph: with 70 packed bytes, 0xC0 + 2 + 70 = 264 becomes 272.
    const size_t sample = (kPattern + 2 + packed.size() + 15) / 16 * 16;
    Bytes s3m(sample + kSampleBytes, 0);
    std::memcpy(s3m.data(), "tiny test module", 16);
    s3m[0x1C] = 0x1A;
    s3m[0x1D] = 16;              // a Scream Tracker 3 module
    put16le(s3m, 0x20, 2);       // orders
    put16le(s3m, 0x22, 1);       // instruments
    put16le(s3m, 0x24, 1);       // patterns
    put16le(s3m, 0x28, 0x1320);  // made by Scream Tracker 3.20
    put16le(s3m, 0x2A, 2);       // unsigned samples
    std::memcpy(&s3m[0x2C], "SCRM", 4);
    s3m[0x30] = 64;  // global volume
    s3m[0x31] = static_cast<unsigned char>(speed);
    s3m[0x32] = static_cast<unsigned char>(tempo);
    s3m[0x33] = 0xB0;  // stereo, master volume 48
    for (int c = 0; c < 32; ++c)
        s3m[0x40 + size_t(c)] = c < 4 ? static_cast<unsigned char>(c % 2 ? 8 + c : c) : 255;
    s3m[0x60] = 0;                              // order 0: pattern 0
    s3m[0x61] = 255;                            // end of the song
    put16le(s3m, 0x62, int(kInstrument / 16));  // instrument pointer
    put16le(s3m, 0x64, int(kPattern / 16));     // pattern pointer
    s3m[kInstrument] = 1;                       // a sample
    s3m[kInstrument + 0x0D] = 0;                // sample pointer, high byte
    put16le(s3m, kInstrument + 0x0E, int(sample / 16));
    put32le(s3m, kInstrument + 0x10, kSampleBytes);  // length
    put32le(s3m, kInstrument + 0x14, 0);             // loop start
    put32le(s3m, kInstrument + 0x18, kSampleBytes);  // loop end
    s3m[kInstrument + 0x1C] = 64;                    // volume
    s3m[kInstrument + 0x1F] = 1;                     // looped
    put32le(s3m, kInstrument + 0x20, 8363);          // the rate C-4 plays at
    std::memcpy(&s3m[kInstrument + 0x30], "square", 6);
    std::memcpy(&s3m[kInstrument + 0x4C], "SCRS", 4);
    // The pattern's length field counts its own 2 bytes.
    put16le(s3m, kPattern, int(packed.size() + 2));
    std::memcpy(&s3m[kPattern + 2], packed.data(), packed.size());
    // A 64-byte period alternating 0xF0 and 0x10, read as unsigned samples per the header flag.
    for (int k = 0; k < kSampleBytes; ++k) s3m[sample + size_t(k)] = (k / 32) % 2 ? 0x10 : 0xF0;
    return s3m;
}

}  // namespace sound::test
