// The package tool, run as a user runs it.

#include <gtest/gtest.h>

#include "../common/command_run.h"
#include "../data/test_files.h"
#include "package_writer.h"

namespace {

using ToolRun = test::CommandRun;

// Runs the built tool at DEMOPACK_PATH as a shell command and returns its exit code and output.
ToolRun demopack(const std::string& args) {
    return test::runCommand(std::string(DEMOPACK_PATH) + " " + args);
}

// A small demo tree: nested folders, compressible text, incompressible bytes, an empty file.
void makeTree(const std::filesystem::path& root) {
    // The noise bytes come from a fixed starting value, so every run builds the same tree.
    std::string text, noise;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
    uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) noise += char((x = x * 1103515245 + 12345) >> 24);
    test::writeFile(root / "main.demo", text);
    test::writeFile(root / "scenes" / "intro" / "intro.as", text.substr(0, 999));
    test::writeFile(root / "scenes" / "noise.bin", noise);
    test::writeFile(root / "a" / "b" / "c" / "d.txt", "x");
    test::writeFile(root / "empty.txt", "");
}

// Runs once per mode: default, LZMA, and LZMA with tuned options. The empty file is reported and
// left out of the package. It is therefore deleted from the input before comparing, and exactly
// the 4 other files must come out.
TEST(Demopack, CreateThenExtractReproducesTheTree) {
    for (const char* mode : {"", "--lzma", "--lzma --lc 0 --lp 2 --pb 0 --level 1"}) {
        test::TempDir dir;
        makeTree(dir / "in");
        const std::string package = (dir / "p.dat").string();
        ToolRun create = demopack("create " + package + " " + (dir / "in").string() + " " + mode);
        ASSERT_EQ(create.exitCode, 0) << create.output;
        EXPECT_NE(create.output.find("empty.txt: empty file left out"), std::string::npos) << create.output;

        ToolRun list = demopack("list " + package);
        ASSERT_EQ(list.exitCode, 0) << list.output;
        EXPECT_NE(list.output.find("scenes\\intro\\intro.as"), std::string::npos) << list.output;
        // "LZMA" must appear in the listing exactly when a mode option was given.
        EXPECT_EQ(list.output.find("LZMA") != std::string::npos, std::string(mode).size() > 0) << list.output;

        ToolRun extract = demopack("extract " + package + " " + (dir / "out").string());
        ASSERT_EQ(extract.exitCode, 0) << extract.output;
        std::filesystem::remove(dir / "in" / "empty.txt");
        for (const auto& file : std::filesystem::recursive_directory_iterator(dir / "in")) {
            if (!file.is_regular_file()) continue;
            const auto relative = std::filesystem::relative(file.path(), dir / "in");
            EXPECT_EQ(test::readFile(dir / "out" / relative), test::readFile(file.path()))
                << relative << " " << mode;
        }
        size_t extracted = 0;
        for (const auto& file : std::filesystem::recursive_directory_iterator(dir / "out"))
            extracted += file.is_regular_file();
        EXPECT_EQ(extracted, 4u);
    }
}

// Extracting again over a tree someone has edited keeps the edits unless asked to overwrite them.
TEST(Demopack, ExtractKeepsEditedFilesUnlessForced) {
    test::TempDir dir;
    makeTree(dir / "in");
    const std::string package = (dir / "p.dat").string(), out = (dir / "out").string();
    ASSERT_EQ(demopack("create " + package + " " + (dir / "in").string()).exitCode, 0);
    ASSERT_EQ(demopack("extract " + package + " " + out).exitCode, 0);
    // Extracting over identical files exits 0. After main.demo is edited, extraction exits 1,
    // keeps the edit and still writes every other entry. Only --force replaces the edited file.
    EXPECT_EQ(demopack("extract " + package + " " + out).exitCode, 0) << "unchanged files are no conflict";

    test::writeFile(dir / "out" / "main.demo", "edited");
    ToolRun again = demopack("extract " + package + " " + out);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("main.demo: exists and differs from the package's entry; not overwritten"),
              std::string::npos)
        << again.output;
    EXPECT_EQ(test::readFile(dir / "out" / "main.demo"), "edited");
    EXPECT_EQ(test::readFile(dir / "out" / "a" / "b" / "c" / "d.txt"), "x")
        << "the other entries are written";

    ToolRun forced = demopack("extract " + package + " " + out + " --force");
    EXPECT_EQ(forced.exitCode, 0) << forced.output;
    EXPECT_EQ(test::readFile(dir / "out" / "main.demo"), test::readFile(dir / "in" / "main.demo"));
}

