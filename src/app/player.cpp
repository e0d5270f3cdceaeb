#include "app/player.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/default_render_target.h"
#include "app/demo_files.h"
#include "app/frame_loop.h"
#include "app/hud.h"
#include "app/live_reload.h"
#include "app/loader_screen.h"
#include "app/render_end.h"
#include "app/render_progress.h"
#include "app/scripted_demo.h"
#include "app/setup_memory.h"
#include "app/shell_state.h"
#include "app/video_modes.h"
#include "audio/music.h"
#include "data/database_filesystem.h"
#include "data/database_packed_file.h"
#include "data/printable_text.h"
#include "demo/timeline_end.h"
#include "engine/engine.h"
#include "engine/fatal_error.h"
#include "platform/dx/image.h"
#include "platform/gfx/device.h"
#include "platform/gfx/frame_sink.h"
#include "platform/os/clock.h"
#include "platform/os/log_tail.h"
#include "platform/os/message_box.h"
#include "platform/os/setup_dialog.h"
#include "platform/os/window.h"
#include "platform/sound/output_capture.h"
#include "script/script_host.h"
#include "script/script_state.h"

namespace app {

// Start-up, in order: [store] [splash] [setup] [window and device] [loader and description] [frames]

namespace {

// How long a render of a demo without any end (open-ended scenes, no music) runs unless --to says.
constexpr double kUnendingRenderSeconds = 10.0;

// Details name the demo's files, which come from the package: shown, never obeyed by the terminal.
void detail(const std::string& text) {
    std::fprintf(stderr, "demoplayer: %s\n", data::printableText(text).c_str());
}

// ---- [store] ----

// The package, or the loose demo's folder, as the store for the whole process.
data::ZorDatabase* chooseStore(const DemoLocation& where, data::ZorDatabaseFilesystem& files,
                               data::ZorDatabasePackedFile& packed) {
    data::ZorDatabase* store = &files;
    if (where.packed) {
        if (!packed.open(where.package)) {
            detail(data::printableName(where.package) +
                   ": cannot be opened as a package (missing, unreadable or not a package)");
            fatalError("Error reading demo.dat");
        }
        store = &packed;
    }
    std::string why;
    if (!useDemoFolders(*store, where, why)) {
        detail("the demo's folder " + data::printableName(why));
        fatalError(where.packed ? "Error reading demo.dat" : "Error loading demo.dat (splash)");
    }
    return store;
}

// ---- [splash] ----

void loadSplash(const std::string& storeName) {
    data::ZorDataHandler_Raw handler;
    data::ZorSmartPointerTyped<char> bytes;
    std::string error;
    if (!engine.database->loadResource("splash.jpg", handler, bytes, 0, error) || !bytes.get()) {
        detail(data::printableName(error.empty() ? "splash.jpg (not found)" : error) + " in " + storeName);
        fatalError("Error loading demo.dat (splash)");
    }
    const int32_t size = engine.database->fileSize("splash.jpg");
    auto picture = std::make_unique<dx::Image>();
    std::string why;
    if (size <= 0 || !dx::decodeImage(bytes.get(), size_t(size), *picture, why)) {
        detail("splash.jpg: " + why);
        fatalError("Error loading demo.dat (iPicture splash)");
    }
    shellState.splashPicture = std::move(picture);
}

// ---- [setup] ----

int modeIndexFromOptions(const Options& options) {
    const int index = findVideoMode(options.mode);
    if (index < 0) {
        std::string list;
        for (const VideoMode& mode : videoModes()) list += std::string(" ") + mode.text;
        detail("--mode " + options.mode + " is not one of the setup modes:" + list);
    }
    return index;
}

void runSetup(const Options& options, bool interactive) {
    os::SetupChoices choices;
    choices.modeIndex = options.modeGiven ? modeIndexFromOptions(options) : kDefaultVideoMode;
    choices.windowed = options.windowed;
    choices.vsync = options.vsync;
    if (interactive) {
        if (!shellState.splashPicture) fatalError("Error loading demo.dat (no splash)");
        // The dialog opens with the user's last choices; the command line's explicit ones win.
        os::SetupChoices remembered = choices;
        if (recallSetupChoices(remembered)) {
            if (!options.modeGiven) choices.modeIndex = remembered.modeIndex;
            choices.windowed = options.windowed || remembered.windowed;
            choices.vsync = remembered.vsync;
            choices.display = remembered.display;
        }
        std::vector<std::string> texts;
        for (const VideoMode& mode : videoModes()) texts.push_back(mode.text);
        const dx::Image& splash = *shellState.splashPicture;
        std::string error;
        const os::SetupOutcome outcome =
            os::runSetupDialog(texts, {splash.rgba.data(), splash.width, splash.height}, choices, error);
        if (outcome == os::SetupOutcome::Exit) std::exit(0);
        std::string memoryError;
        if (outcome == os::SetupOutcome::Start && !rememberSetupChoices(choices, memoryError))
            detail("setup choices not remembered: " + memoryError);
        if (outcome == os::SetupOutcome::Failed)
            detail("setup dialog: " + error + "; using the command line's choices");
    }
    if (!translateVideoMode(choices.modeIndex)) fatalError("Unable to translate video mode selection.");
    // Offline frames are not bound to a screen: --size replaces the mode's size (the setup list still
    // decides which modes live play offers).
    if (options.sizeWidth > 0 && options.offline()) {
        shellState.modeWidth = options.sizeWidth;
        shellState.modeHeight = options.sizeHeight;
    }
    // Offline frames have the mode's size, so an offline run with a display uses a window, never the
    // whole screen.
    shellState.fullscreen = !choices.windowed && !options.offline();
    shellState.noVsync = !choices.vsync;
    shellState.display = choices.display;
    shellState.colorBits = 32;
}

// ---- [window and device] ----

std::unique_ptr<os::GlContext> openContext(bool headless) {
    std::string error;
    std::unique_ptr<os::GlContext> context;
    if (headless) {
        context = os::createHeadlessContext(error);
    } else {
        os::WindowOptions window;
        window.width = shellState.modeWidth;
        window.height = shellState.modeHeight;
        window.fullscreen = shellState.fullscreen;
        window.vsync = !shellState.noVsync;
        window.display = shellState.display;
        context = os::createWindowContext(window, error);
    }
    if (!context) {
        detail(error);
        fatalError("Failed to init Direct3D 9 device");
    }
    return context;
}

D3DPRESENT_PARAMETERS presentParameters() {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = uint32_t(shellState.modeWidth);
    params.BackBufferHeight = uint32_t(shellState.modeHeight);
    params.BackBufferFormat = shellState.colorBits == 32 ? D3DFMT_A8R8G8B8 : D3DFMT_R5G6B5;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = !shellState.fullscreen;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    params.PresentationInterval =
        shellState.noVsync ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;
    return params;
}

void createDevice(os::GlContext& context) {
    gfx::Device* device = nullptr;
    std::string reason;
    const HRESULT result = gfx::createDevice(context, presentParameters(), &device, &reason);
    if (FAILED(result)) {
        detail("device: " + reason);
        fatalError(deviceFailureText(result));
    }
    engine.device = device;
}

// The two start-up failures reported with a plain "Error" box: the caller returns 1 after this.
void startupFailure(const char* text) {
    if (engine.device) engine.device->Release();
    engine.device = nullptr;
    os::showCursor(true);
    os::showMessageBox("Error", text, os::MessageKind::Error);
}

// ---- [loader and description] ----

// ---- [frames] ----

struct OfflineRun {
    std::unique_ptr<gfx::FrameSink> sink;
    std::unique_ptr<os::FixedStepClock> clock;
    int64_t frames = 0;
    double from = 0.0;
    double fps = 30.0;
    std::string where;
    // Screenshots and --to fix the frame count up front; whole-demo renders ask the demo after each frame.
    bool wholeDemo = false;
    // The render's output as an absolute path, taken before a loose demo's folder becomes current.
    std::string output;
};

// Output names are taken relative to the folder the player started in, before a loose description's
// folder becomes current.
std::string absolutePath(const std::string& path) {
    std::error_code code;
    const auto absolute = std::filesystem::absolute(path, code);
    return code ? path : absolute.string();
}

// The sound of an offline render, silent or not (a film of a demo has a sound track): into the video
// file, or beside a folder of frames as "<folder>.wav".
void writeSoundtrack(const Options& options, const OfflineRun& run, const sound::CaptureOutput& capture) {
    if (!options.screenshotOut.empty() || capture.frames() == 0) return;
    std::string out = run.output;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    const bool video = out.ends_with(".mp4") || out.ends_with(".mkv");
    const std::string path = video ? out + ".sound.wav" : out + ".wav";
    std::string error;
    if (!capture.writeWav(path, error)) {
        detail(error);
        std::exit(1);
    }
    if (!video) {
        detail("wrote the sound to " + path);
        return;
    }
    const bool muxed = gfx::addSoundtrack(out, path, error);
    std::error_code code;
    std::filesystem::remove(path, code);
    if (!muxed) {
        detail(error);
        std::exit(1);
    }
    detail("put the sound into " + options.renderOut);
}

OfflineRun planOffline(const Options& options) {
    OfflineRun run;
    std::string error;
    if (!options.screenshotOut.empty()) {
        run.sink = gfx::createPngFileSink(absolutePath(options.screenshotOut));
        // Scripts set some things for the frames that follow theirs (the clear colour), so the picture is
        // the second of two frames, the frame at T as playback shows it.
        const double step = 1.0 / options.fps;
        run.frames = options.screenshotTime >= step ? 2 : 1;
        run.from = options.screenshotTime - double(run.frames - 1) * step;
        run.clock = std::make_unique<os::FixedStepClock>(options.fps);
        run.where = options.screenshotOut;
        return run;
    }
    const std::string out = absolutePath(options.renderOut);
    run.output = out;
    const bool video = out.size() > 4 && (out.ends_with(".mp4") || out.ends_with(".mkv"));
    run.sink = video ? gfx::createVideoSink(out, options.fps, error) : gfx::createPngSequenceSink(out, error);
    if (!run.sink) {
        detail(error);
        std::exit(1);
    }
    run.from = options.from;
    run.wholeDemo = !options.to;
    if (options.to) run.frames = framesBetween(options.from, *options.to, options.fps);
    run.clock = std::make_unique<os::FixedStepClock>(options.fps);
    run.fps = options.fps;
    run.where = options.renderOut;
    return run;
}

// The end of a whole-demo render as the demo stands now (the music may have started since the last ask).
RenderEnd wholeDemoEnd(ScriptedDemo& playback, const OfflineRun& run) {
    return renderEnd(std::nullopt, demo::timelineEnd(playback.demo()), audio::musicLengthSeconds(), run.from,
                     kUnendingRenderSeconds);
}

// `--headless` without an output, or no display to play on: the whole demo goes to a file, and the user
// learns where before the render starts.
void chooseHeadlessOutput(Options& options, const std::string& why) {
    std::error_code code;
    const std::string working = std::filesystem::current_path(code).string();
    options.renderOut = defaultRenderTarget(options.target, working, gfx::videoEncoderInstalled());
    detail((why.empty() ? std::string("headless") : why + "; rendering headless instead") +
           ": rendering the whole demo to " + options.renderOut + " (choose with --render)");
}

}  // namespace

// For a loose description, the folder part of the path becomes the current directory and the rest is
// the description's name. Either separator counts: '\' as written on the designed platform, '/' here.
bool enterDescriptionFolder(const std::string& path, std::string& name) {
    const size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos || separator == 0) {
        name = path;
        return true;
    }
    std::string folder = path.substr(0, separator);
    for (char& c : folder)
        if (c == '\\') c = '/';
    if (chdir(folder.c_str()) != 0) {
        detail(data::printableName(folder) + ": cannot enter the description's folder");
        return false;
    }
    name = path.substr(separator + 1);
    return true;
}

