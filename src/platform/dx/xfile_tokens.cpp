/*
 * Turns the raw bytes of a .x file into tokens. readHeader takes the encoding, compression and
 * float width from the header, inflateMszip rebuilds compressed bodies block by block with zlib,
 * and a Tokenizer then yields one Token per next() call from either encoding. Text and binary
 * spellings end in the same TokenKinds, with binary type codes turned into the names the text
 * spells. Token text and list pointers point into the body, so the body must stay alive while its
 * tokens are used. After an error the tokenizer sits at the end and reports End.
 */
#include "platform/dx/xfile_tokens.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace dx::xfile {

// ---- [header] ----

bool readHeader(const uint8_t* bytes, size_t size, Header& header, std::string& error) {
    // Bytes 0-3 are the magic, 4-7 the version digits, 8-11 the format and 12-15 the float size.
    // "xof 0303txt 0032" reads as version 3.3, uncompressed text, 32-bit floats.
    if (size < kHeaderSize || std::memcmp(bytes, "xof ", 4) != 0) {
        error += "not a DirectX .x file (no \"xof \" header)";
        return false;
    }
    // Two ASCII digits as one number: "03" gives 3, and any other character fails.
    auto digits = [&](size_t at, int& out) {
        out = 0;
        for (size_t i = at; i < at + 2; ++i) {
            if (bytes[i] < '0' || bytes[i] > '9') return false;
            out = out * 10 + (bytes[i] - '0');
        }
        return true;
    };
    if (!digits(4, header.major) || !digits(6, header.minor)) {
        error += "bad version in the header";
        return false;
    }
    const std::string_view format(reinterpret_cast<const char*>(bytes) + 8, 4);
    if (format == "txt ") {
        header.encoding = Encoding::Text, header.compressed = false;
    } else if (format == "bin ") {
        header.encoding = Encoding::Binary, header.compressed = false;
    } else if (format == "tzip") {
        header.encoding = Encoding::Text, header.compressed = true;
    } else if (format == "bzip") {
        header.encoding = Encoding::Binary, header.compressed = true;
    } else {
        error += "unknown format \"" + std::string(format) + "\" in the header";
        return false;
    }
    const std::string_view floats(reinterpret_cast<const char*>(bytes) + 12, 4);
    if (floats == "0032") {
        header.floatBits = 32;
    } else if (floats == "0064") {
        header.floatBits = 64;
    } else {
        error += "unknown float size \"" + std::string(floats) + "\" in the header";
        return false;
    }
    return true;
}

// ---- [MSZIP] ----

