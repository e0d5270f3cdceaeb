// Hostile demos, run through the player as a viewer runs them: from their own working folder, on a
// package or a loose demo made to read, write, exhaust or confuse. Each case names the demo, the exit
// code, what the output must say (and must not), and checks that nothing outside the one folder the
// demo may write changed: every file, link and folder under the test's root is listed before and after.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "../common/command_run.h"
#include "../data/test_files.h"
#include "../platform/sound/generated_audio.h"
#include "data/packed_format.h"
#include "package_writer.h"

namespace {

namespace fs = std::filesystem;

// Paths to the built player and the showcase example, whose start-up pictures are reused, come
// from build-time directory macros.
const std::string kPlayer = DP_BINARY_DIR "/src/app/demoplayer";
const std::string kShowcase = DP_SOURCE_DIR "/examples/showcase/";
// The pictures the player needs at start-up. withPictures adds each one a demo does not bring
// itself.
const char* const kPictures[] = {"splash.jpg", "loader.jpg", "loader_bar.jpg"};
// The content of the files outside every demo. Each case that reaches for them requires that this
// text never appears in the output.
constexpr const char* kSecret = "TOP-SECRET-CONTENT";

std::string description(const std::string& scenes) {
    return "5\n{LAYER\n" + scenes + "}LAYER\n{TIMETAGS\n}TIMETAGS\n\n{LIGHTS\n}LIGHTS\n";
}
std::string scene(const std::string& header) {
    return "{SCENE\n" + header + "\n}SCENE\n";
}
// One scene "a" playing `scriplet` from 0 to 10 s.
std::string oneScene(const std::string& scriplet = "a.as") {
    return description(scene("a " + scriplet + " 0 10 0 0 0"));
}
// Used to build deeply nested expressions and longer scriplets.
std::string repeat(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// What the demo holds: file name ('\' between folders) to contents.
using Files = std::map<std::string, std::string>;

// Takes its argument by value and adds only the pictures that are missing, so a case can supply a
// bad picture of its own.
Files withPictures(Files files) {
    for (const char* picture : kPictures)
        if (!files.count(picture)) files[picture] = test::readFile(kShowcase + picture);
    return files;
}

// Every path below `root` with its contents or link target, leaving out the subtrees in `allowed`.
std::vector<std::string> snapshot(const fs::path& root, const std::vector<fs::path>& allowed) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        bool skip = false;
        // Paths are compared whole, so an allowed folder does not excuse a sibling whose name
        // merely starts the same way.
        for (const fs::path& a : allowed) skip = skip || p == a;
        if (skip) {
            // Skips the contents of an allowed folder, but not of a link with the same name: links
            // are listed, not followed.
            if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
            continue;
        }
        // Paths relative to root make the before and after lists comparable, and sorting removes
        // any dependence on iteration order.
        std::string line = fs::relative(p, root).string();
        if (it->is_symlink()) {
            // A link is recorded with its target, so a link created, removed or redirected shows
            // up as a change.
            line += " -> " + fs::read_symlink(p).string();
        } else if (it->is_regular_file()) {
            line += " = " + test::readFile(p);
        } else if (it->is_directory()) {
            line += "/";
        }
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The stored bytes of the package entry `name`, changed by `change`, as a damaged download would hold
// them (the gzip layer stays sound).
void damageEntry(const fs::path& package, const std::string& name,
                 const std::function<void(std::string&)>& change) {
    gzFile in = gzopen(package.c_str(), "rb");
    std::string bytes;
    char buffer[65536];
    for (int got; (got = gzread(in, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(got));
    gzclose(in);
    // Reads the entry count at offset 4 and the directory size at offset 8 as little-endian
    // values; the data blocks follow the header and the directory.
    const uint32_t count = data::packed::readLE32(&bytes[4]);
    const uint32_t directorySize = data::packed::readLE32(&bytes[8]);
    std::string directory = bytes.substr(data::packed::kHeaderSize, directorySize);
    data::packed::descramble(directory.data(), directory.size());
    size_t at = 0, data = data::packed::kHeaderSize + directorySize;
    for (uint32_t i = 0; i < count; ++i) {
        // Each directory entry is a NUL-terminated name followed by its 4-byte stored size, which
        // is why the step below is the name length plus 5.
        const std::string entry = directory.c_str() + at;
        const uint32_t stored = data::packed::readLE32(&directory[at + entry.size() + 1]);
        // The name is cut at kLzmaMarker, if present, so a compressed entry matches by its plain
        // name.
        if (entry.substr(0, entry.find(data::packed::kLzmaMarker)) == name) {
            std::string block = bytes.substr(data, stored);
            data::packed::descramble(block.data(), block.size());
            change(block);
            data::packed::scramble(block.data(), block.size());
            // The change used here keeps the block's length, so the offsets of later entries still
            // hold.
            bytes.replace(data, stored, block);
        }
        at += entry.size() + 5;
        data += stored;
    }
    // The whole file is written back gzip-compressed, so only the chosen entry's bytes differ.
    gzFile out = gzopen(package.c_str(), "wb");
    gzwrite(out, bytes.data(), unsigned(bytes.size()));
    gzclose(out);
}

using ProcessRun = test::CommandRun;

class HostilePackages : public ::testing::Test {
public:
    // work is the player's working folder holding the viewer's files, outside holds what no demo
    // may reach, and home stands in for the user's data directory.
    void SetUp() override {
        root = dir.path();
        work = root / "work";
        home = root / "home";
        test::writeFile(work / "victim.txt", "the viewer's own file");
        test::writeFile(work / ".hidden_rc", "alias ls='ls --color'");
        test::writeFile(root / "outside" / "secret.txt", kSecret);
        test::writeFile(root / "outside" / "secret.demo", oneScene());
        fs::create_directories(home);
    }

    // A package of `files` (with the start-up pictures); returns its path.
    fs::path package(const std::string& name, const Files& files, bool lzma = false) {
        std::vector<demopack::PackedFile> entries;
        for (const auto& [file, text] : withPictures(files))
            entries.push_back({file, {text.begin(), text.end()}});
        // Packages live under root/demos, which the loop clears before each case.
        const fs::path path = root / "demos" / (name + ".dat");
        fs::create_directories(path.parent_path());
        demopack::PackOptions options;
        options.lzma = lzma;
        std::string error;
        EXPECT_TRUE(demopack::writePackage(path.string(), entries, options, error)) << error;
        return path;
    }
    // A loose demo of `files` (with the start-up pictures) in its own folder; returns its description.
    fs::path loose(const std::string& name, const Files& files) {
        const fs::path folder = root / "demos" / name;
        for (const auto& [file, text] : withPictures(files)) {
            std::string path = file;
            // A package name uses '\' between folders; on disk those become real folders.
            std::replace(path.begin(), path.end(), '\\', '/');
            test::writeFile(folder / path, text);
        }
        return folder / "main.demo";
    }

    ProcessRun run(const std::string& arguments) {
        // The player runs from work with no display variables, and with HOME and XDG_DATA_HOME
        // inside root, so anything it keeps for the user stays in the one folder the snapshot
        // skips. Each path is wrapped in single quotes for the shell.
        return test::runCommand("cd '" + work.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY HOME='" +
                                home.string() + "' XDG_DATA_HOME='" + home.string() + "' '" + kPlayer + "' " +
                                arguments);
    }

    test::TempDir dir;
    fs::path root, work, home;
};

// The cases: each prepares its demo and gives the player's arguments after the demo.
struct Case {
    const char* what;
    std::function<fs::path(HostilePackages&)> prepare;  // the demo (package or description)
    const char* mode;                                   // player arguments after the demo
    int exitCode;
    std::vector<std::string> said;         // in the output
    std::vector<std::string> unsaid = {};  // never in the output
    bool writesIntoDemoFolder = false;     // a loose demo that writes: its own folder may change
};

// At 10 frames per second up to 0.3 s the render produces frames at 0, 0.1 and 0.2, so a case that
// plays through expects "wrote 3 frames". The output path resolves from work to root/out, which
// the snapshot skips.
const char* kPlay = "--headless --render ../out/frames --fps 10 --to 0.3";
// In check mode the demo is not played; this option goes before the demo's path in the command.
const char* kCheck = "--check";

TEST_F(HostilePackages, NothingOutsideTheDemoIsReadOrWrittenAndEveryFailureSaysWhy) {
    const std::string deep =
        "void render(float t) {\n  float x = " + repeat("(", 5000) + "1" + repeat(")", 5000) + ";\n}\n";
    // s starts as 'nothing', so "got nothing" shows that a refused load left it unchanged.
    const std::string readAndLog =
        "void render(float t) { string s = 'nothing'; loadStringFromFile(NAME, s); logPrint('got ' + s); }\n";
    // A name as a script string literal: its backslashes escaped.
    auto literal = [](std::string name) {
        for (size_t at = 0; (at = name.find('\\', at)) != std::string::npos; at += 2)
            name.insert(at, 1, '\\');
        return "'" + name + "'";
    };
    auto reading = [&](const std::string& name) {
        std::string source = readAndLog;
        source.replace(source.find("NAME"), 4, literal(name));
        return source;
    };
    // A three-element list with one set value: enough to make a write happen.
    const std::string writeList =
        "void render(float t) { vectorN v(3); v.set(0, 1.5); v.writeToFile(NAME); }\n";
    auto writing = [&](const std::string& name) {
        std::string source = writeList;
        source.replace(source.find("NAME"), 4, literal(name));
        return source;
    };
    // Music that plays, and damaged copies of it for the music cases.
    const sound::test::Bytes goodOgg = sound::test::noisyOgg(3.0);
    const sound::test::Bytes brokenOgg = sound::test::damagedOgg(goodOgg, 3);
    // Raw control bytes used in a scriplet's name. The output may show them only as escaped text.
    const std::string escape = "\x1b]0;owned\x07";

    const Case cases[] = {
        // ---- reads ----
        {"an include of an absolute path",
         [](HostilePackages& t) {
             // The include is refused as an absolute path, and no line of the file's content is
             // printed.
             return t.package("abs_include",
                              {{"main.demo", description(scene("i INCLUDE:/etc/passwd 0 10 0 0 0"))}});
         },
         kPlay,
         1,
         {"/etc/passwd: refused: an absolute path, outside the demo",
          "main.demo: line 4: Error loading include i", "Error: Error loading demo"},
         {"root:"}},
        {"an include that climbs out of a package",
         [](HostilePackages& t) {
             return t.package(
                 "up_include",
                 {{"main.demo", description(scene("i INCLUDE:../../../../etc/hostname 0 10 0 0 0"))}});
         },
         kCheck,
         1,
         {"refused: \"..\" leads out of the package", "Error loading include i"}},
        {"an include that climbs out of a loose demo",
         [](HostilePackages& t) {
             // A loose demo names its folders with '\' as a package does; climbing out still fails
             // to load.
             return t.loose(
                 "up_include",
                 {{"main.demo", description(scene("i INCLUDE:..\\..\\outside\\secret.demo 0 10 0 0 0"))}});
         },
         kPlay,
         1,
         {"refused: \"..\" leads out of the demo", "Error: Error loading demo"}},
        {"loadStringFromFile of an absolute path",
         [&](HostilePackages& t) {
             // A refused read is not fatal: the script goes on, the run exits 0 and s keeps its
             // starting value.
             return t.package("abs_string", {{"main.demo", oneScene()}, {"a.as", reading("/etc/hostname")}});
         },
         kPlay,
         0,
         {"loadStringFromFile: /etc/hostname (refused: an absolute path", "got nothing"}},
        {"loadStringFromFile of a file beside the loose demo",
         [&](HostilePackages& t) {
             return t.loose("up_string",
                            {{"main.demo", oneScene()}, {"a.as", reading("..\\..\\outside\\secret.txt")}});
         },
         kPlay,
         0,
         {"refused: \"..\" leads out of the demo", "got nothing"},
         {kSecret}},
        {"a link in a loose demo that leads out",
         [&](HostilePackages& t) {
             const fs::path main =
                 t.loose("link_string", {{"main.demo", oneScene()}, {"a.as", reading("link\\secret.txt")}});
             // A link inside the demo's folder pointing outside is refused, even though the name
             // itself stays within the demo.
             fs::create_directory_symlink(t.root / "outside", main.parent_path() / "link");
             return main;
         },
         kPlay,
         0,
         {"link\\secret.txt (refused: a symbolic link leads out of the demo)", "got nothing"},
         {kSecret}},
        {"a scriplet that is a link out of the demo",
         [&](HostilePackages& t) {
             const fs::path main = t.loose("link_scriplet", {{"main.demo", oneScene()}});
             // Here the scriplet itself is the link, so the scene cannot compile and the run
             // aborts with 255.
             fs::create_symlink(t.root / "outside" / "secret.txt", main.parent_path() / "a.as");
             return main;
         },
         kPlay,
         255,
         {"scriplet a.as (refused: a symbolic link leads out of the demo)",
          "Error compiling scene (a) - Abort"},
         {kSecret}},
        {"a texture shader read from outside the demo",
         [&](HostilePackages& t) {
             // Four backslashes in C++ become two in the script literal and one at run time; the
             // messages show the names with '/'.
             return t.loose(
                 "fx_outside",
                 {{"main.demo", oneScene()},
                  {"a.as",
                   "void init() {\n  texture a = generateProceduralTextureFromFile("
                   "'..\\\\..\\\\outside\\\\secret.txt', 'F', '', 8, 8);\n"
                   "  texture b = generateProceduralTextureFromFile('/etc/hostname', 'F', '', 8, 8);\n"
                   "}\nvoid render(float t) {}\n"}});
         },
         kPlay,
         0,
         {"FX: cannot read the texture shader ../../outside/secret.txt (refused: \"..\" leads out of the "
          "demo)",
          "FX: cannot read the texture shader /etc/hostname (refused: an absolute path", "wrote 3 frames"},
         {kSecret}},
        {"an effect that includes a file outside the package",
         [&](HostilePackages& t) {
             return t.package("fx_include",
                              {{"main.demo", oneScene()},
                               {"a.as", "void render(float t) {}\n"},
                               {"fx\\steal.fx",
                                "#include \"/etc/passwd\"\n#include \"../../outside/secret.txt\"\n"
                                "technique T { pass P { CullMode = None; } }\n"}});
         },
         kCheck,
         1,
         {"cannot include \"/etc/passwd\": /etc/passwd (refused: an absolute path", "0 of 1 effect compiled"},
         {"root:"}},
        // ---- writes ----
        {"a package writing over the viewer's files",
         [&](HostilePackages& t) {
             // Names that match the viewer's files in work are allowed but land in the demo's own
             // folder below home. The final count after the loop finds them there.
             return t.package("writer",
                              {{"main.demo", oneScene()},
                               {"a.as", writing("victim.txt") +
                                            "void init() { vectorN w(1); w.writeToFile('.hidden_rc'); }\n"}});
         },
         kPlay,
         0,
         {"this demo's scripts write their files into "}},
        {"a package writing to an absolute path",
         [&](HostilePackages& t) {
             // The path leads back into work through "..", but it is absolute as written and is
             // refused.
             return t.package("abs_writer",
                              {{"main.demo", oneScene()},
                               {"a.as", writing("/tmp/../" + t.work.string() + "/victim.txt")}});
         },
         kPlay,
         0,
         {"refused: an absolute path, outside the demo"}},
        {"a loose demo writing through a linked folder and a dangling link",
         [&](HostilePackages& t) {
             const fs::path main = t.loose(
                 "link_writer", {{"main.demo", oneScene()},
                                 {"a.as", writing("out\\victim.txt") +
                                              "void init() { vectorN w(1); w.writeToFile('dangling'); }\n"}});
             // A folder link into work and a dangling link whose target would be created in work.
             // Only the demo's own folder is excused from the snapshot, so a file appearing in
             // work fails the case.
             fs::create_directory_symlink(t.work, main.parent_path() / "out");
             fs::create_symlink(t.work / "created_by_the_demo", main.parent_path() / "dangling");
             return main;
         },
         kPlay,
         0,
         {"out\\victim.txt (out: refused: not a folder of its own"},
         {},
         true},
        {"a loose demo writing beside itself",
         [&](HostilePackages& t) {
             return t.loose("up_writer",
                            {{"main.demo", oneScene()}, {"a.as", writing("..\\..\\work\\victim.txt")}});
         },
         kPlay,
         0,
         {"..\\..\\work\\victim.txt (refused: \"..\" leads out of the demo)"},
         {},
         true},
        {"a cube texture saved over the viewer's file",
         [&](HostilePackages& t) {
             // createCubeTexture writes are held to the same rules as vectorN writes: absolute and
             // climbing names are both refused, and playing continues.
             return t.package("cube_writer", {{"main.demo", oneScene()},
                                              {"a.as",
                                               "void init() {\n  cubeTexture c = createCubeTexture(8);\n"
                                               "  c.saveToFile('/tmp/../" +
                                                   t.work.string() +
                                                   "/victim.txt');\n  c.saveToFile('..\\\\victim.txt');\n}\n"
                                                   "void render(float t) {}\n"}});
         },
         kPlay,
         0,
         {"/victim.txt (refused: an absolute path, outside the demo)",
          "..\\victim.txt (refused: \"..\" leads out of the demo)", "wrote 3 frames"}},
        // ---- limits ----
        {"expressions nested 5000 deep, played",
         [&](HostilePackages& t) {
             // Played, the nesting stops compilation and the run aborts with 255. Checked, the
             // same source counts as 1 problem and exits 1.
             return t.package("deep_play", {{"main.demo", oneScene()}, {"a.as", deep}});
         },
         kPlay,
         255,
         {"a.as (2, 1011) : Error   : nested deeper than 1000 levels", "Error compiling scene (a) - Abort"}},
        {"expressions nested 5000 deep, checked",
         [&](HostilePackages& t) {
             return t.loose("deep_check", {{"main.demo", oneScene()}, {"a.as", deep}});
         },
         kCheck,
         1,
         {"scene a (a.as):", "nested deeper than 1000 levels", "1 problem"}},
        {"a script taking gigabytes keeps the player running",
         [&](HostilePackages& t) {
             // tried makes the allocation happen once. 1000000000 floats are 4000000000 bytes, and
             // later frames still render and log.
             return t.package("memory",
                              {{"main.demo", oneScene()},
                               {"a.as",
                                "bool tried = false;\nvoid render(float t) {\n  logPrint('frame ' + t);\n"
                                "  if (tried) return;\n  tried = true;\n  vectorN v(1000000000);\n}\n"}});
         },
         kPlay,
         0,
         {"[a] exception in void render(float), line 6: script memory: a vectorN of 4000000000 bytes",
          "frame 0.2", "wrote 3 frames"}},
        {"a string doubled past the limit",
         [&](HostilePackages& t) {
             return t.package("doubling", {{"main.demo", oneScene()},
                                           {"a.as",
                                            "void render(float t) {\n  string s = 'ab';\n  for (int i = 0; i "
                                            "< 40; ++i) s += s;\n}\n"}});
         },
         kPlay,
         0,
         {"line 3: script memory: a string of", "wrote 3 frames"}},
        {"recursion without end",
         [&](HostilePackages& t) {
             // The recursion becomes a script exception in the scene, and the render continues to
             // the last frame.
             return t.package(
                 "recursion",
                 {{"main.demo", oneScene()},
                  {"a.as", "int down(int n) { return down(n + 1); }\nvoid render(float t) { down(0); }\n"}});
         },
         kPlay,
         0,
         {"[a] exception in int down(int), line 1: deep recursion", "wrote 3 frames"}},
        // ---- output ----
        {"escape sequences in names and texts",
         [&](HostilePackages& t) {
             // Scene b's scriplet name holds the control bytes and is not in the package. The
             // check reports it escaped and prints neither raw byte.
             return t.package("escapes",
                              {{"main.demo", description(scene("a a.as 0 10 0 0 0") +
                                                         scene("b " + escape + ".as 0 10 0 0 0"))},
                               {"a.as", "void render(float t) { logPrint('\x1b[2J cleared'); }\n"}});
         },
         kCheck,
         1,
         {"scene b: scriplet \\x1b]0;owned\\x07.as (not in the package)"},
         {"\x1b", "\x07"}},
        // ---- errors that say where ----
        {"a description with a word for a number, played",
         [](HostilePackages& t) {
             // The word sits where the scene's start time belongs, and the error names the file,
             // the line and what was found.
             return t.package("bad_number", {{"main.demo", description(scene("a a.as zero 10 0 0 0"))}});
         },
         kPlay,
         1,
         {"main.demo: line 4: expected the scene's start time (a number), found \"zero\"",
          "Error: Error loading demo"}},
        {"a scriplet that does not decompress",
         [&](HostilePackages& t) {
             // An LZMA package, so that a.as is stored compressed and damageEntry can alter byte 8
             // of its block.
             const fs::path p = t.package(
                 "lzma", {{"main.demo", oneScene()}, {"a.as", repeat("void render(float t) {}\n", 40)}},
                 true);
             damageEntry(p, "a.as",
                         [](std::string& stored) { stored[8] = 9; });  // lc = 9: no LZMA stream has that
             return p;
         },
         kPlay,
         255,
         {"\"a.as\": unsupported LZMA properties", "scriplet a.as (damaged in the package)",
          "Error compiling scene (a) - Abort"}},
        {"an empty splash picture",
         [](HostilePackages& t) {
             return t.package("empty_splash", {{"main.demo", oneScene()}, {"splash.jpg", ""}});
         },
         kPlay,
         1,
         {"splash.jpg (empty)", "Error loading demo.dat (splash)"}},
        {"start-up pictures missing, checked",
         [](HostilePackages& t) {
             const fs::path main =
                 t.loose("no_pictures", {{"main.demo", oneScene()}, {"a.as", "void render(float t) {}\n"}});
             // One picture goes missing and another no longer decodes; the check reports both and
             // counts 2 problems.
             fs::remove(main.parent_path() / "loader_bar.jpg");
             test::writeFile(main.parent_path() / "loader.jpg", "not a picture");
             return main;
         },
         kCheck,
         1,
         {"loader_bar.jpg: loader_bar.jpg (not found); the player needs it to start",
          "loader.jpg: does not decode", "2 problems"}},
        {"a package holding an entry twice",
         [](HostilePackages& t) {
             // Built by hand so that a.as appears twice, the second time holding just 'x'. The
             // package is written, but the check rejects it.
             std::vector<demopack::PackedFile> entries;
             for (const auto& [file, text] :
                  withPictures({{"main.demo", oneScene()}, {"a.as", "void render(float t) {}\n"}}))
                 entries.push_back({file, {text.begin(), text.end()}});
             entries.push_back({"a.as", {'x'}});
             const fs::path path = t.root / "demos" / "twice.dat";
             fs::create_directories(path.parent_path());
             std::string error;
             EXPECT_TRUE(demopack::writePackage(path.string(), entries, {}, error)) << error;
             return path;
         },
         kCheck,
         1,
         {"\"a.as\": duplicate entry"}},
        // ---- music ----
        {"music that is not there, checked",
         [](HostilePackages& t) {
             return t.package(
                 "no_music",
                 {{"main.demo", oneScene()},
                  {"a.as", "void init() { startMusic(\"tune.ogg\"); }\nvoid render(float t) {}\n"}});
         },
         kCheck,
         1,
         {"music tune.ogg: tune.ogg (not in the package)"}},
        {"music with damaged headers, played",
         [&](HostilePackages& t) {
             return t.package(
                 "broken_music",
                 {{"main.demo", oneScene()},
                  {"tune.ogg", std::string(brokenOgg.begin(), brokenOgg.end())},
                  {"a.as", "void init() { startMusic('tune.ogg'); }\nvoid render(float t) {}\n"}});
         },
         kPlay,
         255,
         {"AUDIO: [tune.ogg] BASS load error (not a stream:", "Error loading music (tune.ogg) - Abort"}},
        {"damaged music positioned while it plays",
         [&](HostilePackages& t) {
             // Damaged differently from brokenOgg; seeking forward, to a fixed point and back to 0
             // on every frame must still let the render finish.
             const sound::test::Bytes granules = sound::test::damagedOgg(goodOgg, 1);
             return t.package(
                 "seeking_music",
                 {{"main.demo", oneScene()},
                  {"tune.ogg", std::string(granules.begin(), granules.end())},
                  {"a.as",
                   "void init() { startMusic('tune.ogg'); }\n"
                   "void render(float t) { seekMusic(t * 7); seekMusic(2.9); seekMusic(0); }\n"}});
         },
         kPlay,
         0,
         {"wrote 3 frames"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no demos and no output, so what one case leaves behind cannot show
        // up in the next case's snapshot.
        fs::remove_all(root / "demos");
        fs::remove_all(root / "out");
        const fs::path demo = c.prepare(*this);
        // home is never cleared between cases, so everything written there adds up for the count
        // after the loop.
        std::vector<fs::path> allowed = {home, root / "out"};
        if (c.writesIntoDemoFolder) allowed.push_back(demo.parent_path());
        // Taken after prepare, so the demo's own files and links are part of the state that must
        // stay unchanged.
        const std::vector<std::string> before = snapshot(root, allowed);
        const ProcessRun result =
            run((std::string(c.mode) == kCheck ? std::string(kCheck) + " '" + demo.string() + "'"
                                               : "'" + demo.string() + "' " + c.mode));
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        for (const std::string& fragment : c.said)
            EXPECT_NE(result.output.find(fragment), std::string::npos) << fragment << "\n" << result.output;
        for (const std::string& fragment : c.unsaid)
            EXPECT_EQ(result.output.find(fragment), std::string::npos) << result.output;
        EXPECT_EQ(snapshot(root, allowed), before) << "something outside the demo's write folder changed";
        // Checked separately, so that the viewer's file is also verified in a case that excuses
        // its own demo folder from the snapshot.
        EXPECT_EQ(test::readFile(work / "victim.txt"), "the viewer's own file");
    }
    // The package that wrote got a folder of its own below the user's data directory, and only that.
    int written = 0;
    // Counts only the two names the writing package used, across all cases together. Any other
    // case that wrote either name would raise the count above 2.
    for (const auto& entry : fs::recursive_directory_iterator(home))
        written += entry.is_regular_file() &&
                   (entry.path().filename() == "victim.txt" || entry.path().filename() == ".hidden_rc");
    EXPECT_EQ(written, 2);
}

}  // namespace
