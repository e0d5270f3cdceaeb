/*
 * Parses an `.x` file into a File. parseFile reads the header, inflates an MSZIP-compressed body
 * when the header says so, and hands the bytes to a Tokenizer set up with the header's encoding
 * and float size. Parser reads that token stream by recursive descent: it keeps one current token,
 * and each parse method starts on the first token of its construct and returns with the token
 * after it current. Templates go to file.templates; data objects go to file.objects with numbers
 * flattened into `values`, strings beside them, and nested objects and references as children.
 * findNamed later looks objects up by name.
 */
#include "platform/dx/xfile_parser.h"

#include <functional>

namespace dx::xfile {

namespace {

// Every failure appends the current token's location and a reason to the shared error string and
// returns false; parsing stops at the first failure.
class Parser {
public:
    Parser(Tokenizer& tokens, File& file, std::string& error) : tokens_(tokens), file_(file), error_(error) {}

    bool run() {
        if (!advance()) return false;
        // At the top level only templates and data objects may appear; stray commas and semicolons
        // are skipped.
        while (token_.kind != TokenKind::End) {
            if (token_.kind == TokenKind::Template) {
                if (!parseTemplate()) return false;
            } else if (token_.kind == TokenKind::Name) {
                // The object is added before it is parsed; the reference to it stays valid because
                // only the new object's own vectors grow while parseObject runs.
                file_.objects.emplace_back();
                if (!parseObject(file_.objects.back(), 0)) return false;
            } else if (isSeparator(token_.kind)) {
                if (!advance()) return false;
            } else {
                return fail("expected a template or a data object");
            }
        }
        return true;
    }

private:
    static bool isSeparator(TokenKind kind) {
        return kind == TokenKind::Comma || kind == TokenKind::Semicolon;
    }

    bool advance() { return tokens_.next(token_, error_); }
    bool fail(const std::string& what) {
        error_ += tokens_.where(token_.offset) + ": " + what;
        return false;
    }
    // Consumes the token only when it matches; otherwise it stays current, so the error points at
    // it.
    bool expect(TokenKind kind, const char* what) {
        if (token_.kind != kind) return fail(std::string("expected ") + what);
        return advance();
    }

    // template Name { <guid> members [restriction] }
    bool parseTemplate() {
        // Steps past the template keyword to its name.
        if (!advance()) return false;
        if (token_.kind != TokenKind::Name) return fail("expected the template's name");
        Template t;
        t.name = std::string(token_.text);
        // advance moves from the name to the brace, which expect then consumes.
        if (!advance() || !expect(TokenKind::OpenBrace, "'{' after the template name")) return false;
        if (token_.kind == TokenKind::Guid) {
            t.guid = std::string(token_.text);
            if (!advance()) return false;
        }
        while (token_.kind != TokenKind::CloseBrace) {
            if (token_.kind == TokenKind::End) return fail("template " + t.name + " not closed by '}'");
            if (token_.kind == TokenKind::OpenBracket) {
                if (!parseRestriction(t)) return false;
            } else if (token_.kind == TokenKind::Array || token_.kind == TokenKind::Name) {
                if (!parseMember(t)) return false;
            } else if (isSeparator(token_.kind)) {
                if (!advance()) return false;
            } else {
                return fail("unexpected token in template " + t.name);
            }
        }
        // The template is stored only once its closing brace is consumed.
        if (!advance()) return false;
        file_.templates.push_back(std::move(t));
        return true;
    }

