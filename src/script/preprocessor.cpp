/*
 * Turns a scriplet into the text given to the script compiler, one source line at a time, and
 * records how each processed row maps back to source lines. preprocess splits the source after
 * each '\n' and passes the numbered lines to LineRewriter::process. process rewrites assertions,
 * extern declarations, @name references and, when enabled, adds trace calls; append then adds the
 * line to the output. Extern declarations are collected into the result's externs. sourcePosition
 * later uses rowPieces to turn a compiler row and column into a source line and column.
 */
#include "script/preprocessor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace script {

namespace {

constexpr std::string_view kAssert = "ZOR_ASSERT(";
constexpr std::string_view kImport = "import ";
constexpr std::string_view kExtern = "extern ";
constexpr std::string_view kGlobal = "global ";

bool startsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The line without its "\n" or "\r\n".
std::string withoutLineEnd(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// A string of whitespace only comes back empty.
std::string trimmed(const std::string& s) {
    size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

class LineRewriter {
public:
    // The module name is quoted once here and reused by every assertion, reference and trace call
    // the rewriter writes.
    LineRewriter(const std::string& module, const PreprocessOptions& options, PreprocessResult& out)
        : literal_(scriptLiteral(module)), options_(options), out_(out) {}

    // The order matters. An assertion replaces its line whole, and 'import ' is stripped so that
    // "import extern" reaches the extern check. References and traces then work on the rewritten
    // line. A failing extern stops processing, with the message in `error`.
    bool process(std::string line, int number, std::string& error) {
        rewriteAssertion(line, number);
        bool isImport = startsWith(line, kImport);
        if (isImport) line.erase(0, kImport.size());
        if (startsWith(line, kExtern) && !rewriteExtern(line, isImport, error)) return false;
        expandOwnFunctionReference(line);
        if (options_.traceEnabled) addTrace(line, number);
        append(line, number);
        return true;
    }

private:
    void rewriteAssertion(std::string& line, int number) {
        size_t at = line.find(kAssert);
        // A match preceded by '/' is taken as commented out and left as it is.
        if (at == std::string::npos || at == 0 || line[at - 1] == '/') return;
        // Either way the line is replaced whole and still ends in a line break, so later lines
        // keep their processed rows.
        if (!options_.assertsEnabled) {
            // A disabled assertion must vanish, not reach the compiler as an unknown function.
            line = "\r\n";
            return;
        }
        size_t open = at + kAssert.size();
        size_t close = line.rfind(')');
        std::string inner = close != std::string::npos && close >= open ? line.substr(open, close - open)
                                                                        : withoutLineEnd(line.substr(open));
        line = "testDebug(" + inner + "," + literal_ + "," + std::to_string(number) + ");\r\n";
    }

    bool rewriteExtern(std::string& line, bool isImport, std::string& error) {
        // The search starts after "extern ", and everything past the semicolon is dropped from the
        // line.
        size_t semicolon = line.find(';', kExtern.size());
        if (semicolon == std::string::npos) {
            error += "Syntax error on extern statement.  Missing semicolon";
            return false;
        }
        ExternVariable var;
        var.isImport = isImport;
        // Example: `extern float speed = 2.5f;` gives type float, name speed with its trailing
        // space dropped, value 2.5, and the line `float speed ;`.
        std::string decl = line.substr(kExtern.size(), semicolon - kExtern.size());
        if (startsWith(decl, kGlobal)) {
            decl.erase(0, kGlobal.size());
            var.isGlobal = true;
        }
        size_t equals = decl.find('=');
        std::string head = decl.substr(0, equals);
        size_t space = head.find(' ');
        // Type and name are split at the first space; a head with no space, or nothing after it,
        // has no name.
        if (space == std::string::npos || space + 1 >= head.size()) {
            error += "Syntax error on extern statement.  No type/name";
            return false;
        }
        var.type = head.substr(0, space);
        var.name = head.substr(space + 1);
        if (!var.name.empty() && var.name.back() == ' ') var.name.pop_back();
        var.isVector3 = var.type == "vector3";
        var.value = defaultValue(decl, equals, var.type);
        // An enum becomes an int in the script. Neither replacement keeps the line break, so the
        // next source line continues on the same processed row; append's rowPieces account for
        // that.
        if (var.type == "enum") {
            if (!parseEnumItems(var, error)) return false;
            line = "int " + var.name + ";";
        } else {
            line = head + ";";
        }
        out_.externs.push_back(std::move(var));
        return true;
    }

    // Without '=', vector3 defaults to three zeros, color to four, string to empty text and every
    // other type to 0.
    static std::string defaultValue(const std::string& decl, size_t equals, const std::string& type) {
        std::string value;
        if (equals != std::string::npos) {
            value = decl.substr(equals + 1);
            if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        } else if (type == "vector3") {
            value = "0 0 0";
        } else if (type == "color") {
            value = "0 0 0 0";
        } else if (type != "string") {
            value = "0";
        }
        // A float literal's suffix (2.5f) is not part of the number; a string's last letter is its own.
        if (type != "string" && !value.empty() && value.back() == 'f') value.pop_back();
        return value;
    }

    // "SLOW:0,FAST:1": every item into enumItems; the value becomes the last item's name.
    static bool parseEnumItems(ExternVariable& var, std::string& error) {
        // An item without ':' fails the whole statement, so an enum with no '=' (default value
        // "0") is refused. A number that sscanf cannot read stays 0, and a repeated name keeps its
        // last number.
        std::string list = var.value;
        size_t start = 0;
        while (true) {
            size_t comma = list.find(',', start);
            std::string item =
                list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            size_t colon = item.find(':');
            if (colon == std::string::npos) {
                error += "Syntax error in extern enum statement";
                return false;
            }
            int number = 0;
            std::sscanf(item.c_str() + colon + 1, "%d", &number);
            std::string name = trimmed(item.substr(0, colon));
            var.enumItems[name] = number;
            var.value = name;
            if (comma == std::string::npos) return true;
            start = comma + 1;
        }
    }

    // "@name" becomes the pair of literals ("scene", "name") that scene function calls expect. A bare '@'
    // (a handle in the script language) is left alone.
    void expandOwnFunctionReference(std::string& line) const {
        // Only the first '@' of a line is examined. Example: `play(@update)` becomes
        // `play(L,"update")`, with L the module literal.
        size_t at = line.find('@');
        if (at == std::string::npos) return;
        size_t end = at + 1;
        while (end < line.size()) {
            unsigned char c = static_cast<unsigned char>(line[end]);
            // The name must start with a letter or '_'; digits are allowed after the first
            // character.
            if (!(std::isalpha(c) || c == '_' || (end > at + 1 && std::isdigit(c)))) break;
            ++end;
        }
        if (end == at + 1) return;
        std::string name = line.substr(at + 1, end - at - 1);
        line.replace(at, end - at, literal_ + "," + scriptLiteral(name));
    }

    void addTrace(std::string& line, int number) {
        // Depth counts lines that contain a brace, not braces, so a line with several '{' raises
        // it by only one.
        bool opens = line.find('{') != std::string::npos;
        bool closes = line.find('}') != std::string::npos;
        int before = depth_;
        depth_ += (opens ? 1 : 0) - (closes ? 1 : 0);
        if (before == 0 && depth_ == 0) return;  // top level, or a body opened and closed on one line
        // The line that closes back to depth 0 gets traceScriptEnd before it, the line that opens
        // a body at depth 0 gets traceScriptInit after it, and each line inside gets traceScript
        // with its source number. Example: `void f() {` becomes `void f() {traceScriptInit(L);`
        // followed by '\n'.
        if (closes && depth_ == 0) {
            line = "traceScriptEnd();  " + line;
        } else if (opens && before == 0) {
            line = withoutLineEnd(line) + "traceScriptInit(" + literal_ + ");\n";
        } else {
            line = "traceScript(" + std::to_string(number) + ");  " + line;
        }
    }

    void append(const std::string& line, int number) {
        if (out_.sourceLineOfRow.empty()) {
            out_.sourceLineOfRow.push_back(number);
            out_.rowPieces.emplace_back();
        }
        out_.sourceLineOfRow.back() = number;
        out_.rowPieces.back().push_back({rowLength_, number});
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '\n') {
                ++rowLength_;
                continue;
            }
            out_.sourceLineOfRow.push_back(number + 1);
            out_.rowPieces.emplace_back();
            rowLength_ = 0;
            // What this line puts after its own line break (a trace call) still belongs to it.
            if (i + 1 < line.size()) out_.rowPieces.back().push_back({0, number});
        }
        out_.text += line;
    }

    const std::string literal_;
    const PreprocessOptions& options_;
    PreprocessResult& out_;
    int depth_ = 0;
    int rowLength_ = 0;
};

}  // namespace

