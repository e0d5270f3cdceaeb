// Constructs that Direct3D 9's HLSL compiler accepted and glslang's HLSL front end refuses, rewritten on
// tokens before the shaders compile. Each rewrite keeps the tokens' lines, so messages still point at
// the effect's own source.

#include <map>
#include <string>

#include "platform/dx/effect_parser.h"

namespace dx {
namespace {

// Components of a numeric type name (float3 -> 3, float4x3 -> 12), 0 for anything else.
int components(const std::string& type) {
    // The bases are matched as prefixes, so a name such as floaty falls through every base and
    // yields 0. uint needs its own entry because it does not begin with int.
    static const char* const kBases[] = {"float", "half", "double", "int", "uint", "bool", "dword"};
    for (const char* base : kBases) {
        const size_t len = std::char_traits<char>::length(base);
        if (type.compare(0, len, base) != 0) continue;
        const std::string rest = type.substr(len);
        if (rest.empty()) return 1;
        // A single digit from 1 to 4 gives a vector size, so half3 gives 3. float5 fails both
        // shapes and ends at 0.
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') return rest[0] - '0';
        // The RxC form multiplies, so float4x3 gives 12 and float1x1 gives 1. A row or column
        // count outside 1 to 4 falls through to 0.
        if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' && rest[2] >= '1' &&
            rest[2] <= '4')
            return (rest[0] - '0') * (rest[2] - '0');
    }
    return 0;
}

// The new token keeps every other field of `at`, its position among them, so it reports the line
// of the construct it replaces. Only kind, text and lineStart are set anew.
Token like(const Token& at, TokenKind kind, const std::string& text) {
    Token t = at;
    t.kind = kind;
    t.text = text;
    t.lineStart = false;
    return t;
}

bool punct(const Token& t, const char* text) {
    return t.kind == TokenKind::Punct && t.text == text;
}

// The end (exclusive) of the balanced group opening at `i`, or `i` when it does not close.
size_t groupEnd(const std::vector<Token>& t, size_t i) {
    // Only brackets of the opener's own kind are counted, so in ( a [ ) the [ is ignored. Any
    // opener other than ( or [ is closed by }. Example: ( a ( b ) ) from index 0 reaches depth 1,
    // 2, 1, 0 and returns 6. Callers treat a return of `i` as failure.
    const std::string open = t[i].text;
    const std::string close = open == "(" ? ")" : open == "[" ? "]" : "}";
    int depth = 0;
    for (size_t k = i; k < t.size(); ++k) {
        if (punct(t[k], open.c_str())) ++depth;
        if (punct(t[k], close.c_str()) && --depth == 0) return k + 1;
    }
    return i;
}

// The end of a postfix expression starting at `i`: a group or a name, then .member and [index] parts.
size_t postfixEnd(const std::vector<Token>& t, size_t i) {
    // Example: for v . xy [ 2 ] + 1 it takes v, then .xy, then [2], and returns the index of +. An
    // unclosed leading group yields i, meaning no expression. An unclosed index stops just before
    // its [.
    size_t k = i;
    if (k < t.size() && punct(t[k], "(")) {
        k = groupEnd(t, k);
        if (k == i) return i;
    } else if (k < t.size() && t[k].kind == TokenKind::Identifier) {
        ++k;
    } else {
        return i;
    }
    for (;;) {
        // A dot counts only when an identifier follows it, so a dot before a number ends the
        // expression.
        if (k + 1 < t.size() && punct(t[k], ".") && t[k + 1].kind == TokenKind::Identifier) {
            k += 2;
        } else if (k < t.size() && punct(t[k], "[")) {
            const size_t end = groupEnd(t, k);
            if (end == k) return k;
            k = end;
        } else {
            return k;
        }
    }
}

// (float[4])v  ->  { (v)[0], (v)[1], (v)[2], (v)[3] }
bool rewriteArrayCast(std::vector<Token>& t, size_t i) {
    // Matches ( type [ N ] ) with a scalar type, as in (float[4]). A vector type such as float2
    // has 2 components and does not match.
    if (!(i + 5 < t.size() && punct(t[i], "(") && components(t[i + 1].text) == 1 && punct(t[i + 2], "[") &&
          t[i + 3].kind == TokenKind::Number && punct(t[i + 4], "]") && punct(t[i + 5], ")")))
        return false;
    const int count = std::atoi(t[i + 3].text.c_str());
    const size_t exprStart = i + 6, exprEnd = postfixEnd(t, exprStart);
    // The operand is copied once per element, so N is held to 1 to 16. A cast with no postfix
    // operand after it is left alone.
    if (exprEnd == exprStart || count < 1 || count > 16) return false;
    const std::vector<Token> expr(t.begin() + long(exprStart), t.begin() + long(exprEnd));
    // Every inserted token takes the position of the cast's (. Example: (float[2])m.x becomes {
    // (m.x)[0], (m.x)[1] }.
    std::vector<Token> out{like(t[i], TokenKind::Punct, "{")};
    for (int k = 0; k < count; ++k) {
        if (k) out.push_back(like(t[i], TokenKind::Punct, ","));
        out.push_back(like(t[i], TokenKind::Punct, "("));
        out.insert(out.end(), expr.begin(), expr.end());
        out.push_back(like(t[i], TokenKind::Punct, ")"));
        out.push_back(like(t[i], TokenKind::Punct, "["));
        out.push_back(like(t[i], TokenKind::Number, std::to_string(k)));
        out.push_back(like(t[i], TokenKind::Punct, "]"));
    }
    out.push_back(like(t[i], TokenKind::Punct, "}"));
    // The cast and operand are erased and the expansion is inserted at the same index. The caller
    // then resumes scanning inside the copies and rewrites any cast nested in them.
    t.erase(t.begin() + long(i), t.begin() + long(exprEnd));
    t.insert(t.begin() + long(i), out.begin(), out.end());
    return true;
}

// float4 v[3] = { 12 numbers }  ->  float4 v[3] = { float4(...), float4(...), float4(...) }
bool rewriteFlatInitializer(std::vector<Token>& t, size_t i) {
    // i is at the type name.
    const int size = components(t[i].text);
    // Requires exactly type name [ N ] = { with a vector or matrix type. Scalar arrays need no
    // regrouping.
    if (size < 2 || !(i + 6 < t.size() && t[i + 1].kind == TokenKind::Identifier && punct(t[i + 2], "[") &&
                      t[i + 3].kind == TokenKind::Number && punct(t[i + 4], "]") && punct(t[i + 5], "=") &&
                      punct(t[i + 6], "{")))
        return false;
    const size_t open = i + 6, close = groupEnd(t, open);
    if (close == open) return false;
    // Splits the contents of the braces into items at commas outside parentheses and brackets, so
    // f(1, 2) stays one item. The loop stops before the closing brace.
    std::vector<std::vector<Token>> items(1);
    int depth = 0;
    for (size_t k = open + 1; k + 1 < close; ++k) {
        if (punct(t[k], "{")) return false;  // already grouped
        if (punct(t[k], "(") || punct(t[k], "[")) ++depth;
        if (punct(t[k], ")") || punct(t[k], "]")) --depth;
        if (depth == 0 && punct(t[k], ",")) {
            items.emplace_back();
            continue;
        }
        items.back().push_back(t[k]);
    }
    // Drops the empty item left by a trailing comma. An empty list therefore has no items and
    // fails the count check below.
    if (items.back().empty()) items.pop_back();
    const int count = std::atoi(t[i + 3].text.c_str());
    // The items must fill the array exactly. Example: float2 v[2] = {1, 2, 3, 4} gives size 2,
    // count 2 and four items, and becomes { float2(1, 2), float2(3, 4) }.
    if (count < 1 || int(items.size()) != count * size) return false;
    // The original { and } tokens are kept, so the braces keep their own lines. The inserted
    // constructor tokens take the line of {.
    std::vector<Token> out{t[open]};
    for (int e = 0; e < count; ++e) {
        if (e) out.push_back(like(t[open], TokenKind::Punct, ","));
        out.push_back(like(t[open], TokenKind::Identifier, t[i].text));
        out.push_back(like(t[open], TokenKind::Punct, "("));
        for (int c = 0; c < size; ++c) {
            if (c) out.push_back(like(t[open], TokenKind::Punct, ","));
            const auto& item = items[size_t(e * size + c)];
            out.insert(out.end(), item.begin(), item.end());
        }
        out.push_back(like(t[open], TokenKind::Punct, ")"));
    }
    out.push_back(t[close - 1]);
    t.erase(t.begin() + long(open), t.begin() + long(close));
    t.insert(t.begin() + long(open), out.begin(), out.end());
    return true;
}

// float4(a, b) = expr;  ->  { float4 dp_split = expr; a = dp_split.xy; b = dp_split.zw; }
bool rewriteConstructorTarget(std::vector<Token>& t, size_t i, const std::map<std::string, int>& sizes,
                              int& serial) {
    const int total = components(t[i].text);
    // Only two to four components can be split with an xyzw swizzle.
    if (total < 2 || total > 4 || i + 1 >= t.size() || !punct(t[i + 1], "(")) return false;
    // The type must begin a statement, after ; { } or as the first token. An ordinary constructor
    // inside an expression, such as x = float4(a, b), is not touched.
    if (i > 0 && !(punct(t[i - 1], ";") || punct(t[i - 1], "{") || punct(t[i - 1], "}"))) return false;
    const size_t close = groupEnd(t, i + 1);
    if (close == i + 1 || close >= t.size() || !punct(t[close], "=")) return false;
    std::vector<std::pair<std::string, int>> targets;
    int sum = 0;
    // Each target must be a single identifier with a known size, followed by a comma or, when
    // last, by the closing ). A member access or an indexed target makes the rewrite decline.
    for (size_t k = i + 2; k + 1 < close; k += 2) {
        auto found = sizes.find(t[k].text);
        if (t[k].kind != TokenKind::Identifier || found == sizes.end()) return false;
        targets.emplace_back(t[k].text, found->second);
        sum += found->second;
        if (!(punct(t[k + 1], ",") || k + 2 == close)) return false;
    }
    // The target sizes must add up to the constructor's size: float4(a, b) needs 2 + 2 or 1 + 3.
    // Empty parentheses sum to 0 and fail.
    if (sum != total) return false;
    size_t end = close + 1;
    int depth = 0;
    // Finds the ; that ends the assignment, skipping any inside brackets or braces of the
    // expression. With no such ; the rewrite declines.
    while (end < t.size() && !(depth == 0 && punct(t[end], ";"))) {
        if (punct(t[end], "(") || punct(t[end], "[") || punct(t[end], "{")) ++depth;
        if (punct(t[end], ")") || punct(t[end], "]") || punct(t[end], "}")) --depth;
        ++end;
    }
    if (end >= t.size()) return false;
    // The shared serial gives each split its own temporary: dp_split0, dp_split1 and so on.
    const std::string temp = "dp_split" + std::to_string(serial++);
    const Token at = t[i];
    // The statement becomes a braced block that declares the temporary, so the temporary's name
    // stays out of the surrounding scope.
    std::vector<Token> out{like(at, TokenKind::Punct, "{"), t[i], like(at, TokenKind::Identifier, temp)};
    out.insert(out.end(), t.begin() + long(close), t.begin() + long(end) + 1);  // = expr ;
    static const char kSwizzle[] = "xyzw";
    int offset = 0;
    for (const auto& [name, n] : targets) {
        out.push_back(like(at, TokenKind::Identifier, name));
        out.push_back(like(at, TokenKind::Punct, "="));
        out.push_back(like(at, TokenKind::Identifier, temp));
        out.push_back(like(at, TokenKind::Punct, "."));
        // Each target takes the next n letters of xyzw. With a of size 1 and b of size 3, a gets
        // .x and b gets .yzw.
        out.push_back(like(at, TokenKind::Identifier, std::string(kSwizzle + offset, size_t(n))));
        out.push_back(like(at, TokenKind::Punct, ";"));
        offset += n;
    }
    out.push_back(like(at, TokenKind::Punct, "}"));
    t.erase(t.begin() + long(i), t.begin() + long(end) + 1);
    t.insert(t.begin() + long(i), out.begin(), out.end());
    return true;
}

}  // namespace