    bool parseMember(Template& t) {
        TemplateMember member;
        // An `array` keyword comes before the member's type; the member name after the type is
        // optional.
        member.isArray = token_.kind == TokenKind::Array;
        if (member.isArray && !advance()) return false;
        if (token_.kind != TokenKind::Name) return fail("expected a member type in template " + t.name);
        member.type = std::string(token_.text);
        if (!advance()) return false;
        if (token_.kind == TokenKind::Name) {
            member.name = std::string(token_.text);
            if (!advance()) return false;
        }
        // Only arrays have sizes; a bracket after any other member opens the template's restriction.
        while (member.isArray && token_.kind == TokenKind::OpenBracket) {
            if (!advance()) return false;
            std::string dimension;
            // A size is a number below 2^32, the name of another member, or an integer list with
            // one entry.
            if (token_.kind == TokenKind::Number && token_.number >= 0 && token_.number < 4294967296.0)
                dimension = std::to_string(uint64_t(token_.number));
            else if (token_.kind == TokenKind::Name)
                dimension = std::string(token_.text);
            else if (token_.kind == TokenKind::IntegerList && token_.count == 1)
                dimension = std::to_string(uint64_t(tokens_.listValue(token_, 0)));
            else
                return fail("expected an array size in template " + t.name);
            if (!advance()) return false;
            if (token_.kind != TokenKind::CloseBracket) {
                // `[Name <guid> ...]` right after an array: the restriction, not another size.
                if (!member.dimensions.empty() && token_.kind != TokenKind::Number) {
                    t.members.push_back(std::move(member));
                    t.allowed.push_back(dimension);
                    return parseRestrictionRest(t, 0);
                }
                return fail("expected ']' after an array size");
            }
            member.dimensions.push_back(dimension);
            if (!advance()) return false;
            // Separators are not tokens: a bracket after a complete size may already be the restriction,
            // which `[Name]` alone cannot be told from; templates name their sizes once, so only the first
            // bracket is a size unless the next one holds a number.
            if (token_.kind == TokenKind::OpenBracket && !member.dimensions.empty()) {
                if (!advance()) return false;
                if (token_.kind == TokenKind::Number || token_.kind == TokenKind::IntegerList) {
                    member.dimensions.push_back(std::to_string(uint64_t(
                        token_.kind == TokenKind::Number ? std::max(0.0, std::min(token_.number, 4e9))
                                                         : tokens_.listValue(token_, 0))));
                    if (!advance() || !expect(TokenKind::CloseBracket, "']' after an array size"))
                        return false;
                    // Returns to the loop test, which reads any further bracket.
                    continue;
                }
                t.members.push_back(std::move(member));
                return parseRestrictionRest(t, 0);
            }
        }
        // An array must end with at least one size.
        if (member.isArray && member.dimensions.empty()) return fail("array member without a size");
        t.members.push_back(std::move(member));
        return true;
    }

    // [...] (open), [Name <guid>, Name ...] (restricted)
    bool parseRestriction(Template& t) {
        if (!advance()) return false;
        return parseRestrictionRest(t, 0);
    }

    // The restriction from the current token to its ']'.
    bool parseRestrictionRest(Template& t, int dots) {
        // `dots` counts Dot tokens, and a `...` name sets it to 3. Three or more make the template
        // open; fewer make it restricted to the names collected in `allowed`. Guids and commas are
        // skipped, so `[Mesh <guid>, Frame]` allows two names.
        while (token_.kind != TokenKind::CloseBracket) {
            switch (token_.kind) {
                case TokenKind::Dot:
                    ++dots;
                    break;
                case TokenKind::Name:
                    if (token_.text == "...") {
                        dots = 3;
                    } else {
                        t.allowed.push_back(std::string(token_.text));
                    }
                    break;
                case TokenKind::Guid:
                case TokenKind::Comma:
                    break;
                default:
                    return fail("unexpected token in the restriction of template " + t.name);
            }
            if (!advance()) return false;
        }
        t.restriction = dots >= 3 ? Template::Restriction::Open : Template::Restriction::Restricted;
        // Consumes the ']'.
        return advance();
    }

