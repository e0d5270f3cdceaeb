#include "script/resource_arrays.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "script/script_memory.h"
#include "script/typed_vectors.h"

namespace script {

void enqueueN(MatrixArray& array, int n, const dx::Matrix& m) {
    if (n < 1 || array.size() < static_cast<size_t>(n)) {
        array.push_back(m);
        return;
    }
    array.erase(array.begin());
    array.push_back(m);
}

namespace {

bool inside(int index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) < size;
}

// Allocation failures become a script exception; nothing may unwind through the script engine.
template <class F>
void guarded(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
        raiseScriptException("Out of memory");
    }
}

template <class Array>
int64_t bufferBytes(const Array& a) {
    return int64_t(a.capacity() * sizeof(typename Array::value_type));
}

// Runs `change` when the array then holds at most `count` elements within the script memory limit, and
// accounts its buffer.
template <class Array, class F>
void within(Array& self, int64_t count, F&& change) {
    const int64_t before = bufferBytes(self);
    const int64_t more = count * int64_t(sizeof(typename Array::value_type)) - before;
    if (!admitScriptMemory(more, count, "an array")) return;
    guarded(change);
    accountScriptMemory(bufferBytes(self) - before);
}

template <class Array>
struct ArrayBehaviours {
    static void construct(Array* self) { new (self) Array(); }
    static void constructSized(int count, Array* self) {
        new (self) Array();
        if (count > 0) within(*self, count, [&] { self->resize(static_cast<size_t>(count)); });
    }
    static void copyConstruct(const Array& other, Array* self) {
        new (self) Array();
        assign(other, self);
    }
    static void destruct(Array* self) {
        accountScriptMemory(-bufferBytes(*self));
        self->~Array();
    }
    static Array& assign(const Array& other, Array* self) {
        if (&other != self) within(*self, int64_t(other.size()), [&] { *self = other; });
        return *self;
    }

    static void registerAs(Registrar& r, const std::string& name) {
        const char* n = name.c_str();
        r.valueType(n, sizeof(Array), asGetTypeTraits<Array>());
        r.behaviour(n, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(construct), asCALL_CDECL_OBJLAST);
        r.behaviour(n, asBEHAVE_CONSTRUCT, "void f(int)", asFUNCTION(constructSized), asCALL_CDECL_OBJLAST);
        r.behaviour(n, asBEHAVE_CONSTRUCT, ("void f(const " + name + " &in)").c_str(),
                    asFUNCTION(copyConstruct), asCALL_CDECL_OBJLAST);
        r.behaviour(n, asBEHAVE_DESTRUCT, "void f()", asFUNCTION(destruct), asCALL_CDECL_OBJLAST);
        r.method(n, (name + " &opAssign(const " + name + " &in)").c_str(), asFUNCTION(assign),
                 asCALL_CDECL_OBJLAST);
    }
};

// An index outside the array is ignored: there is no slot to share the handle with.
void handleSetRef(int index, const ResourceHandle& value, HandleArray* self) {
    if (inside(index, self->size())) (*self)[static_cast<size_t>(index)] = value;
}
// The declaration takes the handle by value: the C++ parameter must be by value too to match the call.
void handleSetValue(int index, ResourceHandle value, HandleArray* self) {
    handleSetRef(index, value, self);
}
void handleGet(int index, ResourceHandle& out, HandleArray* self) {
    if (inside(index, self->size())) out = (*self)[static_cast<size_t>(index)];
}

void registerHandleArray(Registrar& r, const std::string& name, const std::string& element, bool setByRef) {
    ArrayBehaviours<HandleArray>::registerAs(r, name);
    if (setByRef) {
        r.method(name.c_str(), ("void set(int," + element + " &in)").c_str(), asFUNCTION(handleSetRef),
                 asCALL_CDECL_OBJLAST);
    } else {
        r.method(name.c_str(), ("void set(int," + element + ")").c_str(), asFUNCTION(handleSetValue),
                 asCALL_CDECL_OBJLAST);
    }
    // "&inout" where the interface says "&out": the engine would hand an "&out" function a temporary
    // and copy it back over the caller's variable even when the index is refused, and the refused
    // call must leave the variable as it was.
    r.method(name.c_str(), ("void get(int," + element + " &inout)").c_str(), asFUNCTION(handleGet),
             asCALL_CDECL_OBJLAST);
}

int matrixSize(MatrixArray* self) {
    return static_cast<int>(self->size());
}
void matrixSet(int index, const dx::Matrix& m, MatrixArray* self) {
    if (inside(index, self->size())) (*self)[static_cast<size_t>(index)] = m;
}
void matrixPushBack(const dx::Matrix& m, MatrixArray* self) {
    const size_t count = self->size() + 1;
    within(*self,
           int64_t(count <= self->capacity() ? self->capacity() : std::max<size_t>(1, 2 * self->size())),
           [&] { self->push_back(m); });
}
void matrixGet(int index, dx::Matrix& out, MatrixArray* self) {
    if (inside(index, self->size())) out = (*self)[static_cast<size_t>(index)];
}
void matrixEnqueueN(int n, const dx::Matrix& m, MatrixArray* self) {
    const size_t count = self->size() + 1;
    within(*self,
           int64_t(count <= self->capacity() ? self->capacity() : std::max<size_t>(1, 2 * self->size())),
           [&] { enqueueN(*self, n, m); });
}

}  // namespace

void registerResourceArrays(Registrar& r) {
    registerHandleArray(r, "arrayTexture", "texture", false);
    registerHandleArray(r, "arrayMesh", "mesh", false);
    registerHandleArray(r, "arrayPhysObj", "physObject", true);

    ArrayBehaviours<MatrixArray>::registerAs(r, "arrayMatrix4");
    const char* t = "arrayMatrix4";
    r.method(t, "int size()", asFUNCTION(matrixSize), asCALL_CDECL_OBJLAST);
    r.method(t, "void set(int,matrix4)", asFUNCTION(matrixSet), asCALL_CDECL_OBJLAST);
    r.method(t, "void push_back(matrix4)", asFUNCTION(matrixPushBack), asCALL_CDECL_OBJLAST);
    r.method(t, "void get(int,matrix4 &inout)", asFUNCTION(matrixGet), asCALL_CDECL_OBJLAST);  // see above
    r.method(t, "void enqueueN(int,matrix4)", asFUNCTION(matrixEnqueueN), asCALL_CDECL_OBJLAST);
}

}  // namespace script
