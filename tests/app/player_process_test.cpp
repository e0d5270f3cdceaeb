// The player run as a program: its failure table (texts and exit codes) and offline rendering. Each case
// runs in a fresh folder of loose files, without a display.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "../common/command_run.h"
#include "platform/dx/image.h"

namespace {

namespace fs = std::filesystem;

const std::string kPlayer = DP_BINARY_DIR "/src/app/demoplayer";
const std::string kShowcase = DP_SOURCE_DIR "/examples/showcase";
constexpr const char* kDescription = "5\n{LAYER\n}LAYER\n{TIMETAGS\n}TIMETAGS\n-\n{LIGHTS\n}LIGHTS\n";
// Scene "clear" playing s.as for ever.
constexpr const char* kOneScene =
    "5\n{LAYER\n{SCENE\nclear s.as 0 -1 0 0 0\n}SCENE\n}LAYER\n{TIMETAGS\n}TIMETAGS\n-\n{LIGHTS\n}LIGHTS\n";

using ProcessRun = test::CommandRun;

// Runs the player in `folder` with no display and `environment` added; captures what it prints.
ProcessRun runPlayer(const fs::path& folder, const std::string& arguments,
                     const std::string& environment = "") {
    return test::runCommand("cd '" + folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                            environment + " '" + kPlayer + "' " + arguments);
}

// The environment that turns the leak check off in a child built with AddressSanitizer, keeping its other
// options (the child still stops at the first memory error).
std::string withoutLeakCheck() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return "ASAN_OPTIONS='" + (options && *options ? std::string(options) + ":" : std::string()) +
           "detect_leaks=0'";
}

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class PlayerProcess : public ::testing::Test {
public:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("player_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The showcase's pictures and a scene-less description in `where`.
    void looseDemo(const fs::path& where, const std::string& description = kDescription) {
        fs::create_directories(where);
        for (const char* picture : {"splash.jpg", "loader.jpg", "loader_bar.jpg"})
            fs::copy_file(fs::path(kShowcase) / picture, where / picture,
                          fs::copy_options::overwrite_existing);
        writeText(where / "main.demo", description);
    }

    fs::path folder;
};

// Every start-up failure the player can meet on this platform, with the text it shows and its exit code.
TEST_F(PlayerProcess, StartUpFailuresReportTheirTextAndExitCode) {
    struct Case {
        const char* name;
        std::function<void(PlayerProcess&)> prepare;
        std::string arguments;
        std::string environment;
        int exitCode;
        const char* text;
    };
    const Case cases[] = {
        {"bad option", [](PlayerProcess&) {}, "--frobnicate", "", 2,
         "demoplayer: unknown option --frobnicate"},
        {"no demo.dat", [](PlayerProcess&) {}, "", "", 1, "Exiting Demo (Failure): Error reading demo.dat"},
        {"named package missing", [](PlayerProcess&) {}, "other.dat", "", 1,
         "Exiting Demo (Failure): Error reading demo.dat"},
        {"not a package", [](PlayerProcess& t) { writeText(t.folder / "demo.dat", "plain text"); }, "", "", 1,
         "Exiting Demo (Failure): Error reading demo.dat"},
        {"'.dat' in a description name means a package", [](PlayerProcess& t) { t.looseDemo(t.folder); },
         "main.dat.demo", "", 1, "Exiting Demo (Failure): Error reading demo.dat"},
        {"no splash", [](PlayerProcess& t) { writeText(t.folder / "main.demo", kDescription); }, "main.demo",
         "", 1, "Exiting Demo (Failure): Error loading demo.dat (splash)"},
        {"splash does not decode",
         [](PlayerProcess& t) {
             t.looseDemo(t.folder);
             writeText(t.folder / "splash.jpg", "JFIF? no");
         },
         "main.demo", "", 1, "Exiting Demo (Failure): Error loading demo.dat (iPicture splash)"},
        {"mode outside the list", [](PlayerProcess& t) { t.looseDemo(t.folder); },
         "main.demo --headless --mode 1000x700 --screenshot 0 shot.png", "", 1,
         "Exiting Demo (Failure): Unable to translate video mode selection."},
        // After the refused context the player terminates the EGL display, which unloads the driver; on some
        // CPUs the driver's code leaks a block on that path, and with its module gone no suppression can name
        // it. This case is about the failure's text and exit code, so its child alone runs without the leak
        // check.
        {"no OpenGL 3.3", [](PlayerProcess& t) { t.looseDemo(t.folder); },
         "main.demo --screenshot 0 shot.png", "MESA_GL_VERSION_OVERRIDE=3.1 " + withoutLeakCheck(), 1,
         "Exiting Demo (Failure): Failed to init Direct3D 9 device"},
        {"description missing",
         [](PlayerProcess& t) {
             t.looseDemo(t.folder);
             fs::remove(t.folder / "main.demo");
         },
         "main.demo --screenshot 0 shot.png", "", 1, "Error: Error loading demo"},
        {"description of a future format", [](PlayerProcess& t) { t.looseDemo(t.folder, "9\n{LAYER\n"); },
         "main.demo --screenshot 0 shot.png", "", 1, "Error: Error loading demo"},
        {"loader picture missing",
         [](PlayerProcess& t) {
             t.looseDemo(t.folder);
             fs::remove(t.folder / "loader.jpg");
         },
         "main.demo --screenshot 0 shot.png", "", 255,
         "Demo Error: Error loading texture (loader.jpg) - Abort"},
        // Only a live reload survives a scene's missing file; starting and playing do not.
        {"scene init asks for a missing picture",
         [](PlayerProcess& t) {
             t.looseDemo(t.folder, kOneScene);
             writeText(t.folder / "s.as",
                       "texture p;\nvoid init() { p = createTextureFromFile(\"p.bmp\"); }\n"
                       "void render(float t) {}\n");
         },
         "main.demo --screenshot 0 shot.png", "", 255, "Demo Error: Error loading texture (p.bmp) - Abort"},
        {"scene render asks for a missing mesh",
         [](PlayerProcess& t) {
             t.looseDemo(t.folder, kOneScene);
             writeText(t.folder / "s.as",
                       "mesh m;\nvoid render(float t) { m = createMeshFromFile(\"m.x\"); }\n");
         },
         "main.demo --screenshot 0 shot.png", "", 255, "Demo Error: Error loading mesh (m.x) - Abort"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.prepare(*this);
        const ProcessRun run = runPlayer(folder, c.arguments, c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(c.text), std::string::npos) << c.name << "\n" << run.output;
        EXPECT_FALSE(fs::exists(folder / "shot.png")) << c.name;
    }
}

dx::Image readPicture(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    dx::Image image;
    std::string error;
    dx::decodeImage(bytes.data(), bytes.size(), image, error);
    return image;
}

uint32_t firstPixel(const fs::path& png) {
    const dx::Image image = readPicture(png);
    return image.empty() ? 0 : image.pixel(0, 0);
}

TEST_F(PlayerProcess, RenderWritesOneFramePerStepOfTheFixedClock) {
    looseDemo(folder);
    const ProcessRun run = runPlayer(folder, "main.demo --headless --render frames --fps 30 --from 0 --to 2");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(folder / "frames"))
        frames += entry.path().extension() == ".png";
    EXPECT_EQ(frames, 60);
    EXPECT_TRUE(fs::exists(folder / "frames" / "frame_000059.png"));
    // The empty timeline clears to the demo's dark blue.
    EXPECT_EQ(firstPixel(folder / "frames" / "frame_000000.png"), 0xff000040u);
    EXPECT_NE(run.output.find("wrote 60 frames to frames"), std::string::npos) << run.output;
}

// A description of `layers` (each a list of "name start end" scenes, all playing the scriplet s.as).
std::string describe(const std::vector<std::vector<std::string>>& layers) {
    std::string text = "5\n";
    for (const auto& layer : layers) {
        text += "{LAYER\n";
        for (const std::string& scene : layer)
            text += "{SCENE\n" + scene.substr(0, scene.find(' ')) + " s.as" + scene.substr(scene.find(' ')) +
                    " 0 0 0\n}SCENE\n";
        text += "}LAYER\n";
    }
    return text + "{TIMETAGS\n}TIMETAGS\n-\n{LIGHTS\n}LIGHTS\n";
}

int countFrames(const fs::path& folder) {
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(folder)) frames += entry.path().extension() == ".png";
    return frames;
}

