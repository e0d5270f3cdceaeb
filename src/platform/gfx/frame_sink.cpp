#include "platform/gfx/frame_sink.h"

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/gfx/png_sequence_sink.h"
#include "platform/gfx/png_writer.h"

namespace gfx {
namespace {

class PngFileSink : public FrameSink {
public:
    explicit PngFileSink(std::string path) : path_(std::move(path)) {}
    bool writeFrame(const uint8_t* rgba, int width, int height, std::string& error) override {
        if (!writePng(path_, rgba, width, height, error)) return false;
        ++written_;
        return true;
    }
    int framesWritten() const override { return written_; }

private:
    std::string path_;
    int written_ = 0;
};

// Raw RGBA frames piped into ffmpeg, which picks the codec from the file name.
class VideoSink : public FrameSink {
public:
    VideoSink(std::string path, double fps) : path_(std::move(path)), fps_(fps) {}
    ~VideoSink() override {
        if (pipe_) pclose(pipe_);
    }
    bool writeFrame(const uint8_t* rgba, int width, int height, std::string& error) override {
        if (!pipe_ && !start(width, height, error)) return false;
        if (width != width_ || height != height_) {
            error += "the frame size changed during the video";
            return false;
        }
        const size_t bytes = size_t(width) * size_t(height) * 4;
        if (std::fwrite(rgba, 1, bytes, pipe_) != bytes) {
            error += "ffmpeg stopped taking frames for " + path_ + " (its message is above)";
            abandon();
            return false;
        }
        ++written_;
        return true;
    }
    bool finish(std::string& error) override {
        if (!pipe_) return true;
        const int status = pclose(pipe_);
        pipe_ = nullptr;
        if (status != 0) {
            error += "ffmpeg failed to write " + path_ + " (exit status " +
                     std::to_string(WEXITSTATUS(status)) + ")";
            removeVideo();
            return false;
        }
        return true;
    }
    int framesWritten() const override { return written_; }

private:
    bool start(int width, int height, std::string& error) {
        width_ = width;
        height_ = height;
        // A writer whose reader has gone is told so by its write failing, not killed by SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        // The usual 4:2:0 video needs even sides: an odd side gets one black row or column more.
        const char* evenSides = (width % 2 || height % 2) ? "-vf 'pad=ceil(iw/2)*2:ceil(ih/2)*2' " : "";
        char command[1024];
        std::snprintf(command, sizeof command,
                      "ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgba -s %dx%d -r %g -i - "
                      "%s-pix_fmt yuv420p '%s'",
                      width, height, fps_, evenSides, path_.c_str());
        pipe_ = popen(command, "w");
        if (!pipe_) {
            error += "cannot start ffmpeg for " + path_;
            return false;
        }
        return true;
    }

    // After ffmpeg failed: what it left is no playable video.
    void abandon() {
        pclose(pipe_);
        pipe_ = nullptr;
        removeVideo();
    }
    void removeVideo() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    std::string path_;
    double fps_;
    FILE* pipe_ = nullptr;
    int width_ = 0, height_ = 0, written_ = 0;
};

}  // namespace

std::unique_ptr<FrameSink> createPngSequenceSink(const std::string& folder, std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !std::filesystem::is_directory(folder)) {
        error += "cannot create the folder " + folder + (code ? " (" + code.message() + ")" : "");
        return nullptr;
    }
    // One compressing thread per core: rendering and compression share the cores, so the slower of the
    // two sets the pace instead of their sum.
    const int workers = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    return std::make_unique<PngSequenceSink>(folder, workers);
}

std::unique_ptr<FrameSink> createPngFileSink(const std::string& path) {
    return std::make_unique<PngFileSink>(path);
}

bool addSoundtrack(const std::string& video, const std::string& wav, std::string& error) {
    if (video.find('\'') != std::string::npos || wav.find('\'') != std::string::npos) {
        error += "file names for ffmpeg must not contain a quote: " + video;
        return false;
    }
    // ffmpeg picks the container from the name, so the temporary keeps the video's extension.
    const size_t dot = video.rfind('.');
    const std::string muxed = video.substr(0, dot) + ".muxing" + video.substr(dot);
    const std::string command = "ffmpeg -loglevel error -y -i '" + video + "' -i '" + wav +
                                "' -map 0:v -map 1:a -c:v copy -c:a aac -b:a 192k -shortest '" + muxed + "'";
    const int status = std::system(command.c_str());
    std::error_code code;
    if (status != 0) {
        std::filesystem::remove(muxed, code);
        error += "ffmpeg could not add the sound to " + video;
        return false;
    }
    std::filesystem::rename(muxed, video, code);
    if (code) {
        error += "cannot replace " + video + ": " + code.message();
        return false;
    }
    return true;
}

bool videoEncoderInstalled() {
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

std::unique_ptr<FrameSink> createVideoSink(const std::string& path, double fps, std::string& error) {
    if (path.find('\'') != std::string::npos) {
        error += "the video file name must not contain a quote: " + path;
        return nullptr;
    }
    if (!videoEncoderInstalled()) {
        error +=
            "ffmpeg is not installed; cannot write " + path + " (render to a folder of PNG files instead)";
        return nullptr;
    }
    // Said before any frame is rendered, not by ffmpeg once the first frames reach it.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder)) {
        error += "cannot write " + path + ": the folder " + folder.string() + " does not exist";
        return nullptr;
    }
    return std::make_unique<VideoSink>(path, fps);
}

}  // namespace gfx
