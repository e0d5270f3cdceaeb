#pragma once
// The scriplet preprocessor: rewrites a scriplet's source line by line before compilation.
//
//   ZOR_ASSERT(cond, "msg")   -> testDebug(cond, "msg","<scene>",<line>);   (not in column 0, not after '/')
//   [import ]extern [global ]<type> <name> [= <default>];
//                             -> "<type> <name> ;" joined with the next line; the variable is recorded
//   extern enum <name> = A:0,B:1;  -> "int <name>;"
//   @function                 -> "<scene>","function"   (the first '@' of a line)
//   tracing (optional)        -> traceScriptInit / traceScript(<line>) / traceScriptEnd() calls
//
// Joining an extern line with the next keeps the file's line numbers for assertions, but the compiler
// counts processed rows, which end up one less per extern above them.

#include <string>
#include <vector>

#include "script/extern_variable.h"

namespace script {

struct PreprocessOptions {
    bool assertsEnabled = true;
    bool traceEnabled = false;
};

// Where a file line's text stands in a processed row: an extern line and the line after it share a row.
struct RowPiece {
    int offset = 0;  // column (0-based) in the processed row where the line's text begins
    int line = 0;    // file line (1-based)
};

struct PreprocessResult {
    std::string text;
    std::vector<ExternVariable> externs;
    // For each processed row (0-based), the file line (1-based) whose text ends on it.
    std::vector<int> sourceLineOfRow;
    // For each processed row (0-based), the file lines whose text it holds, left to right.
    std::vector<std::vector<RowPiece>> rowPieces;
};

// A position of the processed text (row and column from 1, as the compiler counts) as a position in the
// file: its line, the column within that line's processed text, and that text.
struct SourcePosition {
    int line = 0;
    int column = 0;
    std::string text;
};
SourcePosition sourcePosition(const PreprocessResult& processed, int row, int column);

// False with the reason appended to `error` when an extern statement is malformed.
bool preprocess(const std::string& source, const std::string& moduleName, const PreprocessOptions& options,
                PreprocessResult& out, std::string& error);

// `text` as a script string literal (backslashes and quotes escaped).
std::string scriptLiteral(const std::string& text);

}  // namespace script