// 16-bit stereo at 44100 Hz after a 44-byte header.
double wavSeconds(const fs::path& wav) {
    return double(fs::file_size(wav) - 44) / (44100.0 * 4.0);
}

TEST_F(PlayerProcess, RenderWithoutToRendersTheWholeTimelineAtAnySize) {
    looseDemo(folder, describe({{"long 0 12", "early 1 4"}, {"middle 2 9.5"}}));
    writeText(folder / "s.as", "void render(float t) {}\n");
    const ProcessRun run = runPlayer(folder, "main.demo --headless --render frames --fps 5 --size 96x54");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countFrames(folder / "frames"), 60) << "12 s at 5 fps";
    EXPECT_TRUE(fs::exists(folder / "frames" / "frame_000059.png"));
    EXPECT_NE(run.output.find("rendering 0.000 s to 12.000 s (the end of the last scene)"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("frame 60/60  t 11.80 s"), std::string::npos) << run.output;
    const dx::Image last = readPicture(folder / "frames" / "frame_000059.png");
    EXPECT_EQ(last.width, 96);
    EXPECT_EQ(last.height, 54);
    EXPECT_EQ(last.pixel(95, 53), 0xff000040u);
    ASSERT_TRUE(fs::exists(folder / "frames.wav")) << "a silent demo still gets its sound track";
    EXPECT_NEAR(wavSeconds(folder / "frames.wav"), 12.0, 1.0 / 44100);
    EXPECT_NE(run.output.find("wrote the sound to " + (folder / "frames.wav").string()), std::string::npos)
        << run.output;
}

