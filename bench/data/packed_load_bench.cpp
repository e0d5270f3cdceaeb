// Loading a 64 MiB package (half LZMA entries, half plain) through the packed-file store, against the same
// bytes decoded by zlib and liblzma alone. The store's work beyond that floor (descrambling, the
// directory, bookkeeping) should cost at most 15% more.

#include <lzma.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "common/interleaved_ratio.h"
#include "data/database_packed_file.h"
#include "data/packed_format.h"
#include "package_writer.h"

namespace {

constexpr size_t kPackageBytes = size_t(64) << 20;
constexpr size_t kEntryBytes = size_t(1) << 20;

// Text-like content: words from a small vocabulary, so LZMA and gzip see realistic redundancy.
std::vector<char> makeContent(std::mt19937& random, size_t size) {
    static const char* words[] = {"vertex", "matrix", "scene",  "render", "float", "texture",
                                  "0.125",  "light",  "camera", "{",      "}",     ";",
                                  "\n",     "void",   "mesh",   "effect", "12",    "-3.5"};
    std::vector<char> out;
    out.reserve(size);
    while (out.size() < size) {
        const char* w = words[random() % std::size(words)];
        out.insert(out.end(), w, w + std::strlen(w));
        out.push_back(' ');
    }
    out.resize(size);
    return out;
}

struct Fixture {
    std::string path;
    // For the floor: where each LZMA entry's stream lies in the gunzipped package, and its descrambled
    // stream, so the floor decodes exactly what the store decodes.
    struct LzmaStream {
        std::vector<char> stored;  // descrambled: header + stream
    };
    std::vector<LzmaStream> lzmaEntries;
    size_t gunzippedSize = 0;
};

const Fixture& fixture() {
    static Fixture f = [] {
        Fixture f;
        f.path = (std::filesystem::temp_directory_path() / "dp-bench-64mib.dat").string();
        std::mt19937 random(7);
        std::vector<demopack::PackedFile> plain, packed;
        for (size_t i = 0; i < kPackageBytes / kEntryBytes; ++i) {
            auto& list = i % 2 ? plain : packed;
            list.push_back({"data\\entry" + std::to_string(i) + ".bin", makeContent(random, kEntryBytes)});
        }
        std::string error;
        for (auto& file : packed) {
            std::vector<char> stored;
            demopack::encodeLzmaEntry(file.bytes.data(), file.bytes.size(), {}, 1, stored, error);
            f.lzmaEntries.push_back({stored});
        }
        // The writer compresses all entries or none, so the mixed package is laid out here: LZMA entries
        // first, then the plain ones.
        std::vector<char> directory, body;
        auto add = [&](const std::string& name, const std::vector<char>& stored) {
            directory.insert(directory.end(), name.begin(), name.end());
            directory.push_back('\0');
            char word[4];
            data::packed::writeLE32(word, uint32_t(stored.size()));
            directory.insert(directory.end(), word, word + 4);
            std::vector<char> scrambled = stored;
            data::packed::scramble(scrambled.data(), scrambled.size());
            body.insert(body.end(), scrambled.begin(), scrambled.end());
        };
        for (size_t i = 0; i < packed.size(); ++i) add(packed[i].name + ".7ztmp", f.lzmaEntries[i].stored);
        for (const auto& file : plain) add(file.name, file.bytes);
        data::packed::scramble(directory.data(), directory.size());
        char header[12];
        data::packed::writeLE32(header, data::packed::kMagic);
        data::packed::writeLE32(header + 4, uint32_t(packed.size() + plain.size()));
        data::packed::writeLE32(header + 8, uint32_t(directory.size()));
        gzFile out = gzopen(f.path.c_str(), "wb6");
        gzwrite(out, header, sizeof header);
        gzwrite(out, directory.data(), unsigned(directory.size()));
        gzwrite(out, body.data(), unsigned(body.size()));
        gzclose(out);
        f.gunzippedSize = sizeof header + directory.size() + body.size();
        return f;
    }();
    return f;
}

void storeLoad(const Fixture& f) {
    data::ZorDatabasePackedFile store;
    store.open(f.path);
    data::ZorDataHandler_Raw raw;
    data::ZorSmartPointerTyped<char> bytes;
    std::string error;
    if (!store.loadResource("data\\entry0.bin", raw, bytes, 0, error) || !store.problems().empty()) {
        std::fprintf(stderr, "packed_load_bench: %s: package did not load: %s\n", f.path.c_str(),
                     error.c_str());
        std::exit(1);
    }
    benchmark::DoNotOptimize(bytes.get());
}

void zlibAndLzmaFloor(const Fixture& f) {
    // Fresh buffers each time, as a load makes them (and without zero-filling them first).
    data::ByteBuffer gunzipped;
    std::vector<data::ByteBuffer> outputs;
    gzFile in = gzopen(f.path.c_str(), "rb");
    gzbuffer(in, 256 * 1024);
    gunzipped.resize(f.gunzippedSize);
    gzread(in, gunzipped.data(), unsigned(gunzipped.size()));
    gzclose(in);
    for (const auto& entry : f.lzmaEntries) {
        const char* s = entry.stored.data();
        lzma_options_lzma options{};
        options.dict_size = data::packed::readLE32(s + 4);
        options.lc = 3, options.lp = 0, options.pb = 2;
        options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        lzma_set_ext_size(options, data::packed::readLE32(s + 4));
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        data::ByteBuffer& decoded = outputs.emplace_back(data::packed::readLE32(s + 4));
        size_t inPos = 0, outPos = 0;
        lzma_raw_buffer_decode(filters, nullptr, reinterpret_cast<const uint8_t*>(s + 20), &inPos,
                               data::packed::readLE32(s), reinterpret_cast<uint8_t*>(decoded.data()), &outPos,
                               decoded.size());
        benchmark::DoNotOptimize(decoded.data());
    }
    benchmark::DoNotOptimize(gunzipped.data());
}

}  // namespace

int main() {
    const Fixture& f = fixture();
    const bench::Side ours{"store open and load", [&](int64_t loads) {
                               for (int64_t i = 0; i < loads; ++i) storeLoad(f);
                           }};
    const bench::Side floor{"zlib and liblzma alone", [&](int64_t loads) {
                                for (int64_t i = 0; i < loads; ++i) zlibAndLzmaFloor(f);
                            }};
    // Thread CPU time: both sides read, inflate and decode on this thread (the file comes from the page
    // cache, its reads and the page faults of the fresh buffers count as this thread's system time), so
    // the thread's CPU time is the whole cost, without the time other processes hold the core.
    // A load takes over half a second, so each batch is one load. Two loads in a row see the machine's load
    // change more than shorter batches do (pairs spread by +-7% on a busy machine, where 20 pairs let the
    // median move by 6% between runs); 40 pairs take about 45 s.
    bench::Plan plan;
    plan.clock = bench::Clock::ThreadCpu;
    plan.repetitions = 40;
    bench::measureRatio("data: 64 MiB package load vs zlib+lzma", ours, floor, plan,
                        bench::Goal::atMost(1.15));
    std::filesystem::remove(f.path);
    return 0;
}
