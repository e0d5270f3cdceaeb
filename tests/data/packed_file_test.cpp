/*
 * Checks reading of packed demo packages. Each package is written with demopack::writePackage,
 * with or without per-entry LZMA, then either opened through ZorDatabasePackedFile, which turns a
 * name and a script's folder into a key and serves entries through loadResource, or read straight
 * with Archive from a Source callback. The truncation and damage tests unpack the package with
 * zlib into memory, cut or patch that stream, and feed it back through memorySource, checking
 * which entries are still served and what the problem list says.
 */
#include "data/database_packed_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "data/packed_format.h"
#include "package_writer.h"
#include "test_files.h"

namespace {

using data::packed::Archive;

// Three entries, one of them in a sub-directory, each compressible so --lzma stores it compressed.
std::vector<demopack::PackedFile> sampleFiles() {
    return {
        {"main.demo", std::vector<char>(300, 'd')},
        {"scenes\\intro\\intro.as", std::vector<char>(500, 's')},
        {"tex.png", std::vector<char>(700, 't')},
    };
}

// Plain and LZMA packages get different file names so both can sit in one folder; EXPECT_TRUE is
// used because gtest's ASSERT macros only work in functions returning void.
std::string writeSample(const test::TempDir& dir, bool lzma) {
    std::string path = (dir / (lzma ? "lzma.dat" : "plain.dat")).string();
    std::string error;
    demopack::PackOptions options;
    options.lzma = lzma;
    EXPECT_TRUE(demopack::writePackage(path, sampleFiles(), options, error)) << error;
    return path;
}

std::vector<char> gunzip(const std::string& path) {
    // gzread hands back up to 4096 bytes per call until it returns 0 at the end or a negative
    // value on error; either stops the loop, keeping what came before.
    gzFile in = gzopen(path.c_str(), "rb");
    std::vector<char> bytes;
    char buffer[4096];
    for (int got; (got = gzread(in, buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    gzclose(in);
    return bytes;
}

Archive::Source memorySource(const std::vector<char>& bytes) {
    // The read position lives in a shared_ptr so every copy of the callable advances the same one;
    // bytes is captured by reference and must outlive the source. Near the end a read returns
    // fewer bytes, then 0: ten bytes read four at a time give 4, 4, 2, 0.
    auto at = std::make_shared<size_t>(0);
    return [&bytes, at](char* out, size_t count) -> int64_t {
        const size_t n = std::min(count, bytes.size() - *at);
        if (n) std::memcpy(out, bytes.data() + *at, n);
        *at += n;
        return int64_t(n);
    };
}

using Bytes = data::ZorSmartPointerTyped<char>;

class PackedStore : public ::testing::Test {
protected:
    // Loads `name` as a script in `scriptDir` asks for it; returns its bytes as text, or "<missing>".
    std::string load(data::ZorDatabasePackedFile& store, const std::string& name,
                     const std::string& scriptDir = {}) {
        data::ZorDataHandler_Raw raw;
        Bytes bytes;
        // A failed load appends its reason to error, which the tests then search.
        if (!store.loadResource(name, raw, bytes, 0, error, scriptDir)) return "<missing>";
        // On a cache hit the handler does not run, so the size comes from the store.
        return std::string(bytes.get(), store.fileSize(name, scriptDir));
    }

    test::TempDir dir;
    std::string error;
};

// The script's folder goes in front of the name and forward slashes become backslashes; a name
// holding ".." ignores the folder and keeps only the text from three characters after the first
// "..", so "x/../y.png" gives "y.png" and "x.." an empty key. Case is kept as written.
TEST_F(PackedStore, KeyRule) {
    data::ZorDatabasePackedFile store;
    struct Case {
        std::string scriptDir, name, key;
    };
    const Case cases[] = {
        {"", "tex.png", "tex.png"},
        {"scenes\\intro\\", "tex.png", "scenes\\intro\\tex.png"},
        {"scenes\\intro\\", "..\\tex.png", "tex.png"},
        {"scenes\\intro\\", "../tex.png", "tex.png"},
        {"", "a/b/c.png", "a\\b\\c.png"},
        {"s\\", "x/../y.png", "y.png"},  // text 3 characters after the first ".."
        {"", "x..", ""},
        {"", "Tex.PNG", "Tex.PNG"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.cacheKey(c.name, c.scriptDir), c.key) << c.scriptDir << " + " << c.name;
    }
}

TEST_F(PackedStore, ServesPlainAndLzmaEntriesUnderTheirNames) {
    for (bool lzma : {false, true}) {
        data::ZorDatabasePackedFile store;
        ASSERT_TRUE(store.open(writeSample(dir, lzma)));
        EXPECT_EQ(store.fileSize("tex.png"), 0) << "sizes are known only after a load";
        EXPECT_EQ(load(store, "tex.png"), std::string(700, 't'));
        EXPECT_EQ(store.fileSize("tex.png"), 700);
        EXPECT_EQ(load(store, "scenes/intro/intro.as"), std::string(500, 's')) << "forward slashes";

        EXPECT_EQ(load(store, "intro.as", "scenes\\intro\\"), std::string(500, 's'))
            << "a script's plain name";
        EXPECT_EQ(load(store, "..\\main.demo", "scenes\\intro\\"), std::string(300, 'd'));

        const auto& entries = store.archive().entries();
        EXPECT_EQ(entries.at("tex.png").kind, lzma ? data::packed::kLzma : data::packed::kPlain);
        // An LZMA entry must be stored smaller than its 700 bytes, a plain one at most that size.
        EXPECT_LT(entries.at("tex.png").storedSize, lzma ? 700u : 701u);
        EXPECT_EQ(load(store, "tex.png.7ztmp"), "<missing>") << "the marker is not part of the name";
        EXPECT_EQ(load(store, "TEX.png"), "<missing>") << "lookups are case-sensitive";
        EXPECT_TRUE(store.problems().empty());
    }
}

TEST_F(PackedStore, MissingEntriesAppendTheirKeyAndWhy) {
    data::ZorDatabasePackedFile store;
    ASSERT_TRUE(store.open(writeSample(dir, false)));
    // Error starts with text of its own, showing the reason is appended rather than assigned; the
    // key in it is built from the script's folder, and the failed load leaves nothing cached.
    error = "x: ";
    EXPECT_EQ(load(store, "nothing.png", "scenes\\"), "<missing>");
    EXPECT_EQ(error, "x: scenes\\nothing.png (not in the package)");
    EXPECT_EQ(store.cacheSize(), 0u);
}

// A package cannot be left, but a name that tries is refused as such rather than looked for.
TEST_F(PackedStore, NamesThatLeaveThePackageAreRefusedWithTheirName) {
    data::ZorDatabasePackedFile store;
    ASSERT_TRUE(store.open(writeSample(dir, false)));
    const struct {
        std::string name, reason;
    } cases[] = {
        {"/etc/passwd", "/etc/passwd (refused: an absolute path"},
        {"\\etc\\passwd", "\\etc\\passwd (refused: an absolute path"},
        {"C:\\boot.ini", "C:\\boot.ini (refused: an absolute path"},
        {"..\\..\\..\\etc\\hostname", "..\\..\\..\\etc\\hostname (refused: \"..\" leads out of the package)"},
    };
    // Each name fails with the name as given followed by its reason, rather than as merely not
    // found.
    for (const auto& c : cases) {
        error.clear();
        EXPECT_EQ(load(store, c.name), "<missing>") << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    error.clear();
    EXPECT_EQ(load(store, "scenes\\..\\tex.png"), std::string(700, 't')) << "\"..\" inside stays allowed";
}

TEST_F(PackedStore, OpeningChecksOnlyTheMagic) {
    // A text file, a file holding only the first two of the magic bytes, and one holding the four
    // bytes and nothing after.
    test::writeFile(dir / "text.dat", "not a package at all");
    test::writeFile(dir / "short.dat", "\xCC\xBD");
    std::string magicOnly = "\xCC\xBD\x88\xA4";
    test::writeFile(dir / "magic.dat", magicOnly);
    data::ZorDatabasePackedFile store;
    EXPECT_FALSE(store.open((dir / "text.dat").string()));
    EXPECT_FALSE(store.open((dir / "short.dat").string()));
    EXPECT_FALSE(store.open((dir / "none.dat").string()));
    // Opening succeeds on the magic alone; the missing rest shows up only as a missing entry and
    // exactly one recorded problem.
    ASSERT_TRUE(store.open((dir / "magic.dat").string())) << "a plain (not gzipped) stream reads as well";
    EXPECT_EQ(load(store, "a"), "<missing>");
    EXPECT_EQ(store.problems().size(), 1u);
}

// Every prefix of a package: entries that lie whole inside the prefix are served, the rest are missing,
// and nothing crashes or reads out of bounds.
TEST(PackedArchive, EveryTruncationKeepsTheEntriesBeforeTheCut) {
    test::TempDir dir;
    for (bool lzma : {false, true}) {
        std::string path = (dir / "p.dat").string();
        std::string error;
        demopack::PackOptions options;
        options.lzma = lzma;
        ASSERT_TRUE(demopack::writePackage(path, sampleFiles(), options, error));
        const std::vector<char> whole = gunzip(path);

        Archive full;
        std::vector<std::string> problems;
        full.read(memorySource(whole), problems);
        ASSERT_TRUE(problems.empty());
        std::vector<size_t> ends;
        // Entries follow the header and the directory, whose size is the 32-bit field at offset 8,
        // back to back in names() order; ends[i] is where entry i stops, so header H, directory D
        // and sizes 10 and 20 give H+D+10 and H+D+30. The last end must be the stream's length.
        size_t end = data::packed::kHeaderSize + data::packed::readLE32(whole.data() + 8);
        for (const std::string& name : full.names())
            ends.push_back(end += full.entries().at(name).storedSize);
        ASSERT_EQ(end, whole.size());

        // Every cut is shorter than the stream, so the last entry is always incomplete and a
        // problem is always reported; entry i is served exactly when the cut reaches ends[i], with
        // the same bytes as from the whole stream.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            std::vector<char> prefix(whole.begin(), whole.begin() + cut);
            Archive archive;
            problems.clear();
            archive.read(memorySource(prefix), problems);
            EXPECT_FALSE(problems.empty()) << "cut at " << cut;
            for (size_t i = 0; i < full.names().size(); ++i) {
                const std::string& name = full.names()[i];
                const auto* entry = archive.find(name);
                ASSERT_EQ(entry != nullptr, cut >= ends[i]) << name << " cut at " << cut;
                if (entry) {
                    EXPECT_EQ(entry->bytes, full.find(name)->bytes);
                }
            }
        }
    }
}

// Damage inside the stream: each case rewrites one field of a valid package.
TEST(PackedArchive, DamagedFieldsAreReportedNotTrusted) {
    test::TempDir dir;
    std::string path = (dir / "p.dat").string();
    std::string error;
    demopack::PackOptions lzma;
    lzma.lzma = true;
    ASSERT_TRUE(demopack::writePackage(path, sampleFiles(), lzma, error));
    const std::vector<char> whole = gunzip(path);
    const uint32_t directorySize = data::packed::readLE32(whole.data() + 8);
    const size_t firstEntry = data::packed::kHeaderSize + directorySize;  // main.demo's LZMA header

    // Rewrites the 32-bit field at `offset` of the first entry's descrambled bytes.
    auto patchFirstEntry = [&](std::vector<char>& bytes, size_t offset, uint32_t value) {
        // The first 20 bytes of an entry are scrambled like the directory, so they are
        // unscrambled, patched and scrambled again, leaving the surrounding bytes as written.
        data::packed::descramble(bytes.data() + firstEntry, 20);
        data::packed::writeLE32(bytes.data() + firstEntry + offset, value);
        data::packed::scramble(bytes.data() + firstEntry, 20);
    };
    // edit sees the directory unscrambled; the whole directory is scrambled again afterwards.
    auto patchDirectory = [&](std::vector<char>& bytes, auto edit) {
        char* d = bytes.data() + data::packed::kHeaderSize;
        data::packed::descramble(d, directorySize);
        edit(d);
        data::packed::scramble(d, directorySize);
    };

    struct Case {
        const char* what;
        std::function<void(std::vector<char>&)> damage;
        int served;           // entries still served
        const char* problem;  // text the report must contain
    };
    // Damage to the header or directory loses every entry, except a count that is merely too
    // large, where the three real entries are still served; damage to main.demo's LZMA data loses
    // only that entry, leaving two.
    const Case cases[] = {
        {"wrong magic", [](auto& b) { b[0] = 0; }, 0, "wrong magic"},
        {"count beyond the directory", [](auto& b) { data::packed::writeLE32(b.data() + 4, 1000); }, 3,
         "directory entry 3"},
        {"negative count", [](auto& b) { data::packed::writeLE32(b.data() + 4, 0x80000000u); }, 0,
         "directory has"},
        {"directory larger than the file",
         [](auto& b) { data::packed::writeLE32(b.data() + 8, 0xFFFFFFF0u); }, 0, "directory truncated"},
        {"name without its end",
         [&](auto& b) { patchDirectory(b, [&](char* d) { std::memset(d, 'n', directorySize); }); }, 0,
         "name without its end"},
        {"stored size larger than the file",
         [&](auto& b) {
             // strlen skips the first name and its terminator, so the write lands on the field
             // this case treats as the first entry's stored size.
             patchDirectory(b, [](char* d) { data::packed::writeLE32(d + std::strlen(d) + 1, 0x7FFFFFFF); });
         },
         0, "truncated"},
        {"LZMA stream cut short", [&](auto& b) { patchFirstEntry(b, 0, 3); }, 2, "\"main.demo\": LZMA"},
        {"LZMA size larger than the stream yields", [&](auto& b) { patchFirstEntry(b, 4, 301); }, 2,
         "\"main.demo\": LZMA"},
        {"LZMA size out of all proportion", [&](auto& b) { patchFirstEntry(b, 4, 0xFFFFFFFFu); }, 2,
         "claims"},
        {"LZMA properties out of range", [&](auto& b) { patchFirstEntry(b, 8, 9); }, 2, "unsupported"},
        {"LZMA garbage",
         [&](auto& b) {
             std::memset(b.data() + firstEntry + 20, 0x5A, 8);  // scrambled garbage is still garbage
         },
         2, "\"main.demo\": "},
    };
    for (const Case& c : cases) {
        std::vector<char> bytes = whole;
        c.damage(bytes);
        Archive archive;
        std::vector<std::string> problems;
        archive.read(memorySource(bytes), problems);
        int served = 0;
        for (const auto& [name, entry] : archive.entries()) served += archive.find(name) != nullptr;
        EXPECT_EQ(served, c.served) << c.what;
        std::string report;
        for (const std::string& p : problems) report += p + "\n";
        EXPECT_NE(report.find(c.problem), std::string::npos) << c.what << ":\n" << report;
    }
}

// A second "a" follows "b": the one problem names the duplicate, find gives the last record's
// bytes, and "c" after it still reads right, so the reader moved past both records of "a" by their
// own sizes.
TEST(PackedArchive, RepeatedNamesServeTheLastRecordAndKeepTheStreamInStep) {
    test::TempDir dir;
    std::string path = (dir / "p.dat").string();
    std::string error;
    ASSERT_TRUE(demopack::writePackage(
        path, {{"a", {'1'}}, {"b", {'2', '2'}}, {"a", {'3', '3', '3'}}, {"c", {'4'}}}, {}, error));
    Archive archive;
    std::vector<std::string> problems;
    archive.readFile(path, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("\"a\": duplicate entry"), std::string::npos) << problems[0];
    EXPECT_EQ(std::string(archive.find("a")->bytes.begin(), archive.find("a")->bytes.end()), "333");
    EXPECT_EQ(std::string(archive.find("c")->bytes.begin(), archive.find("c")->bytes.end()), "4");
}

TEST(PackedArchive, ACutGzipFileKeepsWhatCameBefore) {
    test::TempDir dir;
    std::vector<demopack::PackedFile> files;
    std::string big;
    // Builds 4000 comma-separated numbers, making big.txt far larger than first.txt so that
    // cutting the gzip file to two thirds falls inside big.txt.
    for (int i = 0; i < 4000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
    files.push_back({"first.txt", {'f', 'i', 'r', 's', 't'}});
    files.push_back({"big.txt", std::vector<char>(big.begin(), big.end())});
    std::string path = (dir / "p.dat").string(), error;
    ASSERT_TRUE(demopack::writePackage(path, files, {}, error));
    std::string gz = test::readFile(path);
    test::writeFile(dir / "cut.dat", gz.substr(0, gz.size() * 2 / 3));

    data::ZorDatabasePackedFile store;
    ASSERT_TRUE(store.open((dir / "cut.dat").string()));
    store.setQuiet(true);
    data::ZorDataHandler_Raw raw;
    Bytes bytes;
    // The entry written before the cut still loads; the one cut through fails and leaves a
    // problem.
    EXPECT_TRUE(store.loadResource("first.txt", raw, bytes, 0, error));
    EXPECT_FALSE(store.loadResource("big.txt", raw, bytes, 0, error));
    EXPECT_FALSE(store.problems().empty());
}

}  // namespace
