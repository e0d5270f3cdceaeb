#pragma once
// The byte side of DirectX `.x` files: the 16-byte header, the MSZIP decompression of `tzip`/`bzip`
// bodies, and one tokenizer that turns a text or binary body into the same tokens. The grammar lives in
// xfile_parser.h and never sees the encoding.
//
// Binary bodies carry numbers as lists (a count and that many 32-bit integers or 32/64-bit floats); text
// bodies give one number per token. The parser treats both as a run of values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dx::xfile {

enum class Encoding { Text, Binary };

struct Header {
    int major = 0, minor = 0;
    Encoding encoding = Encoding::Text;
    bool compressed = false;
    int floatBits = 32;  // 32 or 64
};
constexpr size_t kHeaderSize = 16;

// Reads "xof MMmmFFFFssss"; false with the reason appended to `error` for anything else.
bool readHeader(const uint8_t* bytes, size_t size, Header& header, std::string& error);

// Inflates an MSZIP body (everything after the header): a 32-bit total size that counts the header too,
// then blocks of {16-bit inflated size, 16-bit compressed size, "CK", deflate data}, each block using the
// previous block's output as its dictionary. False with the reason (and the byte offset) on damage.
bool inflateMszip(const uint8_t* body, size_t size, std::vector<uint8_t>& out, std::string& error);

enum class TokenKind : uint8_t {
    End,
    Name,         // identifiers, keywords and binary primitive-type tokens (their text: "DWORD", ...)
    String,       // text without its quotes
    Guid,         // text form "xxxxxxxx-xxxx-..." (binary GUIDs are rendered the same way)
    Number,       // one number (text numbers, binary TOKEN_INTEGER)
    IntegerList,  // binary: `count` 32-bit unsigned integers at `list`
    FloatList,    // binary: `count` floats of the file's float size at `list`
    OpenBrace,
    CloseBrace,
    OpenBracket,
    CloseBracket,
    OpenParen,
    CloseParen,
    Dot,
    Comma,      // never produced: separators only end values and are skipped
    Semicolon,  // never produced
    Template,
    Array,
};

struct Token {
    TokenKind kind = TokenKind::End;
    size_t offset = 0;  // where the token starts in the body
    std::string_view text;
    std::string guidText;  // binary GUIDs only (text GUIDs point into the body through `text`)
    double number = 0.0;
    uint32_t count = 0;
    const uint8_t* list = nullptr;
};

class Tokenizer {
public:
    Tokenizer(const uint8_t* body, size_t size, Encoding encoding, int floatBits);

    // The next token; false with the reason appended to `error` on bytes that make no token (the
    // tokenizer then stays at End).
    bool next(Token& token, std::string& error);
    // "line N" for text bodies, "byte N" for binary ones.
    std::string where(size_t offset) const;
    int floatBits() const { return floatBits_; }

    // The value of element `i` of a list token.
    double listValue(const Token& token, uint32_t i) const;
    // Every value of a list token, appended.
    void appendList(const Token& token, std::vector<double>& out) const;

private:
    bool nextText(Token& token, std::string& error);
    bool nextBinary(Token& token, std::string& error);
    bool need(size_t bytes, std::string& error, const char* what) const;
    uint16_t word(size_t at) const;
    uint32_t dword(size_t at) const;

    const uint8_t* body_;
    size_t size_;
    size_t pos_ = 0;
    Encoding encoding_;
    int floatBits_;
    mutable size_t lineOffset_ = 0, line_ = 1;  // the line of the last location asked
};

}  // namespace dx::xfile