std::string deviceFailureText(HRESULT result) {
    return std::string("Failed to create DirectX device:\n") + gfx::describeResult(result) + "\n";
}

void runPlayer(Options options) {
    // An offline render without its own first frame starts where playback would.
    if (!options.fromGiven) options.from = options.start;
    std::string why;
    const bool display = !options.headless && os::displayAvailable(&why);
    if (!options.headless && !display && options.offline()) detail(why + "; rendering headless instead");
    if (!options.offline() && (options.headless || !display))
        chooseHeadlessOutput(options, options.headless ? "" : why);
    const bool headless = !display;
    const bool interactive = display && !options.offline() && !options.noDialog;
    // A person is watching only with a display and no offline output; only then can a box be answered.
    os::enableMessageWindows(display && !options.offline());

    OfflineRun offline;
    engine.offline = options.offline();
    // The overlay's log: what is printed from here on (renders have no overlay to show it).
    if (!options.offline()) os::captureStandardOutput(shellState.logTail);
    if (options.offline()) {
        offline = planOffline(options);
        os::useClock(offline.clock.get());
    }

    data::ZorDatabaseFilesystem files;
    data::ZorDatabasePackedFile packed;
    const DemoLocation where = locateDemo(options.target);
    engine.database = chooseStore(where, files, packed);
    // Screenshots go where the player was started, before a loose demo's folder becomes current.
    std::error_code startCode;
    const std::string startFolder = std::filesystem::current_path(startCode).string();
    script::scriptState.memory.limit = options.scriptMemoryMegabytes << 20;
    loadSplash(where.packed ? "the package " + data::printableName(where.package)
                            : "the demo's folder " + data::printableName(where.folder));
    runSetup(options, interactive);
    engine.reduceLod = 1;
    engine.pixShaders = 0;

    std::unique_ptr<os::GlContext> context = openContext(headless);
    os::WindowKeys windowKeys;
    if (!headless) os::useKeySource(&windowKeys);
    engine.screenWidth = shellState.modeWidth;
    engine.screenHeight = shellState.modeHeight;
    createDevice(*context);
    gfx::Device* device = engine.device;
    if (FAILED(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE))) {
        startupFailure("DirectX init error - basic renderstate");
        std::exit(1);
    }
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);

    // Offline renders carry the demo's sound: the music mixes in step with the fixed-step clock.
    sound::CaptureOutput capture;
    if (options.offline()) audio::useCaptureOutput(&capture);
    auto playback = std::make_unique<ScriptedDemo>();
    playback->host().scriptTimeoutSeconds = options.scriptTimeout;
    initLoaderScreen();
    drawLoaderScreen(0.0f);
    std::string descriptionName = where.description;
    if (!where.packed && !enterDescriptionFolder(options.target, descriptionName)) {
        startupFailure("Error loading demo");
        std::exit(1);
    }
    if (!playback->loadDescription(descriptionName)) {
        startupFailure("Error loading demo");
        std::exit(1);
    }
    playback->prepare();
    if (!where.packed && !options.noReload) playback->enableLiveReload();

    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    if (shellState.fullscreen && !headless) {
        os::showCursor(false);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    FrameLoopState loop;
    if (!startCode) loop.screenshotFolder = startFolder;
    if ((options.offline() ? offline.from : options.start) > 0) {
        loop.musicToFirstFrame = true;
        // Music a scene's init started asked the clock back to the time of the loading (0); playback
        // starts where it was asked to, and the music follows it there after the first frame.
        engine.setTimeRequested = false;
    }
    loop.clockStart = os::timeGetTime() - uint32_t(std::llround(options.start * 1000.0));
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);

    // The process ends here, with everything still in place: nothing is torn down on the way out.
    if (!options.offline()) {
        static Hud hud(&playback->demo());
        if (LiveReload* reload = playback->liveReload())
            hud.setProblemSource([reload] { return reload->problems(); });
        hud.setLogSource(&shellState.logTail);
        loop.hud = &hud;
        std::exit(runFrameLoop(*playback, loop));
    }

    // Offline: the fixed-step clock starts at `from` and moves one frame per present; the sink takes
    // every presented frame from the first loop frame on (the loader screens are not part of the film).
    loop.clockStart = os::timeGetTime() - uint32_t(std::llround(offline.from * 1000.0));
    device->setFrameSink(offline.sink.get());
    int64_t rendered = 0;
    std::string endReason;
    if (offline.wholeDemo) {
        const RenderEnd end = wholeDemoEnd(*playback, offline);
        endReason = end.reason;
        offline.frames = framesBetween(offline.from, end.seconds, offline.fps);
        char range[160];
        std::snprintf(range, sizeof range, "rendering %.3f s to %.3f s (%s)", offline.from, end.seconds,
                      end.reason.c_str());
        detail(range);
    }
    // The progress line rewrites itself on a terminal; a log gets a line per tenth of the frames.
    RenderProgress progress(offline.fps, isatty(STDERR_FILENO) != 0);
    const int code = runFrameLoop(*playback, loop, [&](int& exitCode) {
        if (!device->sinkError().empty()) {
            detail("cannot write frame " + std::to_string(rendered) + ": " + device->sinkError());
            exitCode = 1;
            return false;
        }
        ++rendered;
        offline.clock->nextFrame();
        capture.advanceTo(double(rendered) / offline.fps);
        if (offline.wholeDemo) {
            const RenderEnd end = wholeDemoEnd(*playback, offline);
            offline.frames = framesBetween(offline.from, end.seconds, offline.fps);
            if (end.reason != endReason) {
                endReason = end.reason;
                progress.finish();
                char moved[160];
                std::snprintf(moved, sizeof moved, "the render now ends at %.3f s (%s)", end.seconds,
                              end.reason.c_str());
                detail(moved);
            }
        }
        progress.frameDone(rendered, offline.frames, offline.from + double(rendered - 1) / offline.fps);
        if (rendered >= offline.frames) {
            exitCode = 0;
            return false;
        }
        return true;
    });
    progress.finish();
    device->setFrameSink(nullptr);
    std::string error;
    if (!offline.sink->finish(error)) {
        detail(error);
        std::exit(1);
    }
    if (code == 0 && !options.screenshotOut.empty()) {
        detail("wrote " + offline.where);
    } else if (code == 0) {
        detail("wrote " + std::to_string(offline.sink->framesWritten()) + " frames to " + offline.where);
    }
    writeSoundtrack(options, offline, capture);
    std::exit(code);
}

}  // namespace app
