#pragma once
// LogParseError: the compiler's message collector. It keeps the last message of the build (an error is
// never displaced by a later warning or note) and, when the message has a position, the processed line
// it points at with a caret under the column. The compiler states one parse error as several messages
// at the same place ("Expected ..." then "Instead found ..."); those are kept together:
//
//   section (2, 14) : Error   : Expected expression value
//   section (2, 14) : Error   : Instead found ';'
//     int x = 1 +;
//                ^

#include <angelscript.h>

#include <string>

namespace script {

class LogParseError {
public:
    explicit LogParseError(const std::string& processedText) : source_(processedText) {}

    // The engine's message callback.
    void add(const asSMessageInfo* message);
    const std::string& text() const { return text_; }

private:
    // The processed source line `row` (1-based), without its line end; empty when there is no such row.
    std::string sourceRow(int row) const;

    const std::string& source_;
    std::string text_;
    std::string messages_;  // the kept message lines, without the annotation
    std::string place_;     // section, row and column of the kept messages
    bool holdsError_ = false;
};

}  // namespace script
