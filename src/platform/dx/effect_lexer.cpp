/*
 * Turns effect source text into a flat token list, running a C-style preprocessor on the way.
 * tokenize scans the bytes once, dropping comments and white space, and tags each token with a
 * file index, its line and whether it starts a line. preprocess seeds a Preprocessor with NAME or
 * NAME=VALUE macros, and run tokenizes each file, sends lines that begin with '#' to directive
 * handling and expands every other run of tokens into the shared result. An #include calls run
 * again one depth deeper. The conditional stack lives per file, while macros, the active-macro
 * set, the include count and the overflow flag last for the whole call, and fixed limits bound
 * tokens, includes, expansion depth and #if nesting.
 */
#include "platform/dx/effect_lexer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/os/byte_order_mark.h"

namespace dx {
namespace {

// The cast to unsigned char matters because std::isalpha is undefined for negative values, which
// bytes of 0x80 and above become where char is signed.
bool identStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
// Digits count only after the first character, so "float4x3" is one identifier and "4x" starts a
// number instead.
bool identChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Three-character punctuators are tried before two-character ones, so "<<=" is not split into "<<"
// and "=".
const char* const kPunct3[] = {"<<=", ">>=", "..."};
// Any byte that matches none of these becomes a one-character Punct token.
const char* const kPunct2[] = {"==", "!=", "<=", ">=", "&&", "||", "++", "--", "+=", "-=",
                               "*=", "/=", "%=", "&=", "|=", "^=", "<<", ">>", "::", "##"};

// Guards against files built to exhaust memory or time through the preprocessor.
constexpr size_t kMaxTokens = 4u << 20;
// Depth 0 is the main file, so an include chain may go 16 files below it before run refuses.
constexpr int kMaxIncludeDepth = 16;
// Counts every #include directive met in live code across all files, whether or not the reader
// then finds the file.
constexpr int kMaxIncludes = 256;
// Past this expansion depth, macro names are copied to the output as plain identifiers.
constexpr int kMaxExpansionDepth = 64;

}  // namespace

// A continued line and every newline inside a block comment still advance `line`, so each token
// keeps the physical line it was written on.
std::vector<Token> tokenize(const std::string& text, uint16_t file) {
    std::vector<Token> out;
    // Scanning starts after whatever length the byte-order-mark helper reports for the start of
    // the text.
    size_t i = os::byteOrderMarkLength(text);
    int line = 1;
    // Stays true until the first token of a physical line is pushed, and the preprocessor uses it
    // to find directives.
    bool lineStart = true;
    const size_t n = text.size();
    // Slices [from, to) of the text and clears lineStart, so only the first token of each line is
    // marked.
    auto push = [&](TokenKind kind, size_t from, size_t to) {
        out.push_back(Token{kind, text.substr(from, to - from), file, line, lineStart});
        lineStart = false;
    };
    while (i < n) {
        // A // comment stops before its newline, so the newline branch below still counts that
        // line.
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
        } else if (c == '\\' && i + 1 < n && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
            // A continued line joins the next one.
            i += text[i + 1] == '\r' && i + 2 < n && text[i + 2] == '\n' ? 3 : 2;
            // The line count grows but lineStart is not set, so the next physical line continues
            // the current directive: "#define A \" then "1" gives #, define, A, 1, with only '#'
            // marked.
            ++line;
        } else if (std::isspace(static_cast<unsigned char>(c)) || c == '\0') {
            // NUL bytes are skipped like white space.
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i += 2;
            // Newlines inside the comment are counted so tokens after it keep their real line.
            while (i < n && !(text[i] == '*' && i + 1 < n && text[i + 1] == '/')) {
                if (text[i] == '\n') ++line;
                ++i;
            }
            i = i < n ? i + 2 : n;
        } else if (identStart(c)) {
            size_t j = i;
            while (j < n && identChar(text[j])) ++j;
            push(TokenKind::Identifier, i, j);
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            // A number starts with a digit, or with '.' followed by a digit, as in ".5".
            size_t j = i;
            // "0x1F" takes the prefix and then only hex digits, so F is a digit here and not a
            // suffix.
            if (c == '0' && j + 1 < n && (text[j + 1] == 'x' || text[j + 1] == 'X')) {
                j += 2;
                while (j < n && std::isxdigit(static_cast<unsigned char>(text[j]))) ++j;
            } else {
                while (j < n && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
                // An exponent is taken only when a digit follows the optional sign: "2.5e-3f" is
                // one token, while in "1e" the 'e' is left to become an identifier. Dots are not
                // counted, so "1.2.3" is one token that numberValue later rejects.
                if (j < n && (text[j] == 'e' || text[j] == 'E')) {
                    size_t k = j + 1;
                    if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
                    if (k < n && std::isdigit(static_cast<unsigned char>(text[k]))) {
                        j = k;
                        while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
                    }
                }
            }
            // Any run of these suffix letters is kept in the token, for example "1.0h" or "8uL".
            while (j < n && (text[j] == 'f' || text[j] == 'F' || text[j] == 'h' || text[j] == 'H' ||
                             text[j] == 'u' || text[j] == 'U' || text[j] == 'l' || text[j] == 'L'))
                ++j;
            push(TokenKind::Number, i, j);
            i = j;
        } else if (c == '"') {
            // A backslash skips the character after it, so \" does not end the string. A newline
            // ends an unclosed string.
            size_t j = i + 1;
            while (j < n && text[j] != '"' && text[j] != '\n') j += text[j] == '\\' && j + 1 < n ? 2 : 1;
            j = std::min(j, n);
            // The token text leaves out the quotes and keeps escapes as they were written.
            push(TokenKind::String, i + 1, j);
            // The closing quote is consumed only if present. An unclosed string leaves its newline
            // for the newline branch.
            i = j < n && text[j] == '"' ? j + 1 : j;
        } else {
            // compare with length 3 or 2 reads only what is left near the end of the text, so a
            // short tail never matches a longer punctuator.
            size_t len = 1;
            for (const char* p : kPunct3)
                if (text.compare(i, 3, p) == 0) len = 3;
            if (len == 1)
                for (const char* p : kPunct2)
                    if (text.compare(i, 2, p) == 0) len = 2;
            push(TokenKind::Punct, i, i + len);
            i += len;
        }
    }
    return out;
}

// Strips the suffix letters, parses what remains, and succeeds only if the parse consumes all of
// it: "1.5f" gives 1.5, "0x10u" gives 16, and "1.2.3" fails at the second dot.
bool numberValue(const std::string& text, double& value) {
    if (text.empty()) return false;
    std::string t = text;
    // Needs at least one character after "0x" to count as hex.
    const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    // In hex, stripping stops at a hex digit, so the trailing F of "0xFF" stays; 'f' and 'F' are
    // both suffixes and hex digits.
    while (!t.empty() && std::string("fFhHuUlL").find(t.back()) != std::string::npos &&
           !(hex && std::isxdigit(t.back())))
        t.pop_back();
    // A text made only of suffix letters is no number.
    if (t.empty()) return false;
    char* end = nullptr;
    if (hex) {
        value = double(std::strtoull(t.c_str(), &end, 16));
    } else {
        value = std::strtod(t.c_str(), &end);
    }
    // `end` points just past the last character parsed, so any leftover character makes this
    // false.
    return end && *end == '\0';
}

namespace {

// A macro: whether it takes arguments, its parameter names, and the replacement tokens.
struct Macro {
    bool function = false;
    std::vector<std::string> params;
    std::vector<Token> body;
};

// Writes into the caller's result as it goes: the token stream, the file list that token file
// indices point into, and errors.
class Preprocessor {
public:
    Preprocessor(const IncludeReader& include, PreprocessResult& result) : include_(include), r_(result) {}

