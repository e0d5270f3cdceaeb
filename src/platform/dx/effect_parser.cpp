// Sections: [helpers] [types] [values] [parameters] [techniques] [top level]

#include "platform/dx/effect_parser.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <map>
#include <stdexcept>

#include "platform/dx/effect_states.h"

namespace dx {

// Linear search that returns the first parameter with this name, or nullptr. The parser uses it to
// reject a name declared twice.
const EffectParameter* EffectDescription::findParameter(const std::string& name) const {
    for (const EffectParameter& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// Linear search by exact name, or nullptr when no struct was recorded under it.
const HlslStruct* EffectDescription::findStruct(const std::string& name) const {
    for (const HlslStruct& s : structs)
        if (s.name == name) return &s;
    return nullptr;
}

namespace {

// ---- [helpers] ----

bool iequal(const std::string& a, const char* b) {
    // Compares ASCII case-insensitively and needs both strings to end together: "Pass" equals
    // "pass", but "passes" does not.
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

// A parse error: the position is in the exception's token.
struct ParseError {
    // The token where parsing failed, which gives the message its file and line.
    Token at;
    std::string what;
};

// The shape of a numeric HLSL type name: float4x3 -> Float, 4 rows, 3 columns.
bool numericType(const std::string& name, ParamType& type, uint8_t& rows, uint8_t& columns) {
    // The base names are tried as prefixes in order, so "int4" matches "int" with rest "4". A name
    // whose rest fits no shape falls through to the next base and at last to false.
    static const std::pair<const char*, ParamType> kBases[] = {
        {"float", ParamType::Float},      {"half", ParamType::Float}, {"double", ParamType::Float},
        {"min16float", ParamType::Float}, {"int", ParamType::Int},    {"uint", ParamType::Int},
        {"dword", ParamType::Int},        {"bool", ParamType::Bool}};
    for (const auto& [base, t] : kBases) {
        const size_t len = std::char_traits<char>::length(base);
        if (name.compare(0, len, base) != 0) continue;
        const std::string rest = name.substr(len);
        type = t;
        rows = columns = 1;
        if (rest.empty()) return true;
        // One digit 1 to 4 is a vector: "float3" gives 1 row and 3 columns. "float5" is not
        // numeric.
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
            columns = uint8_t(rest[0] - '0');
            return true;
        }
        // "float4x3" gives 4 rows and 3 columns, and each digit must be 1 to 4.
        if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' && rest[2] >= '1' &&
            rest[2] <= '4') {
            rows = uint8_t(rest[0] - '0');
            columns = uint8_t(rest[2] - '0');
            return true;
        }
    }
    // The bare names default to 4x4 and to a 1x4 vector.
    if (name == "matrix") return type = ParamType::Float, rows = columns = 4, true;
    if (name == "vector") return type = ParamType::Float, rows = 1, columns = 4, true;
    return false;
}

// Case-insensitive whole-name match, so "Texture2D" gives Tex2D, and plain "texture" leaves the
// dimension Unknown.
bool textureType(const std::string& name, SamplerDim& dim) {
    static const std::pair<const char*, SamplerDim> kTypes[] = {{"texture", SamplerDim::Unknown},
                                                                {"texture1D", SamplerDim::Tex1D},
                                                                {"texture2D", SamplerDim::Tex2D},
                                                                {"texture3D", SamplerDim::Tex3D},
                                                                {"textureCUBE", SamplerDim::Cube}};
    for (const auto& [n, d] : kTypes)
        if (iequal(name, n)) return dim = d, true;
    return false;
}

// Same matching for sampler type names.
bool samplerType(const std::string& name, SamplerDim& dim) {
    static const std::pair<const char*, SamplerDim> kTypes[] = {{"sampler", SamplerDim::Unknown},
                                                                {"sampler1D", SamplerDim::Tex1D},
                                                                {"sampler2D", SamplerDim::Tex2D},
                                                                {"sampler3D", SamplerDim::Tex3D},
                                                                {"samplerCUBE", SamplerDim::Cube}};
    for (const auto& [n, d] : kTypes)
        if (iequal(name, n)) return dim = d, true;
    return false;
}

// Exact, case-sensitive matches. Callers skip these words before reading a type.
bool isModifier(const std::string& t) {
    static const char* const kModifiers[] = {
        "static",       "const",         "uniform", "extern", "shared", "volatile",        "row_major",
        "column_major", "inline",        "precise", "snorm",  "unorm",  "nointerpolation", "linear",
        "centroid",     "noperspective", "in",      "out",    "inout",  "groupshared"};
    for (const char* m : kModifiers)
        if (t == m) return true;
    return false;
}

// Walks the preprocessed tokens with one cursor. The first ParseError ends parsing, while warnings
// pile up in the description. constants_, filled from const declarations, feeds array sizes and
// value expressions later in the file.
class Parser {
public:
    // Holds references into the preprocessor result, which must outlive the Parser.
    Parser(PreprocessResult& pre, ParseResult& result) : t_(pre.tokens), files_(pre.files), r_(result) {}

    void run() {
        EffectDescription& d = r_.description;
        d.sourceFiles = files_;
        d.fileName = files_.empty() ? std::string() : files_[0];
        // Any thrown ParseError records one error and returns at once, so references are then
        // never checked.
        while (!atEnd()) {
            try {
                topLevel();
            } catch (const ParseError& e) {
                error(e.at, e.what);
                return;
            }
        }
        // Runs only after a complete parse, to report pass states that name no declared parameter.
        resolveShaderReferences();
    }

private:
    // ---- token access ----
    const Token& peek(size_t k = 0) const { return t_[std::min(pos_ + k, t_.size() - 1)]; }
    // peek clamps to the last token, which preprocess makes End, so reading past the end keeps
    // returning End.
    bool atEnd() const { return peek().kind == TokenKind::End; }
    // Never moves past End, so loops that call next cannot run off the vector.
    const Token& next() {
        const Token& t = peek();
        if (!atEnd()) ++pos_;
        return t;
    }
    // String tokens never match, so a string literal "{" is not taken for a brace.
    bool is(const char* text, size_t k = 0) const {
        return peek(k).kind != TokenKind::String && peek(k).text == text;
    }
    bool accept(const char* text) {
        if (!is(text)) return false;
        ++pos_;
        return true;
    }
    // Throws at the current token, with what was found there in the message.
    void expect(const char* text) {
        if (!accept(text)) fail(std::string("expected '") + text + "'" + found());
    }
    std::string found() const {
        return atEnd() ? " at the end of the file" : " before '" + peek().text + "'";
    }
    // Throws at the current token; run catches it and records the message.
    [[noreturn]] void fail(const std::string& what) const { throw ParseError{peek(), what}; }
    std::string identifier(const char* what) {
        if (peek().kind != TokenKind::Identifier) fail(std::string("expected ") + what + found());
        return next().text;
    }
    // A file index outside the list gives an empty file name.
    SourceLocation where(const Token& t) const {
        return {t.file < files_.size() ? files_[t.file] : std::string(), t.line};
    }
    std::string place(const Token& t) const {
        const SourceLocation w = where(t);
        return w.file + "(" + std::to_string(w.line) + ")";
    }
    // Errors go to the result's error list, and warnings go into the description itself.
    void error(const Token& at, const std::string& what) { r_.errors.push_back(place(at) + ": " + what); }
    void warn(const Token& at, const std::string& what) {
        r_.description.warnings.push_back(place(at) + ": " + what);
    }

    // Skips a balanced group that starts at the current token ({ ( [ or <).
    void skipGroup() {
        // The closer follows from the opener, and any opener other than { ( [ is treated as '<'.
        // The do-while takes the opener first and stops after its match: "{ a { b } }" counts 1,
        // 2, 1, 0.
        const std::string open = peek().text;
        const std::string close = open == "{" ? "}" : open == "(" ? ")" : open == "[" ? "]" : ">";
        const Token start = peek();
        int depth = 0;
        do {
            // An unclosed group is reported at its opening token.
            if (atEnd()) throw ParseError{start, "'" + open + "' is never closed"};
            const Token& t = next();
            if (t.kind == TokenKind::Punct && t.text == open) ++depth;
            if (t.kind == TokenKind::Punct && t.text == close) --depth;
        } while (depth > 0);
    }

    // ---- [types] ----

    // A type name, with the template forms vector<float, 3> and matrix<float, 4, 4> read into their
    // short names.
    std::string typeName() {
        // Size tokens are pasted as written: vector<float, 3> gives "float3" and matrix<float, 4,
        // 4> gives "float4x4". Other counts fail, and any other name is returned unchanged.
        std::string name = identifier("a type");
        if ((name == "vector" || name == "matrix") && is("<")) {
            next();
            std::string base = identifier("a type");
            std::vector<std::string> sizes;
            while (accept(",")) sizes.push_back(next().text);
            expect(">");
            if (name == "vector" && sizes.size() == 1) return base + sizes[0];
            if (name == "matrix" && sizes.size() == 2) return base + sizes[0] + "x" + sizes[1];
            fail("unsupported template type " + name);
        }
        return name;
    }

    // The size is a literal or a name in constants_, from 1 to 65536. A fraction is truncated
    // ("2.5" gives 2), and errors point at the '['.
    uint32_t arraySize() {
        const Token at = peek();
        expect("[");
        uint32_t size = 0;
        if (peek().kind == TokenKind::Number) {
            double v = 0;
            if (!numberValue(next().text, v) || v < 1 || v > 65536) throw ParseError{at, "bad array size"};
            size = uint32_t(v);
        } else if (peek().kind == TokenKind::Identifier) {
            auto found = constants_.find(next().text);
            if (found == constants_.end() || found->second < 1 || found->second > 65536)
                throw ParseError{at, "array size is not a known constant"};
            size = uint32_t(found->second);
        } else {
            throw ParseError{at, "expected an array size"};
        }
        expect("]");
        return size;
    }

    // ---- [values] ----

    // Annotations: < type name = value; ... >
    std::vector<Annotation> annotations() {
        // With no '<' the list is empty. An array suffix is read and dropped. A non-string value
        // keeps its tokens joined with no spaces plus its numbers: "= {1, 2};" gives text "{1,2}"
        // and numbers 1 and 2.
        std::vector<Annotation> list;
        if (!accept("<")) return list;
        while (!accept(">")) {
            if (atEnd()) fail("annotations are never closed");
            Annotation a;
            while (isModifier(peek().text)) next();
            a.type = typeName();
            a.name = identifier("an annotation name");
            if (is("[")) arraySize();
            expect("=");
            if (peek().kind == TokenKind::String) {
                a.text = next().text;
            } else {
                std::vector<Token> value = until(";");
                for (const Token& v : value) a.text += v.text;
                a.numbers = numbers(value);
            }
            expect(";");
            list.push_back(std::move(a));
        }
        return list;
    }

    // The tokens up to (not including) `stop` at nesting level 0.
    std::vector<Token> until(const char* stop) {
        // Stops before `stop` at depth 0, before a closer with no matching opener (so until(",")
        // inside an argument list halts at ')'), or at End. The stop token is not consumed, and
        // '<' does not nest.
        std::vector<Token> out;
        int depth = 0;
        while (!atEnd()) {
            const Token& t = peek();
            if (depth == 0 && t.kind == TokenKind::Punct && t.text == stop) break;
            if (t.kind == TokenKind::Punct && (t.text == "(" || t.text == "{" || t.text == "[")) ++depth;
            if (t.kind == TokenKind::Punct && (t.text == ")" || t.text == "}" || t.text == "]")) {
                if (depth == 0) break;
                --depth;
            }
            out.push_back(next());
        }
        return out;
    }

    // The numbers of an initialiser, flattened in order: braces and constructors (float4(...)) are
    // structure; each item is a constant expression (numbers, true/false, known constants, + - * / and
    // parentheses). An item that is not constant is left out, which the caller reports as a count
    // mismatch.
    std::vector<float> numbers(const std::vector<Token>& value) {
        std::vector<float> out;
        flatten(value, 0, value.size(), out);
        return out;
    }

    // Splits [from, to) at commas outside brackets. i runs up to `to` so the last item is flushed:
    // "1, (2+3), 4" gives 1, 5 and 4.
    void flatten(const std::vector<Token>& t, size_t from, size_t to, std::vector<float>& out) {
        size_t start = from;
        int depth = 0;
        for (size_t i = from; i <= to; ++i) {
            const bool end = i == to;
            if (!end && t[i].kind == TokenKind::Punct) {
                const std::string& s = t[i].text;
                if (s == "(" || s == "{" || s == "[") ++depth;
                if (s == ")" || s == "}" || s == "]") --depth;
            }
            if (!(end || (depth == 0 && t[i].kind == TokenKind::Punct && t[i].text == ","))) continue;
            item(t, start, i, out);
            start = i + 1;
        }
    }

    void item(const std::vector<Token>& t, size_t from, size_t to, std::vector<float>& out) {
        // Empty items, such as after a trailing comma, add nothing. depthGuard_ caps recursion at
        // 200, and Leave restores it on every return.
        if (from >= to || depthGuard_ > 200) return;
        ++depthGuard_;
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depthGuard_};
        // Only the first and last tokens are checked, so "{1, {2, 3}}" unwraps to 1, 2, 3.
        if (t[from].text == "{" && t[to - 1].text == "}") return flatten(t, from + 1, to - 1, out);
        // A numeric constructor is unwrapped, even nested: "float4(float2(1, 2), 3, 4)" gives 1,
        // 2, 3, 4.
        if (to - from >= 3 && t[from].kind == TokenKind::Identifier && numericTypeName(t[from].text) &&
            t[from + 1].text == "(" && t[to - 1].text == ")")
            return flatten(t, from + 2, to - 1, out);
        size_t pos = from;
        double v = 0;
        // The whole item must be used: for "1 2" the expression stops after 1 and the item is
        // dropped.
        if (expression(t, pos, to, v, 0) && pos == to) out.push_back(float(v));
    }

    // Constant expressions by precedence climbing; false when something is not constant.
    bool expression(const std::vector<Token>& t, size_t& pos, size_t end, double& value, int minPrecedence) {
        // In "2+3*4", after 2 the '+' (level 1) reads its right side at level 1, where the '*'
        // (level 2) still binds, giving 12 and then 14.
        if (!unary(t, pos, end, value)) return false;
        while (pos < end && t[pos].kind == TokenKind::Punct) {
            const std::string op = t[pos].text;
            const int p = op == "+" || op == "-" ? 1 : op == "*" || op == "/" ? 2 : 0;
            if (p == 0 || p <= minPrecedence) break;
            ++pos;
            double right = 0;
            if (!expression(t, pos, end, right, p)) return false;
            // Division by zero gives 0 rather than infinity.
            value = op == "+"   ? value + right
                    : op == "-" ? value - right
                    : op == "*" ? value * right
                                : (right != 0 ? value / right : 0.0);
        }
        return true;
    }

    bool unary(const std::vector<Token>& t, size_t& pos, size_t end, double& value) {
        // depthGuard_ counts here too, so long chains of "(" or "-" stop after 200 levels as
        // non-constant.
        if (pos >= end || ++depthGuard_ > 200) return false;
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depthGuard_};
        const Token& tok = t[pos++];
        if (tok.kind == TokenKind::Punct && (tok.text == "-" || tok.text == "+")) {
            if (!unary(t, pos, end, value)) return false;
            if (tok.text == "-") value = -value;
            return true;
        }
        if (tok.kind == TokenKind::Punct && tok.text == "(") {
            if (!expression(t, pos, end, value, 0) || pos >= end || t[pos].text != ")") return false;
            ++pos;
            return true;
        }
        // Then true/TRUE, false/FALSE and known constants. Any other token is not constant.
        if (tok.kind == TokenKind::Number) return numberValue(tok.text, value);
        if (tok.text == "true" || tok.text == "TRUE") return value = 1, true;
        if (tok.text == "false" || tok.text == "FALSE") return value = 0, true;
        auto c = constants_.find(tok.text);
        if (c != constants_.end()) return value = c->second, true;
        return false;
    }

    // ---- state values ----

    int addShader(ShaderStage stage, const Token& at) {
        ShaderCompile c;
        c.stage = stage;
        c.where = where(at);
        c.profile = identifier("a shader profile");
        if (iequal(c.profile, "tx_1_0")) c.stage = ShaderStage::Texture;
        c.entry = identifier("the shader's function");
        expect("(");
        while (!is(")")) {
            std::vector<Token> arg = until(",");
            // An empty argument, as in "f(, 1)", is an error.
            if (arg.empty()) fail("expected an argument" + found());
            std::string text;
            for (const Token& a : arg)
                text +=
                    (text.empty() ? "" : " ") + (a.kind == TokenKind::String ? "\"" + a.text + "\"" : a.text);
            c.arguments.push_back(text);
            if (!accept(",")) break;
        }
        expect(")");
        // One compile per distinct shader, however many passes name it.
        auto& list = r_.description.shaders;
        // A compile equal in all four fields reuses the existing index, so passes can share one
        // shader.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].stage == c.stage && list[i].profile == c.profile && list[i].entry == c.entry &&
                list[i].arguments == c.arguments)
                return int(i);
        list.push_back(c);
        return int(list.size() - 1);
    }

