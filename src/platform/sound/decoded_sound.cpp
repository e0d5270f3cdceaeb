#include "platform/sound/decoded_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/format.h"
#include "platform/sound/stream_decoder.h"

namespace sound {

namespace {

constexpr size_t kChunkFrames = 16384;

}  // namespace

std::shared_ptr<const DecodedSound> decodeStream(const void* data, size_t size, std::string& error,
                                                 std::string* note, int64_t maxFrames) {
    std::unique_ptr<StreamDecoder> decoder = StreamDecoder::open(data, size, error);
    if (!decoder) return nullptr;
    auto sound = std::make_shared<DecodedSound>();
    // The stated length is a hint for one allocation, trusted no further than compressed sound
    // plausibly expands (a header may claim hours in a file of a few bytes).
    maxFrames = std::clamp<int64_t>(maxFrames, 0, kMaxDecodedFrames);
    const int64_t plausible = std::min<int64_t>(16 * int64_t(size), maxFrames);
    sound->samples.reserve(size_t(2 * std::clamp<int64_t>(decoder->length(), 0, plausible)));
    std::vector<float> chunk(2 * kChunkFrames);
    for (;;) {
        const int64_t room = maxFrames - sound->frames();
        const size_t got =
            decoder->read(chunk.data(), size_t(std::min<int64_t>(room, int64_t(kChunkFrames))));
        for (size_t i = 0; i < 2 * got; ++i) sound->samples.push_back(toPcm16(chunk[i]));
        if (got == 0) break;
        if (sound->frames() >= maxFrames) {
            if (note)
                *note = "longer than " + std::to_string(maxFrames / 44100) + " s; only that much is played";
            break;
        }
    }
    if (sound->samples.empty()) {
        error += "the stream holds no sound";
        return nullptr;
    }
    sound->samples.shrink_to_fit();
    return sound;
}

}  // namespace sound
