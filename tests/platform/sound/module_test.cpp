// Tracker modules: loading, instrument strikes from the pattern data, looping, exact positioning.

#include <gtest/gtest.h>

#include <cmath>

#include "generated_audio.h"
#include "platform/sound/mixer.h"
#include "platform/sound/source_module.h"

namespace sound {
namespace {

using test::ModNote;

constexpr int64_t kRowFrames = 5292;  // 0.12 s at 44100 Hz
constexpr size_t kBlock = 441;

// Row 0: instrument 1 at C-5 (period 428), volume left to the instrument.
// Row 4: instrument 2 at C-6, volume 32.   Row 8: instrument 1 at C-4, volume 10.
// Row 16: instrument 2 at C-5, volume 64.
const std::vector<ModNote> kSong = {
    {0, 0, 1, 428, -1}, {4, 1, 2, 214, 32}, {8, 2, 1, 856, 10}, {16, 3, 2, 428, 64}};

struct Heard {
    int64_t blockStart;
    int note;
    int volume;
};

// Plays a module in blocks, recording every strike with the start of the block that reported it.
struct Player {
    Mixer mixer;
    test::Bytes file;
    Handle music = 0;
    int64_t blockStart = 0;
    std::vector<Heard> heard;

    explicit Player(const std::vector<ModNote>& song, ModuleOptions options = {}, int patternBreak = -1)
        : file(test::tinyMod(song, 2, patternBreak)) {
        std::string error;
        music = mixer.loadModule(file.data(), file.size(), options, error);
        EXPECT_NE(music, 0u) << error;
    }
    static void onStrike(Handle, Handle, uint32_t data, void* user) {
        auto* self = static_cast<Player*>(user);
        self->heard.push_back({self->blockStart, int(data & 0xFFFF), int(data >> 16)});
    }
    Handle watch(int instrument, int note = Mixer::kAnyNote) {
        return mixer.setInstrumentSync(music, instrument, note, &onStrike, this);
    }
    std::vector<float> play(double seconds) {
        std::vector<float> all;
        auto frames = size_t(seconds * 44100);
        std::vector<float> block(2 * kBlock);
        for (size_t done = 0; done < frames; done += kBlock) {
            mixer.render(block.data(), kBlock);
            all.insert(all.end(), block.begin(), block.end());
            blockStart += int64_t(kBlock);
        }
        return all;
    }
};

// The strike of `row` must be reported by the block that mixed the row's first frame, or the next one
// when the row began in the last moments of a block (strikes are placed to within 32 frames).
void expectAtRow(const Heard& h, int row) {
    int64_t at = row * kRowFrames;
    EXPECT_LE(h.blockStart, at + 32) << "row " << row;
    EXPECT_GT(h.blockStart + int64_t(kBlock), at) << "row " << row;
}

TEST(SoundModule, LoadsWithItsLengthAndIsNotAStream) {
    Player p(kSong);
    EXPECT_EQ(p.mixer.length(p.music), framesToBytes(64 * kRowFrames));
    std::string error;
    EXPECT_EQ(p.mixer.createStream(p.file.data(), p.file.size(), error), 0u);
}

TEST(SoundModule, ReportsStrikesOfTheWatchedInstrumentWithNoteVolumeAndTime) {
    Player p(kSong);
    ASSERT_NE(p.watch(1), 0u);
    p.mixer.play(p.music, false);
    p.play(2.5);
    ASSERT_EQ(p.heard.size(), 2u);
    // Notes count from C-0 = 0: period 428 is C-5, 856 is C-4. Row 0 sets no volume: full volume.
    EXPECT_EQ(p.heard[0].note, 60);
    EXPECT_EQ(p.heard[0].volume, 64);
    expectAtRow(p.heard[0], 0);
    EXPECT_EQ(p.heard[1].note, 48);
    EXPECT_EQ(p.heard[1].volume, 10);
    expectAtRow(p.heard[1], 8);
}

TEST(SoundModule, NoteFilterAndRemovedSync) {
    Player p(kSong);
    ASSERT_NE(p.watch(2, 72), 0u);
    Handle any = p.watch(2);
    ASSERT_TRUE(p.mixer.removeSync(p.music, any));
    EXPECT_FALSE(p.mixer.removeSync(p.music, any));
    p.mixer.play(p.music, false);
    p.play(2.5);
    ASSERT_EQ(p.heard.size(), 1u);
    EXPECT_EQ(p.heard[0].note, 72);
    EXPECT_EQ(p.heard[0].volume, 32);
    expectAtRow(p.heard[0], 4);
}

TEST(SoundModule, WithoutLoopingItEnds) {
    Player p(kSong, ModuleOptions{true, false}, 20);  // the pattern breaks after row 20: 2.52 s
    p.watch(1);
    p.mixer.play(p.music, false);
    std::vector<float> out = p.play(4.0);
    EXPECT_FALSE(p.mixer.isPlaying(p.music));
    EXPECT_EQ(p.heard.size(), 2u);
    float tail = 0.0f;
    for (size_t i = size_t(2 * 3.0 * 44100); i < out.size(); ++i) tail = std::max(tail, std::fabs(out[i]));
    EXPECT_EQ(tail, 0.0f);
}

TEST(SoundModule, LoopingStartsAgainAndWrapsItsPosition) {
    Player p(kSong, ModuleOptions{true, true}, 20);  // 21 rows, 2.52 s per pass
    p.watch(1);
    p.mixer.play(p.music, false);
    p.play(3.0);
    EXPECT_TRUE(p.mixer.isPlaying(p.music));
    ASSERT_EQ(p.heard.size(), 3u);
    expectAtRow(p.heard[2], 21);  // row 0 of the second pass
    EXPECT_EQ(p.heard[2].note, 60);
    int64_t pass = 21 * kRowFrames;
    EXPECT_EQ(p.mixer.position(p.music), framesToBytes(p.blockStart - pass));
    // A position beyond the end of a looping module is taken as the same point of a later pass.
    ASSERT_TRUE(p.mixer.setPosition(p.music, framesToBytes(pass + 1000)));
    EXPECT_EQ(p.mixer.position(p.music), framesToBytes(1000));
}

TEST(SoundModule, PositionsExactlyAndReportsOnlyRowsThatBeginAfterwards) {
    struct Case {
        double seconds;
        size_t strikes;  // of instrument 1 in the next 1.2 s: row 8 begins at 0.96 s
    } cases[] = {{0.0, 2}, {0.5, 1}, {0.96, 1}, {0.97, 0}, {1.0, 0}};
    for (const Case& c : cases) {
        Player p(kSong);
        p.watch(1);
        ASSERT_TRUE(p.mixer.setPosition(p.music, secondsToBytes(c.seconds)));
        EXPECT_EQ(p.mixer.position(p.music), secondsToBytes(c.seconds)) << c.seconds;
        p.mixer.play(p.music, false);
        p.play(1.2);
        EXPECT_EQ(p.heard.size(), c.strikes) << c.seconds;
    }
}

TEST(SoundModule, SoundsAfterASeekAsItWouldHaveThere) {
    Player straight(kSong);
    straight.mixer.play(straight.music, false);
    std::vector<float> reference = straight.play(1.5);

    Player seeking(kSong);
    const int64_t target = bytesToFrames(secondsToBytes(1.03));  // mid-row, while two notes sound
    seeking.mixer.setPosition(seeking.music, framesToBytes(target));
    seeking.mixer.play(seeking.music, false);
    std::vector<float> out = seeking.play(0.2);
    double diff = 0.0, level = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        float r = reference[size_t(2 * target) + i];
        diff += (out[i] - r) * (out[i] - r);
        level += r * r;
    }
    ASSERT_GT(level, 0.0);
    EXPECT_LT(std::sqrt(diff / level), 0.05);
}

TEST(SoundModule, RampingSoftensANoteStart) {
    auto firstStep = [](bool ramp) {
        Player p(kSong, ModuleOptions{ramp, false});
        p.mixer.play(p.music, false);
        std::vector<float> out = p.play(0.02);
        return std::fabs(out[0]) + std::fabs(out[1]);
    };
    EXPECT_LT(firstStep(true), 0.5f * firstStep(false));
}

TEST(SoundModule, SyncsNeedAModule) {
    test::Bytes wav = test::sineWav(441.0, 0.5);
    Mixer mixer;
    std::string error;
    Handle stream = mixer.createStream(wav.data(), wav.size(), error);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(mixer.setInstrumentSync(stream, 1, Mixer::kAnyNote, &Player::onStrike, nullptr), 0u);
    EXPECT_EQ(mixer.setInstrumentSync(0, 1, Mixer::kAnyNote, &Player::onStrike, nullptr), 0u);
}

TEST(SoundModule, RefusesGarbageWithAReason) {
    test::Bytes garbage(4000, 0x33);
    Mixer mixer;
    std::string error;
    EXPECT_EQ(mixer.loadModule(garbage.data(), garbage.size(), {}, error), 0u);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace sound

namespace sound {
namespace {

// Each strike carries the frame its row begins on, exactly, and is known before the mix gets there:
// from the start and after a seek into the middle of a row alike.
TEST(SoundModule, StrikesCarryTheirRowsFirstFrame) {
    Player p(kSong);
    p.mixer.play(p.music, false);
    auto mixTo = [&](int64_t frame) {
        std::vector<float> block(2 * size_t(frame));
        const int64_t at = bytesToFrames(p.mixer.position(p.music));
        if (frame > at) p.mixer.render(block.data(), size_t(frame - at));
    };
    Strike strike;
    for (int row : {0, 8}) {
        const int64_t start = row * kRowFrames;
        mixTo(std::max<int64_t>(0, start - 100));
        ASSERT_TRUE(p.mixer.lastStrike(p.music, 1, start, strike)) << "row " << row;
        EXPECT_EQ(strike.frame, start) << "row " << row << " is known 100 frames ahead";
        if (row > 0) {
            ASSERT_TRUE(p.mixer.lastStrike(p.music, 1, start - 1, strike));
            EXPECT_EQ(strike.frame, 0) << "a frame before row " << row << ": the strike of row 0";
        }
    }
    EXPECT_FALSE(p.mixer.lastStrike(p.music, 3, 100000, strike)) << "an instrument that never strikes";

    // Into the middle of row 5: rows 0 and 4 are behind the seek and forgotten; row 8 is exact.
    ASSERT_TRUE(p.mixer.setPosition(p.music, framesToBytes(5 * kRowFrames + 1234)));
    EXPECT_FALSE(p.mixer.lastStrike(p.music, 1, 8 * kRowFrames - 1, strike));
    mixTo(8 * kRowFrames - 50);
    ASSERT_TRUE(p.mixer.lastStrike(p.music, 1, 8 * kRowFrames, strike));
    EXPECT_EQ(strike.frame, 8 * kRowFrames);
    EXPECT_EQ(strike.note, 48);
    EXPECT_EQ(strike.volume, 10);
}

}  // namespace
}  // namespace sound

namespace sound {
namespace {

// A note of instrument 1 on channel 0, silenced (volume 0) a row later, so its sound begins after
// silence: the frame it begins on is its row's first frame in the output, read off the sound itself.
void strikeAndCut(std::vector<ModNote>& cells, int row, int period = 428) {
    cells.push_back({row, 0, 1, period, -1});
    cells.push_back({row + 1, 0, 0, 0, 0});
}

// Fxx (speed below 32, tempo from 32) on channel 1, EEx (the row lasts x more times) on channel 2.
ModNote speedOrTempo(int row, int value) {
    return {row, 1, 0, 0, -1, 0xF, value};
}
ModNote patternDelay(int row, int repeats) {
    return {row, 2, 0, 0, -1, 0xE, 0xE0 | repeats};
}

// Renders a module through its source in the mix's blocks, without ramps: the left channel, and the
// frames of instrument 1's strikes.
struct Rendered {
    std::vector<float> left;
    std::vector<int64_t> strikes;
    std::vector<int> notes;
};
Rendered renderModule(const test::Bytes& mod, bool loop, double seconds) {
    std::string error;
    auto source = ModuleSource::open(mod.data(), mod.size(), ModuleOptions{false, loop}, error);
    EXPECT_TRUE(source) << error;
    Rendered r;
    if (!source) return r;
    std::vector<float> block(2 * 4096);
    std::vector<Strike> strikes;
    while (r.left.size() < size_t(seconds * 44100)) {
        const size_t got = source->read(block.data(), 4096, &strikes);
        if (got == 0) break;
        for (size_t i = 0; i < got; ++i) r.left.push_back(block[2 * i]);
    }
    for (const Strike& s : strikes)
        if (s.instrument == 1) r.strikes.push_back(s.frame), r.notes.push_back(s.note);
    return r;
}

// Frames where sound begins after at least 64 silent frames.
std::vector<int64_t> onsets(const std::vector<float>& left) {
    std::vector<int64_t> found;
    size_t silent = 64;
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i] != 0.0f && silent >= 64) found.push_back(int64_t(i));
        silent = left[i] == 0.0f ? silent + 1 : 0;
    }
    return found;
}

struct TimingCase {
    const char* name;
    std::vector<ModNote> extra;  // speed, tempo and delay cells
    std::vector<int> strikeRows;
};

// Each strike is placed on the frame its row's sound begins on, whatever changed the rows' lengths:
// speed, tempo (137 BPM: a tick of 804.7 frames, of which libopenmpt plays whole ones; a ProTracker
// tempo change takes effect from the row's second tick), pattern delays, and all of them together.
TEST(SoundModule, StrikesLandOnTheFirstFrameOfTheirRowsSound) {
    const TimingCase cases[] = {
        {"steady", {}, {0, 4, 8}},
        {"speed changes", {speedOrTempo(2, 3), speedOrTempo(9, 10)}, {0, 4, 8, 12, 14}},
        {"a tempo of fractional ticks", {speedOrTempo(0, 137)}, {0, 4, 8, 12}},
        {"tempo changes", {speedOrTempo(5, 97), speedOrTempo(10, 200)}, {0, 4, 6, 8, 12}},
        {"pattern delays", {patternDelay(3, 3), patternDelay(4, 2), patternDelay(9, 1)}, {0, 4, 8, 10}},
        {"a pattern delay with tempo and speed changes",
         {patternDelay(2, 5), speedOrTempo(2, 139), patternDelay(6, 1), speedOrTempo(7, 4)},
         {0, 4, 6, 8, 12}},
    };
    for (const TimingCase& c : cases) {
        std::vector<ModNote> cells = c.extra;
        for (int row : c.strikeRows) strikeAndCut(cells, row);
        const Rendered r = renderModule(test::tinyMod(cells, 2, 20), false, 30.0);
        const std::vector<int64_t> heard = onsets(r.left);
        ASSERT_EQ(heard.size(), c.strikeRows.size()) << c.name;
        EXPECT_EQ(r.strikes, heard) << c.name;
    }
}

// The same in a Scream Tracker 3 module, where tempo and speed act on a row's first tick and a tempo
// slide (T0x, T1x) changes the tempo on every tick after it: rows whose ticks differ in length.
TEST(SoundModule, S3mStrikesLandOnTheFirstFrameOfTheirRowsSound) {
    using test::S3mCell;
    struct S3mCase {
        const char* name;
        std::vector<S3mCell> extra;
        std::vector<int> strikeRows;
    };
    auto effect = [](int row, char command, int parameter) {
        return S3mCell{row, 2, -1, command, parameter};
    };
    const S3mCase cases[] = {
        {"pattern delays (SEx)",
         {effect(3, 'S', 0xE3), effect(4, 'S', 0xE2), effect(9, 'S', 0xE1)},
         {0, 4, 8, 10}},
        {"speed and tempo (Axx, Txx)",
         {effect(2, 'A', 3), effect(5, 'T', 137), effect(9, 'A', 10)},
         {0, 4, 6, 8, 12}},
        {"tempo slides inside rows (T1x, T0x)",
         {effect(2, 'T', 0x14), effect(3, 'T', 0x13), effect(7, 'T', 0x02)},
         {0, 4, 8, 12}},
    };
    for (const S3mCase& c : cases) {
        std::vector<S3mCell> cells = c.extra;
        for (int row : c.strikeRows) {
            cells.push_back({row, 0, 48});
            cells.push_back({row + 1, 0, test::kS3mNoteCut});
        }
        const Rendered r = renderModule(test::tinyS3m(cells), false, 30.0);
        const std::vector<int64_t> heard = onsets(r.left);
        ASSERT_EQ(heard.size(), c.strikeRows.size()) << c.name;
        EXPECT_EQ(r.strikes, heard) << c.name;
    }
}

// Orders 0, 1, 2, then back to order 1 for ever (Bxx): strikes keep their rows' first frames, lap
// after lap, on the one timeline of frames played.
TEST(SoundModule, ALoopToAnEarlierOrderKeepsItsStrikesExact) {
    const int periods[] = {428, 339, 285};
    std::vector<std::vector<ModNote>> patterns(3);
    for (int p = 0; p < 3; ++p) {
        strikeAndCut(patterns[size_t(p)], 0, periods[p]);
        // Eight rows a pattern; the last one jumps back to order 1.
        patterns[size_t(p)].push_back(p == 2 ? ModNote{7, 3, 0, 0, -1, 0xB, 1}
                                             : ModNote{7, 3, 0, 0, -1, 0xD, 0});
    }
    patterns[1].push_back(speedOrTempo(3, 137));  // a lap's length is not a whole number of old rows
    const Rendered r = renderModule(test::modSong(patterns, {0, 1, 2}), true, 8.0);
    const std::vector<int64_t> heard = onsets(r.left);
    ASSERT_GE(heard.size(), 7u) << "three orders, then laps of two";
    ASSERT_EQ(r.strikes.size(), heard.size());
    EXPECT_EQ(r.strikes, heard);
    for (size_t i = 0; i < r.notes.size(); ++i) {
        const int order = i < 3 ? int(i) : 1 + int(i - 3) % 2;
        EXPECT_EQ(r.notes[i], r.notes[size_t(order)]) << "strike " << i;
    }
    EXPECT_NE(r.notes[1], r.notes[2]);
}

}  // namespace
}  // namespace sound