    // `asm { ... }` shaders are assembly for Direct3D's own compiler; we refuse them but keep the effect.
    void rejectAsm(const Token& at) {
        // Consumes the asm keyword and its brace block, so parsing continues after it with only a
        // warning.
        next();
        if (is("{")) skipGroup();
        warn(at, "asm shader blocks are not supported; passes that use this shader cannot be drawn");
    }

    // Returns a compile index, -2 for asm, null for NULL, or a parameter reference. A reference
    // may carry an index that is a literal (clamped at 0 into dword) or the name of an int
    // parameter.
    StateValue shaderValue(ShaderStage stage, const Token& at) {
        StateValue v;
        if (accept("compile")) {
            v.shaderIndex = addShader(stage, at);
        } else if (iequal(peek().text, "asm")) {
            rejectAsm(at);
            v.shaderIndex = -2;
        } else if (iequal(peek().text, "NULL")) {
            next();
            v.null = true;
        } else {
            // (name), <name>, name, name[index] with index a number or an int parameter.
            const bool paren = accept("("), angle = !paren && accept("<");
            v.parameter = identifier("a shader");
            if (accept("[")) {
                if (peek().kind == TokenKind::Number) {
                    double n = 0;
                    numberValue(next().text, n);
                    v.dword = uint32_t(std::max(0.0, n));
                } else {
                    v.indexParameter = identifier("an index");
                }
                expect("]");
            }
            if (paren) expect(")");
            if (angle) expect(">");
        }
        return v;
    }