// Runs two passes. The first records names declared with numeric types; the second walks the
// tokens once and applies the rewrites in place.
void rewriteForGlslang(std::vector<Token>& t) {
    // Variables of numeric types and their sizes, for splitting constructor targets.
    std::map<std::string, int> sizes;
    // A numeric type followed by identifiers separated by commas, as in float2 a, b;, records each
    // name with the type's size. The list stops at anything else, so float2 a = 1, b records only
    // a. Names are kept by text alone, and a later declaration of the same name overwrites the
    // earlier size.
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        const int n = components(t[i].text);
        if (n == 0 || t[i + 1].kind != TokenKind::Identifier) continue;
        for (size_t k = i + 1; k < t.size() && t[k].kind == TokenKind::Identifier; k += 2) {
            sizes[t[k].text] = n;
            if (k + 1 >= t.size() || !punct(t[k + 1], ",")) break;
        }
    }
    int serial = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        // Casts copy their operand; nested ones must not be able to grow a file without bound.
        if (t.size() > (1u << 20)) break;
        // Array casts are tried at every token because they begin with (. The other two rewrites
        // begin at a type name, which is an identifier. After any rewrite the scan moves to the
        // next token, which lies inside the inserted text.
        if (rewriteArrayCast(t, i)) continue;
        if (t[i].kind == TokenKind::Identifier) {
            if (rewriteFlatInitializer(t, i)) continue;
            rewriteConstructorTarget(t, i, sizes, serial);
        }
    }
}

}  // namespace dx
