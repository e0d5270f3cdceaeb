/*
 * Writes each message to stderr as one folded line and, only when windows are enabled, also shows
 * it in an SDL message box with its original line breaks.
 */
#include "platform/os/message_box.h"

#include <SDL.h>

#include <cstdio>

namespace os {
namespace {

bool windowsEnabled = false;

Uint32 sdlFlags(MessageKind kind) {
    switch (kind) {
        case MessageKind::Error:
            return SDL_MESSAGEBOX_ERROR;
        case MessageKind::Warning:
            return SDL_MESSAGEBOX_WARNING;
        default:
            return SDL_MESSAGEBOX_INFORMATION;
    }
}

}  // namespace

std::string messageLine(const std::string& caption, const std::string& text) {
    std::string folded;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            // Each run of line breaks becomes one space, so "a\n\nb" folds to "a b"; trailing
            // spaces are cut below.
            if (!folded.empty() && folded.back() != ' ') folded += ' ';
        } else {
            folded += c;
        }
    }
    while (!folded.empty() && folded.back() == ' ') folded.pop_back();
    return caption + ": " + folded;
}

void showMessageBox(const std::string& caption, const std::string& text, MessageKind kind) {
    // stderr is written and flushed first, because the message box below waits until it is closed.
    std::fprintf(stderr, "%s\n", messageLine(caption, text).c_str());
    std::fflush(stderr);
    if (windowsEnabled) SDL_ShowSimpleMessageBox(sdlFlags(kind), caption.c_str(), text.c_str(), nullptr);
}

void enableMessageWindows(bool enabled) { windowsEnabled = enabled; }

}  // namespace os