TEST_F(PlayerProcess, EndDemoStopsAWholeDemoRender) {
    looseDemo(folder, describe({{"forever 0 -1"}}));
    writeText(folder / "s.as", "void render(float t) { if (t >= 3) endDemo(); }\n");
    const ProcessRun run = runPlayer(folder, "main.demo --headless --render frames --fps 5");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countFrames(folder / "frames"), 16) << "0 s to 3 s at 5 fps, the frame at 3 s included";
}

TEST_F(PlayerProcess, HeadlessWithoutRenderFilmsTheWholeDemoBesideItsFolder) {
    const fs::path demoFolder = folder / "flight";
    looseDemo(demoFolder, describe({{"only 0 2"}}));
    writeText(demoFolder / "s.as", "void render(float t) {}\n");
    std::vector<fs::path> before;
    for (const auto& entry : fs::recursive_directory_iterator(demoFolder)) before.push_back(entry.path());
    const ProcessRun run = runPlayer(demoFolder, "main.demo --headless --fps 5 --size 32x18");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const bool video = std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
    const fs::path out = folder / (video ? "flight.mp4" : "flight-frames");
    const size_t announced = run.output.find("rendering the whole demo to " + out.string());
    ASSERT_NE(announced, std::string::npos) << run.output;
    EXPECT_LT(announced, run.output.find("rendering 0.000 s to 2.000 s")) << "says where before it starts";
    EXPECT_TRUE(fs::exists(out));
    if (!video) {
        EXPECT_EQ(countFrames(out), 10);
    }
    std::vector<fs::path> after;
    for (const auto& entry : fs::recursive_directory_iterator(demoFolder)) after.push_back(entry.path());
    EXPECT_EQ(after, before) << "nothing is written into the demo's folder";
}

// ---- live reload ----

