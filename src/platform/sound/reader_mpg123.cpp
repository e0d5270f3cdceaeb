// libmpg123 over memory: MPEG audio layers 1-3, gapless, read from start to end.

#include <mpg123.h>

#include <algorithm>
#include <vector>

#include "platform/sound/reader.h"

namespace sound {

namespace {

class Mpg123Reader : public PcmReader {
public:
    ~Mpg123Reader() override {
        if (handle_) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }

    bool open(const void* data, size_t size, std::string& error) {
        cursor_ = MemoryCursor{static_cast<const unsigned char*>(data), static_cast<int64_t>(size), 0};
        int err = MPG123_OK;
        handle_ = mpg123_new(nullptr, &err);
        if (!handle_) return fail(error, mpg123_plain_strerror(err));
        // Gapless: the encoder's padding is trimmed, so frame 0 is the first frame that was encoded.
        // Quiet: the decoder's remarks on damaged frames would go to stderr.
        mpg123_param(handle_, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
        mpg123_format_none(handle_);
        for (const long* rate = rates(); *rate; ++rate)
            mpg123_format(handle_, *rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        if (mpg123_replace_reader_handle(handle_, &readBytes, &seekBytes, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle_, this) != MPG123_OK)
            return fail(error, mpg123_strerror(handle_));
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK)
            return fail(error, mpg123_strerror(handle_));
        rate_ = static_cast<int>(rate);
        channels_ = channels;
        // The length the headers state (no scan: scanning seeks through the data); only a hint.
        off_t length = mpg123_length(handle_);
        frames_ = length > 0 ? static_cast<int64_t>(length) : 0;
        return true;
    }

    int64_t read(float* out, int64_t frames) override {
        size_t bytes = static_cast<size_t>(frames) * static_cast<size_t>(channels_) * sizeof(float);
        size_t done = 0;
        int err = mpg123_read(handle_, out, bytes, &done);
        // The decoder may announce its format again; as long as it is the same one, that is only a
        // notice.
        while (err == MPG123_NEW_FORMAT && done == 0 && sameFormat())
            err = mpg123_read(handle_, out, bytes, &done);
        // A different format mid-file (a concatenation of different files) ends the sound: its frames
        // would be misread with this reader's layout.
        if (err != MPG123_OK && err != MPG123_DONE && done == 0) return 0;
        return static_cast<int64_t>(done / (static_cast<size_t>(channels_) * sizeof(float)));
    }

private:
    bool sameFormat() {
        long rate = 0;
        int channels = 0, encoding = 0;
        return mpg123_getformat(handle_, &rate, &channels, &encoding) == MPG123_OK && rate == rate_ &&
               channels == channels_;
    }
    static const long* rates() {
        static std::vector<long> all = [] {
            const long* list = nullptr;
            size_t count = 0;
            mpg123_rates(&list, &count);
            std::vector<long> v(list, list + count);
            v.push_back(0);
            return v;
        }();
        return all.data();
    }
    static bool fail(std::string& error, const char* why) {
        error += why ? why : "MPEG decoder error";
        return false;
    }
    static Mpg123Reader& self(void* user) { return *static_cast<Mpg123Reader*>(user); }
    static mpg123_ssize_t readBytes(void* user, void* out, size_t count) {
        return static_cast<mpg123_ssize_t>(self(user).cursor_.read(out, count));
    }
    static off_t seekBytes(void* user, off_t offset, int whence) {
        return static_cast<off_t>(self(user).cursor_.seek(offset, whence));
    }

    MemoryCursor cursor_;
    mpg123_handle* handle_ = nullptr;
};

}  // namespace

std::unique_ptr<PcmReader> openMpg123(const void* data, size_t size, std::string& error) {
    auto reader = std::make_unique<Mpg123Reader>();
    if (!reader->open(data, size, error)) return nullptr;
    return reader;
}

}  // namespace sound
