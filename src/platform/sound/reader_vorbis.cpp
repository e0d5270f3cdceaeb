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
        // No seek callback: the library then reads the stream once, from its start, as a network stream.
        // Given one, it would bisect through the file at open to find each link's length, running its
        // page search on bytes nothing has checked yet; the length was only ever a hint.
        ov_callbacks callbacks{&readBytes, nullptr, nullptr, nullptr};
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
        frames_ = 0;  // unknown without seeking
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