// Writing the package into the folder it packs, again and again, never packs the package itself.
TEST(Demopack, APackageInsideItsFolderLeavesItselfOut) {
    test::TempDir dir;
    makeTree(dir / "in");
    const std::string package = (dir / "in" / "demo.dat").string();
    // On the first run demo.dat does not exist yet, so only the second run reports leaving it out.
    // Neither listing may contain it.
    for (int run = 0; run < 2; ++run) {
        ToolRun create = demopack("create " + package + " " + (dir / "in").string());
        ASSERT_EQ(create.exitCode, 0) << create.output;
        EXPECT_EQ(create.output.find("demo.dat: the package being written, left out") != std::string::npos,
                  run == 1)
            << create.output;
        ToolRun list = demopack("list " + package);
        EXPECT_EQ(list.output.find("demo.dat"), std::string::npos) << "run " << run << "\n" << list.output;
    }
}

// Two LZMA packages made from the same tree must match byte for byte.
TEST(Demopack, OutputIsDeterministic) {
    test::TempDir dir;
    makeTree(dir / "in");
    ASSERT_EQ(
        demopack("create " + (dir / "1.dat").string() + " " + (dir / "in").string() + " --lzma").exitCode, 0);
    ASSERT_EQ(
        demopack("create " + (dir / "2.dat").string() + " " + (dir / "in").string() + " --lzma").exitCode, 0);
    EXPECT_EQ(test::readFile(dir / "1.dat"), test::readFile(dir / "2.dat"));
}

TEST(Demopack, RefusesNamesTheFormatCannotHold) {
    test::TempDir dir;
    std::filesystem::path deep = dir / "in";
    // Each folder adds 230 bytes plus a separator, 231 in all, and nine of them make 2079 bytes,
    // over 2047. The tool must exit 1, name the reason and leave no package behind.
    for (int i = 0; i < 9; ++i) deep /= std::string(230, char('a' + i));  // 9 x 231 bytes > 2047
    test::writeFile(deep / "f.txt", "x");
    ToolRun run = demopack("create " + (dir / "p.dat").string() + " " + (dir / "in").string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("name longer than the package format allows"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "p.dat")) << "no package is left behind";

    // A name containing ".7ztmp" is refused as well, and the output names that part.
    test::writeFile(dir / "in2" / "x.7ztmp.txt", "x");
    run = demopack("create " + (dir / "p.dat").string() + " " + (dir / "in2").string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find(".7ztmp"), std::string::npos) << run.output;
}

// A package's names are shown, not obeyed, by the terminal; a name it holds twice is reported, since
// only its last copy is ever served.
TEST(Demopack, ListEscapesNamesAndReportsDuplicates) {
    // writePackage builds the package directly, so the name with control bytes and the repeated
    // a.txt are stored as given. The listing exits 1, shows control bytes as "\x" escapes, reports
    // a.txt as a duplicate, and labels its first copy as hidden and its last copy as served.
    test::TempDir dir;
    const std::string hostile = "\x1b]0;owned\x07title\x1b[31m.txt";
    std::string error;
    ASSERT_TRUE(demopack::writePackage(
        (dir / "p.dat").string(), {{"a.txt", {'1'}}, {hostile, {'2'}}, {"a.txt", {'3', '3'}}}, {}, error))
        << error;
    const ToolRun run = demopack("list " + (dir / "p.dat").string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "no escape sequence reaches the terminal";
    EXPECT_EQ(run.output.find('\x07'), std::string::npos);
    EXPECT_NE(run.output.find("\\x1b]0;owned\\x07title\\x1b[31m.txt"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"a.txt\": duplicate entry"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(duplicate: hidden by a later copy)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(duplicate: this copy is served)"), std::string::npos) << run.output;
}

// Usage errors exit 2, failures to read or pack exit 1, and --help exits 0. Each output must
// contain the row's text. A missing file and a junk file both report "not a package".
TEST(Demopack, UsageAndReadErrors) {
    test::TempDir dir;
    test::writeFile(dir / "junk.dat", "junk");
    struct Case {
        std::string args;
        int exitCode;
        const char* text;
    };
    const Case cases[] = {
        {"", 2, "usage:"},
        {"frobnicate", 2, "unknown command"},
        {"create only-one-arg", 2, "needs OUT.dat and DIR"},
        {"create a.dat b --level 12", 2, "--level needs a number"},
        {"create a.dat b --lc 4 --lp 1", 2, "at most 4"},
        {"create a.dat b --bogus", 2, "unknown option"},
        {"create " + (dir / "a.dat").string() + " " + (dir / "nothing").string(), 1, "not a directory"},
        {"list " + (dir / "junk.dat").string(), 1, "not a package"},
        {"list " + (dir / "missing.dat").string(), 1, "not a package"},
        {"--help", 0, "demopack create"},
    };
    for (const Case& c : cases) {
        ToolRun run = demopack(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.text), std::string::npos) << c.args << "\n" << run.output;
    }
}

}  // namespace