// The player running in the background, rendering into `frames` of its folder until stopped.
class BackgroundPlayer {
public:
    BackgroundPlayer(const fs::path& folder, const std::vector<std::string>& arguments)
        : log_(folder / "log.txt") {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            const int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::vector<char*> argv{const_cast<char*>(kPlayer.c_str())};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(kPlayer.c_str(), argv.data());
            _exit(127);
        }
    }
    ~BackgroundPlayer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string log() const {
        std::ifstream file(log_);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    // Waits up to a minute for the player to end by itself: its exit code, or -1 when it did not.
    int waitForExit() {
        int status = 0;
        const bool ended = waitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!ended) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Waits up to a minute for `done`; false when it never came.
    static bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            if (done()) return true;
            usleep(100000);
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    fs::path log_;
};

std::string frameName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", index);
    return name;
}

// The colour of frame `index` once it is complete (frames are written by several threads, so a later one
// may appear first): 0 when it never became readable.
uint32_t frameColour(const fs::path& frames, int index) {
    uint32_t colour = 0;
    BackgroundPlayer::waitFor([&] {
        if (!fs::exists(frames / frameName(index + 8))) return false;
        colour = firstPixel(frames / frameName(index));
        return colour != 0;
    });
    return colour;
}

int framesSoFar(const fs::path& frames) {
    return fs::exists(frames) ? countFrames(frames) : 0;
}

// A loose demo played headless at one frame a second for a day of demo time, the way the reload tests
// watch it: each frame is a picture of 8x8 pixels in the frames folder.
const std::vector<std::string> kWatchedPlay = {"main.demo", "--headless", "--render", "frames", "--fps",
                                               "1",         "--to",       "86000",    "--size", "8x8"};

// A scriplet that takes its picture once, in init: only a reload into that handle can change what it
// draws.
const char* const kPictureScriplet =
    "texture picture;\n"
    "void init() { picture = createTextureFromFile(\"p.bmp\"); }\n"
    "void render(float t) { picture.renderOverlay(0, 0); }\n";

std::string clearScriplet(const char* colour) {
    return std::string("void render(float t) { setClearColor(color(") + colour + ", 1)); }\n";
}

// Rewrites a file the way editors save: a new file renamed over the old one.
void saveLikeAnEditor(const fs::path& path, const std::string& text) {
    writeText(path.string() + ".new", text);
    fs::rename(path.string() + ".new", path);
}

TEST_F(PlayerProcess, ALooseDemoReloadsAChangedScripletWhilePlaying) {
    looseDemo(folder, describe({{"clear 0 -1"}}));
    writeText(folder / "s.as", clearScriplet("1, 0, 0"));
    BackgroundPlayer player(folder, kWatchedPlay);
    const fs::path frames = folder / "frames";
    ASSERT_EQ(frameColour(frames, 3), 0xffff0000u) << player.log();

    // Each change is seen within a few frames; every frame rendered after the notice shows it.
    auto changeAndSee = [&](const std::string& text, const std::string& notice, int occurrence) {
        saveLikeAnEditor(folder / "s.as", text);
        size_t at = 0;
        const bool told = BackgroundPlayer::waitFor([&] {
            const std::string log = player.log();
            at = 0;
            for (int i = 0; i < occurrence && at != std::string::npos; ++i)
                at = log.find(notice, i == 0 ? 0 : at + 1);
            return at != std::string::npos;
        });
        EXPECT_TRUE(told) << notice << "\n" << player.log();
        return frameColour(frames, framesSoFar(frames) + 12);
    };
    EXPECT_EQ(changeAndSee(clearScriplet("0, 1, 0"), "reloaded", 1), 0xff00ff00u)
        << "the new colour, no restart";
    EXPECT_EQ(changeAndSee("void render(float t) { setClearColor(color(0, 0, 1, 1)) }\n", "not reloaded", 1),
              0xff00ff00u)
        << "a broken scriplet leaves the old one running";
    const std::string log = player.log();
    EXPECT_NE(log.find((fs::canonical(folder) / "s.as").string() + ": not reloaded"), std::string::npos)
        << log;
    EXPECT_NE(log.find((fs::canonical(folder) / "s.as").string() + " (1, "), std::string::npos) << log;
    EXPECT_NE(log.find("^"), std::string::npos) << "the place of the error, with a caret: " << log;
    EXPECT_EQ(changeAndSee(clearScriplet("0, 0, 1"), "reloaded", 2), 0xff0000ffu) << "fixed: the new colour";
}

