/*
 * Formats compiler messages for LogParseError: it maps processed rows back to scriplet lines
 * through sourcePosition and appends the offending line with a caret under the column.
 */
#include "script/parse_error_log.h"

#include <algorithm>

namespace script {

namespace {

// Each label is padded to seven characters so that the message texts line up.
const char* kindName(asEMsgType type) {
    switch (type) {
        case asMSGTYPE_ERROR:
            return "Error  ";
        case asMSGTYPE_WARNING:
            return "Warning";
        default:
            return "Info   ";
    }
}

}  // namespace

void LogParseError::add(const asSMessageInfo* message) {
    record(message->type, message->row, message->col, message->message ? message->message : "");
}

void LogParseError::addError(int row, int column, const std::string& text) {
    record(asMSGTYPE_ERROR, row, column, text);
}

void LogParseError::record(asEMsgType type, int row, int column, const std::string& text) {
    const bool isError = type == asMSGTYPE_ERROR;
    // Once an error is held, warnings and notes are dropped, so they cannot displace it.
    if (holdsError_ && !isError) return;
    const SourcePosition at = sourcePosition(processed_, row, column);
    const std::string place =
        file_ + (row > 0 ? " (" + std::to_string(at.line) + ", " + std::to_string(at.column) + ")" : "");
    const std::string line = place + " : " + kindName(type) + " : " + text + "\n";
    // A message at the same place as the kept ones is appended, as the compiler's two-part errors
    // are, and an error also joins warnings kept at its place. Any other message replaces what was
    // kept.
    const bool continues = place == place_ && (isError || !holdsError_);
    messages_ = continues ? messages_ + line : line;
    place_ = place;
    holdsError_ = holdsError_ || isError;

    text_ = messages_;
    // The annotation is rebuilt from the latest message's line, so at most one line with a caret
    // is shown.
    if (row > 0) text_ += shownLine(at.text, at.column);
}

std::string shownLine(const std::string& line, int column) {
    // A line of thousands of characters (a hostile scriplet's) is shown around the column only.
    constexpr int kBefore = 60, kAfter = 40;
    int from = 0;
    std::string shown = line;
    // Lines up to 120 characters are shown whole. Example: a 300-character line with column 200
    // gives from = 139, and the shown text is "..." plus characters 139 to 238 plus "...". Then
    // from becomes 136 to count the leading dots, so the caret sits 63 spaces in, under character
    // 199.
    if (int(line.size()) > kBefore + kAfter + 20) {
        from = std::max(0, column - 1 - kBefore);
        shown = (from > 0 ? "..." : "") + line.substr(size_t(from), size_t(kBefore + kAfter)) +
                (size_t(from + kBefore + kAfter) < line.size() ? "..." : "");
        if (from > 0) from -= 3;
    }
    const int caret = std::max(0, column - 1 - from);
    return shown + "\r\n" + std::string(size_t(caret), ' ') + "^\r\n";
}

}  // namespace script