namespace {

// Little-endian, as the file stores them: bytes 34 12 give 0x1234.
uint16_t readWord(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t readDword(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// One raw deflate block into `out`, primed with the last 32 KiB of what came before.
bool inflateBlock(const uint8_t* data, size_t size, size_t expected, std::vector<uint8_t>& out,
                  std::string& error) {
    z_stream stream{};
    // Negative window bits select raw deflate with no zlib header, since MSZIP blocks carry none.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        error += "cannot start the decompressor";
        return false;
    }
    const size_t window = std::min<size_t>(out.size(), 32768);
    // MSZIP blocks share one history, so back-references in this block may reach up to 32 KiB into
    // what earlier blocks produced; without the dictionary, blocks that refer back would fail to
    // inflate.
    if (window > 0) inflateSetDictionary(&stream, out.data() + out.size() - window, uInt(window));
    const size_t start = out.size();
    // The output is sized to exactly the declared amount, so avail_out keeps inflate from writing
    // past it.
    out.resize(start + expected);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(size);
    stream.next_out = out.data() + start;
    stream.avail_out = uInt(expected);
    const int result = inflate(&stream, Z_FINISH);
    const size_t produced = expected - stream.avail_out;
    inflateEnd(&stream);
    // Both the end of the deflate stream and an exact fill are required. Z_BUF_ERROR comes when
    // the room ran out or the input ended first, and a stream that ends early leaves produced
    // short.
    if (result != Z_STREAM_END || produced != expected) {
        error += result == Z_STREAM_END || result == Z_BUF_ERROR
                     ? "a block inflates to another size than it says"
                     : "damaged deflate data";
        return false;
    }
    return true;
}

}  // namespace

bool inflateMszip(const uint8_t* body, size_t size, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    if (size < 4) {
        error += "compressed body too short";
        return false;
    }
    // The body starts with the inflated size of the whole file, header included, hence the
    // subtraction. A 100-byte body reserves at most 6400 bytes, whatever size it declares.
    const uint32_t total = readDword(body);
    if (total < kHeaderSize) {
        error += "compressed body declares a size smaller than its header";
        return false;
    }
    const size_t wanted = total - kHeaderSize;
    // Never trust the declared size for the allocation beyond what the blocks can give (32 KiB each).
    out.reserve(std::min<size_t>(wanted, size * 64));
    size_t pos = 4;
    // Each block is a word of inflated size, a word of compressed size that counts the "CK"
    // signature, the signature and then the deflate data. A block of 32768 inflated and 1200
    // compressed bytes moves pos by 4 + 1200. The loop also stops when the input runs out, which
    // the size check after it reports.
    while (pos < size && out.size() < wanted) {
        // The block's file offset for messages: its body offset plus the header.
        const size_t blockAt = pos + kHeaderSize;
        if (size - pos < 6) {
            error += "truncated block header at byte " + std::to_string(blockAt);
            return false;
        }
        const uint16_t inflated = readWord(body + pos);
        const uint16_t compressed = readWord(body + pos + 2);
        pos += 4;
        // At least 2 bytes are needed to hold "CK", and the block must fit in what remains after
        // its two size words.
        if (compressed < 2 || compressed > size - pos) {
            error += "block at byte " + std::to_string(blockAt) + " runs past the end of the file";
            return false;
        }
        if (body[pos] != 'C' || body[pos + 1] != 'K') {
            error += "missing \"CK\" block signature at byte " + std::to_string(pos + kHeaderSize);
            return false;
        }
        if (inflated > wanted - out.size()) {
            error += "blocks inflate to more than the declared size";
            return false;
        }
        std::string why;
        if (!inflateBlock(body + pos + 2, compressed - 2u, inflated, out, why)) {
            error += why + " in the block at byte " + std::to_string(blockAt);
            return false;
        }
        pos += compressed;
    }
    if (out.size() != wanted) {
        error += "compressed body inflates to " + std::to_string(out.size()) + " bytes, not the declared " +
                 std::to_string(wanted);
        return false;
    }
    return true;
}

// ---- [tokenizer] ----

namespace {

// Binary token codes. nextBinary rejects any other code outside the primitive-type range.
enum BinaryToken : uint16_t {
    kName = 1,
    kString = 2,
    kInteger = 3,
    kGuid = 5,
    kIntegerList = 6,
    kFloatList = 7,
    kOpenBrace = 0x0a,
    kCloseBrace = 0x0b,
    kOpenParen = 0x0c,
    kCloseParen = 0x0d,
    kOpenBracket = 0x0e,
    kCloseBracket = 0x0f,
    kOpenAngle = 0x10,
    kCloseAngle = 0x11,
    kDot = 0x12,
    kComma = 0x13,
    kSemicolon = 0x14,
    kTemplate = 0x1f,
    kFirstType = 0x28,  // WORD
    kArray = 0x34,
};

// Binary primitive-type tokens 0x28..0x33 as the names the text encoding spells.
constexpr const char* kTypeNames[] = {"WORD",  "DWORD",  "FLOAT", "DOUBLE", "CHAR",    "UCHAR",
                                      "SWORD", "SDWORD", "VOID",  "STRING", "UNICODE", "CSTRING"};

// Character classes of the text encoding, looked up rather than compared: text bodies run to millions of
// characters. Separators (',' and ';') only end values; the grammar never needs them, so they are skipped
// like white space and half the tokens of a number list never reach the parser.
struct CharClasses {
    // Every space character is also a delimiter, so runs stop at space, separators, brackets,
    // quotes and angles. '#' and '/' are not delimiters, so inside a run they do not start a
    // comment.
    bool space[256] = {}, delimiter[256] = {};
    constexpr CharClasses() {
        for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '\v', '\0', ',', ';'})
            space[c] = delimiter[c] = true;
        for (unsigned char c : {'{', '}', '[', ']', '(', ')', '"', '<', '>'}) delimiter[c] = true;
    }
};
constexpr CharClasses kClasses;

bool isSpace(uint8_t c) {
    return kClasses.space[c];
}
bool isDelimiter(uint8_t c) {
    return kClasses.delimiter[c];
}