    // "NAME" defines an empty object-like macro and "NAME=VALUE" tokenizes VALUE under file index
    // 0. A later definition of the same name replaces an earlier one.
    void define(const std::string& definition) {
        const size_t eq = definition.find('=');
        Macro m;
        const std::string name = definition.substr(0, eq);
        if (eq != std::string::npos) m.body = tokenize(definition.substr(eq + 1), 0);
        macros_[name] = m;
    }

    // Each call adds one entry to the file list, so token file indices follow the order in which
    // files were first entered.
    void run(const std::string& text, const std::string& fileName, int depth) {
        if (depth > kMaxIncludeDepth) {
            error(0, 0, "includes nested too deeply at " + fileName);
            return;
        }
        const uint16_t file = uint16_t(r_.files.size());
        r_.files.push_back(fileName);
        const std::vector<Token> tokens = tokenize(text, file);
        size_t i = 0;
        // Conditional stack: whether the current branch is live, and whether one branch was taken.
        struct Cond {
            bool live, taken, parentLive;
        };
        // Conditionals are local to one file, so an #if opened in an include cannot be closed by
        // the file that includes it; unclosed ones are reported at the end.
        std::vector<Cond> conds;
        // With no open conditional, all code is live.
        auto live = [&] { return conds.empty() || conds.back().live; };
        while (i < tokens.size()) {
            const Token& t = tokens[i];
            // Only a '#' that is the first token of its line starts a directive.
            if (t.lineStart && t.kind == TokenKind::Punct && t.text == "#") {
                // The directive's tokens run to the end of its line.
                size_t end = i + 1;
                while (end < tokens.size() && !tokens[end].lineStart) ++end;
                // The directive's tokens, without the '#'.
                std::vector<Token> line(tokens.begin() + long(i) + 1, tokens.begin() + long(end));
                // Conditional directives are handled even in dead code so that nesting stays
                // balanced. The current liveness lets directive ignore the other kinds there.
                directive(line, t, conds, live(), depth);
                i = end;
                continue;
            }
            // Collects everything up to the next directive, across line ends, so a function-like
            // macro call may span several lines but not a directive.
            size_t end = i;
            while (end < tokens.size() && !(tokens[end].lineStart && tokens[end].kind == TokenKind::Punct &&
                                            tokens[end].text == "#"))
                ++end;
            if (live()) {
                std::vector<Token> run(tokens.begin() + long(i), tokens.begin() + long(end));
                // Expanded tokens go straight into the shared result, after any tokens earlier
                // files or includes put there.
                expand(run, r_.tokens, 0);
            }
            i = end;
        }
        if (!conds.empty()) error(file, tokens.empty() ? 0 : tokens.back().line, "#if without #endif");
    }

private:
    // A template because Cond is a type local to run.
    template <class Conds>
    void directive(std::vector<Token>& line, const Token& hash, Conds& conds, bool live, int depth) {
        // A '#' alone on its line does nothing.
        if (line.empty()) return;
        const std::string what = line[0].text;
        // Read before any push or pop: a new conditional can be live only if its enclosing one is.
        const bool parentLive = conds.empty() || conds.back().live;
        if (what == "ifdef" || what == "ifndef") {
            // "#ifdef" with no name counts as not defined.
            bool defined = line.size() > 1 && macros_.count(line[1].text);
            bool value = what == "ifdef" ? defined : !defined;
            // The fields are {live, taken, parentLive}. taken records the test even in dead code,
            // which only matters there through parentLive.
            conds.push_back({parentLive && value, value, parentLive});
        } else if (what == "if") {
            // The && skips evaluation under a dead parent, so dead code never expands macros for
            // #if.
            bool value = parentLive && evaluate(line, 1) != 0;
            conds.push_back({parentLive && value, value, parentLive});
        } else if (what == "elif") {
            if (conds.empty()) return error(hash.file, hash.line, "#elif without #if");
            auto& c = conds.back();
            // #if 0 / #elif 1 / #elif 1: the first #elif finds taken false and becomes live, and
            // the second finds taken true and stays dead.
            bool value = !c.taken && c.parentLive && evaluate(line, 1) != 0;
            c.live = c.parentLive && value;
            c.taken = c.taken || value;
        } else if (what == "else") {
            if (conds.empty()) return error(hash.file, hash.line, "#else without #if");
            auto& c = conds.back();
            // Live only if no branch was taken yet. taken is then set, so any later #elif or #else
            // stays dead.
            c.live = c.parentLive && !c.taken;
            c.taken = true;
        } else if (what == "endif") {
            if (conds.empty()) return error(hash.file, hash.line, "#endif without #if");
            conds.pop_back();
        } else if (!live) {
            return;
        } else if (what == "define") {
            if (line.size() < 2 || line[1].kind != TokenKind::Identifier)
                return error(hash.file, hash.line, "#define without a name");
            Macro m;
            size_t body = 2;
            // A parenthesis right after the name (no space) makes a function-like macro; the tokenizer
            // drops spaces, so any "(" after the name is taken as one, as effects write them.
            if (line.size() > 2 && line[2].text == "(") {
                m.function = true;
                size_t k = 3;
                // Identifiers up to ')' become parameters and commas are skipped: "#define MUL(a,
                // b) a * b" gives params a, b and body a * b.
                while (k < line.size() && line[k].text != ")") {
                    if (line[k].kind == TokenKind::Identifier) m.params.push_back(line[k].text);
                    ++k;
                }
                // When no ')' is found, body points past the end and the macro gets an empty body.
                body = k + 1;
            }
            if (body < line.size()) m.body.assign(line.begin() + long(body), line.end());
            // Redefinition replaces the macro without a message.
            macros_[line[1].text] = std::move(m);
        } else if (what == "undef") {
            // Undefining an unknown name does nothing.
            if (line.size() > 1) macros_.erase(line[1].text);
        } else if (what == "include") {
            if (line.size() < 2) return error(hash.file, hash.line, "#include without a file");
            // The quoted form arrives as one String token whose text is already without quotes.
            std::string name = line[1].text;
            // The angle form joins the tokens with no spaces: <common/lights.fxh> becomes "common"
            // "/" "lights" "." "fxh", which gives "common/lights.fxh".
            if (line[1].text == "<") {
                name.clear();
                for (size_t k = 2; k < line.size() && line[k].text != ">"; ++k) name += line[k].text;
            }
            // Every include is read and expanded again; a file that includes itself twice per level would
            // otherwise double the work with each level.
            if (++includes_ > kMaxIncludes || tooLong_)
                return error(hash.file, hash.line, "too many #include expansions");
            std::string text, reason;
            // An empty reader makes every include fail with "cannot include".
            if (!include_ || !include_(name, text, reason))
                return error(hash.file, hash.line,
                             "cannot include \"" + name + "\"" + (reason.empty() ? "" : ": " + reason));
            // Recursing here places the included file's tokens at the point of the directive in
            // the shared output, and macros it defines stay visible afterwards.
            run(text, name, depth + 1);
        } else if (what == "pragma") {
            // pack_matrix changes how later matrices lie in registers; the parser reads it.
            if (line.size() > 1 && line[1].text == "pack_matrix") {
                Token marker = hash;
                marker.kind = TokenKind::Punct;
                marker.text = "#pragma";
                r_.tokens.push_back(marker);
                for (size_t k = 1; k < line.size(); ++k) r_.tokens.push_back(line[k]);
                r_.tokens.push_back(Token{TokenKind::Punct, ";", hash.file, hash.line, false});
            }
        } else if (what == "error") {
            std::string text;
            // Joins the message words with single spaces. Processing goes on after the error.
            for (size_t k = 1; k < line.size(); ++k) text += (k > 1 ? " " : "") + line[k].text;
            error(hash.file, hash.line, "#error " + text);
        } else if (what == "line") {
            // Line marks in the source are kept out: messages name the real file and line.
        } else {
            // Reported but not fatal here, though any preprocessor error stops parseEffect before
            // parsing.
            error(hash.file, hash.line, "unknown directive #" + what);
        }
    }

