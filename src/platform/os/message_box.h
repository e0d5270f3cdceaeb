#pragma once
// Message boxes. The text always goes to stderr as one line (so logs and tests see it); a window with the
// text is shown as well when boxes are enabled, which the player does only when a display exists and a
// person is watching (not for headless or offline runs, where a box would wait for a click forever).

#include <string>

namespace os {

enum class MessageKind { Error, Warning, Information };

void showMessageBox(const std::string& caption, const std::string& text, MessageKind kind);

// Whether `showMessageBox` opens a window in addition to the stderr line. Off by default.
void enableMessageWindows(bool enabled);

// The stderr line for a message: "caption: text" with the text's line breaks folded into spaces.
std::string messageLine(const std::string& caption, const std::string& text);

}  // namespace os
