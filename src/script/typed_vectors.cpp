#include "script/typed_vectors.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "script/script_memory.h"

namespace script {

void raiseScriptException(const char* message) {
    if (asIScriptContext* ctx = asGetActiveContext()) ctx->SetException(message);
}

namespace {

// What one element holds beyond the array's own buffer: a vec_string's strings hold their text.
int64_t elementHeap(const std::string& s) {
    return heapBytes(s);
}
template <class T>
int64_t elementHeap(const T&) {
    return 0;
}

// Growing a std::vector can throw; an exception must never unwind through the script engine, so every
// growing call is wrapped and a failure becomes a script exception with the array's own wording.
//
// The arrays count against the script memory limit (script_memory.h): their buffer, and a vec_string's
// texts, which the array makes and destroys itself when it copies, grows and shrinks.
template <class T>
struct TypedVector {
    using Vec = std::vector<T>;

    static int64_t contents(const Vec& v, size_t from = 0) {
        int64_t bytes = 0;
        for (size_t i = from; i < v.size(); ++i) bytes += elementHeap(v[i]);
        return bytes;
    }
    static int64_t buffer(const Vec& v) { return int64_t(v.capacity() * sizeof(T)); }
    static int64_t held(const Vec& v) { return buffer(v) + contents(v); }
    // Runs `change` when `count` elements and `moreBytes` beyond what `self` holds fit. The caller
    // accounts what changed; the buffer's growth is accounted here.
    template <class F>
    static bool within(Vec& self, int64_t count, int64_t moreBytes, F&& change) {
        const int64_t before = buffer(self);
        if (!admitScriptMemory(moreBytes, count, "an array")) return false;
        growing(change);
        accountScriptMemory(buffer(self) - before);
        return true;
    }

    static const std::string& tooLong() {
        static const std::string text = "vector<T> too long";
        return text;
    }

    template <class F>
    static void growing(F&& grow) {
        try {
            grow();
        } catch (const std::length_error&) {
            raiseScriptException(tooLong().c_str());
        } catch (const std::bad_alloc&) {
            raiseScriptException("Out of memory");
        }
    }

    static void construct(Vec* self) { new (self) Vec(); }
    static void copyConstruct(const Vec& other, Vec* self) {
        new (self) Vec();
        assign(other, *self);
    }
    static void constructSized(int count, Vec* self) {
        new (self) Vec();
        resize(count, *self);
    }
    static void destruct(Vec* self) {
        accountScriptMemory(-held(*self));
        self->~Vec();
    }
    static Vec& assign(const Vec& other, Vec& self) {
        if (&other == &self) return self;
        const int64_t mine = contents(self), theirs = contents(other);
        const int64_t more = int64_t(other.size() * sizeof(T)) + theirs - held(self);
        if (within(self, int64_t(other.size()), more, [&] { self = other; }))
            accountScriptMemory(contents(self) - mine);
        return self;
    }
    // A negative count is a size no array can have: the same "too long" a huge count gives.
    static void resize(int count, Vec& self) {
        if (count < 0) return growing([&] { self.resize(SIZE_MAX); });
        const int64_t more = int64_t((size_t(count) - std::min(size_t(count), self.capacity())) * sizeof(T));
        const int64_t dropped = contents(self, std::min(size_t(count), self.size()));
        if (within(self, count, more, [&] { self.resize(static_cast<size_t>(count)); }))
            accountScriptMemory(-dropped);
    }
    static void reserve(int count, Vec& self) {
        if (count < 0) return growing([&] { self.reserve(SIZE_MAX); });
        const int64_t more = int64_t((size_t(count) - std::min(size_t(count), self.capacity())) * sizeof(T));
        within(self, count, more, [&] { self.reserve(static_cast<size_t>(count)); });
    }
    // Returned as a pointer so that a refused index can hand the engine a null reference after raising
    // the exception (the engine ignores the result of a call that raised one).
    static T* at(int index, Vec& self) {
        if (index < 0 || static_cast<size_t>(index) >= self.size()) {
            raiseScriptException(kIndexOutOfBounds);
            return nullptr;
        }
        return &self[static_cast<size_t>(index)];
    }
    static int size(Vec& self) { return static_cast<int>(self.size()); }
    static void pushBack(const T& value, Vec& self) {
        const size_t count = self.size() + 1;
        const size_t capacity =
            count <= self.capacity() ? self.capacity() : std::max<size_t>(1, 2 * self.size());
        const int64_t more = int64_t((capacity - self.capacity()) * sizeof(T)) + elementHeap(value);
        if (within(self, int64_t(count), more, [&] { self.push_back(value); }) && self.size() == count)
            accountScriptMemory(elementHeap(self.back()));
    }
    // pop_back and back of an empty array have no element to work on: the index exception.
    static void popBack(Vec& self) {
        if (self.empty()) return raiseScriptException(kIndexOutOfBounds);
        accountScriptMemory(-elementHeap(self.back()));
        self.pop_back();
    }
    static T* back(Vec& self) {
        if (self.empty()) {
            raiseScriptException(kIndexOutOfBounds);
            return nullptr;
        }
        return &self.back();
    }

    static void registerAs(Registrar& r, const std::string& t, const std::string& n) {
        const char* name = n.c_str();
        auto d = [](std::initializer_list<std::string> parts) {
            std::string out;
            for (const auto& p : parts) out += p;
            return out;
        };
        r.valueType(name, sizeof(Vec), asGetTypeTraits<Vec>());
        r.behaviour(name, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(construct), asCALL_CDECL_OBJLAST);
        r.behaviour(name, asBEHAVE_DESTRUCT, "void f()", asFUNCTION(destruct), asCALL_CDECL_OBJLAST);
        r.behaviour(name, asBEHAVE_CONSTRUCT, d({"void f(const ", n, " &in)"}).c_str(),
                    asFUNCTION(copyConstruct), asCALL_CDECL_OBJLAST);
        r.behaviour(name, asBEHAVE_CONSTRUCT, "void f(int)", asFUNCTION(constructSized),
                    asCALL_CDECL_OBJLAST);
        r.method(name, d({t, " &opIndex(int)"}).c_str(), asFUNCTION(at), asCALL_CDECL_OBJLAST);
        r.method(name, d({n, " &opAssign(const ", n, " &in)"}).c_str(), asFUNCTION(assign),
                 asCALL_CDECL_OBJLAST);
        r.method(name, "int size()", asFUNCTION(size), asCALL_CDECL_OBJLAST);
        r.method(name, "void resize(int)", asFUNCTION(resize), asCALL_CDECL_OBJLAST);
        r.method(name, "void reserve(int)", asFUNCTION(reserve), asCALL_CDECL_OBJLAST);
        r.method(name, d({"void push_back(const ", t, " &in)"}).c_str(), asFUNCTION(pushBack),
                 asCALL_CDECL_OBJLAST);
        r.method(name, "void pop_back()", asFUNCTION(popBack), asCALL_CDECL_OBJLAST);
        r.method(name, d({t, " &back()"}).c_str(), asFUNCTION(back), asCALL_CDECL_OBJLAST);
    }
};

}  // namespace

void registerTypedVectors(Registrar& r) {
    TypedVector<int32_t>::registerAs(r, "int", "vec_int");
    TypedVector<float>::registerAs(r, "float", "vec_float");
    TypedVector<std::string>::registerAs(r, "string", "vec_string");
}

}  // namespace script
