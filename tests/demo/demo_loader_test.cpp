/*
 * These tests drive demo::Demo::load through DemoFixture. Each one writes a description and its
 * scriplets into the scratch folder, loads it, and checks the layers, the scene index, the externs
 * set on the script host, and the messages passed to onLoadMessage. Two formats load. The block
 * format has a version line, then {LAYER blocks of {SCENE blocks, then {TIMETAGS, {LIGHTS and an
 * optional {PRTPOOL. Version 4 is read as counts in place of markers. Compile failures end the
 * process unless onCompileError and onMissingScriplet collect them.
 */
#include "demo/demo.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "demo/joystick_sequence.h"
#include "demo_fixture.h"
#include "render/light_schemes.h"
#include "render/prt_pool.h"

namespace {

using test::DemoFixture;

// A block-format description: `layers` is the text between the first "{LAYER" and the layer list's end.
std::string blockFile(const std::string& layers, const std::string& tags = "",
                      const std::string& afterTags = "\n{LIGHTS\n}LIGHTS\n") {
    return "5\n{LAYER\n" + layers + "{TIMETAGS\n" + tags + "}TIMETAGS\n" + afterTags;
}

// The header is the scene name, the scriplet, then numbers. The error messages show that the third
// and fourth fields are the start and end times and the fifth is the camera flag. Any setting
// lines sit between the header and "}SCENE".
std::string scene(const std::string& header, const std::string& settings = "") {
    return "{SCENE\n" + header + "\n" + settings + "}SCENE\n";
}

TEST_F(DemoFixture, MarkerRulesAndTheirMessages) {
    write("a.as", recordingScriplet("a"));
    const std::string okLayer = scene("a a.as 0 10 0 0 0") + "}LAYER\n";
    struct Case {
        const char* what;
        std::string file;
        bool loads;
        const char* message;
    };
    const Case cases[] = {
        {"plain", blockFile(okLayer), true, ""},
        {"markers inside text",
         "5 trailing words\nxx {LAYER yy\n{SCENE here\na a.as 0 10 0 0 0\n--}SCENE--\n"
         "  }LAYER\n{TIMETAGS!\n}TIMETAGS\n\n=={LIGHTS==\n}LIGHTS\n",
         true, ""},
        {"no file end of line", "5\n{LAYER\n}LAYER\n{TIMETAGS\n}TIMETAGS\n\n{LIGHTS\n}LIGHTS", true, ""},
        {"{LAYER not on the second line", "5\n\n{LAYER\n}LAYER\n", false,
         "line 2: Error searching for {LAYER\n"},
        {"scene without its end", "5\n{LAYER\n{SCENE\na a.as 0 10 0 0 0\n}LAYER\n", false,
         "line 5: Error searching for }SCENE\n"},
        {"layer without its end", "5\n{LAYER\n{SCENE\na a.as 0 10 0 0 0\n}SCENE\nstray\n", false,
         "line 6: Error searching for }LAYER\n"},
        {"no time tags", "5\n{LAYER\n}LAYER\n{TIMETAG\n", false, "line 4: Error searching for {TIMETAGS\n"},
        {"lights right after the tags", blockFile("}LAYER\n", "", "{LIGHTS\n}LIGHTS\n"), false,
         "line 7: Error searching for {LIGHTS\n"},
        {"version 7", "7\n{LAYER\n}LAYER\n", false,
         "line 1: format version 7 is newer than this player reads (1 to 6)\n"},
        {"truncated scene header", "5\n{LAYER\n{SCENE\na a.as 0", false,
         "line 4: expected the scene's end time (a number), but the text ends\n"},
        {"recursive include", blockFile(scene("i INCLUDE:inner.demo 0 10 0 0 0") + "}LAYER\n"), false,
         "line 4: Dont event think of recursive demo inclusions !  Abort\nline 4: Error loading include i\n"},
        {"old format include", blockFile(scene("i INCLUDE:old.demo 0 10 0 0 0") + "}LAYER\n"), false,
         "line 1: CANNOT LOAD MIXED OLD FORMAT DEMOFILE IN INCLUDE MODE\nline 4: Error loading include i\n"},
    };
    write("inner.demo", blockFile(scene("x INCLUDE:other.demo 0 1 0 0 0") + "}LAYER\n"));
    write("old.demo", "4\n0\n0\n0\n0\n");
    int n = 0;
    for (const Case& c : cases) {
        // A file name per case: the store caches what it has read.
        const std::string name = "case" + std::to_string(n++) + ".demo";
        write(name, c.file);
        messages.clear();
        EXPECT_EQ(demo->load(name), c.loads) << c.what;
        EXPECT_EQ(messages, c.message) << c.what;
    }
    EXPECT_FALSE(demo->load("missing.demo"));
}

// Every description that does not load says which file, which line and what should have stood there;
// files that cannot be read say why, includes that leave the demo are refused by name.
TEST_F(DemoFixture, DescriptionErrorsSayWhereAndWhatWasExpected) {
    write("a.as", recordingScriplet("a"));
    write("empty.demo", "");
    // A real file beside the demo's folder, so the refusal is by name and not for want of the file; it
    // goes with the test, whatever the outcome.
    write("../outside.demo", blockFile("}LAYER\n"));
    // The file sits outside the TempDir, which only removes its own tree, so this guard deletes it
    // even when an expectation fails.
    struct RemoveOnExit {
        std::filesystem::path path;
        ~RemoveOnExit() { std::filesystem::remove(path); }
    } outside{dir.path().parent_path() / "outside.demo"};
    const struct {
        const char* what;
        std::string file;
        std::string messages;  // file: message, one per line
    } cases[] = {
        {"a word for a number", blockFile(scene("a a.as zero 10 0 0 0") + "}LAYER\n"),
         "main: line 4: expected the scene's start time (a number), found \"zero\""},
        {"a fraction for a count", blockFile(scene("a a.as 0 10 1.5 0 0") + "}LAYER\n"),
         "main: line 4: expected the scene's camera flag (a whole number), found \".5\""},
        {"a camera path cut short", blockFile("{SCENE\ncam x 0 10 0 1 0\n1 2 three\n}SCENE\n}LAYER\n"),
         "main: line 5: expected the rest of a camera path record (numbers)"},
        {"the text ends in the tags", "5\n{LAYER\n}LAYER\n{TIMETAGS\nintro 1.5\n",
         "main: the text ends inside the {TIMETAGS block: no }TIMETAGS after it"},
        {"a light scheme with a bad count", blockFile("}LAYER\n", "", "\n{LIGHTS\nsun 0 x\n}LIGHTS\n"),
         "main: line 8: expected the scheme's number of lights (a whole number), found \"x\""},
        {"a line too long", "5\n" + std::string(2000, 'x') + "\n",
         "main: line 2 is longer than 1023 characters"},
        {"no version", "{LAYER\n",
         "main: line 1: expected the format version (a whole number), found \"{LAYER\""},
        {"an empty include", blockFile(scene("i INCLUDE:empty.demo 0 10 0 0 0") + "}LAYER\n"),
         "empty.demo: empty\nmain: line 4: Error loading include i"},
        {"a missing include", blockFile(scene("i INCLUDE:gone.demo 0 10 0 0 0") + "}LAYER\n"),
         "gone.demo: not found\nmain: line 4: Error loading include i"},
        {"an absolute include", blockFile(scene("i INCLUDE:/etc/hostname 0 10 0 0 0") + "}LAYER\n"),
         "/etc/hostname: refused: an absolute path, outside the demo\nmain: line 4: Error loading include i"},
        {"an include outside", blockFile(scene("i INCLUDE:..\\outside.demo 0 10 0 0 0") + "}LAYER\n"),
         "..\\outside.demo: refused: \"..\" leads out of the demo\nmain: line 4: Error loading include i"},
    };
    // This replacement prefixes each message with the file it concerns, drops trailing newlines,
    // and joins the messages with "\n" so they can be compared as one string.
    demo->onLoadMessage = [this](const std::string& file, const std::string& m) {
        messages += (messages.empty() ? "" : "\n") + file + ": " + m.substr(0, m.find_last_not_of('\n') + 1);
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "main" + std::to_string(n++);
        write(name, c.file);
        messages.clear();
        EXPECT_FALSE(demo->load(name)) << c.what;
        std::string expected = c.messages;
        // The expected text is written as "main: " and rewritten to the real file name. The search
        // then skips past the replacement. For "main3" the step is 5 + 2 = 7, the length of
        // "main3: ".
        for (size_t at = 0; (at = expected.find("main: ", at)) != std::string::npos; at += name.size() + 2)
            expected.replace(at, 6, name + ": ");
        // Only a prefix is compared, so extra messages after the expected ones do not fail the
        // case.
        EXPECT_EQ(messages.substr(0, expected.size()), expected) << c.what << "\n" << messages;
    }
    messages.clear();
    EXPECT_FALSE(demo->load("missing.demo"));
    EXPECT_EQ(messages, "missing.demo: not found");
    messages.clear();
    EXPECT_FALSE(demo->load("empty.demo"));
    EXPECT_EQ(messages, "empty.demo: empty");
}

// Scenes sort by start time and keep file order on ties. early (start 1) comes first; late, first
// and second all start at 5 and stay in file order whatever their end times. The empty middle
// layer still counts, giving 3 layers.
TEST_F(DemoFixture, ScenesKeepStartOrderAndEmptyLayersCount) {
    write("s.as", "void render(float t) {}\n");
    write("main.demo", blockFile(scene("late s.as 5 10 0 0 0") + scene("first s.as 5 9 0 0 0") +
                                 scene("early s.as 1 2 0 0 0") + scene("second s.as 5 8 0 0 0") + "}LAYER\n" +
                                 "{LAYER\n}LAYER\n{LAYER\n" + scene("top s.as 0 1 0 0 0") + "}LAYER\n"));
    ASSERT_TRUE(demo->load("main.demo")) << messages;
    EXPECT_EQ(layerNames(0), "early late first second");
    ASSERT_EQ(demo->layers.size(), 3u);
    EXPECT_TRUE(demo->layers[1].empty());
    EXPECT_EQ(layerNames(2), "top");
    EXPECT_EQ(demo->findScene("top").start, 0);
    // A lookup that misses returns the shared nullScene, never a null reference.
    EXPECT_EQ(&demo->findScene("nothing"), &demo->nullScene);
    EXPECT_EQ(demo->nullScene.name, "NoScene");
}

// Windows editors may save a description with a UTF-8 byte-order mark before its version number.
TEST_F(DemoFixture, AByteOrderMarkBeforeTheDescriptionIsNotRead) {
    write("s.as", "void render(float t) {}\n");
    // These are the three bytes of the UTF-8 byte-order mark; the loader must skip them before
    // reading the version.
    write("main.demo", "\xEF\xBB\xBF" + blockFile(scene("only s.as 1 2 0 0 0") + "}LAYER\n"));
    ASSERT_TRUE(demo->load("main.demo")) << messages;
    EXPECT_EQ(layerNames(0), "only");
}

TEST_F(DemoFixture, DuplicateNamesIndexTheLastAndUniqueNamesCount) {
    write("s.as", "void render(float t) {}\n");
    write("main.demo", blockFile(scene("twin s.as 0 1 0 0 0") + scene("twin s.as 3 4 0 0 0") +
                                 "}LAYER\n{LAYER\n" + scene("twin s.as 1 2 0 0 0") + "}LAYER\n"));
    ASSERT_TRUE(demo->load("main.demo"));
    // The index keeps the last entry in layer order: the layer-1 twin, which starts at 1.
    EXPECT_EQ(demo->findScene("twin").start, 1) << "the last in layer order wins";
    // A name already in use gets "_1" appended; a free name is returned unchanged.
    EXPECT_EQ(demo->makeUniqueSceneName("twin"), "twin_1");
    EXPECT_EQ(demo->makeUniqueSceneName("solo"), "solo");
}

TEST_F(DemoFixture, SettingsAndDefaultExterns) {
    write("s.as", "extern float speed = 1;\nextern string label;\nvoid render(float t) {}\n");
    // One space separates a setting's name from its value, and the rest of the line is kept as the
    // value, spaces included. The "__" settings set scene flags rather than externs, and the
    // "script_" settings fill the scene's own values.
    write("main.demo", blockFile(scene("a s.as 2 8 6 0 0",
                                       "speed  2.5\r\nlabel x y\n__locked 1\n__disabled 1\n"
                                       "script_tag_start drop\nscript_pos_x 4\n") +
                                 "}LAYER\n"));
    ASSERT_TRUE(demo->load("main.demo")) << messages;
    const demo::Scene& a = demo->findScene("a");
    EXPECT_TRUE(a.locked);
    EXPECT_FALSE(a.enabled);
    EXPECT_EQ(a.tagStart, "drop");
    std::string value;
    ASSERT_TRUE(host->getExternText("a", "speed", value));
    EXPECT_EQ(value, " 2.5") << "two spaces keep one, and the carriage return goes";
    ASSERT_TRUE(host->getExternText("a", "label", value));
    EXPECT_EQ(value, "x y");
    float f = 0;
    ASSERT_TRUE(host->getExternFloat("script_pos_x", "a", f));
    EXPECT_EQ(f, 4);
    // script_dir_x is not in the settings, so it keeps its default of 1; script_time_end takes the
    // scene's end, 8.
    ASSERT_TRUE(host->getExternFloat("script_dir_x", "a", f));
    EXPECT_EQ(f, 1);
    ASSERT_TRUE(host->getExternFloat("script_time_end", "a", f));
    EXPECT_EQ(f, 8);
}

// inc.demo's latest end, 120, is its length. Placed at 30..60, it is scaled by 30/120 = 0.25. So
// mid (60..90) becomes 30 + 15 = 45 to 30 + 22.5 = 52.5, and tag beat at 60 becomes 45. Included
// scenes are renamed "<include>_<name>".
TEST_F(DemoFixture, AnIncludeIsSqueezedIntoItsScene) {
    write("s.as", "void render(float t) {}\n");
    write("inc.demo", blockFile(scene("long s.as 0 120 0 0 0") + "}LAYER\n{LAYER\n" +
                                    scene("mid s.as 60 90 0 0 0") + "}LAYER\n",
                                "beat 60\n"));
    write("short.demo", blockFile(scene("blip s.as 0 0.5 0 0 0") + "}LAYER\n"));
    // The first layer holds a scene of its own, to put the include on layer 1.
    write("main.demo", blockFile(scene("pad s.as 0 1 0 0 0") + "}LAYER\n{LAYER\n" +
                                 scene("inc.demo INCLUDE:inc.demo 30 60 0 0 0") +
                                 scene("other INCLUDE:short.demo 100 110 0 0 0") + "}LAYER\n"));
    ASSERT_TRUE(demo->load("main.demo")) << messages;

    const demo::Scene& mid = demo->findScene("inc.demo_mid");
    EXPECT_FLOAT_EQ(mid.start, 45);
    EXPECT_FLOAT_EQ(mid.end, 52.5);
    EXPECT_EQ(mid.includeName, "inc.demo");
    // The include's layer 0 lands on the including layer (1), and its layer 1 lands on layer 2.
    EXPECT_EQ(demo->sceneIndex.at("inc.demo_mid").layer, 2)
        << "include layer 1 lands after the including layer";
    EXPECT_EQ(demo->sceneIndex.at("inc.demo_long").layer, 1);

    // The including scene stays in the index under its own name as a placeholder that records the
    // include's length and the time it is given.
    const demo::Scene& placeholder = demo->findScene("inc.demo");
    EXPECT_TRUE(placeholder.isPlaceholder);
    EXPECT_EQ(placeholder.includeName, "INCLUDE");
    EXPECT_FLOAT_EQ(placeholder.includeLength, 120);
    EXPECT_FLOAT_EQ(placeholder.includeDuration, 30);
    EXPECT_FLOAT_EQ(demo->timeTag("beat"), 45);
    EXPECT_EQ(demo->timeTagSources.at("beat"), "inc.demo");
    EXPECT_TRUE(demo->includedFiles.count("inc.demo"));

    // short.demo's only scene ends at 0.5 s, so the include measures one second over ten.
    const demo::Scene& blip = demo->findScene("short.demo_blip");
    // Scale 10 / 1 = 10, so 100 + 0.5 × 10 = 105.
    EXPECT_FLOAT_EQ(blip.end, 105);
    EXPECT_EQ(demo->includeTimeScale, 1) << "include state is put back";
    EXPECT_TRUE(demo->includeNamePrefix.empty());
}

// The SEQDATA scene's playback and record ids attach to slot 1. The files for 00, 01 and 03 exist,
// but reading stops at the missing 02, so only two slots load.
TEST_F(DemoFixture, SequenceFilesStopAtTheFirstGap) {
    write("s.as", "void render(float t) {}\n");
    write(
        "main.demo",
        blockFile(scene("pad SEQDATA:1 0 100 2 0 0", "jstk_playback_id 3\njstk_record_id 7\n") + "}LAYER\n"));
    std::string stateText = "1";
    // Twelve button triples, with button 2 pressed, then axis values starting at 0.5; both entries
    // (times 0 and 2.5) use the same state.
    for (int b = 0; b < 12; ++b) stateText += b == 2 ? " 1 500 100" : " 0 0 0";
    stateText += " 0.5 0 0 0  0 0 0  0  0 0  0";
    for (const char* n : {"00", "01", "03"})
        write(std::string("main.demo.seq.") + n, "1 9 2\n0 " + stateText + "\n2.5 " + stateText + "\n");
    ASSERT_TRUE(demo->load("main.demo")) << messages;
    ASSERT_EQ(demo->sequences.size(), 2u);
    const demo::SequenceSlot& slot = demo->sequences[1];
    EXPECT_EQ(slot.index, 1);
    EXPECT_EQ(slot.sequenceId, 9);
    EXPECT_EQ(slot.playbackId, 3);
    EXPECT_EQ(slot.recordId, 7);
    ASSERT_EQ(slot.entries.size(), 2u);
    EXPECT_TRUE(slot.entries[1].state.buttons[2].pressed);
    EXPECT_EQ(slot.entries[1].state.axes[0], 0.5f);
    EXPECT_EQ(demo->sequences[0].playbackId, 0) << "slot 0 has no scene";
}

// A second pool entry named "ball" leaves the first in place, since meshPath is still ball.x.
// keptText holds the rest of the numbers line, with its leading space. For lights, the later
// "warm" scheme replaces the earlier one.
TEST_F(DemoFixture, PoolAndLightSchemes) {
    const std::string pool =
        "{PRTPOOL\nball\nmeshes\\ball.x\n\nprt\\ball.prt\nsoft\n1024 2 36 6 3 1\n"
        "1 4 0 3 1 5 0.05 0.0001 kept text\n7 8\nball\nother.x\n\n\n\n1 1 1 1 1 0\n0 0\n}PRTPOOL\n";
    const std::string lights =
        "{LIGHTS\nwarm 0 2\n1 1 0.5 0.25 1 0 10 0 3\n2 0 0 1 1 5 5 5 1\n"
        "cold 0 0\nwarm 0 1\n0 1 1 1 1 0 0 0 0\n}LIGHTS\n";
    write("main.demo", blockFile("}LAYER\n", "", pool + lights));
    ASSERT_TRUE(demo->load("main.demo")) << messages;
    ASSERT_EQ(render::renderState.prtPool.size(), 1u);
    const render::PrtPoolEntry& ball = render::renderState.prtPool.at("ball");
    EXPECT_EQ(ball.meshPath, "meshes\\ball.x");
    EXPECT_EQ(ball.prtFilePath, "prt\\ball.prt");
    EXPECT_EQ(ball.lightingName, "soft");
    EXPECT_EQ(ball.bounceCount, 2);
    EXPECT_EQ(ball.refineMaxSubdivision, 4);
    EXPECT_FLOAT_EQ(ball.adaptiveThreshold, 0.0001f);
    EXPECT_EQ(ball.keptText, " kept text");
    EXPECT_EQ(ball.keptValues[1], 8);
    EXPECT_TRUE(ball.prepared);

    auto& schemes = render::renderState.lightSchemes;
    ASSERT_EQ(schemes.size(), 2u);
    ASSERT_EQ(schemes.at("warm").lights.size(), 1u) << "a later scheme of the same name replaces it";
    EXPECT_EQ(schemes.at("warm").lights[0].kind, 0);
    EXPECT_TRUE(schemes.at("cold").lights.empty());
}

// Count format (version 4): the scenes still sort by start, so b (start 1) comes before a (start
// 5). b is read as a curve scene with two points. A tag that was never defined reads as 0.
TEST_F(DemoFixture, CountFormat) {
    write("s.as", "void render(float t) {}\n");
    write("main.demo",
          "4\n2\n2\na s.as 5 10 1 0 0\nspeed 3\nb s.as 1 4 0 0 1\n2 1 2\n0 0 1\n1 10 1\n0\n1\ndrop "
          "12.5\n0\n1\nwarm 0 0\n");
    ASSERT_TRUE(demo->load("main.demo")) << messages;
    EXPECT_EQ(layerNames(0), "b a");
    EXPECT_TRUE(demo->findScene("b").isCurve);
    EXPECT_EQ(demo->findScene("b").curve.points.size(), 2u);
    EXPECT_FLOAT_EQ(demo->timeTag("drop"), 12.5);
    EXPECT_EQ(demo->timeTag("undefined"), 0);
    EXPECT_TRUE(render::renderState.lightSchemes.count("warm"));
    std::string speed;
    EXPECT_TRUE(host->getExternText("a", "speed", speed));
    EXPECT_EQ(speed, "3");
}

// A scene that cannot be compiled, or whose scriplet cannot be read, cannot play: the program ends
// with the details on lines of their own before the report, unless a tool collects them.
TEST_F(DemoFixture, CompileErrorsAndUnreadableScripletsEndTheProgramUnlessCollected) {
    write("bad.as", "extern float speed = 1;\nvoid render(float t) {\n  nonsense\n}\n");
    write("empty.as", "");
    write("main.demo", blockFile(scene("bad bad.as 0 1 0 0 0") + scene("gone missing.as 0 1 0 0 0") +
                                 scene("void empty.as 0 1 0 0 0") + "}LAYER\n"));
    std::string collected;
    demo->onCompileError = [&](const std::string& s, const std::string& f, const std::string& e) {
        collected += s + " (" + f + "): " + e;
    };
    demo->onMissingScriplet = [&](const std::string& s, const std::string& f, const std::string& why) {
        collected += s + " (" + f + "): " + why + "\n";
    };
    ASSERT_TRUE(demo->load("main.demo"));
    // The compile callback adds no newline of its own, while the missing-scriplet one does, so the
    // compiler's details keep their own line breaks.
    EXPECT_NE(collected.find("bad (bad.as): Syntax error in script\nbad.as (4, 1) : Error   : Expected ';'"),
              std::string::npos)
        << collected;
    EXPECT_NE(collected.find("gone (missing.as): missing.as (not found)"), std::string::npos) << collected;
    EXPECT_NE(collected.find("void (empty.as): empty.as (empty)"), std::string::npos) << collected;
    EXPECT_FALSE(demo->findScene("bad").compiled);
    EXPECT_FALSE(demo->findScene("gone").compiled);

    demo->onCompileError = nullptr;
    demo->onMissingScriplet = nullptr;
    write("again.demo", blockFile(scene("bad bad.as 0 1 0 0 0") + "}LAYER\n"));
    EXPECT_EXIT(demo->load("again.demo"), ::testing::ExitedWithCode(255),
                "Error compiling scene \\(bad\\) - Abort");
    write("gone.demo", blockFile(scene("gone missing.as 0 1 0 0 0") + "}LAYER\n"));
    EXPECT_EXIT(demo->load("gone.demo"), ::testing::ExitedWithCode(255),
                "Error compiling scene \\(gone\\) - Abort");
}

// The details go to stdout before the report, each on its own line: the compiler's message with the
// file and line, the offending line, and the caret.
TEST_F(DemoFixture, CompileErrorDetailsKeepTheirLines) {
    write("bad.as", "extern float speed = 1;\nvoid render(float t) {\n  int x = 1 +;\n}\n");
    write("main.demo", blockFile(scene("bad bad.as 0 1 0 0 0") + "}LAYER\n"));
    demo->onCompileError = nullptr;
    // load ends the process, so a forked child runs it with stdout and stderr sent to files.
    // _Exit(0) is reached only if load returns, which then fails the 255 check. The child exits
    // with the parent's TempDir still in place; the directory belongs to the parent, which removes
    // it.
    const pid_t child = fork();
    if (child == 0) {
        std::freopen((dir / "out.txt").c_str(), "w", stdout);
        std::freopen((dir / "err.txt").c_str(), "w", stderr);
        demo->load("main.demo");
        std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255);
    // The caret sits under column 14, the ';' the compiler reported, below a copy of the offending
    // line.
    EXPECT_EQ(test::readFile(dir / "out.txt"),
              "DEMO: scene bad (bad.as):\n"
              "Syntax error in script\n"
              "bad.as (3, 14) : Error   : Expected expression value\n"
              "bad.as (3, 14) : Error   : Instead found ';'\n"
              "  int x = 1 +;\n"
              "             ^\n");
    EXPECT_EQ(test::readFile(dir / "err.txt"), "Demo Error: Error compiling scene (bad) - Abort\n");
}

}  // namespace