    // Keeps at most 50 messages. A file index outside the list is shown as "?".
    void error(uint16_t file, int line, const std::string& what) {
        if (r_.errors.size() < 50)
            r_.errors.push_back((file < r_.files.size() ? r_.files[file] : std::string("?")) + "(" +
                                std::to_string(line) + "): " + what);
    }

    // Expands the macros of `in` into `out`. Each macro is off inside its own expansion, as in C.
    void expand(const std::vector<Token>& in, std::vector<Token>& out, int depth) {
        for (size_t i = 0; i < in.size(); ++i) {
            // Once the output passes kMaxTokens the error is given once, and tooLong_ also blocks
            // every later #include.
            if (out.size() > kMaxTokens) {
                if (!tooLong_) error(in[i].file, in[i].line, "the file expands to too many tokens");
                tooLong_ = true;
                return;
            }
            const Token& t = in[i];
            // Only identifiers are looked up as macros.
            auto found = t.kind == TokenKind::Identifier ? macros_.find(t.text) : macros_.end();
            // A name already being expanded is copied as is, which ends self-reference: "#define A
            // A + 1" expands A once, to A + 1.
            if (found == macros_.end() || active_.count(t.text) || depth > kMaxExpansionDepth) {
                out.push_back(t);
                continue;
            }
            const Macro& m = found->second;
            std::vector<Token> body;
            if (m.function) {
                // A function-like macro name with no '(' after it stays a plain identifier.
                if (i + 1 >= in.size() || in[i + 1].text != "(") {
                    out.push_back(t);
                    continue;
                }
                // Arguments, split at top-level commas.
                std::vector<std::vector<Token>> args(1);
                int nesting = 0;
                size_t k = i + 2;
                for (; k < in.size(); ++k) {
                    const std::string& s = in[k].text;
                    // Brackets of all three kinds are counted, so in F(float2(1, 2), 3) only the
                    // comma after ')' splits, giving two arguments.
                    if (in[k].kind == TokenKind::Punct && (s == "(" || s == "[" || s == "{")) ++nesting;
                    if (in[k].kind == TokenKind::Punct && (s == ")" || s == "]" || s == "}")) {
                        // The ')' that matches the call's '(' ends the arguments.
                        if (nesting == 0 && s == ")") break;
                        --nesting;
                    }
                    if (nesting == 0 && s == "," && in[k].kind == TokenKind::Punct) {
                        args.emplace_back();
                        continue;
                    }
                    args.back().push_back(in[k]);
                }
                // Without a closing ')' in this run, the rest of the run is dropped after the
                // error.
                if (k >= in.size()) {
                    error(t.file, t.line, "unterminated arguments of macro " + t.text);
                    return;
                }
                // Moves i to the ')', so the loop resumes after the call.
                i = k;
                // Arguments are substituted as raw tokens and are expanded together with the body
                // in the recursive call. A "##" is dropped and the tokens beside it stay separate.
                for (size_t b = 0; b < m.body.size(); ++b) {
                    const Token& bt = m.body[b];
                    size_t p = 0;
                    while (p < m.params.size() && m.params[p] != bt.text) ++p;
                    if (bt.kind == TokenKind::Identifier && p < m.params.size()) {
                        // A parameter with no matching argument is replaced by nothing. Extra
                        // arguments are ignored.
                        if (p < args.size())
                            for (const Token& a : args[p]) body.push_back(a);
                    } else if (bt.text != "##") {
                        body.push_back(bt);
                    }
                }
            } else {
                body = m.body;
            }
            // Expanded tokens take the call site's file and line, so later messages point where
            // the macro was used.
            for (Token& b : body) {
                b.file = t.file;
                b.line = t.line;
                b.lineStart = false;
            }
            // The name stays active only while its own body is expanded, so the same macro may
            // appear again later in `in`.
            active_.insert(t.text);
            expand(body, out, depth + 1);
            active_.erase(t.text);
        }
    }

