#include "data/lzma_entry.h"

#include <lzma.h>

#include <algorithm>
#include <memory>

#include "data/packed_format.h"

namespace data::packed {
namespace {

// No LZMA stream expands by more than this factor (its best case, long repeated matches at near-certain
// probabilities, stays below ~7000:1). A header that claims more is damaged, and trusting it would let a
// few bytes of a package reserve gigabytes for the dictionary.
constexpr uint64_t kMaxExpansion = 16384;
constexpr uint64_t kSlack = 1 << 16;

struct StreamGuard {
    lzma_stream* s;
    ~StreamGuard() { lzma_end(s); }
};

std::string describe(lzma_ret ret) {
    switch (ret) {
        case LZMA_MEM_ERROR:
            return "out of memory";
        case LZMA_OPTIONS_ERROR:
            return "unsupported LZMA options";
        case LZMA_DATA_ERROR:
            return "corrupt LZMA data";
        case LZMA_BUF_ERROR:
            return "LZMA stream ends early";
        default:
            return "LZMA decoder error " + std::to_string(int(ret));
    }
}

}  // namespace

bool validLzmaProperties(const LzmaProperties& p) {
    return p.lc <= LZMA_LCLP_MAX && p.lp <= LZMA_LCLP_MAX && p.lc + p.lp <= LZMA_LCLP_MAX &&
           p.pb <= LZMA_PB_MAX;
}

bool decodeLzmaEntry(const char* stored, size_t storedSize, ByteBuffer& out, std::string& why) {
    if (storedSize < kLzmaHeaderSize) {
        why = "LZMA header truncated";
        return false;
    }
    const uint32_t packedSize = readLE32(stored);
    const uint32_t unpackedSize = readLE32(stored + 4);
    const LzmaProperties props{readLE32(stored + 8), readLE32(stored + 12), readLE32(stored + 16)};
    if (packedSize > storedSize - kLzmaHeaderSize) {
        why = "LZMA stream truncated (" + std::to_string(storedSize - kLzmaHeaderSize) + " of " +
              std::to_string(packedSize) + " bytes)";
        return false;
    }
    if (!validLzmaProperties(props)) {
        why = "unsupported LZMA properties lc=" + std::to_string(props.lc) +
              " lp=" + std::to_string(props.lp) + " pb=" + std::to_string(props.pb);
        return false;
    }
    if (uint64_t(unpackedSize) > uint64_t(packedSize) * kMaxExpansion + kSlack) {
        why = "LZMA header claims " + std::to_string(unpackedSize) + " bytes from a " +
              std::to_string(packedSize) + "-byte stream";
        return false;
    }

    lzma_options_lzma options{};
    options.dict_size = std::max<uint32_t>(unpackedSize, LZMA_DICT_SIZE_MIN);
    options.lc = props.lc;
    options.lp = props.lp;
    options.pb = props.pb;
    // The size is known from the header, so streams with and without an end marker both decode.
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(options, unpackedSize);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    lzma_stream stream = LZMA_STREAM_INIT;
    StreamGuard guard{&stream};
    if (lzma_ret ret = lzma_raw_decoder(&stream, filters); ret != LZMA_OK) {
        why = describe(ret);
        return false;
    }

    // The output starts at the size ordinary ratios reach and grows with what the stream really yields, not
    // with what the header claims.
    out.clear();
    out.resize(std::min<uint64_t>(unpackedSize, std::max<uint64_t>(uint64_t(packedSize) * 64, 1 << 20)));
    stream.next_in = reinterpret_cast<const uint8_t*>(stored + kLzmaHeaderSize);
    stream.avail_in = packedSize;
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = out.size();
    for (;;) {
        lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
        if (ret == LZMA_STREAM_END) break;
        if (ret != LZMA_OK) {
            why = describe(ret);
            return false;
        }
        // With the output full, keep calling: the decoder still has to confirm the end of the stream, and
        // reports LZMA_BUF_ERROR if it cannot progress.
        if (stream.avail_out == 0 && out.size() < unpackedSize) {
            const size_t done = out.size();
            out.resize(std::min<uint64_t>(unpackedSize, std::max<uint64_t>(uint64_t(done) * 2, kSlack)));
            stream.next_out = reinterpret_cast<uint8_t*>(out.data() + done);
            stream.avail_out = out.size() - done;
        }
    }
    if (stream.total_out != unpackedSize) {
        why = "LZMA stream yields " + std::to_string(stream.total_out) + " of " +
              std::to_string(unpackedSize) + " bytes";
        return false;
    }
    out.resize(unpackedSize);
    return true;
}

}  // namespace data::packed