std::string guidFromBytes(const uint8_t* g) {
    char text[40];
    // Standard GUID text: the first four bytes as one little-endian number, the next two pairs as
    // little-endian words, and the last eight bytes in order, in upper-case hex. The 36 characters
    // and the terminator fit in 40.
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", readDword(g),
                  readWord(g + 4), readWord(g + 6), g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    return text;
}

// The common spellings, [-]digits[.digits] with at most 15 digits in all, read directly: the digits as one
// whole number divided by a power of ten, both exact in a double, so the one rounding of the division
// gives the same value a full decimal reader does.
bool parsePlainDecimal(std::string_view run, double& value) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = 0;
    const bool negative = run[0] == '-';
    if (negative || run[0] == '+') i = 1;
    uint64_t digits = 0;
    int count = 0, fraction = -1;
    for (; i < run.size(); ++i) {
        const char c = run[i];
        if (c >= '0' && c <= '9') {
            // Fifteen digits keep the whole number below 2^53, where every integer is exact in a
            // double; longer runs go to from_chars.
            if (++count > 15) return false;
            digits = digits * 10 + uint64_t(c - '0');
            if (fraction >= 0) ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (count == 0) return false;
    // fraction counts the digits after the point and never passes count, so the index stays within
    // 0..15. "-12.50" gives digits 1250 and fraction 2, so 1250 / 100 = 12.5, then -12.5; "5." has
    // fraction 0 and divides by 1. A lone "-" or "." has no digits and fails above.
    value = double(digits) / kPowers[fraction > 0 ? fraction : 0];
    if (negative) value = -value;
    return true;
}

// Text numbers, including the "1.#QNAN0" / "-1.#IND00" spellings some exporters write for NaN.
bool parseTextNumber(std::string_view run, double& value) {
    if (run.empty()) return false;
    if (parsePlainDecimal(run, value)) return true;
    const char c = run[0];
    // Only runs that can start a number reach from_chars, so names such as Frame fail fast.
    if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')) return false;
    // from_chars accepts a leading '-' but not '+', so '+' is stepped over.
    const char* first = run.data() + (c == '+' ? 1 : 0);
    const char* last = run.data() + run.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc() && end == last) return true;
    // A value too large for a double, such as "1e999", becomes an infinity with the run's sign.
    if (ec == std::errc::result_out_of_range && end == last) {
        value = first[0] == '-' ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
        return true;
    }
    // For "1.#QNAN0", from_chars reads "1." and stops at '#', so end lies past first but short of
    // last, and the run counts as NaN. A run such as "1abc" also reads a prefix, but it has no
    // '#', so it fails here and becomes a name.
    if (run.find('#') != std::string_view::npos && end != first) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return false;
}

}  // namespace

Tokenizer::Tokenizer(const uint8_t* body, size_t size, Encoding encoding, int floatBits)
    : body_(body), size_(size), encoding_(encoding), floatBits_(floatBits) {}

bool Tokenizer::next(Token& token, std::string& error) {
    // Cleared so that a token never keeps the text, count or list of the token before it.
    token.text = {};
    token.count = 0;
    token.list = nullptr;
    const bool ok = encoding_ == Encoding::Text ? nextText(token, error) : nextBinary(token, error);
    if (!ok) {
        // Moving to the end makes every later call return End instead of reading on from a bad
        // place.
        pos_ = size_;
        token.kind = TokenKind::End;
    }
    return ok;
}

std::string Tokenizer::where(size_t offset) const {
    if (encoding_ == Encoding::Binary) return "byte " + std::to_string(offset + kHeaderSize);
    // Locations are asked in file order almost always: count on from the last one instead of from the
    // start, so naming every object stays linear in the file size.
    const size_t end = std::min(offset, size_);
    if (end < lineOffset_) lineOffset_ = 0, line_ = 1;
    line_ += size_t(std::count(body_ + lineOffset_, body_ + end, '\n'));
    lineOffset_ = end;
    return "line " + std::to_string(line_);
}

double Tokenizer::listValue(const Token& token, uint32_t i) const {
    // i must be below token.count. Integers are unsigned 4-byte values, and floats take 4 or 8
    // bytes according to the header's float size; memcpy reads them from bytes that need not be
    // aligned.
    if (token.kind == TokenKind::IntegerList) return double(readDword(token.list + size_t(i) * 4));
    if (floatBits_ == 64) {
        double d;
        std::memcpy(&d, token.list + size_t(i) * 8, 8);
        return d;
    }
    float f;
    std::memcpy(&f, token.list + size_t(i) * 4, 4);
    return double(f);
}