    // Shader states go to shaderValue. Other values are the tokens up to ';', and one <x> or (x)
    // wrapper is removed before looking for NULL or a parameter name.
    StateValue stateValue(const StateInfo& info, const Token& at) {
        if (info.cls == StateClass::VertexShader) return shaderValue(ShaderStage::Vertex, at);
        if (info.cls == StateClass::PixelShader) return shaderValue(ShaderStage::Pixel, at);
        StateValue v;
        std::vector<Token> tokens = until(";");
        if (tokens.empty()) fail("expected a value for " + std::string(info.name) + found());
        // A parameter reference: <name>, (name) or a name that is not a named value.
        std::vector<Token> inner = tokens;
        if (inner.size() == 3 && ((inner[0].text == "<" && inner[2].text == ">") ||
                                  (inner[0].text == "(" && inner[2].text == ")")))
            inner = {inner[1]};
        uint32_t named = 0;
        if (inner.size() == 1 && inner[0].kind == TokenKind::Identifier && iequal(inner[0].text, "NULL")) {
            v.null = true;
            return v;
        }
        // A lone name counts as a parameter only if it is not one of this state's named values and
        // is already declared at this point.
        if (inner.size() == 1 && inner[0].kind == TokenKind::Identifier &&
            !namedStateValue(info.values, inner[0].text, named) &&
            r_.description.findParameter(inner[0].text)) {
            v.parameter = inner[0].text;
            return v;
        }
        // Object states accept only a parameter or NULL.
        if (info.kind == StateValueKind::Object) {
            if (inner.size() == 1 && inner[0].kind == TokenKind::Identifier)
                throw ParseError{inner[0], "unknown parameter '" + inner[0].text + "' in " + info.name};
            fail("expected a parameter name for " + std::string(info.name));
        }
        // Names joined by |, numbers, vectors.
        uint32_t bits = 0;
        bool anyName = false;
        // Each identifier must be a named value of this state, a numeric type (a constructor), a
        // known constant or true/false; anything else stops the parse at that token.
        for (const Token& t : tokens) {
            if (t.kind == TokenKind::Identifier && namedStateValue(info.values, t.text, named)) {
                bits |= named;
                anyName = true;
            } else if (t.kind == TokenKind::Identifier && !numericTypeName(t.text) &&
                       !constants_.count(t.text) && t.text != "true" && t.text != "false") {
                throw ParseError{t, "'" + t.text + "' is not a value of " + info.name};
            }
        }
        // Named values are not constant, so items holding them drop out of the numbers. Any purely
        // numeric items are ORed into bits along with the names.
        v.numbers = numbers(tokens);
        if (anyName) {
            for (float n : v.numbers) bits |= uint32_t(n);
            v.dword = bits;
        } else if (info.kind == StateValueKind::Float && !v.numbers.empty()) {
            // Float states store the float's bit pattern: 1.0 gives 0x3F800000.
            v.dword = std::bit_cast<uint32_t>(v.numbers[0]);
        } else if (info.kind == StateValueKind::Color && v.numbers.size() >= 3) {
            // Each channel is clamped to [0, 1], scaled by 255 and rounded, and packed as ARGB
            // with alpha 1 when only three are given: float3(1, 0.5, 0) gives 0xFFFF8000, since
            // 127.5 rounds to 128.
            auto byte = [](float f) { return uint32_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
            const float a = v.numbers.size() > 3 ? v.numbers[3] : 1.0f;
            v.dword = byte(a) << 24 | byte(v.numbers[0]) << 16 | byte(v.numbers[1]) << 8 | byte(v.numbers[2]);
        } else if (tokens.size() == 1 && tokens[0].kind == TokenKind::Number) {
            // Colours and masks are 32-bit integers that a float would round.
            const std::string& text = tokens[0].text;
            // The text is parsed again so hex is read in base 16 and large integers keep all 32
            // bits. A decimal or exponent literal goes through the truncated float, and strtoull
            // stops at a suffix, so "8u" gives 8.
            const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
            v.dword = text.find_first_of(".eE") != std::string::npos && !hex
                          ? uint32_t(int64_t(v.numbers.empty() ? 0.0f : v.numbers[0]))
                          : uint32_t(std::strtoull(text.c_str(), nullptr, hex ? 16 : 10));
        } else if (!v.numbers.empty()) {
            // In any other case the first number, truncated, becomes the value.
            v.dword = uint32_t(int64_t(v.numbers[0]));
        }
        return v;
    }

    // One `Name[index] = value;` of a pass or a sampler_state block.
    bool assignment(std::vector<StateAssignment>& out, bool inSampler) {
        // The index must come out as exactly one constant from 0 to 511. An unknown state, or a
        // non-sampler state inside sampler_state, is skipped with a warning.
        const Token at = peek();
        const std::string name = identifier("a state name");
        uint32_t index = 0;
        if (accept("[")) {
            std::vector<Token> idx = until("]");
            std::vector<float> n = numbers(idx);
            if (n.size() != 1 || n[0] < 0 || n[0] > 511) throw ParseError{at, "bad state index for " + name};
            index = uint32_t(n[0]);
            expect("]");
        }
        const StateInfo* info = findState(name);
        if (!info || (inSampler && info->cls != StateClass::Sampler && info->cls != StateClass::Texture)) {
            // Unknown states are reported and skipped; the pass keeps its other states.
            expect("=");
            until(";");
            expect(";");
            warn(at, "unknown state '" + name + "' ignored");
            return false;
        }
        expect("=");
        StateAssignment a;
        a.cls = info->cls;
        a.state = info->state;
        a.index = index;
        a.name = info->name;
        a.where = where(at);
        // For Transform states 256 and 16 the index is added to the state number: state 256
        // written with [2] is stored as 258.
        if (info->cls == StateClass::Transform && (info->state == 256 || info->state == 16)) a.state += index;
        a.value = stateValue(*info, at);
        expect(";");
        out.push_back(std::move(a));
        return true;
    }

    // ---- [parameters] ----

    void topLevel() {
        // A stray ';' at top level is skipped.
        if (accept(";")) return;
        if (is("#pragma")) {
            next();
            next();  // pack_matrix
            expect("(");
            const std::string packing = identifier("row_major or column_major");
            expect(")");
            accept(";");
            defaultPacking_ = packing == "row_major" ? MatrixPacking::RowMajor : MatrixPacking::ColumnMajor;
            return;
        }
        const std::string& word = peek().text;
        if (peek().kind == TokenKind::Identifier &&
            (iequal(word, "technique") || iequal(word, "technique9"))) {
            technique();
        } else if (peek().kind == TokenKind::Identifier &&
                   (iequal(word, "technique10") || iequal(word, "technique11"))) {
            // Direct3D 10 techniques are for another runtime; the effect keeps its others.
            while (!is("{")) {
                if (atEnd()) fail("technique10 without a body");
                next();
            }
            skipGroup();
        } else if (word == "struct") {
            structDeclaration();
        } else if (word == "typedef") {
            // A typedef is passed on to the HLSL text as written.
            const size_t start = pos_;
            until(";");
            expect(";");
            passthrough(start, pos_);
        } else {
            declaration();
        }
    }

    // Records the members, so that "float a, b;" makes two members of one type, and then passes
    // the whole declaration through. Parameters of this type can only follow it.
    void structDeclaration() {
        const size_t start = pos_;
        next();
        HlslStruct s;
        s.name = identifier("a struct name");
        expect("{");
        while (!accept("}")) {
            if (atEnd()) fail("struct " + s.name + " is never closed");
            HlslVariable m;
            while (isModifier(peek().text)) next();
            m.type = typeName();
            for (;;) {
                HlslVariable member = m;
                member.name = identifier("a member name");
                if (is("[")) member.elements = arraySize();
                if (accept(":")) member.semantic = identifier("a semantic");
                s.members.push_back(member);
                if (!accept(",")) break;
            }
            expect(";");
        }
        expect(";");
        r_.description.structs.push_back(s);
        passthrough(start, pos_);
    }

    // Identifiers are gathered after rewriteForGlslang has run on the copied tokens.
    void passthrough(size_t from, size_t to) {
        std::vector<Token> run(t_.begin() + long(from), t_.begin() + long(to));
        rewriteForGlslang(run);
        for (const Token& t : run)
            if (t.kind == TokenKind::Identifier) r_.description.hlslNames.insert(t.text);
        emitHlsl(run, 0, run.size(), r_.description.hlsl);
    }

    // Reads the modifiers and type, then a '(' after the name makes a function. Statics and
    // non-shared consts become shader code, and everything else is parsed again as parameters.
    void declaration() {
        const size_t start = pos_;
        const Token at = peek();
        bool isStatic = false, isConst = false, shared = false;
        MatrixPacking packing = defaultPacking_;
        while (peek().kind == TokenKind::Identifier && isModifier(peek().text)) {
            const std::string m = next().text;
            isStatic |= m == "static";
            isConst |= m == "const";
            shared |= m == "shared";
            if (m == "row_major") packing = MatrixPacking::RowMajor;
            if (m == "column_major") packing = MatrixPacking::ColumnMajor;
        }
        const std::string type = typeName();
        const Token nameToken = peek();
        const std::string name = identifier("a name");
        if (is("(")) return function(start, type, name, nameToken);

        // Statics and constants belong to the shaders' code, not to the effect's parameters.
        if (isStatic || (isConst && !shared)) {
            // "static const int N = 4;" records N = 4 for array sizes and values. Only a single
            // number is kept.
            if (isConst && is("=") && numericTypeName(type)) {
                const size_t save = pos_;
                next();
                const std::vector<Token> value = until(";");
                const std::vector<float> n = numbers(value);
                if (n.size() == 1) constants_[name] = n[0];
                // Rewinds so until(";") below takes the whole initializer for passthrough.
                pos_ = save;
            }
            until(";");
            expect(";");
            passthrough(start, pos_);
            return;
        }
        // Reading again from the start leaves the cursor at the first name, and parameter then
        // handles each comma-separated name with the same type: "float a, b = 1;" makes two
        // parameters.
        pos_ = start;
        while (peek().kind == TokenKind::Identifier && isModifier(peek().text)) next();
        typeName();
        for (;;) {
            parameter(type, packing, shared, at);
            if (!accept(",")) break;
        }
        expect(";");
    }

    static bool numericTypeName(const std::string& type) {
        ParamType t;
        uint8_t r, c;
        return numericType(type, t, r, c);
    }

    // The type is tried as numeric, texture, sampler, string, VertexShader, PixelShader, then a
    // known struct, or the parse stops. A duplicate name is caught only after the initializer has
    // been read.
    void parameter(const std::string& type, MatrixPacking packing, bool shared, const Token& at) {
        EffectParameter p;
        p.typeName = type;
        p.shared = shared;
        p.packing = packing;
        p.where = where(at);
        p.name = identifier("a parameter name");
        if (is("[")) p.elements = arraySize();
        if (!numericType(type, p.type, p.rows, p.columns)) {
            if (textureType(type, p.dimension))
                p.type = ParamType::Texture;
            else if (samplerType(type, p.dimension))
                p.type = ParamType::Sampler;
            else if (iequal(type, "string"))
                p.type = ParamType::String;
            else if (iequal(type, "VertexShader"))
                p.type = ParamType::VertexShader;
            else if (iequal(type, "PixelShader"))
                p.type = ParamType::PixelShader;
            else if (r_.description.findStruct(type))
                p.type = ParamType::Struct;
            else
                throw ParseError{at, "unknown type '" + type + "'"};
        }
        while (accept(":")) {
            if (accept("register")) {
                expect("(");
                const std::string reg = identifier("a register");
                expect(")");
                // register(c12) sets the pin to 12: the digits after the first letter. A second
                // semantic replaces the first.
                if (reg.size() > 1 && std::isdigit(static_cast<unsigned char>(reg[1])))
                    p.registerPin = std::atoi(reg.c_str() + 1);
            } else if (accept("packoffset")) {
                skipGroupAt();
            } else {
                p.semantic = identifier("a semantic");
            }
        }
        p.annotations = annotations();
        if (accept("=")) {
            p.hasInitializer = true;
            initializer(p);
        }
        if (r_.description.findParameter(p.name))
            throw ParseError{at, "parameter '" + p.name + "' is declared twice"};
        std::vector<EffectParameter> members;
        // Members are appended right after their struct parameter.
        if (p.type == ParamType::Struct) members = structMembers(p, at);
        r_.description.parameters.push_back(std::move(p));
        for (EffectParameter& m : members) r_.description.parameters.push_back(std::move(m));
    }

    // The members of a struct parameter as parameters of their own, with their parts of its initial
    // value, and the struct variable the shaders read, declared where the parameter was (after its
    // type): the shaders fill it from the members' registers before the entry point runs.
    std::vector<EffectParameter> structMembers(const EffectParameter& p, const Token& at) {
        // findStruct cannot fail here, because the parameter was classed as Struct only after it
        // was found.
        const HlslStruct& type = *r_.description.findStruct(p.typeName);
        const uint32_t elements = std::max(1u, p.elements);
        std::vector<EffectParameter> members;
        for (const HlslVariable& v : type.members) {
            EffectParameter m;
            if (!numericType(v.type, m.type, m.rows, m.columns)) {
                warn(at, "member '" + v.name + "' of struct parameter '" + p.name + "' is not a number, " +
                             "vector or matrix: shaders cannot read it");
                continue;
            }
            m.name = p.name + "." + v.name;
            m.typeName = v.type;
            m.packing = p.packing;
            m.shared = p.shared;
            m.where = p.where;
            m.structParent = p.name;
            m.structMember = v.name;
            // Elements multiply: a member with 2 elements in a parameter of 3 gives "name.member"
            // with 6. When neither is an array the member has 0 elements.
            if (uint64_t(elements) * std::max(1u, v.elements) > 65536)
                throw ParseError{at, "struct parameter '" + p.name + "' has more than 65536 " + v.name};
            m.elements = p.elements || v.elements ? elements * std::max(1u, v.elements) : 0;
            members.push_back(std::move(m));
        }
        if (p.hasInitializer) {
            // Element after element, member after member, as the braces list them.
            size_t next = 0;
            // Takes values element by element and member by member. Each member takes its
            // componentCount divided by the struct's element count, which is its share for one
            // element.
            for (uint32_t e = 0; e < elements; ++e)
                for (EffectParameter& m : members) {
                    const size_t count = m.componentCount() / elements;
                    for (size_t i = 0; i < count && next < p.initialValue.size(); ++i)
                        m.initialValue.push_back(p.initialValue[next++]);
                }
            for (EffectParameter& m : members) m.hasInitializer = !m.initialValue.empty();
        }
        // Declares the struct variable in the HLSL, for example "static Light L[2];".
        std::string declaration = "static " + p.typeName + " " + p.name;
        if (p.elements) declaration += "[" + std::to_string(p.elements) + "]";
        r_.description.hlsl += declaration + ";\n";
        return members;
    }

    // Skips packoffset(...) only when parenthesised.
    void skipGroupAt() {
        if (is("(")) skipGroup();
    }

    void initializer(EffectParameter& p) {
        const Token at = peek();
        // The sampler_state keyword is optional. Each state goes through assignment restricted to
        // sampler and texture states.
        if (p.type == ParamType::Sampler) {
            accept("sampler_state");
            expect("{");
            while (!accept("}")) {
                if (atEnd()) throw ParseError{at, "sampler_state is never closed"};
                assignment(p.samplerStates, true);
            }
            return;
        }
        if (p.type == ParamType::VertexShader || p.type == ParamType::PixelShader) {
            const ShaderStage stage =
                p.type == ParamType::VertexShader ? ShaderStage::Vertex : ShaderStage::Pixel;
            ShaderArray array;
            array.name = p.name;
            array.stage = stage;
            // Accepts one shader or a brace list. Each entry stores its compile index, or -1 for
            // asm, NULL or a reference.
            const bool list = accept("{");
            do {
                if (list && is("}")) break;
                StateValue v = shaderValue(stage, peek());
                array.shaders.push_back(v.shaderIndex >= 0 ? v.shaderIndex : -1);
            } while (list && accept(","));
            if (list) expect("}");
            r_.description.shaderArrays.push_back(array);
            return;
        }
        if (p.type == ParamType::String) {
            if (peek().kind != TokenKind::String) fail("expected a string");
            p.initialString = next().text;
            return;
        }
        // Takes the tokens up to ';' and flattens them to numbers.
        const std::vector<Token> value = until(";");
        // Declarations separated by commas end at the comma outside braces.
        std::vector<Token> own;
        for (const Token& v : value) own.push_back(v);
        p.initialValue = numbers(own);
        // Warns on a count mismatch, except that a single number is accepted for any size.
        if (p.isNumeric() && p.initialValue.size() != p.componentCount() && p.initialValue.size() != 1)
            warn(at, "initial value of '" + p.name + "' has " + std::to_string(p.initialValue.size()) +
                         " numbers for " + std::to_string(p.componentCount()) + " components");
    }

    // Records the parameters and skips their register clauses and default values. A body is
    // skipped as a balanced group, and a prototype must end with ';'. The whole text then goes
    // through passthrough.
    void function(size_t start, const std::string& returnType, const std::string& name, const Token& at) {
        HlslFunction f;
        f.name = name;
        f.returnType = returnType;
        f.where = where(at);
        expect("(");
        while (!accept(")")) {
            if (atEnd()) fail("parameters of " + name + " are never closed");
            HlslVariable v;
            while (peek().kind == TokenKind::Identifier && isModifier(peek().text)) {
                const std::string m = next().text;
                // Only the last in/out/inout/uniform word is kept as the modifier.
                if (m == "in" || m == "out" || m == "inout" || m == "uniform") v.modifier = m;
            }
            v.type = typeName();
            v.name = identifier("a parameter name");
            if (is("[")) v.elements = arraySize();
            while (accept(":")) {
                if (accept("register"))
                    skipGroup();
                else
                    v.semantic = identifier("a semantic");
            }
            if (accept("=")) until(",");
            f.params.push_back(v);
            // Each parameter must be followed by ',' or by the closing ')'.
            if (!accept(",")) {
                expect(")");
                break;
            }
        }
        if (accept(":")) f.returnSemantic = identifier("a semantic");
        if (is("{")) {
            skipGroup();
        } else {
            expect(";");
        }
        r_.description.functions.push_back(f);
        passthrough(start, pos_);
    }

    // ---- [techniques] ----

    void technique() {
        // The technique name is optional. Each entry must be a pass (case-insensitive) with an
        // optional name, annotations and a block of state assignments.
        const Token at = next();
        EffectTechnique t;
        t.where = where(at);
        if (peek().kind == TokenKind::Identifier) t.name = next().text;
        t.annotations = annotations();
        expect("{");
        while (!accept("}")) {
            if (atEnd()) throw ParseError{at, "technique " + t.name + " is never closed"};
            const Token passAt = peek();
            if (!iequal(identifier("pass"), "pass"))
                throw ParseError{passAt, "expected 'pass' in technique " + t.name};
            EffectPass p;
            p.where = where(passAt);
            if (peek().kind == TokenKind::Identifier) p.name = next().text;
            p.annotations = annotations();
            expect("{");
            while (!accept("}")) {
                if (atEnd()) throw ParseError{passAt, "pass " + p.name + " is never closed"};
                assignment(p.states, false);
            }
            t.passes.push_back(std::move(p));
        }
        r_.description.techniques.push_back(std::move(t));
    }

    // `VertexShader = (shaders[Index])` names a shader array parameter: keep the reference, and check
    // that every referenced parameter exists.
    void resolveShaderReferences() {
        // Checks only references in pass states, not in sampler states. The errors carry their
        // positions and the description is kept.
        for (EffectTechnique& t : r_.description.techniques)
            for (EffectPass& p : t.passes)
                for (StateAssignment& a : p.states) {
                    if (a.value.parameter.empty()) continue;
                    if (!r_.description.findParameter(a.value.parameter))
                        r_.errors.push_back(a.where.file + "(" + std::to_string(a.where.line) +
                                            "): unknown parameter '" + a.value.parameter + "' in " + a.name);
                }
    }

    // Points into the preprocessor's tokens; the last one is always End.
    std::vector<Token>& t_;
    std::vector<std::string>& files_;
    ParseResult& r_;
    size_t pos_ = 0;
    MatrixPacking defaultPacking_ = MatrixPacking::ColumnMajor;
    // Values of const declarations that had a single number.
    std::map<std::string, double> constants_;
    // Shared by item and unary to bound recursion.
    int depthGuard_ = 0;
};

}  // namespace

