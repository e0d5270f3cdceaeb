/*
 * Measures how deeply a scriplet nests, in one pass over its tokens, before it is compiled.
 * Scanner yields identifiers, string literals, single punctuation and short runs of operator
 * characters. It skips whitespace and comments and keeps the row and column of each token.
 * withinNestingLimits keeps one Level per open bracket, counting the keywords, `?` and assignments
 * chained in it; a `;` or `}` ends that chain unless `else` follows. After every token the running
 * depth is compared with kMaxNesting, and the `?` count with kMaxConditionsPerStatement.
 */
#include "script/nesting_limit.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace script {

namespace {

// The tokens of a scriplet that matter for nesting; comments and string literals are skipped whole.
class Scanner {
public:
    explicit Scanner(const std::string& text) : text_(text) {}

    // The next token, or an empty view at the end.
    std::string_view next() {
        // The token's place is recorded after whitespace and comments are skipped, so a refusal
        // points at the token itself.
        skipSpaceAndComments();
        tokenRow_ = row_;
        tokenColumn_ = column_;
        if (at_ >= text_.size()) return {};
        const size_t start = at_;
        const char c = text_[at_];
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            // Identifiers, keywords and numbers all scan as one run of letters, digits and '_'.
            while (at_ < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
                advance();
        } else if (c == '"' || c == '\'') {
            skipString(c);
        } else {
            // The loop stops once the run reaches four characters, so "<<=" stays one token.
            advance();
            // Operators that end in '=' (+=, <<=, ...) count as one assignment; "==" and friends are not.
            while (at_ < text_.size() &&
                   std::string_view("<>=!+-*/%&|^").find(text_[at_]) != std::string_view::npos &&
                   at_ - start < 4)
                advance();
        }
        return std::string_view(text_).substr(start, at_ - start);
    }
    // The token after the current one, without moving.
    std::string_view peek() {
        // The copy holds only the reference to the text and the positions, so looking ahead leaves
        // this scanner where it was.
        Scanner copy = *this;
        return copy.next();
    }
    int row() const { return tokenRow_; }
    int column() const { return tokenColumn_; }

private:
    // Every character is consumed here, so row and column stay right inside strings and comments
    // as well.
    void advance() {
        if (text_[at_] == '\n') {
            ++row_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++at_;
    }
    void skipSpaceAndComments() {
        while (at_ < text_.size()) {
            if (std::isspace(static_cast<unsigned char>(text_[at_]))) {
                advance();
            } else if (text_.compare(at_, 2, "//") == 0) {
                while (at_ < text_.size() && text_[at_] != '\n') advance();
            } else if (text_.compare(at_, 2, "/*") == 0) {
                // An unterminated block comment runs to the end of the text.
                advance();
                advance();
                while (at_ < text_.size() && text_.compare(at_, 2, "*/") != 0) advance();
                if (at_ < text_.size()) {
                    advance();
                    advance();
                }
            } else {
                return;
            }
        }
    }
    void skipString(char quote) {
        // A heredoc runs across lines to the next three quotes; the closing quotes are consumed
        // only if present.
        if (quote == '"' && text_.compare(at_, 3, "\"\"\"") == 0) {  // heredoc string
            for (int i = 0; i < 3; ++i) advance();
            while (at_ < text_.size() && text_.compare(at_, 3, "\"\"\"") != 0) advance();
            for (int i = 0; i < 3 && at_ < text_.size(); ++i) advance();
            return;
        }
        advance();
        // An ordinary string also ends at a line break, so an unclosed quote cannot swallow the
        // rest of the scriplet. A backslash skips the character after it.
        while (at_ < text_.size() && text_[at_] != quote && text_[at_] != '\n') {
            if (text_[at_] == '\\' && at_ + 1 < text_.size()) advance();
            advance();
        }
        if (at_ < text_.size() && text_[at_] == quote) advance();
    }

    const std::string& text_;
    size_t at_ = 0;
    int row_ = 1, column_ = 1;
    int tokenRow_ = 1, tokenColumn_ = 1;
};

bool isOpening(std::string_view t) {
    return t == "(" || t == "[" || t == "{";
}
bool isClosing(std::string_view t) {
    return t == ")" || t == "]" || t == "}";
}
bool isAssignment(std::string_view t) {
    return t.size() >= 1 && t.back() == '=' && t != "==" && t != "!=" && t != "<=" && t != ">=";
}
bool continuesChain(std::string_view t) {
    return t == "if" || t == "else" || t == "while" || t == "for" || t == "do" || t == "switch" || t == "?" ||
           isAssignment(t);
}

// One bracket level: the statement chain open in it, and its conditions.
struct Level {
    int chain = 0;
    int conditions = 0;
};

}  // namespace

bool withinNestingLimits(const std::string& source, NestingProblem& problem) {
    Scanner scan(source);
    // levels[0] is the top level outside any bracket and is never popped.
    std::vector<Level> levels(1);
    int depth = 0;  // brackets plus the chains of every level
    auto refuse = [&](const std::string& what) {
        problem = {scan.row(), scan.column(), what};
        return false;
    };
    // A statement ends its chain unless an `else` carries it on.
    auto endStatement = [&] {
        if (scan.peek() == "else") return;
        // The whole chain of the level is released and its counts reset, so the next statement
        // starts from the bracket depth alone.
        depth -= levels.back().chain;
        levels.back() = {};
    };
    // Example: `if (a) x = b ? 1 : 2;`. The if raises depth to 1, the brackets take it to 2 and
    // back to 1, '=' makes 2, and '?' makes 3 with one condition. The ';' then drops the chain of
    // 3, and depth returns to 0.
    for (std::string_view token = scan.next(); !token.empty(); token = scan.next()) {
        if (isOpening(token)) {
            levels.push_back({});
            ++depth;
        } else if (isClosing(token)) {
            // A closing bracket without a matching opening one leaves the depth alone, so stray
            // brackets cannot pop the top level.
            if (levels.size() > 1) {
                // The bracket's own level and any chain still open inside it leave the depth
                // together.
                depth -= levels.back().chain + 1;
                levels.pop_back();
            }
            // A '}' also ends the statement that owned the block, such as an if, unless an else
            // follows.
            if (token == "}") endStatement();
        } else if (token == ";") {
            endStatement();
        } else if (continuesChain(token)) {
            ++levels.back().chain;
            ++depth;
            // Conditions are counted per statement and reset only when the statement ends.
            if (token == "?" && ++levels.back().conditions > kMaxConditionsPerStatement)
                return refuse("more than " + std::to_string(kMaxConditionsPerStatement) +
                              " conditions (?:) in one statement");
        }
        // Checked after every token, so the place reported is the first token that went over the
        // limit.
        if (depth > kMaxNesting)
            return refuse("nested deeper than " + std::to_string(kMaxNesting) +
                          " levels (brackets, else-if chains, conditions and assignments together)");
    }
    return true;
}

}  // namespace script