    // #if expressions: integers, defined(), ! ~ * / % + - << >> < > <= >= == != & ^ | && ||, parentheses.
    long long evaluate(const std::vector<Token>& line, size_t from) {
        std::vector<Token> raw;
        for (size_t k = from; k < line.size(); ++k) {
            // "defined X" and "defined(X)" become 1 or 0 before expansion, so the tested name is
            // never expanded itself.
            if (line[k].text == "defined") {
                size_t j = k + 1;
                bool paren = j < line.size() && line[j].text == "(";
                if (paren) ++j;
                const bool isDefined = j < line.size() && macros_.count(line[j].text);
                raw.push_back(
                    Token{TokenKind::Number, isDefined ? "1" : "0", line[k].file, line[k].line, false});
                k = paren ? j + 1 : j;
                continue;
            }
            raw.push_back(line[k]);
        }
        std::vector<Token> expanded;
        // Identifiers left after expansion evaluate to 0 in primaryValue.
        expand(raw, expanded, 0);
        // The cursor points at this local vector only for the length of this call, and pos_
        // restarts at its first token.
        tokens_ = &expanded;
        pos_ = 0;
        return binary(0);
    }

    // nesting_ counts recursion through unary operators and parentheses. Past 256 levels, or when
    // tokens run out, the operand is 0.
    long long primary() {
        // Nesting deep enough to exhaust the stack is not an expression anyone wrote.
        if (pos_ >= tokens_->size() || nesting_ > 256) return 0;
        ++nesting_;
        const long long value = primaryValue();
        --nesting_;
        return value;
    }

