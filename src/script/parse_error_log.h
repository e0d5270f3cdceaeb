#pragma once
// LogParseError: the compiler's message collector. It keeps the last message of the build (an error is
// never displaced by a later warning or note) and, when the message has a position, the line it points
// at with a caret under the column. The compiler states one parse error as several messages at the same
// place ("Expected ..." then "Instead found ..."); those are kept together:
//
//   scenes\wave.as (12, 14) : Error   : Expected expression value
//   scenes\wave.as (12, 14) : Error   : Instead found ';'
//     int x = 1 +;
//                ^
//
// The compiler counts the rows of the preprocessed text; messages name the scriplet file and its own
// line and column instead (an extern line and the line after it share one processed row).

#include <angelscript.h>

#include <string>

#include "script/preprocessor.h"

namespace script {

class LogParseError {
public:
    LogParseError(const PreprocessResult& processed, const std::string& fileName)
        : processed_(processed), file_(fileName) {}

    // The engine's message callback.
    void add(const asSMessageInfo* message);
    // Adds a message of our own about the processed text at `row`, `column` (from 1).
    void addError(int row, int column, const std::string& text);
    const std::string& text() const { return text_; }
    // The file messages name.
    const std::string& file() const { return file_; }

private:
    void record(asEMsgType type, int row, int column, const std::string& text);

    const PreprocessResult& processed_;
    const std::string file_;
    std::string text_;
    std::string messages_;  // the kept message lines, without the annotation
    std::string place_;     // file, line and column of the kept messages
    bool holdsError_ = false;
};

// The line of a message and a caret under `column` (from 1), each ending in "\r\n"; a very long line is
// cut to the part around the column.
std::string shownLine(const std::string& line, int column);

}  // namespace script
