#include "script/typed_vectors.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace script {

void raiseScriptException(const char* message) {
    if (asIScriptContext* ctx = asGetActiveContext()) ctx->SetException(message);
}

namespace {

// Growing a std::vector can throw; an exception must never unwind through the script engine, so every
// growing call is wrapped and a failure becomes a script exception with the array's own wording.
template <class T>
struct TypedVector {
    using Vec = std::vector<T>;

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
        growing([&] { *self = other; });
    }
    static void constructSized(int count, Vec* self) {
        new (self) Vec();
        resize(count, *self);
    }
    static void destruct(Vec* self) { self->~Vec(); }
    static Vec& assign(const Vec& other, Vec& self) {
        growing([&] { self = other; });
        return self;
    }
    // A negative count is a size no array can have: the same "too long" a huge count gives.
    static void resize(int count, Vec& self) {
        growing([&] { self.resize(count < 0 ? SIZE_MAX : static_cast<size_t>(count)); });
    }
    static void reserve(int count, Vec& self) {
        growing([&] { self.reserve(count < 0 ? SIZE_MAX : static_cast<size_t>(count)); });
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
        growing([&] { self.push_back(value); });
    }
    // pop_back and back of an empty array have no element to work on: the index exception.
    static void popBack(Vec& self) {
        if (self.empty()) return raiseScriptException(kIndexOutOfBounds);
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