void Tokenizer::appendList(const Token& token, std::vector<double>& out) const {
    if (token.count == 0) return;
    const size_t at = out.size();
    out.resize(at + token.count);
    double* to = out.data() + at;
    const uint8_t* from = token.list;
    if (token.kind == TokenKind::IntegerList) {
        for (uint32_t i = 0; i < token.count; ++i, from += 4) to[i] = double(readDword(from));
    } else if (floatBits_ == 64) {
        // 64-bit list elements already have the layout of double, so they are copied as one block.
        std::memcpy(to, from, size_t(token.count) * 8);
    } else {
        for (uint32_t i = 0; i < token.count; ++i, from += 4) {
            float f;
            std::memcpy(&f, from, 4);
            to[i] = double(f);
        }
    }
}

bool Tokenizer::nextText(Token& token, std::string& error) {
    for (;;) {
        while (pos_ < size_ && isSpace(body_[pos_])) ++pos_;
        if (pos_ >= size_) {
            token.kind = TokenKind::End;
            token.offset = size_;
            return true;
        }
        const uint8_t c = body_[pos_];
        // '#' and '//' comments run to the end of the line. The loop then skips space again, since
        // comments and space may alternate.
        if (c == '#' || (c == '/' && pos_ + 1 < size_ && body_[pos_ + 1] == '/')) {
            while (pos_ < size_ && body_[pos_] != '\n') ++pos_;
            continue;
        }
        break;
    }
    token.offset = pos_;
    const uint8_t c = body_[pos_];
    auto single = [&](TokenKind kind) {
        token.kind = kind;
        ++pos_;
        return true;
    };
    switch (c) {
        case '{':
            return single(TokenKind::OpenBrace);
        case '}':
            return single(TokenKind::CloseBrace);
        case '[':
            return single(TokenKind::OpenBracket);
        case ']':
            return single(TokenKind::CloseBracket);
        case '(':
            return single(TokenKind::OpenParen);
        case ')':
            return single(TokenKind::CloseParen);
        case ';':
            return single(TokenKind::Semicolon);
        case ',':
            return single(TokenKind::Comma);
        case '"': {
            // There are no escapes: a string ends at the next '"', and its text excludes the
            // quotes.
            const size_t start = ++pos_;
            while (pos_ < size_ && body_[pos_] != '"') ++pos_;
            if (pos_ >= size_) {
                error += "string not closed, from " + where(token.offset);
                return false;
            }
            token.kind = TokenKind::String;
            token.text = std::string_view(reinterpret_cast<const char*>(body_) + start, pos_ - start);
            ++pos_;
            return true;
        }
        case '<': {
            // A GUID must close on its own line; its text is what lies between '<' and '>'.
            const size_t start = ++pos_;
            while (pos_ < size_ && body_[pos_] != '>' && body_[pos_] != '\n') ++pos_;
            if (pos_ >= size_ || body_[pos_] != '>') {
                error += "GUID not closed by '>', at " + where(token.offset);
                return false;
            }
            token.kind = TokenKind::Guid;
            token.text = std::string_view(reinterpret_cast<const char*>(body_) + start, pos_ - start);
            ++pos_;
            return true;
        }
        case '>':
            error += "unexpected '>' at " + where(token.offset);
            return false;
        default:
            break;
    }
    // Every delimiter that is not space was handled above, so the run here holds at least one
    // character.
    const size_t start = pos_;
    while (pos_ < size_ && !isDelimiter(body_[pos_])) ++pos_;
    const std::string_view run(reinterpret_cast<const char*>(body_) + start, pos_ - start);
    if (parseTextNumber(run, token.number)) {
        token.kind = TokenKind::Number;
        return true;
    }
    // A lone "." has no digits, so it fails as a number and becomes the dot.
    if (run == ".") {
        token.kind = TokenKind::Dot;
        return true;
    }
    token.text = run;
    token.kind = run == "template" ? TokenKind::Template
                 : run == "array"  ? TokenKind::Array
                                   : TokenKind::Name;
    return true;
}

uint16_t Tokenizer::word(size_t at) const {
    return readWord(body_ + at);
}
uint32_t Tokenizer::dword(size_t at) const {
    return readDword(body_ + at);
}