// ---- [top level] ----

void emitHlsl(const std::vector<Token>& tokens, size_t from, size_t to, std::string& out) {
    int file = -1, line = 0;
    for (size_t i = from; i < to; ++i) {
        const Token& t = tokens[i];
        // file starts at -1, so the first token always gets a #line.
        if (t.file != file || t.line < line || t.line > line + 8) {
            if (!out.empty() && out.back() != '\n') out += '\n';
            out += "#line " + std::to_string(t.line) + " " + std::to_string(t.file) + "\n";
            file = t.file;
            line = t.line;
        }
        while (line < t.line) {
            out += '\n';
            ++line;
        }
        if (t.kind == TokenKind::String) {
            out += '"' + t.text + "\" ";
        } else {
            out += t.text;
            out += ' ';
        }
    }
    // Ends the output with a newline.
    if (!out.empty() && out.back() != '\n') out += '\n';
}

// Preprocesses with no predefined macros. Any preprocessor error stops here, and the result then
// holds only those errors and the source file names.
ParseResult parseEffect(const std::string& text, const std::string& fileName, const IncludeReader& include) {
    ParseResult result;
    PreprocessResult pre = preprocess(text, fileName, include);
    result.errors = pre.errors;
    if (!result.errors.empty()) {
        result.description.sourceFiles = pre.files;
        return result;
    }
    Parser parser(pre, result);
    parser.run();
    return result;
}

}  // namespace dx
