/*
 * Runs the setup dialog in its own SDL window with an OpenGL 3.3 core context, drawn with Dear
 * ImGui. runSetupDialog opens the window, uploads the picture and lists the monitors, then loops:
 * it feeds events to ImGui, lets drawControls place the controls at dialog-unit positions and edit
 * the caller's SetupChoices in place, renders, calls onFrame and swaps. A button, Enter or closing
 * the window ends the loop, and everything it made is torn down in reverse order.
 */
#include "platform/os/setup_dialog.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

namespace os {
namespace {

// The dialog's layout in dialog units (about 1.5 pixels each), as the window is designed.
constexpr float kUnitX = 1.5f, kUnitY = 1.625f;
// Width 198 × 1.5 = 297 pixels; height 221 × 1.625 = 359.125, cut to 359.
constexpr int kWidth = int(198 * kUnitX), kHeight = int(221 * kUnitY);

ImVec2 units(float x, float y) {
    return ImVec2(x * kUnitX, y * kUnitY);
}

// A drop-down list of `items` at `at`, 104 units wide; `chosen` is the index picked (shown empty when it
// names no item).
void listChoice(const char* id, ImVec2 at, const std::vector<std::string>& items, int& chosen) {
    ImGui::SetCursorPos(at);
    ImGui::SetNextItemWidth(104 * kUnitX);
    // An index out of range, such as -1 or one past a shorter list, shows an empty box until an
    // item is picked.
    const char* preview = chosen >= 0 && chosen < int(items.size()) ? items[size_t(chosen)].c_str() : "";
    if (ImGui::BeginCombo(id, preview)) {
        for (int i = 0; i < int(items.size()); ++i)
            if (ImGui::Selectable(items[size_t(i)].c_str(), i == chosen)) chosen = i;
        ImGui::EndCombo();
    }
}

GLuint uploadPicture(const SetupPicture& picture) {
    // Without pixels or with a non-positive size there is no texture; 0 makes drawControls leave
    // the frame empty.
    if (!picture.rgba || picture.width <= 0 || picture.height <= 0) return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Linear filtering without mipmaps: the default minifying filter expects mipmaps and would
    // leave this single-level texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.rgba);
    return texture;
}

// One frame of the dialog's controls; returns the outcome once a button was pressed.
bool drawControls(const std::vector<std::string>& modes, const std::vector<std::string>& displays,
                  GLuint picture, SetupChoices& choices, SetupOutcome& outcome) {
    // The ImGui window fills the SDL window exactly and cannot move, so the positions set below
    // are offsets from the window's corner.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(kWidth), float(kHeight)));
    ImGui::Begin("Setup", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    // The picture is stretched over its whole frame (black border, like the dialog's image frame).
    const ImVec2 pictureAt = units(7, 7), pictureSize = units(76, 192);
    ImGui::SetCursorPos(pictureAt);
    // ImGui puts texture coordinate (0, 0) at the top left, so the first uploaded row, the
    // picture's top, is drawn at the top.
    if (picture)
        ImGui::Image(ImTextureID(intptr_t(picture)), pictureSize, ImVec2(0, 0), ImVec2(1, 1),
                     ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 1));
    else
        ImGui::Dummy(pictureSize);

    listChoice("##mode", units(90, 24), modes, choices.modeIndex);
    // The monitor list sits under the modes; a display that went away since the last run is not offered.
    listChoice("##monitor", units(90, 44), displays, choices.display);
    ImGui::SetCursorPos(units(110, 78));
    ImGui::Checkbox("Windowed", &choices.windowed);
    ImGui::SetCursorPos(units(110, 94));
    ImGui::Checkbox("VSync", &choices.vsync);

    bool done = false;
    ImGui::SetCursorPos(units(90, 185));
    // "Start Demo" is the default button: Enter presses it.
    if (ImGui::Button("Start Demo", units(50, 14)) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)) {
        outcome = SetupOutcome::Start;
        done = true;
    }
    ImGui::SetCursorPos(units(144, 185));
    // Exit is checked after Start, so when both happen in one frame (Enter together with a click
    // on Exit) the outcome is Exit.
    if (ImGui::Button("Exit", units(50, 14))) {
        outcome = SetupOutcome::Exit;
        done = true;
    }
    ImGui::End();
    return done;
}

}  // namespace

std::vector<std::string> displayNames() {
    std::vector<std::string> names;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return names;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetDisplayName(i);
        // Display index 1 with no name and a 2560 x 1440 desktop reads "2: monitor (2560x1440)";
        // the size is left off when the desktop mode cannot be read.
        std::string text = std::to_string(i + 1) + ": " + (name && *name ? name : "monitor");
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(i, &mode) == 0)
            text += " (" + std::to_string(mode.w) + "x" + std::to_string(mode.h) + ")";
        names.push_back(text);
    }
    return names;
}

SetupOutcome runSetupDialog(const std::vector<std::string>& modes, const SetupPicture& picture,
                            SetupChoices& choices, std::string& error,
                            const std::function<void(int frame)>& onFrame) {
    // The video subsystem is started only when it is not running yet, and it is not shut down on
    // return.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error += std::string("cannot open the display (") + SDL_GetError() + ")";
        return SetupOutcome::Failed;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("Setup", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                          kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) {
        error += std::string("cannot open the setup window (") + SDL_GetError() + ")";
        return SetupOutcome::Failed;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error += std::string("cannot create an OpenGL context for the setup window (") + SDL_GetError() + ")";
        SDL_DestroyWindow(window);
        return SetupOutcome::Failed;
    }
    SDL_GL_MakeCurrent(window, context);
    // Swap interval 1 ties each frame to the vertical blank, which paces the loop.
    SDL_GL_SetSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing written next to the demo
    ImGui::StyleColorsClassic();
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    const GLuint pictureTexture = uploadPicture(picture);
    const std::vector<std::string> displays = displayNames();
    // A stored monitor index beyond the current list falls back to the first monitor.
    if (choices.display < 0 || choices.display >= int(displays.size())) choices.display = 0;

    SetupOutcome outcome = SetupOutcome::Exit;
    for (int frame = 0;; ++frame) {
        bool closed = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
                closed = true;
        }
        // A close request ends the loop before the frame is drawn, so it wins over anything the
        // same events would have pressed.
        if (closed) {
            outcome = SetupOutcome::Exit;
            break;
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const bool done = drawControls(modes, displays, pictureTexture, choices, outcome);
        ImGui::Render();
        int width = 0, height = 0;
        // The viewport uses the drawable size in pixels, which can differ from the window size on
        // high-density displays.
        SDL_GL_GetDrawableSize(window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // onFrame runs while the finished frame is in the back buffer, so pixels read there are
        // exactly what the swap shows next.
        if (onFrame) onFrame(frame);
        SDL_GL_SwapWindow(window);
        if (done) break;
    }

    // The texture is deleted while its context is still current, before ImGui and the context go.
    if (pictureTexture) glDeleteTextures(1, &pictureTexture);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return outcome;
}

}  // namespace os
