// libsndfile over memory: WAV, FLAC, AIFF, Ogg Opus and the other formats it reads.

#include <sndfile.h>

#include "platform/sound/reader.h"

namespace sound {

namespace {

// Decodes through libsndfile's virtual I/O: `this` is the user pointer, so every callback below
// reaches cursor_ and reads the caller's bytes, which must outlive the reader.
class SndfileReader : public PcmReader {
public:
    ~SndfileReader() override {
        // file_ stays null when opening failed, so only an opened file is closed.
        if (file_) sf_close(file_);
    }

    bool open(const void* data, size_t size, std::string& error) {
        cursor_ = MemoryCursor{static_cast<const unsigned char*>(data), static_cast<int64_t>(size), 0};
        // Fields in SF_VIRTUAL_IO's order: length, seek, read, write, tell.
        SF_VIRTUAL_IO io{&length, &seekBytes, &readBytes, &writeBytes, &tell};
        file_ = sf_open_virtual(&io, SFM_READ, &info_, this);
        if (!file_) {
            // With no handle, sf_strerror(nullptr) reports why the last open failed.
            error += sf_strerror(nullptr);
            return false;
        }
        channels_ = info_.channels;
        rate_ = info_.samplerate;
        // Some decoders report an unknown length as a huge count; treat those as unknown.
        frames_ = info_.frames > 0 && info_.frames < (int64_t{1} << 40) ? info_.frames : 0;
        return true;
    }

    // openReader hands files whose major type is MPEG on to libmpg123.
    bool isMpeg() const { return (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG; }

    int64_t read(float* out, int64_t frames) override {
        sf_count_t n = sf_readf_float(file_, out, frames);
        // A negative count becomes 0, which callers read as the end of the sound.
        return n > 0 ? n : 0;
    }

private:
    static SndfileReader& self(void* user) { return *static_cast<SndfileReader*>(user); }
    static sf_count_t length(void* user) { return self(user).cursor_.size; }
    static sf_count_t seekBytes(sf_count_t offset, int whence, void* user) {
        return self(user).cursor_.seek(offset, whence);
    }
    static sf_count_t readBytes(void* out, sf_count_t count, void* user) {
        // A negative count would turn into a huge size_t, so it reads nothing.
        return count > 0 ? static_cast<sf_count_t>(self(user).cursor_.read(out, static_cast<size_t>(count)))
                         : 0;
    }
    static sf_count_t writeBytes(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* user) { return self(user).cursor_.offset; }

    MemoryCursor cursor_;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
};

}  // namespace

std::unique_ptr<PcmReader> openSndfile(const void* data, size_t size, bool* isMpeg, std::string& error) {
    auto reader = std::make_unique<SndfileReader>();
    if (!reader->open(data, size, error)) return nullptr;
    // isMpeg may be null, when the caller has no use for it.
    if (isMpeg) *isMpeg = reader->isMpeg();
    return reader;
}

}  // namespace sound