    // Type [Name] { [<guid>] values, nested objects, references }
    bool parseObject(DataObject& object, int depth) {
        // Nesting deeper than kMaxDepth fails, which bounds the recursion.
        if (depth > kMaxDepth) return fail("data objects nested deeper than " + std::to_string(kMaxDepth));
        object.type = std::string(token_.text);
        object.location = tokens_.where(token_.offset);
        if (!advance()) return false;
        if (token_.kind == TokenKind::Name) {
            object.name = std::string(token_.text);
            if (!advance()) return false;
        }
        if (token_.kind == TokenKind::Guid) {  // a class id between the name and the brace
            if (!advance()) return false;
        }
        // The message is built as a temporary string that lives until expect returns.
        if (!expect(TokenKind::OpenBrace, ("'{' to open the " + object.type + " object").c_str()))
            return false;
        // A guid right after the brace is stored as the object's own id.
        if (token_.kind == TokenKind::Guid) {
            object.guid = std::string(token_.text);
            if (!advance()) return false;
        }
        for (;;) {
            switch (token_.kind) {
                case TokenKind::CloseBrace:
                    return advance();
                case TokenKind::End:
                    return fail("the " + object.type + " object from " + object.location + " is not closed");
                case TokenKind::Number:
                    object.values.push_back(token_.number);
                    break;
                case TokenKind::IntegerList:
                case TokenKind::FloatList:
                    // Integer and float lists are expanded into `values` by the tokenizer.
                    tokens_.appendList(token_, object.values);
                    break;
                case TokenKind::String:
                    // Each string records how many values came before it, so its place among the
                    // numbers is kept.
                    object.stringPositions.push_back(object.values.size());
                    object.strings.push_back(std::string(token_.text));
                    break;
                case TokenKind::Comma:
                case TokenKind::Semicolon:
                    break;
                case TokenKind::Name:
                    object.children.emplace_back();
                    if (!parseObject(object.children.back(), depth + 1)) return false;
                    continue;  // parseObject moved past the nested object
                case TokenKind::OpenBrace:
                    object.children.emplace_back();
                    if (!parseReference(object.children.back())) return false;
                    // parseReference also leaves the token after its '}' current.
                    continue;
                default:
                    return fail("unexpected token inside the " + object.type + " object");
            }
            if (!advance()) return false;
        }
    }

    // { Name [<guid>] } or { <guid> }
    bool parseReference(DataObject& reference) {
        // Called with the '{' current; needs a name, a guid or both before the '}'.
        reference.reference = true;
        reference.location = tokens_.where(token_.offset);
        if (!advance()) return false;
        if (token_.kind == TokenKind::Name) {
            reference.name = std::string(token_.text);
            if (!advance()) return false;
        }
        if (token_.kind == TokenKind::Guid) {
            reference.guid = std::string(token_.text);
            if (!advance()) return false;
        }
        if (reference.name.empty() && reference.guid.empty()) return fail("empty reference");
        return expect(TokenKind::CloseBrace, "'}' to close a reference");
    }

    Tokenizer& tokens_;
    File& file_;
    std::string& error_;
    Token token_;
};

// Looks through one level's non-reference objects first, then into each object's children in
// order. A top-level name therefore wins over a nested one, the first match is returned, and
// references never match.
const DataObject* findIn(const std::vector<DataObject>& objects, const std::string& name) {
    for (const DataObject& o : objects)
        if (!o.reference && o.name == name) return &o;
    for (const DataObject& o : objects)
        if (const DataObject* found = findIn(o.children, name)) return found;
    return nullptr;
}

}  // namespace

const DataObject* File::findNamed(const std::string& name) const {
    return findIn(objects, name);
}

bool parseFile(const uint8_t* bytes, size_t size, File& file, std::string& error) {
    // The file is reset so a failed parse leaves no objects from an earlier one.
    file = File{};
    if (!readHeader(bytes, size, file.header, error)) return false;
    // `inflated` must outlive the parse, since `body` points into it when the body is compressed.
    std::vector<uint8_t> inflated;
    // The body starts after the fixed-size header.
    const uint8_t* body = bytes + kHeaderSize;
    size_t bodySize = size - kHeaderSize;
    if (file.header.compressed) {
        if (!inflateMszip(body, bodySize, inflated, error)) return false;
        body = inflated.data();
        bodySize = inflated.size();
    }
    Tokenizer tokens(body, bodySize, file.header.encoding, file.header.floatBits);
    return Parser(tokens, file, error).run();
}

}  // namespace dx::xfile
