#include "music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- the module format ----

// A ProTracker module with four channels ("M.K."): 31 sample headers, the order list, 64-row patterns
// of four-byte cells, then the samples as signed bytes. Periods are Amiga periods: 428 plays a sample at
// 8287 frames a second, half the period an octave up.
constexpr int kChannels = 4;
constexpr int kRows = 64;
constexpr double kBaseRate = 3546895.0 / 428.0;

struct Sample {
    const char* name;
    std::vector<int8_t> data;  // even length
    int volume;                // 0-64
    bool looped;               // the whole sample loops
};

struct Cell {
    int instrument = 0;
    int period = 0;
    int effect = 0;
    int parameter = 0;
};

using Pattern = std::array<std::array<Cell, kChannels>, kRows>;

void put16be(std::vector<uint8_t>& out, size_t at, size_t value) {
    out[at] = uint8_t(value >> 8);
    out[at + 1] = uint8_t(value);
}

std::vector<uint8_t> moduleBytes(const char* title, const std::vector<Sample>& samples,
                                 const std::vector<Pattern>& patterns) {
    constexpr size_t kHeader = 20 + 31 * 30 + 2 + 128 + 4, kPatternBytes = kRows * kChannels * 4;
    std::vector<uint8_t> mod(kHeader + patterns.size() * kPatternBytes, 0);
    std::copy_n(title, std::min<size_t>(std::char_traits<char>::length(title), 20), mod.begin());
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        const size_t at = 20 + i * 30;
        std::copy_n(s.name, std::min<size_t>(std::char_traits<char>::length(s.name), 22),
                    mod.begin() + long(at));
        put16be(mod, at + 22, s.data.size() / 2);
        mod[at + 25] = uint8_t(s.volume);
        put16be(mod, at + 26, 0);
        put16be(mod, at + 28, s.looped ? s.data.size() / 2 : 1);  // a loop of one word: no loop
    }
    mod[20 + 31 * 30] = uint8_t(patterns.size());  // the song plays each pattern once, in order
    mod[20 + 31 * 30 + 1] = 127;
    for (size_t p = 0; p < patterns.size(); ++p) mod[20 + 31 * 30 + 2 + p] = uint8_t(p);
    std::copy_n("M.K.", 4, mod.begin() + long(kHeader - 4));
    for (size_t p = 0; p < patterns.size(); ++p)
        for (int row = 0; row < kRows; ++row)
            for (int channel = 0; channel < kChannels; ++channel) {
                const Cell& c = patterns[p][size_t(row)][size_t(channel)];
                uint8_t* out = &mod[kHeader + p * kPatternBytes + size_t(row * kChannels + channel) * 4];
                out[0] = uint8_t((c.instrument & 0xF0) | ((c.period >> 8) & 0x0F));
                out[1] = uint8_t(c.period);
                out[2] = uint8_t(((c.instrument & 0x0F) << 4) | (c.effect & 0x0F));
                out[3] = uint8_t(c.parameter);
            }
    for (const Sample& s : samples)
        for (int8_t v : s.data) mod.push_back(uint8_t(v));
    return mod;
}

// ---- the instruments ----

constexpr double kPi = 3.14159265358979323846;

