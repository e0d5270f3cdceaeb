#pragma once
// Decoders of audio files held in memory, behind one interface: float frames at the file's own rate
// and channel count, read from the start to the end. There is no seeking: positioning a decoder runs
// its library's most fragile code on the file's data (a damaged Ogg Vorbis stream crashes
// libvorbisfile's seek), so streams are decoded whole instead (decoded_sound.h).
//
// Which library decodes what, and why:
//   Ogg Vorbis  libvorbisfile  libsndfile 1.2.0's Ogg Vorbis reader leaks on damaged streams
//   MP3         libmpg123      gapless trimming (libsndfile 1.2.0 has none)
//   the rest    libsndfile     WAV, FLAC, AIFF, Ogg Opus and every other format it reads

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sound {

class PcmReader {
public:
    virtual ~PcmReader() = default;
    int channels() const { return channels_; }
    int rate() const { return rate_; }
    // Frames in the file; 0 when the decoder cannot tell.
    int64_t frames() const { return frames_; }
    // Reads up to `frames` interleaved frames; returns the frames read, 0 at the end (or on an error
    // mid-stream, which ends the sound there).
    virtual int64_t read(float* out, int64_t frames) = 0;

protected:
    int channels_ = 0;
    int rate_ = 0;
    int64_t frames_ = 0;
};

// Opens the bytes with the decoder for their format. The bytes must outlive the reader. nullptr with a
// reason appended to `error` when no decoder takes them.
std::unique_ptr<PcmReader> openReader(const void* data, size_t size, std::string& error);

// Byte cursor over the caller's memory, for the decoders' read callbacks.
struct MemoryCursor {
    const unsigned char* data = nullptr;
    int64_t size = 0;
    int64_t offset = 0;

    size_t read(void* out, size_t count);
    // Moves as fseek would; -1 (and no move) for a position before the start.
    int64_t seek(int64_t offset, int whence);
};

// Per-decoder openers, tried by openReader.
std::unique_ptr<PcmReader> openSndfile(const void* data, size_t size, bool* isMpeg, std::string& error);
std::unique_ptr<PcmReader> openVorbis(const void* data, size_t size, std::string& error);
std::unique_ptr<PcmReader> openMpg123(const void* data, size_t size, std::string& error);

}  // namespace sound
