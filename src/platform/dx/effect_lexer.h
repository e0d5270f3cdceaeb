#pragma once
// The one tokenizer of effect files, with the C preprocessor that effects of the era rely on: #define
// (objects and functions), #undef, #if/#ifdef/#ifndef/#elif/#else/#endif, #include through a caller's
// reader (the data store), #pragma (pack_matrix is kept for the parser, others dropped), #error. Tokens
// carry the file and line they come from, so every later message can name them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dx {

enum class TokenKind : uint8_t { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    uint16_t file = 0;  // index into the preprocessor's file list
    int line = 0;
    bool lineStart = false;  // first token of its line (for directives)
};

// Reads an included file's bytes by name; false (with a reason) when it cannot.
using IncludeReader = std::function<bool(const std::string& name, std::string& text, std::string& reason)>;

// Splits `text` into tokens; comments, white space and a leading UTF-8 byte-order mark go. Bytes that
// start no token become one-character punctuation, so a hostile file tokenizes without failing (the
// parser then names the line).
std::vector<Token> tokenize(const std::string& text, uint16_t file);

struct PreprocessResult {
    std::vector<Token> tokens;  // ends with one End token
    std::vector<std::string> files;
    std::vector<std::string> errors;  // "file(line): reason"
};

// Preprocesses `text` (the file `fileName`), with `predefined` macros (NAME or NAME=VALUE).
PreprocessResult preprocess(const std::string& text, const std::string& fileName,
                            const IncludeReader& include, const std::vector<std::string>& predefined = {});

// A number token's value (decimal, hex, float with suffixes); false when it is not one.
bool numberValue(const std::string& text, double& value);

}  // namespace dx