// Deterministic noise in -1..1, so the file comes out the same every time.
struct Noise {
    uint32_t state = 0x2545F491u;
    double next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

// `seconds` of sound at `rate` frames a second from `at(t)` in -1..1; the first two bytes stay silent,
// as trackers expect of a sample that does not loop.
template <typename F>
std::vector<int8_t> render(double seconds, double rate, F at) {
    std::vector<int8_t> out(size_t(seconds * rate) / 2 * 2, 0);
    for (size_t i = 2; i < out.size(); ++i)
        out[i] = int8_t(std::lround(std::clamp(at(double(i) / rate), -1.0, 1.0) * 127.0));
    return out;
}

std::vector<int8_t> kick() {
    double phase = 0.0, last = 0.0;
    return render(0.34, kBaseRate, [&](double t) {
        // The pitch falls from about 165 Hz to 45 Hz in the first tens of milliseconds.
        phase += 2.0 * kPi * (45.0 + 120.0 * std::exp(-t / 0.035)) * (t - last);
        last = t;
        return 0.95 * std::sin(phase) * std::exp(-t / 0.12);
    });
}

std::vector<int8_t> snare() {
    Noise noise;
    return render(0.24, kBaseRate, [&](double t) {
        return 0.5 * std::sin(2.0 * kPi * 185.0 * t) * std::exp(-t / 0.04) +
               0.6 * noise.next() * std::exp(-t / 0.07);
    });
}

// Played an octave up (period 214), so made at twice the rate.
std::vector<int8_t> hat() {
    Noise noise;
    double previous = 0.0;
    return render(0.072, 2.0 * kBaseRate, [&](double t) {
        const double n = noise.next(), high = n - previous;  // the difference keeps the highs
        previous = n;
        return 0.5 * high * std::exp(-t / 0.02);
    });
}

// One cycle of `cycle` frames of `wave(x)`, x in 0..1, repeated for `seconds` and fading with `decay`
// (0: held, for a looped cycle).
template <typename F>
std::vector<int8_t> cycles(int cycle, double seconds, double decay, F wave) {
    std::vector<int8_t> out(decay > 0 ? size_t(seconds * kBaseRate) / 2 * 2 : size_t(cycle));
    for (size_t i = 0; i < out.size(); ++i) {
        const double fade = decay > 0 ? std::exp(-double(i) / kBaseRate / decay) : 1.0;
        const double x = double(i % size_t(cycle)) / cycle;
        out[i] = int8_t(std::lround(std::clamp(wave(x) * fade, -1.0, 1.0) * 127.0));
    }
    return out;
}

// A soft saw of 64 frames a cycle (A-1, period 508, sounds at 109 Hz), looped: held until cut.
std::vector<int8_t> bass() {
    return cycles(64, 0, 0, [](double x) {
        double v = 0;
        for (int k = 1; k <= 6; ++k) v += std::sin(2.0 * kPi * k * x) / k;
        return 0.55 * v;
    });
}

// A plucked pulse of 32 frames a cycle (C-2, period 428, sounds at 259 Hz).
std::vector<int8_t> lead() {
    std::vector<int8_t> out = cycles(32, 0.4, 0.12, [](double x) { return x < 0.3 ? 0.8 : -0.8; });
    out[0] = out[1] = 0;
    return out;
}

// ---- the score ----

enum Instrument { kKick = 1, kSnare, kHat, kBass, kLead };
enum Channel { kDrums, kSnareAndHats, kLeadChannel, kBassChannel };
constexpr int kSetVolume = 0xC, kExtended = 0xE, kNoteCut = 0xC0, kPatternBreak = 0xD, kSetSpeed = 0xF,
              kSetPanning = 0x8;

// The chords bar by bar (A minor, F, C, G), each as its bass period and four arpeggio periods, low to high.
struct Chord {
    int bass;
    std::array<int, 4> tones;
};
constexpr Chord kAm{508, {508, 428, 339, 254}}, kF{640, {640, 508, 428, 320}}, kC{428, {428, 339, 285, 214}},
    kG{570, {570, 453, 381, 285}};
constexpr int kHighestPeriod = 113;  // B-3: ProTracker's highest note
// The arpeggio's steps through a bar of sixteen rows: up and down the four tones.
constexpr int kArpeggio[16] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 1, 2, 3};

void note(Pattern& p, int row, Channel channel, int instrument, int period, int volume) {
    p[size_t(row)][channel] = Cell{instrument, period, kSetVolume, volume};
}
void effect(Pattern& p, int row, Channel channel, int effect, int parameter) {
    Cell& c = p[size_t(row)][channel];
    c.effect = effect;
    c.parameter = parameter;
}

struct BarStyle {
    bool kick, snare, busyHats, eighthBass, highLead;
    int leadEvery;  // rows between arpeggio notes
    int leadVolume;
};

