#pragma once
// Audio the tests write themselves, so every expected value follows from how it was made.

#include <cstdint>
#include <string>
#include <vector>

namespace sound::test {

using Bytes = std::vector<unsigned char>;

// A sine of `frequency` Hz at `amplitude` (full scale 1.0) for `seconds`, as a 16-bit WAV in memory.
Bytes sineWav(double frequency, double seconds, int rate = 44100, int channels = 2, double amplitude = 0.5);
// Silence with a one-frame full-scale click every `interval` seconds (first at 0), as a 16-bit WAV.
Bytes clickWav(double interval, double seconds, int rate = 44100);
// Any interleaved float frames in one of libsndfile's container formats (SF_FORMAT_* major|minor).
Bytes encode(const std::vector<float>& frames, int rate, int channels, int format);

// A sine with a little noise in it, encoded as Ogg Vorbis: several pages of audio to damage.
Bytes noisyOgg(double seconds);

// Damaged Ogg streams, made from a sound one (`ogg`) the way files get damaged and the way an attacker
// damages them: each page's checksum is made right again after the change, so the damage reaches the
// decoder instead of being dropped with the page. `variant` picks one of kDamagedOggVariants:
//   audio packets with flipped bits, granule positions (what a decoder's seek bisects on) made huge,
//   negative or out of order, segment tables that disagree with the bodies, header packets with
//   flipped bits (the stream no longer opens), and cuts at any point.
inline constexpr int kDamagedOggVariants = 60;
Bytes damagedOgg(const Bytes& ogg, int variant);

// One note in a four-channel ProTracker module.
struct ModNote {
    int row = 0;
    int channel = 0;
    int instrument = 0;  // 1..31
    int period = 428;    // Amiga period; 428 is the C the tracker shows in octave 2
    int volume = -1;     // -1: no set-volume effect on the row
    // Another effect of the cell (0x0..0xF) and its parameter, when it sets no volume; -1: none. A cell
    // with instrument 0 and period 0 carries only its effect.
    int effect = -1;
    int parameter = 0;
};

// A one-pattern "M.K." module at speed 6, 125 BPM (a row is 0.12 s), whose instruments are
// square waves of `instrumentCount` samples, each long enough to hear; the song ends after the pattern
// (64 rows, 7.68 s) unless `patternBreakRow` >= 0 ends the pattern there.
Bytes tinyMod(const std::vector<ModNote>& notes, int instrumentCount = 2, int patternBreakRow = -1);

// A four-channel "M.K." module of 64-row `patterns` played in the order `orders` gives (pattern
// indices), with tinyMod's instruments. Speed 6, 125 BPM unless the cells set others (Fxx).
Bytes modSong(const std::vector<std::vector<ModNote>>& patterns, const std::vector<int>& orders,
              int instrumentCount = 2);

// One cell of a Scream Tracker 3 pattern.
struct S3mCell {
    int row = 0;
    int channel = 0;
    int note = -1;     // 0 = C-0 ... 95 = B-7; kS3mNoteCut; -1: none
    char command = 0;  // the effect's letter ('A' speed, 'T' tempo, 'S' with 0xEx: pattern delay); 0: none
    int parameter = 0;
};
inline constexpr int kS3mNoteCut = 254;

// A one-pattern, four-channel S3M module of one looped square-wave instrument (every note plays it)
// at `speed` and `tempo`; the song ends after the pattern's 64 rows.
Bytes tinyS3m(const std::vector<S3mCell>& cells, int speed = 6, int tempo = 125);

// Seconds from the start of a tinyMod to the start of `row`.
constexpr double kModRowSeconds = 0.12;

}  // namespace sound::test