// Only backslash and double quote are escaped; every other character is copied as it is.
std::string scriptLiteral(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

SourcePosition sourcePosition(const PreprocessResult& processed, int row, int column) {
    SourcePosition at{row, column, {}};
    // A row outside the processed text comes back with its row and column unchanged and no text.
    if (row < 1 || size_t(row) > processed.rowPieces.size()) return at;
    // The row's text.
    size_t start = 0;
    // Walks to the start of the row, counting '\n' exactly as append did when it created rows.
    for (int r = 1; r < row && start != std::string::npos; ++r) {
        start = processed.text.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return at;
    const size_t end = processed.text.find('\n', start);
    const std::string rowText = withoutLineEnd(
        processed.text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // The piece the column falls in: the last that begins at or before it.
    const std::vector<RowPiece>& pieces = processed.rowPieces[size_t(row - 1)];
    size_t piece = 0;
    while (piece + 1 < pieces.size() && pieces[piece + 1].offset < column) ++piece;
    if (pieces.empty()) {
        at.text = rowText;
        return at;
    }
    const int from = pieces[piece].offset;
    const int to = piece + 1 < pieces.size() ? pieces[piece + 1].offset : int(rowText.size());
    at.line = pieces[piece].line;
    at.column = column - from;
    // The text is only this source line's part of the row, which shownLine displays under the
    // message.
    at.text = from < int(rowText.size()) ? rowText.substr(size_t(from), size_t(std::max(0, to - from))) : "";
    return at;
}

bool preprocess(const std::string& source, const std::string& moduleName, const PreprocessOptions& options,
                PreprocessResult& out, std::string& error) {
    // The result is cleared first. On failure it holds everything processed before the failing
    // line, and `error` is appended to, not replaced.
    out = {};
    LineRewriter rewriter(moduleName, options, out);
    size_t pos = 0;
    int number = 0;
    while (pos < source.size()) {
        // Each line keeps its own '\n' and lines are numbered from 1; a last line without '\n' is
        // processed too.
        size_t newline = source.find('\n', pos);
        size_t end = newline == std::string::npos ? source.size() : newline + 1;
        if (!rewriter.process(source.substr(pos, end - pos), ++number, error)) return false;
        pos = end;
    }
    return true;
}

}  // namespace script