bool Tokenizer::need(size_t bytes, std::string& error, const char* what) const {
    if (size_ - pos_ >= bytes) return true;
    error += std::string("truncated ") + what + " at " + where(pos_);
    return false;
}

bool Tokenizer::nextBinary(Token& token, std::string& error) {
    // Angle brackets only surround GUIDs, which binary files give as GUID tokens, and separators only end
    // values: both are skipped.
    while (size_ - pos_ >= 2 && (word(pos_) == kOpenAngle || word(pos_) == kCloseAngle ||
                                 word(pos_) == kComma || word(pos_) == kSemicolon))
        pos_ += 2;
    if (pos_ >= size_) {
        token.kind = TokenKind::End;
        token.offset = size_;
        return true;
    }
    token.offset = pos_;
    // A single stray byte left at the end passes the check above and is reported here as a
    // truncated token.
    if (!need(2, error, "token")) return false;
    const uint16_t code = word(pos_);
    pos_ += 2;
    switch (code) {
        case kName:
        case kString: {
            if (!need(4, error, code == kName ? "name" : "string")) return false;
            // A 4-byte length is followed by that many bytes of text, with no terminator.
            const uint32_t length = dword(pos_);
            pos_ += 4;
            if (!need(length, error, code == kName ? "name" : "string")) return false;
            token.kind = code == kName ? TokenKind::Name : TokenKind::String;
            token.text = std::string_view(reinterpret_cast<const char*>(body_) + pos_, length);
            pos_ += length;
            return true;
        }
        case kInteger:
            if (!need(4, error, "integer")) return false;
            token.kind = TokenKind::Number;
            token.number = double(dword(pos_));
            pos_ += 4;
            return true;
        case kGuid:
            if (!need(16, error, "GUID")) return false;
            token.kind = TokenKind::Guid;
            // Kept in the token as text so that binary and text GUIDs compare alike; token.text
            // views that copy.
            token.guidText = guidFromBytes(body_ + pos_);
            token.text = token.guidText;
            pos_ += 16;
            return true;
        case kIntegerList:
        case kFloatList: {
            if (!need(4, error, "list")) return false;
            const uint32_t count = dword(pos_);
            pos_ += 4;
            const size_t element = code == kIntegerList ? 4 : size_t(floatBits_ / 8);
            // Divided rather than multiplied, so a huge count cannot overflow the check. element
            // is 4 for integers and floats / 8 otherwise, so 3 floats of 4 bytes need 12 bytes
            // left.
            if ((size_ - pos_) / element < count) {
                error += "list of " + std::to_string(count) + " values runs past the end of the file, at " +
                         where(token.offset);
                return false;
            }
            token.kind = code == kIntegerList ? TokenKind::IntegerList : TokenKind::FloatList;
            token.count = count;
            // The list stays in the body; listValue and appendList decode it when they are asked.
            token.list = body_ + pos_;
            pos_ += count * element;
            return true;
        }
        case kOpenBrace:
            token.kind = TokenKind::OpenBrace;
            return true;
        case kCloseBrace:
            token.kind = TokenKind::CloseBrace;
            return true;
        case kOpenParen:
            token.kind = TokenKind::OpenParen;
            return true;
        case kCloseParen:
            token.kind = TokenKind::CloseParen;
            return true;
        case kOpenBracket:
            token.kind = TokenKind::OpenBracket;
            return true;
        case kCloseBracket:
            token.kind = TokenKind::CloseBracket;
            return true;
        case kDot:
            token.kind = TokenKind::Dot;
            return true;
        case kComma:
            token.kind = TokenKind::Comma;
            return true;
        case kSemicolon:
            token.kind = TokenKind::Semicolon;
            return true;
        case kTemplate:
            token.kind = TokenKind::Template;
            return true;
        case kArray:
            token.kind = TokenKind::Array;
            return true;
        default:
            // Primitive-type codes become names, so for 0x29 the parser sees "DWORD" just as it
            // would in text.
            if (code >= kFirstType && code < kFirstType + std::size(kTypeNames)) {
                token.kind = TokenKind::Name;
                token.text = kTypeNames[code - kFirstType];
                return true;
            }
            error += "unknown token " + std::to_string(code) + " at " + where(token.offset);
            return false;
    }
}

}  // namespace dx::xfile
