#include "script/parse_error_log.h"

namespace script {

namespace {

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
    if (holdsError_ && !isError) return;
    const SourcePosition at = sourcePosition(processed_, row, column);
    const std::string place =
        file_ + (row > 0 ? " (" + std::to_string(at.line) + ", " + std::to_string(at.column) + ")" : "");
    const std::string line = place + " : " + kindName(type) + " : " + text + "\n";
    const bool continues = place == place_ && (isError || !holdsError_);
    messages_ = continues ? messages_ + line : line;
    place_ = place;
    holdsError_ = holdsError_ || isError;

    text_ = messages_;
    if (row > 0) text_ += at.text + "\r\n" + std::string(at.column > 1 ? at.column - 1 : 0, ' ') + "^\r\n";
}

}  // namespace script
