/*
 * Owns a Dear ImGui context of its own together with ImGui's OpenGL 3 renderer. The constructor,
 * the destructor and draw each make that context current, do their work, and then restore whatever
 * context was current before, so other ImGui users on the thread keep their state.
 */
#include "platform/gfx/overlay.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

namespace gfx {

Overlay::Overlay() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written beside the demo
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.Colors[ImGuiCol_WindowBg] =
        ImVec4(kPanelBackground[0], kPanelBackground[1], kPanelBackground[2], kPanelBackground[3]);
    // The renderer is set up while context_ is current, so it belongs to this context, and its GL
    // objects are made on the OpenGL context current at that moment.
    ImGui_ImplOpenGL3_Init("#version 330 core");
    ImGui::SetCurrentContext(previous);
}

Overlay::~Overlay() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
    // If the overlay's own context was the current one, it no longer exists, so no context is left
    // current.
    ImGui::SetCurrentContext(previous == context_ ? nullptr : previous);
}

void Overlay::draw(int width, int height, double seconds, const std::function<void()>& build) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));
    // A zero or negative interval is replaced by 1/60 s.
    io.DeltaTime = seconds > 0.0 ? float(seconds) : 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // build runs between NewFrame and Render with context_ current, so its ImGui calls go into
    // this overlay.
    build();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    ImGui::SetCurrentContext(previous);
}

}  // namespace gfx