// Saves `text` as `file` like an editor, waits until the log tells `notice` for the `occurrence`-th time,
// and gives the colour of a frame rendered well after that.
uint32_t colourAfterSaving(const BackgroundPlayer& player, const fs::path& frames, const fs::path& file,
                           const std::string& text, const std::string& notice, int occurrence) {
    saveLikeAnEditor(file, text);
    const bool told = BackgroundPlayer::waitFor([&] {
        const std::string log = player.log();
        size_t at = 0;
        for (int i = 0; i < occurrence && at != std::string::npos; ++i)
            at = log.find(notice, i == 0 ? 0 : at + 1);
        return at != std::string::npos;
    });
    EXPECT_TRUE(told) << notice << "\n" << player.log();
    return frameColour(frames, framesSoFar(frames) + 12);
}

// An 8x8 24-bit BMP of one colour (written here, so the expected pixels do not come from our decoder's
// side). Pure black is avoided: the texture loader keys it out.
std::string bmpOfColour(uint8_t r, uint8_t g, uint8_t b) {
    auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
        return out;
    };
    std::string pixels;
    for (int i = 0; i < 64; ++i) pixels += {char(b), char(g), char(r)};
    return "BM" + le(54 + uint32_t(pixels.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(8, 4) +
           le(8, 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(uint32_t(pixels.size()), 4) + le(2835, 4) +
           le(2835, 4) + le(0, 4) + le(0, 4) + pixels;
}

TEST_F(PlayerProcess, ALooseDemoReloadsAChangedTextureIntoTheHandleThatHoldsIt) {
    looseDemo(folder, describe({{"picture 0 -1"}}));
    writeText(folder / "p.bmp", bmpOfColour(255, 0, 0));
    writeText(folder / "s.as", kPictureScriplet);
    BackgroundPlayer player(folder, kWatchedPlay);
    const fs::path frames = folder / "frames";
    ASSERT_EQ(frameColour(frames, 3), 0xffff0000u) << player.log();

    const std::string picture = (fs::canonical(folder) / "p.bmp").string();
    EXPECT_EQ(
        colourAfterSaving(player, frames, folder / "p.bmp", bmpOfColour(0, 255, 0), "reloaded " + picture, 1),
        0xff00ff00u)
        << "the new picture, no restart";
    EXPECT_EQ(colourAfterSaving(player, frames, folder / "p.bmp", "BM not a picture",
                                picture + ": not reloaded", 1),
              0xff00ff00u)
        << "a picture that does not decode leaves the old one in place";
    EXPECT_NE(player.log().find("p.bmp ("), std::string::npos) << "the decoder's reason: " << player.log();
    EXPECT_EQ(
        colourAfterSaving(player, frames, folder / "p.bmp", bmpOfColour(0, 0, 255), "reloaded " + picture, 2),
        0xff0000ffu)
        << "fixed: the new picture";
}

TEST_F(PlayerProcess, AReloadedScripletWhoseInitAsksForAMissingTextureLeavesTheOldOneRunning) {
    looseDemo(folder, describe({{"clear 0 -1"}}));
    writeText(folder / "s.as", clearScriplet("1, 0, 0"));
    BackgroundPlayer player(folder, kWatchedPlay);
    const fs::path frames = folder / "frames";
    ASSERT_EQ(frameColour(frames, 3), 0xffff0000u) << player.log();

    const std::string scriplet = (fs::canonical(folder) / "s.as").string();
    const std::string drawsPicture = kPictureScriplet;
    EXPECT_EQ(
        colourAfterSaving(player, frames, folder / "s.as", drawsPicture, scriplet + ": not reloaded", 1),
        0xffff0000u)
        << "the player goes on with the old colour";
    const std::string log = player.log();
    EXPECT_NE(log.find("texture p.bmp does not load: p.bmp"), std::string::npos)
        << "the file and the reason: " << log;
    EXPECT_NE(log.find("exception in void init(), line 2: texture p.bmp does not load"), std::string::npos)
        << "the script's place, with the loader's reason: " << log;
    EXPECT_EQ(log.find("Demo Error"), std::string::npos) << log;

    // The scriplet is saved again once the picture exists: the version that failed now starts.
    writeText(folder / "p.bmp", bmpOfColour(0, 255, 0));
    EXPECT_EQ(colourAfterSaving(player, frames, folder / "s.as", drawsPicture, "reloaded " + scriplet, 1),
              0xff00ff00u)
        << "the new version, with its picture";
    // A missing mesh, and a missing picture asked for by a global's initialiser, fail the same way; a
    // fixed scriplet (one that asks for nothing missing) comes in after them.
    EXPECT_EQ(colourAfterSaving(player, frames, folder / "s.as",
                                "mesh shape;\nvoid init() { shape = createMeshFromFile(\"gone.x\"); }\n" +
                                    clearScriplet("0, 0, 1"),
                                scriplet + ": not reloaded", 2),
              0xff00ff00u)
        << "a missing mesh keeps the picture version running";
    EXPECT_NE(player.log().find("mesh gone.x does not load: "), std::string::npos) << player.log();
    EXPECT_EQ(
        colourAfterSaving(player, frames, folder / "s.as",
                          "texture other = createTextureFromFile(\"q.bmp\");\n" + clearScriplet("0, 0, 1"),
                          scriplet + ": not reloaded", 3),
        0xff00ff00u)
        << "a global's initialiser keeps the picture version running";
    EXPECT_NE(player.log().find("texture q.bmp does not load: q.bmp"), std::string::npos) << player.log();
    EXPECT_EQ(colourAfterSaving(player, frames, folder / "s.as", clearScriplet("0, 0, 1"),
                                "reloaded " + scriplet, 2),
              0xff0000ffu)
        << "fixed: the new colour";
    // The player ends by itself, so that a build with the leak checker finds what the abandoned versions
    // left behind.
    saveLikeAnEditor(folder / "s.as", "void render(float t) { endDemo(); }\n");
    EXPECT_EQ(player.waitForExit(), 0) << player.log();
}

// A description of one layer of scenes, each "name scriplet start end".
std::string describeScenes(const std::vector<std::string>& scenes) {
    std::string text = "5\n{LAYER\n";
    for (const std::string& scene : scenes) text += "{SCENE\n" + scene + " 0 0 0\n}SCENE\n";
    return text + "}LAYER\n{TIMETAGS\n}TIMETAGS\n-\n{LIGHTS\n}LIGHTS\n";
}

TEST_F(PlayerProcess, ALooseDemoReloadsAChangedDescriptionAndKeepsTheTime) {
    looseDemo(folder, describeScenes({"clear s.as 0 -1"}));
    writeText(folder / "s.as", clearScriplet("1, 0, 0"));
    writeText(folder / "early.as", clearScriplet("0, 0, 1"));
    writeText(folder / "late.as", clearScriplet("0, 1, 0"));
    BackgroundPlayer player(folder, kWatchedPlay);
    const fs::path frames = folder / "frames";
    ASSERT_EQ(frameColour(frames, 3), 0xffff0000u) << player.log();

    const std::string description = (fs::canonical(folder) / "main.demo").string();
    // Had the time gone back to 0, the early scene would play: blue. It is long past 2 s, so: green.
    const std::string twoScenes = describeScenes({"early early.as 0 2", "late late.as 2 -1"});
    EXPECT_EQ(
        colourAfterSaving(player, frames, folder / "main.demo", twoScenes, "reloaded " + description, 1),
        0xff00ff00u)
        << "the new timeline at the time the demo was at";
    EXPECT_EQ(colourAfterSaving(player, frames, folder / "main.demo",
                                "5\n{LAYER\n{SCENE\nclear s.as zero -1 0 0 0\n}SCENE\n}LAYER\n",
                                description + ": not reloaded", 1),
              0xff00ff00u)
        << "a broken description leaves the old timeline playing";
    const std::string log = player.log();
    EXPECT_NE(log.find(description + ": line 4: "), std::string::npos) << "file and line: " << log;
    // A scene whose scriplet does not compile keeps the old timeline as well.
    writeText(folder / "broken.as", "void render(float t) { nothing }\n");
    EXPECT_EQ(colourAfterSaving(player, frames, folder / "main.demo",
                                describeScenes({"clear broken.as 0 -1"}), description + ": not reloaded", 2),
              0xff00ff00u);
    EXPECT_NE(player.log().find("broken.as"), std::string::npos) << player.log();
    EXPECT_EQ(colourAfterSaving(player, frames, folder / "main.demo", describeScenes({"clear s.as 0 -1"}),
                                "reloaded " + description, 2),
              0xffff0000u)
        << "fixed: the new timeline";
}

TEST_F(PlayerProcess, AReloadedTimelineWhoseSceneInitAsksForAMissingTextureLeavesTheOldOnePlaying) {
    looseDemo(folder, describeScenes({"clear s.as 0 -1"}));
    writeText(folder / "s.as", clearScriplet("1, 0, 0"));
    writeText(folder / "picture.as", kPictureScriplet);
    BackgroundPlayer player(folder, kWatchedPlay);
    const fs::path frames = folder / "frames";
    ASSERT_EQ(frameColour(frames, 3), 0xffff0000u) << player.log();

    const std::string description = (fs::canonical(folder) / "main.demo").string();
    // The picture scene lies above a scene whose init succeeds: neither may take over.
    const std::string withPicture = describeScenes({"clear2 s.as 0 -1", "picture picture.as 0 -1"});
    EXPECT_EQ(colourAfterSaving(player, frames, folder / "main.demo", withPicture,
                                description + ": not reloaded", 1),
              0xffff0000u)
        << "the old timeline goes on";
    EXPECT_NE(player.log().find("texture p.bmp does not load: p.bmp"), std::string::npos) << player.log();

    writeText(folder / "p.bmp", bmpOfColour(0, 255, 0));
    EXPECT_EQ(
        colourAfterSaving(player, frames, folder / "main.demo", withPicture, "reloaded " + description, 1),
        0xff00ff00u)
        << "with the picture there, the new timeline";
    // Ending by itself lets a build with the leak checker look at what the abandoned timeline left.
    writeText(folder / "end.as", "void render(float t) { endDemo(); }\n");
    saveLikeAnEditor(folder / "main.demo", describeScenes({"end end.as 0 -1"}));
    EXPECT_EQ(player.waitForExit(), 0) << player.log();
}

TEST_F(PlayerProcess, ALooseDemoReloadsTheTimelineWhenAnIncludeChanges) {
    looseDemo(folder, describeScenes({"part INCLUDE:inc.demo 0 86400"}));
    writeText(folder / "inc.demo", describeScenes({"clear s.as 0 10"}));
    writeText(folder / "s.as", clearScriplet("1, 0, 0"));
    writeText(folder / "late.as", clearScriplet("0, 1, 0"));
    BackgroundPlayer player(folder, kWatchedPlay);
    const fs::path frames = folder / "frames";
    ASSERT_EQ(frameColour(frames, 3), 0xffff0000u) << player.log();

    const std::string description = (fs::canonical(folder) / "main.demo").string();
    const std::string include = (fs::canonical(folder) / "inc.demo").string();
    const fs::path file = folder / "inc.demo";
    EXPECT_EQ(colourAfterSaving(player, frames, file, describeScenes({"clear late.as 0 10"}),
                                "reloaded " + description, 1),
              0xff00ff00u);
    EXPECT_EQ(colourAfterSaving(player, frames, file, "5\n{LAYER\n{SCENE\nclear s.as 0 ten 0 0 0\n",
                                "not reloaded", 1),
              0xff00ff00u)
        << "a broken include leaves the old timeline playing";
    EXPECT_NE(player.log().find(include + ": line 4: "), std::string::npos)
        << "file and line: " << player.log();
    EXPECT_EQ(colourAfterSaving(player, frames, file, describeScenes({"clear s.as 0 10"}),
                                "reloaded " + description, 2),
              0xffff0000u)
        << "fixed: the new timeline";
}

TEST_F(PlayerProcess, NoReloadKeepsTheScripletItStartedWith) {
    looseDemo(folder, describe({{"clear 0 -1"}}));
    writeText(folder / "s.as", clearScriplet("1, 0, 0"));
    BackgroundPlayer player(folder, {"main.demo", "--headless", "--render", "frames", "--fps", "1", "--to",
                                     "86000", "--size", "8x8", "--no-reload"});
    const fs::path frames = folder / "frames";
    ASSERT_EQ(frameColour(frames, 3), 0xffff0000u) << player.log();
    saveLikeAnEditor(folder / "s.as", clearScriplet("0, 1, 0"));
    const int after = framesSoFar(frames);
    EXPECT_EQ(frameColour(frames, after + 40), 0xffff0000u);
    EXPECT_EQ(player.log().find("reloaded"), std::string::npos) << player.log();
}

TEST_F(PlayerProcess, WithoutADisplayThePlayerSaysSoAndRendersHeadless) {
    looseDemo(folder);
    const ProcessRun run = runPlayer(folder, "main.demo --screenshot 4.5 shot.png --mode 800x600");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
    const dx::Image shot = readPicture(folder / "shot.png");
    EXPECT_EQ(shot.width, 800);
    EXPECT_EQ(shot.height, 600);
    EXPECT_EQ(firstPixel(folder / "shot.png"), 0xff000040u);
}

// A loose demo is its description's folder: its pictures and files are found there, whatever folder
// the player starts in; output names stay relative to where it started.
TEST_F(PlayerProcess, ALooseDemoFindsItsOwnFilesWhateverTheWorkingFolder) {
    looseDemo(folder / "sub");
    ProcessRun run = runPlayer(folder, "sub/main.demo --headless --screenshot 0 shot.png");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(folder / "shot.png")) << "output names are relative to where the player started";

    fs::remove_all(folder);
    looseDemo(folder);
    fs::remove(folder / "main.demo");
    writeText(folder / "sub" / "main.demo", kDescription);
    run = runPlayer(folder, "sub/main.demo --headless --screenshot 0 shot.png");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("splash.jpg (not found) in the demo's folder " + (folder / "sub").string()),
              std::string::npos)
        << "pictures beside the player's working folder are not the demo's:\n"
        << run.output;
    EXPECT_NE(run.output.find("Error loading demo.dat (splash)"), std::string::npos) << run.output;
}

TEST_F(PlayerProcess, VideoOutputNeedsFfmpeg) {
    looseDemo(folder);
    const ProcessRun run = runPlayer(folder, "main.demo --headless --render film.mkv --to 0.5");
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("ffmpeg is not installed"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(folder / "film.mkv"));
    } else {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_GT(fs::file_size(folder / "film.mkv"), 0u);
    }
}

TEST_F(PlayerProcess, UnwritableRenderTargetIsReportedNotIgnored) {
    looseDemo(folder);
    writeText(folder / "blocked", "a file where the frame folder should go");
    const ProcessRun run = runPlayer(folder, "main.demo --headless --render blocked/frames --to 1");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("blocked/frames"), std::string::npos) << run.output;
}

}  // namespace