    long long primaryValue() {
        const Token& t = (*tokens_)[pos_++];
        if (t.text == "(") {
            long long v = binary(0);
            // A missing ')' is tolerated.
            if (pos_ < tokens_->size() && (*tokens_)[pos_].text == ")") ++pos_;
            return v;
        }
        if (t.text == "!") return !primary();
        if (t.text == "-") return -primary();
        if (t.text == "+") return primary();
        if (t.text == "~") return ~primary();
        double v = 0;
        // Numbers go through numberValue and are truncated toward zero, so "1.9" counts as 1.
        if (t.kind == TokenKind::Number && numberValue(t.text, v)) return (long long)v;
        return 0;  // an unknown identifier is 0, as in C
    }

    // A higher number binds tighter, and 0 marks a token that is no binary operator, which ends
    // the expression.
    static int precedence(const std::string& op) {
        static const std::map<std::string, int> table = {
            {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7},  {">", 7},
            {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
        auto f = table.find(op);
        return f == table.end() ? 0 : f->second;
    }

    // Precedence climbing. The right side is read with minPrecedence p, so equal operators group
    // to the left: in "8 - 2 - 1" the inner call stops before the second '-', giving 6 and then 5.
    long long binary(int minPrecedence) {
        long long left = primary();
        while (pos_ < tokens_->size()) {
            const std::string op = (*tokens_)[pos_].text;
            const int p = precedence(op);
            if (p == 0 || p <= minPrecedence) break;
            ++pos_;
            const long long right = binary(p);
            // Both operands are always evaluated. Shifts of 63 or more, or of negative counts,
            // give 0. +, - and * wrap through unsigned arithmetic, and division or remainder by 0,
            // or by -1 where it could overflow, gives 0.
            if (op == "||")
                left = left || right;
            else if (op == "&&")
                left = left && right;
            else if (op == "|")
                left |= right;
            else if (op == "^")
                left ^= right;
            else if (op == "&")
                left &= right;
            else if (op == "==")
                left = left == right;
            else if (op == "!=")
                left = left != right;
            else if (op == "<")
                left = left < right;
            else if (op == ">")
                left = left > right;
            else if (op == "<=")
                left = left <= right;
            else if (op == ">=")
                left = left >= right;
            else if (op == "<<")
                left = right >= 0 && right < 63 ? (long long)((unsigned long long)left << right) : 0;
            else if (op == ">>")
                left = right >= 0 && right < 63 ? left >> right : 0;
            else if (op == "+")
                left = (long long)((unsigned long long)left + (unsigned long long)right);
            else if (op == "-")
                left = (long long)((unsigned long long)left - (unsigned long long)right);
            else if (op == "*")
                left = (long long)((unsigned long long)left * (unsigned long long)right);
            else if (op == "/")
                left = right == 0 || (right == -1 && left == LLONG_MIN) ? 0 : left / right;
            else if (op == "%")
                left = right == 0 || right == -1 ? 0 : left % right;
        }
        return left;
    }

    // The caller's reader, held by reference, so it must outlive the Preprocessor.
    const IncludeReader& include_;
    PreprocessResult& r_;
    // Shared by all files of one run, so definitions made in an include hold for the rest of the
    // including file.
    std::map<std::string, Macro> macros_;
    // Names currently being expanded.
    std::set<std::string> active_;
    // Token cursor for the #if evaluation in progress.
    const std::vector<Token>* tokens_ = nullptr;
    size_t pos_ = 0;
    // Current depth of nested primary calls.
    int nesting_ = 0;
    // Running total of #include directives for the kMaxIncludes limit.
    int includes_ = 0;
    // Set once the output passes kMaxTokens.
    bool tooLong_ = false;
};

}  // namespace

// Command-line style definitions are made before the main file runs at depth 0, and then one End
// token closes the stream.
PreprocessResult preprocess(const std::string& text, const std::string& fileName,
                            const IncludeReader& include, const std::vector<std::string>& predefined) {
    PreprocessResult result;
    Preprocessor p(include, result);
    for (const std::string& d : predefined) p.define(d);
    p.run(text, fileName, 0);
    result.tokens.push_back(
        Token{TokenKind::End, "", 0, result.tokens.empty() ? 0 : result.tokens.back().line, true});
    // It also takes that token's file, so "at the end of the file" messages name the file the last
    // token came from.
    if (!result.tokens.empty() && result.tokens.size() > 1)
        result.tokens.back().file = result.tokens[result.tokens.size() - 2].file;
    return result;
}

}  // namespace dx
