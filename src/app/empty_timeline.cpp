/*
 * Loads a description through the engine's data store and checks only its leading format version.
 * Each frame then clears target and depth to the clear colour without drawing anything else.
 */
#include "app/empty_timeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/engine.h"
#include "app/loader_screen.h"
#include "data/database.h"
#include "platform/gfx/device.h"

bool readDescriptionHeader(const char* text, DescriptionHeader& header, std::string& error) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    char* end = nullptr;
    // strtol skips leading whitespace itself and stops at the first non-digit, so "3 scene" reads
    // 3 while "x" leaves end at text.
    const long version = std::strtol(text, &end, 10);
    if (end == text) {
        error += "the description does not start with a format version";
        return false;
    }
    // A value too large for long comes back as LONG_MAX and is refused here as well.
    if (version < 1 || version > 6) {
        error += "unsupported description format version " + std::to_string(version) + " (1 to 6 are read)";
        return false;
    }
    // The header is written only when the version is accepted.
    header.version = int(version);
    return true;
}

bool EmptyTimeline::loadDescription(const std::string& name) {
    ZorDataHandler_Text handler;
    ZorSmartPointerTyped<char> text;
    std::string error;
    DescriptionHeader header;
    if (!engine.database->loadResource(name, handler, text, 0, error) ||
        !readDescriptionHeader(text.get(), header, error)) {
        // A load failure and a header failure both end here, printed with the description's name.
        std::printf("DEMO: [%s] %s\n", name.c_str(), error.c_str());
        return false;
    }
    return true;
}

void EmptyTimeline::prepare() { drawLoaderScreen(1.0f); }

void EmptyTimeline::renderFrame() {
    gfx::Device* device = engine.device;
    device->BeginScene();
    // Only target and depth are cleared, with an opaque colour; stencil is left untouched.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, clearRed, clearGreen, clearBlue),
                  1.0f, 0);
    device->EndScene();
}
