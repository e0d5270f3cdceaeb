#pragma once
// Real-world files written by other tools live outside the repository, in the shared corpus folder
// (DP_CORPUS_DIR, by default ../shared/corpus beside the project). Tests that read them skip, saying why,
// where the folder is absent.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test {

inline std::filesystem::path corpusDir() {
    if (const char* dir = std::getenv("DP_CORPUS_DIR")) return dir;
    return std::filesystem::path(DP_SOURCE_DIR) / ".." / "shared" / "corpus";
}

inline std::vector<uint8_t> readCorpusFile(const std::string& relative) {
    std::ifstream in(corpusDir() / relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace test

// Skips the test when the corpus file is not there.
#define DP_REQUIRE_CORPUS_FILE(relative)                                                  \
    do {                                                                                  \
        if (!std::filesystem::exists(test::corpusDir() / (relative)))                     \
            GTEST_SKIP() << "corpus file " << (test::corpusDir() / (relative)).string()   \
                         << " not found (set DP_CORPUS_DIR to the shared corpus folder)"; \
    } while (0)
