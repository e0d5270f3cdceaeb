#pragma once
// Where presented frames go besides (or instead of) a window: numbered PNG files, one screenshot file, or
// a video encoded by ffmpeg. The device hands each presented frame over as RGBA rows, top row first.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace gfx {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // False with the reason appended to `error` when the frame could not be kept (disk full, encoder
    // gone): the caller stops rather than lose frames silently.
    virtual bool writeFrame(const uint8_t* rgba, int width, int height, std::string& error) = 0;
    // Completes the output (closes the video). False with the reason when that fails.
    virtual bool finish(std::string&) { return true; }
    virtual int framesWritten() const = 0;
};

// frame_000000.png, frame_000001.png, ... in `folder`, which is created when missing; compressed by
// worker threads (png_sequence_sink.h).
std::unique_ptr<FrameSink> createPngSequenceSink(const std::string& folder, std::string& error);
// Every frame overwrites the one file `path` (a screenshot: the caller presents once).
std::unique_ptr<FrameSink> createPngFileSink(const std::string& path);
// A video file through an ffmpeg process (any container ffmpeg derives from the name: .mp4, .mkv), 4:2:0
// with even sides (an odd side gets one black row or column more). Null with the reason when ffmpeg is
// not installed or the file's folder does not exist. When ffmpeg fails, writeFrame or finish says so and
// what it left is removed.
std::unique_ptr<FrameSink> createVideoSink(const std::string& path, double fps, std::string& error);
// Whether ffmpeg, which writes videos, is installed.
bool videoEncoderInstalled();
// Puts the sound of `wav` into the finished video file `video` (through ffmpeg, replacing the file). False
// with the reason appended to `error`.
bool addSoundtrack(const std::string& video, const std::string& wav, std::string& error);

}  // namespace gfx