void bar(Pattern& p, int first, const Chord& chord, const BarStyle& style) {
    for (int step = 0; step < 16; ++step) {
        const int row = first + step;
        const bool beat = step % 4 == 0, backbeat = step == 4 || step == 12;
        if (style.kick && beat) note(p, row, kDrums, kKick, 428, 64);
        if (style.snare && backbeat)
            note(p, row, kSnareAndHats, kSnare, 428, 56);
        else if (style.busyHats || step % 4 == 2)
            note(p, row, kSnareAndHats, kHat, 214, step % 4 == 2 ? 30 : 14);
        if (style.eighthBass ? step % 2 == 0 : beat) {
            const int octave = style.highLead && step % 4 == 2 ? 2 : 1;
            note(p, row, kBassChannel, kBass, chord.bass / octave, 44);
            effect(p, row + 1, kBassChannel, kExtended, kNoteCut | 3);  // short notes that pump
        }
        if (step % style.leadEvery == 0) {
            const int tone = chord.tones[size_t(kArpeggio[step])];
            const int period = style.highLead && tone / 2 >= kHighestPeriod ? tone / 2 : tone;
            note(p, row, kLeadChannel, kLead, period, beat ? style.leadVolume + 12 : style.leadVolume);
        }
    }
}

std::vector<Pattern> score() {
    const BarStyle intro{false, false, false, false, false, 2, 20};
    const BarStyle drop{true, true, true, true, false, 1, 28};
    const BarStyle lift{true, true, true, true, true, 1, 26};
    std::vector<Pattern> song(4);
    // 0-8 s: bass on the beat, quiet hats and an arpeggio in eighths; the last bar builds up with kicks
    // on the beat and a snare roll.
    const Chord chords[4] = {kAm, kF, kC, kG};
    for (int b = 0; b < 4; ++b) bar(song[0], b * 16, chords[b], intro);
    for (int step = 0; step < 16; ++step) {
        const int row = 48 + step;
        if (step % 4 == 0) note(song[0], row, kDrums, kKick, 428, 48);
        if (step >= 8) note(song[0], row, kSnareAndHats, kSnare, 428, 16 + (step - 8) * 6);
    }
    effect(song[0], 0, kDrums, kSetSpeed, 120);  // 120 BPM at the default six ticks a row
    effect(song[0], 1, kDrums, kSetPanning, 0x80);
    effect(song[0], 1, kSnareAndHats, kSetPanning, 0xB0);
    effect(song[0], 1, kLeadChannel, kSetPanning, 0x50);
    effect(song[0], 3, kBassChannel, kSetPanning, 0x80);  // row 1 cuts the first bass note
    // 8-16 s: the drop (the showcase's "drop" tag); 16-24 s: the lead an octave up, the bass jumping.
    for (int b = 0; b < 4; ++b) bar(song[1], b * 16, chords[b], drop);
    for (int b = 0; b < 4; ++b) bar(song[2], b * 16, chords[b], lift);
    // 24-30 s: two bars more and a last A minor that rings out; the song ends after row 47.
    bar(song[3], 0, kAm, drop);
    bar(song[3], 16, kF, drop);
    note(song[3], 32, kDrums, kKick, 428, 64);
    note(song[3], 32, kBassChannel, kBass, kAm.bass, 48);
    for (int i = 0; i < 6; ++i)
        note(song[3], 32 + 2 * i, kLeadChannel, kLead, kAm.tones[size_t(3 - i % 4)], 40 - 5 * i);
    effect(song[3], 47, kDrums, kPatternBreak, 0);
    return song;
}

}  // namespace

bool writeMusic(const fs::path& folder, std::string& error) {
    const std::vector<Sample> samples = {
        {"kick", kick(), 64, false}, {"snare", snare(), 64, false}, {"hat", hat(), 64, false},
        {"bass", bass(), 44, true},  {"lead", lead(), 40, false},
    };
    const std::vector<uint8_t> bytes = moduleBytes("showcase", samples, score());
    fs::create_directories(folder / "music");
    std::ofstream out(folder / "music" / "showcase.mod", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) {
        error = "cannot write music/showcase.mod";
        return false;
    }
    return true;
}
