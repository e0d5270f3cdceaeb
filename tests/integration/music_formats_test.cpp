// Music in every kind of file a demo plays, rendered offline, against the same music decoded directly:
// ffmpeg's own decoders for the streams (an Ogg Vorbis, an MP3 with a VBR index, a WAV), libopenmpt
// for a module. A scriplet starts the music at 0, seeks it back to 1.5 s on the frame at 4 s and ahead to
// 5.2 s (past anything played) on the frame at 4.8 s; the sound track must be the direct decode, frame for
// frame, across the 3-second mark, and from each seek's frame on the direct decode from its target.
//
// Decoders built independently round their last bit differently (libvorbis against ffmpeg's Vorbis
// decoder, libmpg123 against ffmpeg's MP3 decoder), and libopenmpt's volume ramps round differently
// with the number of frames each read asks for: those may differ by one step in a few samples. The
// signal makes a shift by one frame cost thousands of steps, so "within one step" still places every
// frame exactly; a wrong scale between float and 16-bit would change a tenth of the samples. The WAV
// comes out identical.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sndfile.h>

#include "../data/test_files.h"
#include "../platform/sound/generated_audio.h"

namespace {

constexpr int kRate = 44100;
struct Seek {
    double at;  // demo time of the frame that seeks
    double to;  // where it sends the music
};
constexpr Seek kSeeks[] = {{4.0, 1.5}, {4.8, 5.2}};
constexpr double kRenderTo = 5.5;    // demo seconds rendered
constexpr double kMusicSeconds = 6;  // the streams' length

using Pcm = std::vector<int16_t>;  // interleaved stereo

int run(const test::TempDir& dir, const std::string& command, const std::string& logName) {
    const int status =
        std::system(("cd '" + dir.path().string() + "' && " + command + " > " + logName + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Near full scale, with partials up to 7.3 kHz: neighbouring frames differ by thousands of steps, and
// the upper half of the 16-bit range is used (where a wrong scale between float and 16-bit shows).
std::vector<float> musicSignal() {
    const auto frames = size_t(kMusicSeconds * kRate);
    std::vector<float> out(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        out[2 * i] = float(0.45 * std::sin(2 * M_PI * 440 * t) + 0.3 * std::sin(2 * M_PI * 3100 * t + 1) +
                           0.15 * std::sin(2 * M_PI * 7300 * t));
        out[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 660 * t) + 0.25 * std::sin(2 * M_PI * 5000 * t) +
                               0.15 * std::sin(2 * M_PI * 1234.5 * t + 2));
    }
    return out;
}

// The 16-bit frames of a WAV file (the player's sound track).
Pcm readWav(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    Pcm pcm(size_t(info.frames) * size_t(info.channels));
    pcm.resize(size_t(sf_readf_short(file, pcm.data(), info.frames)) * size_t(info.channels));
    sf_close(file);
    return info.channels == 2 && info.samplerate == kRate ? pcm : Pcm{};
}

Pcm readRaw(const std::filesystem::path& path) {
    const std::string bytes = test::readFile(path);
    Pcm pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    return pcm;
}

// libopenmpt on its own, from the start, as a player plays modules (the library's volume ramping), in
// float and brought to 16 bits at the usual scale (x 32768, rounded, clipped).
Pcm moduleDirect(const sound::test::Bytes& mod) {
    std::ostringstream log;
    openmpt::module module(mod, log);
    module.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, -1);
    std::vector<float> block(2 * 1000);
    Pcm pcm;
    while (size_t got = module.read_interleaved_stereo(kRate, 1000, block.data()))
        for (size_t i = 0; i < 2 * got; ++i)
            pcm.push_back(int16_t(std::lrint(std::clamp(block[i] * 32768.0f, -32768.0f, 32767.0f))));
    return pcm;
}

// A module of two instruments in all four channels, a note on most rows: the seek lands inside a row
// with notes still sounding.
sound::test::Bytes testModule() {
    std::vector<sound::test::ModNote> notes;
    const int periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (int row = 0; row < 64; ++row) {
        if (row % 4 == 3) continue;
        notes.push_back({row, row % 4, 1 + row % 2, periods[row % 8], -1});
        if (row % 8 == 0) notes.push_back({row, 3, 2, periods[(row / 8) % 8], 40});
    }
    return sound::test::tinyMod(notes);
}

struct Format {
    const char* name;
    const char* file;
    const char* encoder;  // ffmpeg's arguments that make it from the WAV; nullptr: no encoding
    int tolerance;        // steps a sample may differ by (decoders' last-bit rounding)
};

// What a comparison found over a range of frames.
struct Difference {
    int largest = 0;
    size_t samples = 0;    // samples beyond the tolerance
    size_t firstAt = 0;    // the first such sample's frame
    size_t differing = 0;  // samples not identical
};

Difference compare(const Pcm& track, const Pcm& expected, size_t fromFrame, size_t toFrame, int tolerance,
                   int lag = 0) {
    Difference d;
    for (size_t i = 2 * fromFrame; i < 2 * toFrame; ++i) {
        const int64_t j = int64_t(i) + 2 * lag;
        const int e = j >= 0 && size_t(j) < expected.size() ? expected[size_t(j)] : 0;
        const int diff = std::abs(int(track[i]) - e);
        d.largest = std::max(d.largest, diff);
        d.differing += diff != 0;
        if (diff > tolerance && d.samples++ == 0) d.firstAt = i / 2;
    }
    return d;
}

class MusicFormats : public ::testing::TestWithParam<Format> {};

TEST_P(MusicFormats, TheSoundTrackIsTheDirectDecodeAcrossTheResyncAndAfterASeek) {
    const Format& format = GetParam();
    test::TempDir dir;
    for (const char* picture : {"splash.jpg", "loader.jpg", "loader_bar.jpg"})
        test::writeFile(dir / picture,
                        test::readFile(std::string(DP_SOURCE_DIR) + "/examples/showcase/" + picture));

    Pcm direct;
    if (std::string(format.name) == "module") {
        const sound::test::Bytes mod = testModule();
        test::writeFile(dir / format.file, std::string(mod.begin(), mod.end()));
        direct = moduleDirect(mod);
    } else {
        const sound::test::Bytes wav =
            sound::test::encode(musicSignal(), kRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        test::writeFile(dir / "source.wav", std::string(wav.begin(), wav.end()));
        if (format.encoder)
            ASSERT_EQ(
                run(dir, std::string("ffmpeg -v error -i source.wav ") + format.encoder + " " + format.file,
                    "encode.txt"),
                0)
                << test::readFile(dir / "encode.txt");
        else
            std::filesystem::copy_file(dir / "source.wav", dir / format.file);
        ASSERT_EQ(
            run(dir, std::string("ffmpeg -v error -i ") + format.file + " -f s16le -c:a pcm_s16le direct.raw",
                "decode.txt"),
            0)
            << test::readFile(dir / "decode.txt");
        direct = readRaw(dir / "direct.raw");
    }
    if (std::string(format.name) == "mp3") {
        // The VBR index: a Xing header in the first frame, with the encoder's delay and padding after it.
        const std::string mp3 = test::readFile(dir / format.file);
        ASSERT_NE(mp3.substr(0, 1024).find("Xing"), std::string::npos) << "no VBR index";
    }
    ASSERT_GE(direct.size(), size_t(2 * kRenderTo * kRate)) << "the direct decode is too short";

    test::writeFile(
        dir / "music.as",
        std::string("int seeks = 0;\n"
                    "void begin() { startMusic('") +
            format.file +
            "'); }\n"
            "void render(float t) {\n"
            "  if (t >= 4.0 && seeks == 0) { seekMusic(1.5); seeks = 1; logPrintf1f('SEEK %f', t); }\n"
            "  if (t >= 4.8 && seeks == 1) { seekMusic(5.2); seeks = 2; logPrintf1f('SEEK %f', t); }\n"
            "}\n");
    test::writeFile(dir / "main.demo",
                    "5\n{LAYER\n{SCENE\nmusic music.as 0 -1 0 0 0\n}SCENE\n}LAYER\n{TIMETAGS\n}TIMETAGS\n\n"
                    "{LIGHTS\n}LIGHTS\n");
    ASSERT_EQ(run(dir,
                  "'" + std::string(DEMOPLAYER_PATH) +
                      "' main.demo --headless --size 32x24 --render frames --fps 25 --to 5.5",
                  "log.txt"),
              0)
        << test::readFile(dir / "log.txt");
    const std::string log = test::readFile(dir / "log.txt");
    size_t line = 0;
    for (const Seek& seek : kSeeks) {
        line = log.find("SEEK ", line);
        ASSERT_NE(line, std::string::npos) << log;
        line += 5;
        ASSERT_NEAR(std::atof(log.c_str() + line), seek.at, 1e-6) << "each seek is on the frame at its time";
    }

    const Pcm track = readWav(dir / "frames.wav");
    const size_t frames = track.size() / 2;
    ASSERT_EQ(frames, size_t(138) * kRate / 25) << "138 frames at 25 fps\n" << log;
    // Up to the first seek the music as decoded from its start; from each seek's frame on, as decoded
    // from its target.
    struct Stretch {
        std::string name;
        size_t from, to;
    };
    std::vector<Stretch> stretches = {
        {"the first 3 s", 0, size_t(3 * kRate)},
        {"3 s to the first seek", size_t(3 * kRate), size_t(kSeeks[0].at * kRate)}};
    Pcm expected(direct.begin(), direct.begin() + std::ptrdiff_t(2 * stretches.back().to));
    for (size_t k = 0; k < std::size(kSeeks); ++k) {
        const size_t from = size_t(kSeeks[k].at * kRate);
        const size_t to = k + 1 < std::size(kSeeks) ? size_t(kSeeks[k + 1].at * kRate) : frames;
        const size_t target = size_t(kSeeks[k].to * kRate);
        ASSERT_LE(2 * (target + to - from), direct.size());
        expected.insert(expected.end(), direct.begin() + std::ptrdiff_t(2 * target),
                        direct.begin() + std::ptrdiff_t(2 * (target + to - from)));
        stretches.push_back({"after the seek to " + std::to_string(kSeeks[k].to) + " s", from, to});
    }
    ASSERT_EQ(expected.size(), track.size());

    for (const Stretch& s : stretches) {
        const Difference d = compare(track, expected, s.from, s.to, format.tolerance);
        EXPECT_EQ(d.samples, 0u) << format.name << ", " << s.name << ": " << d.samples
                                 << " samples off by more than " << format.tolerance << " (up to "
                                 << d.largest << "), the first at frame " << d.firstAt;
        // Last-bit disagreements are rare (under 2 % of the samples of these streams); a systematic
        // error is not.
        EXPECT_LE(d.differing, (s.to - s.from) / 20) << format.name << ", " << s.name;
        // The comparison sees a shift by one frame either way.
        for (int lag : {-1, 1})
            EXPECT_GT(compare(track, expected, s.from + 1, s.to - 1, format.tolerance, lag).largest, 500)
                << format.name << ", " << s.name << ": a one-frame shift would go unnoticed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, MusicFormats,
    ::testing::Values(Format{"wav", "music.wav", nullptr, 0},
                      Format{"ogg", "music.ogg", "-c:a libvorbis -q:a 3", 1},
                      // -q:a: variable bit rate, so the encoder writes the Xing header and its seek table.
                      Format{"mp3", "music.mp3", "-c:a libmp3lame -q:a 4", 1},
                      Format{"module", "music.mod", nullptr, 1}),
    [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