namespace sound {
namespace {

// At 137 BPM ticks last 804.7 frames, of which libopenmpt plays whole ones, and a ProTracker tempo
// takes effect on a row's second tick: where libopenmpt's own timing puts row 10, it is 84 frames away
// from where it plays it. A seek still lands on the frame continuous play is at, whether the rows up to
// the target were played before (a seek back) or not (a seek ahead into rows never reached), and the
// strikes after it carry the frames continuous play gives them.
TEST(SoundModule, SeeksLandWhereContinuousPlayIsAtAnyTempo) {
    std::vector<ModNote> cells = {speedOrTempo(0, 137), speedOrTempo(6, 55), patternDelay(7, 2)};
    for (int row : {0, 4, 8, 10, 12, 16}) strikeAndCut(cells, row);
    const test::Bytes mod = test::tinyMod(cells, 2, 20);
    const Rendered whole = renderModule(mod, false, 30.0);
    const std::vector<int64_t> rowStarts = onsets(whole.left);
    ASSERT_EQ(rowStarts.size(), 6u);

    struct SeekCase {
        const char* name;
        int64_t playFirst;  // frames played before the seek
        int64_t target;
    };
    const SeekCase cases[] = {
        {"ahead, onto a row's first frame", 0, rowStarts[3]},
        {"ahead, inside a row", 0, rowStarts[3] + 1234},
        {"ahead, past a pattern delay and a tempo change", 1000, rowStarts[4] - 777},
        {"back, inside a row", rowStarts[5] + 5000, rowStarts[2] + 99},
    };
    for (const SeekCase& c : cases) {
        std::string error;
        auto source = ModuleSource::open(mod.data(), mod.size(), ModuleOptions{false, false}, error);
        ASSERT_TRUE(source) << error;
        std::vector<float> block(2 * 4096);
        std::vector<Strike> strikes;
        for (int64_t done = 0; done < c.playFirst;)
            done += int64_t(
                source->read(block.data(), size_t(std::min<int64_t>(4096, c.playFirst - done)), &strikes));
        EXPECT_EQ(source->seek(c.target), c.target) << c.name;
        strikes.clear();
        std::vector<float> after;
        while (after.size() < size_t(2 * 44100)) {
            const size_t got = source->read(block.data(), 4096, &strikes);
            if (got == 0) break;
            for (size_t i = 0; i < got; ++i) after.push_back(block[2 * i]);
        }
        float largest = 0.0f;
        for (size_t i = 0; i < after.size() && size_t(c.target) + i < whole.left.size(); ++i)
            largest = std::max(largest, std::fabs(after[i] - whole.left[size_t(c.target) + i]));
        EXPECT_LT(largest, 1e-4f) << c.name << ": the sound after the seek is not continuous play's";
        std::vector<int64_t> expected;
        for (int64_t start : rowStarts)
            if (start >= c.target && start < c.target + int64_t(after.size())) expected.push_back(start);
        std::vector<int64_t> reported;
        for (const Strike& s : strikes)
            if (s.instrument == 1) reported.push_back(s.frame);
        EXPECT_EQ(reported, expected) << c.name;
    }
}

}  // namespace
}  // namespace sound
