#pragma once
// `Engine`: the process-wide state of the player, one plain record. Start-up fills it, the frame loop and
// the loader screen read it, and the layers above the shell (script host, timeline, renderers, music)
// reach the device, the data store and the requests they share with the loop through it.

#include <cstdint>
#include <memory>

#include "data/smart_pointer.h"

class ZorDatabase;
class ScriptHost;
namespace gfx {
class Device;
class Texture;
struct Image;
}  // namespace gfx

using TextureHandle = ZorSmartPointer<gfx::Texture, DXReleaseDestruct<gfx::Texture>, TextureNameFunctor>;

struct Engine {
    Engine();
    ~Engine();

    gfx::Device* device = nullptr;

    // Setup choices: mode from the dialog's list; the other three toggled by its check boxes.
    int32_t modeWidth = 0;
    int32_t modeHeight = 0;
    int32_t colorBits = 32;
    bool fullscreen = true;
    bool noVsync = false;
    // Quality options the dialog has no control for: always 1 and 0 after it.
    int32_t reduceLod = 0;
    int32_t pixShaders = 0;

    // The size scripts build cameras, projections and screen-sized targets for.
    int32_t screenWidth = 800;
    int32_t screenHeight = 600;
    // Size of render target 0, read when the loader screen starts.
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;

    // The decoded splash picture shown by the setup dialog; null until start-up loads it.
    std::unique_ptr<gfx::Image> splashPicture;
    TextureHandle loaderImage;
    TextureHandle loaderBarImage;

    // The data store every loader reads through, chosen from the command line.
    ZorDatabase* database = nullptr;
    // Set by the script host's constructor.
    ScriptHost* scriptHost = nullptr;

    // Requests from scripts and the music to the frame loop: jump to `setTimeValue` seconds from the next
    // frame on; end the process after this frame.
    bool setTimeRequested = false;
    float setTimeValue = 0.0f;
    bool endRequested = false;

    // The running (or preparing) scene's start and end in seconds and its progress.
    float sceneStart = 0.0f;
    float sceneEnd = 45.0f;
    float sceneProgress = 0.0f;
};

extern Engine engine;
