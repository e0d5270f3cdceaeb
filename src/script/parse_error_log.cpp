#include "script/parse_error_log.h"

#include <cstdio>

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
    bool isError = message->type == asMSGTYPE_ERROR;
    if (holdsError_ && !isError) return;
    std::string place = std::string(message->section ? message->section : "") + " (" +
                        std::to_string(message->row) + ", " + std::to_string(message->col) + ")";
    std::string line = place + " : " + kindName(message->type) + " : " + message->message + "\n";
    bool continues = place == place_ && (isError || !holdsError_);
    messages_ = continues ? messages_ + line : line;
    place_ = place;
    holdsError_ = holdsError_ || isError;

    text_ = messages_;
    int row = 0, column = 0;
    if (std::sscanf(place.c_str(), "section (%d, %d)", &row, &column) == 2 && row > 0) {
        text_ += sourceRow(row) + "\r\n" + std::string(column > 1 ? column - 1 : 0, ' ') + "^\r\n";
    }
}

std::string LogParseError::sourceRow(int row) const {
    size_t start = 0;
    for (int r = 1; r < row; ++r) {
        start = source_.find('\n', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    size_t end = source_.find('\n', start);
    std::string line = source_.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace script
