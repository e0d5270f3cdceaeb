// libvorbisfile over memory: Ogg Vorbis, read from start to end.

#include <vorbis/vorbisfile.h>

#include <algorithm>

#include "platform/sound/reader.h"

namespace sound {

namespace {

class VorbisReader : public PcmReader {
public:
    ~VorbisReader() override {
        if (open_) ov_clear(&file_);
    }

    bool open(const void* data, size_t size, std::string& error) {
        cursor_ = MemoryCursor{static_cast<const unsigned char*>(data), static_cast<int64_t>(size), 0};
        ov_callbacks callbacks{&readBytes, &seekBytes, nullptr, &tell};
        if (ov_open_callbacks(this, &file_, nullptr, 0, callbacks) != 0) {
            error += "not an Ogg Vorbis stream";
            return false;
        }
        open_ = true;
        const vorbis_info* info = ov_info(&file_, -1);
        if (!info) {
            error += "Ogg Vorbis stream without a header";
            return false;
        }
        channels_ = info->channels;
        rate_ = static_cast<int>(info->rate);
        ogg_int64_t total = ov_pcm_total(&file_, -1);
        frames_ = total > 0 ? total : 0;
        return true;
    }

    int64_t read(float* out, int64_t frames) override {
        int64_t done = 0;
        while (done < frames) {
            float** pcm = nullptr;
            int section = 0;
            long n = ov_read_float(&file_, &pcm, static_cast<int>(std::min<int64_t>(frames - done, 4096)),
                                   &section);
            if (n == OV_HOLE) continue;  // a gap in the data: carry on after it
            if (n <= 0) break;
            // A chained file may change its layout between links; this reader keeps the first one's.
            const vorbis_info* info = ov_info(&file_, section);
            if (!info || info->channels != channels_) break;
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels_; ++c) out[(done + i) * channels_ + c] = pcm[c][i];
            done += n;
        }
        return done;
    }

private:
    static VorbisReader& self(void* user) { return *static_cast<VorbisReader*>(user); }
    static size_t readBytes(void* out, size_t size, size_t count, void* user) {
        if (size == 0) return 0;
        return self(user).cursor_.read(out, size * count) / size;
    }
    static int seekBytes(void* user, ogg_int64_t offset, int whence) {
        return self(user).cursor_.seek(offset, whence) < 0 ? -1 : 0;
    }
    static long tell(void* user) { return static_cast<long>(self(user).cursor_.offset); }

    MemoryCursor cursor_;
    OggVorbis_File file_{};
    bool open_ = false;
};

}  // namespace

std::unique_ptr<PcmReader> openVorbis(const void* data, size_t size, std::string& error) {
    auto reader = std::make_unique<VorbisReader>();
    if (!reader->open(data, size, error)) return nullptr;
    return reader;
}

}  // namespace sound
