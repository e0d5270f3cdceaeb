/*
 * Registers the script `string` value type through the Registrar: construction, destruction,
 * assignment, appending, comparison, concatenation, length, letter, and operators that turn
 * double, int, uint and bits values into text. Each operation that lengthens a string first asks
 * admitScriptMemory and then accounts the real heap change. The destructor gives those bytes back,
 * so the shared ScriptMemory total follows every script string. Literals come from the single
 * LiteralPool in scriptState.
 */
#include "script/script_string.h"

#include <cstdint>
#include <map>
#include <new>
#include <sstream>

#include "script/script_memory.h"
#include "script/script_state.h"

namespace script {

namespace {

LiteralPool* literalPool() {
    // The pool is created on first use and kept for the process, so engines registered later share
    // the same factory and literal counts.
    if (!scriptState.literalPool) scriptState.literalPool = std::make_unique<LiteralPool>();
    return scriptState.literalPool.get();
}

template <class T>
std::string formatNumber(T value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// `bits` reads as a distinct type in the script only so that it picks the hexadecimal overloads.
using Bits = unsigned long long;
std::string formatAny(double v) {
    return formatDouble(v);
}
std::string formatAny(int32_t v) {
    return formatNumber(v);
}
std::string formatAny(uint32_t v) {
    return formatNumber(v);
}
std::string formatAny(Bits v) {
    return formatBits(v);
}

// Every string a script owns is counted against the script memory limit (script_memory.h): growth is
// admitted before it allocates, and what the string then really holds is accounted.
void construct(std::string* self) {
    new (self) std::string();
}
void copyConstruct(const std::string& other, std::string* self) {
    // The string is constructed empty first, so a refused copy still leaves a valid object for
    // destruct.
    new (self) std::string();
    if (!admitScriptMemory(int64_t(other.size()), int64_t(other.size()), "a copy of a string")) return;
    *self = other;
    accountScriptMemory(heapBytes(*self));
}
void destruct(std::string* self) {
    accountScriptMemory(-heapBytes(*self));
    self->~basic_string();
}
std::string& assign(const std::string& other, std::string& self) {
    if (&other == &self) return self;
    // Assigning 10 bytes into a string of capacity 30 asks for -20 bytes, which is admitted at
    // once.
    if (!admitScriptMemory(int64_t(other.size()) - int64_t(self.capacity()), int64_t(other.size()),
                           "a string"))
        return self;
    const int64_t before = heapBytes(self);
    self = other;
    accountScriptMemory(heapBytes(self) - before);
    return self;
}
// The new length of `self` grown by `more` bytes, admitted; false when it does not fit.
bool admitGrowth(const std::string& self, size_t more, const char* what) {
    // A 20-byte string of capacity 30 growing by 15 asks for 35 - 30 = 5 bytes, with 35 as the
    // element count.
    const int64_t length = int64_t(self.size()) + int64_t(more);
    return admitScriptMemory(length - int64_t(self.capacity()), length, what);
}
std::string& append(const std::string& other, std::string& self) {
    // When refused, the exception is already set and the string is left unchanged.
    if (!admitGrowth(self, other.size(), "a string")) return self;
    const int64_t before = heapBytes(self);
    self += other;
    accountScriptMemory(heapBytes(self) - before);
    return self;
}
bool equals(const std::string& a, const std::string& b) {
    return a == b;
}
int compare(const std::string& a, const std::string& b) {
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
// A new string the engine takes over (and later destroys through `destruct`).
std::string counted(std::string text) {
    // The engine later destroys this value through destruct, which subtracts the same heapBytes.
    accountScriptMemory(heapBytes(text));
    return text;
}
std::string concat(const std::string& a, const std::string& b) {
    const int64_t length = int64_t(a.size()) + int64_t(b.size());
    // A refused join returns an empty, uncounted string while the exception is pending.
    if (!admitScriptMemory(length, length, "a joined string")) return {};
    return counted(a + b);
}
asUINT length(const std::string& s) {
    return static_cast<asUINT>(s.size());
}

// Scripts may assign to the reference they get; whatever they left in it is given back here.
std::string& letter(int index, const std::string& s) {
    // Every call writes the same scriptState.letterResult, so a reference from an earlier call
    // changes with the next one.
    std::string& result = scriptState.letterResult;
    const int64_t before = heapBytes(result);
    // A negative or past-the-end index gives an empty string, not an exception.
    if (index >= 0 && static_cast<size_t>(index) < s.size()) {
        result.assign(1, s[static_cast<size_t>(index)]);
    } else {
        result.clear();
    }
    // Asks to release any longer text a script assigned through the reference before the
    // difference is accounted.
    result.shrink_to_fit();
    accountScriptMemory(heapBytes(result) - before);
    return result;
}

template <class N>
std::string& assignNumber(N value, std::string& self) {
    return assign(formatAny(value), self);
}
template <class N>
std::string& addAssignNumber(N value, std::string& self) {
    return append(formatAny(value), self);
}
template <class N>
std::string appendNumber(const std::string& self, N value) {
    return concat(self, formatAny(value));
}
template <class N>
std::string prependNumber(N value, const std::string& self) {
    return concat(formatAny(value), self);
}

template <class N>
void registerNumberOperators(Registrar& r, const std::string& number) {
    // Replaces the single '#' with the type name, so "string opAdd(#) const" with "int" becomes
    // "string opAdd(int) const".
    auto decl = [&](const char* pattern) {
        std::string out = pattern;
        out.replace(out.find('#'), 1, number);
        return out;
    };
    r.method("string", decl("string &opAssign(#)").c_str(), asFUNCTION(assignNumber<N>),
             asCALL_CDECL_OBJLAST);
    r.method("string", decl("string &opAddAssign(#)").c_str(), asFUNCTION(addAssignNumber<N>),
             asCALL_CDECL_OBJLAST);
    // opAdd takes the string first and opAdd_r takes it last, so both `s + 1` and `1 + s` reach
    // concat with operands in written order.
    r.method("string", decl("string opAdd(#) const").c_str(), asFUNCTION(appendNumber<N>),
             asCALL_CDECL_OBJFIRST);
    r.method("string", decl("string opAdd_r(#) const").c_str(), asFUNCTION(prependNumber<N>),
             asCALL_CDECL_OBJLAST);
}

}  // namespace

std::string formatDouble(double value) {
    return formatNumber(value);
}

std::string formatBits(unsigned long long value) {
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

void registerScriptString(Registrar& r) {
    r.valueType("string", sizeof(std::string), asGetTypeTraits<std::string>());
    r.stringFactory("string", literalPool());
    r.behaviour("string", asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(construct), asCALL_CDECL_OBJLAST);
    r.behaviour("string", asBEHAVE_CONSTRUCT, "void f(const string &in)", asFUNCTION(copyConstruct),
                asCALL_CDECL_OBJLAST);
    r.behaviour("string", asBEHAVE_DESTRUCT, "void f()", asFUNCTION(destruct), asCALL_CDECL_OBJLAST);
    r.method("string", "string &opAssign(const string &in)", asFUNCTION(assign), asCALL_CDECL_OBJLAST);
    r.method("string", "string &opAddAssign(const string &in)", asFUNCTION(append), asCALL_CDECL_OBJLAST);
    r.method("string", "bool opEquals(const string &in) const", asFUNCTION(equals), asCALL_CDECL_OBJFIRST);
    r.method("string", "int opCmp(const string &in) const", asFUNCTION(compare), asCALL_CDECL_OBJFIRST);
    r.method("string", "string opAdd(const string &in) const", asFUNCTION(concat), asCALL_CDECL_OBJFIRST);
    r.method("string", "uint length() const", asFUNCTION(length), asCALL_CDECL_OBJLAST);
    r.method("string", "string &letter(int) const", asFUNCTION(letter), asCALL_CDECL_OBJLAST);

    // `bits` was the script language's own hexadecimal-printing integer; it lives on as a 64-bit alias so
    // that its overloads stay distinct from `uint`.
    r.typeDef("bits", "uint64");
    registerNumberOperators<double>(r, "double");
    registerNumberOperators<int32_t>(r, "int");
    registerNumberOperators<uint32_t>(r, "uint");
    // bits values go through formatBits, so appending 255 as bits adds "ff", while 255 as uint
    // adds "255".
    registerNumberOperators<Bits>(r, "bits");
}

}  // namespace script
