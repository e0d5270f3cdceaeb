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

struct PreprocessResult {
    std::string text;
    std::vector<ExternVariable> externs;
    // For each processed row (0-based), the file line (1-based) whose text ends on it.
    std::vector<int> sourceLineOfRow;
};

// False with the reason appended to `error` when an extern statement is malformed.
bool preprocess(const std::string& source, const std::string& moduleName, const PreprocessOptions& options,
                PreprocessResult& out, std::string& error);

// `text` as a script string literal (backslashes and quotes escaped).
std::string scriptLiteral(const std::string& text);

}  // namespace script
