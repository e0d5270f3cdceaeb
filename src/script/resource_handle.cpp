/*
 * Adapts ResourceHandle's constructors, destructor and copy assignment to the engine's object-last
 * calling convention. Construction places the value into memory the engine provides, destruction
 * calls the destructor explicitly, and both copy paths clone the held handle so that the copy
 * shares its resource.
 */
#include "script/resource_handle.h"

#include <new>

namespace script {

namespace {

void construct(ResourceHandle* self) {
    new (self) ResourceHandle();
}
void copyConstruct(const ResourceHandle& other, ResourceHandle* self) {
    new (self) ResourceHandle(other);
}
void destruct(ResourceHandle* self) {
    self->~ResourceHandle();
}
ResourceHandle& assign(const ResourceHandle& other, ResourceHandle* self) {
    return *self = other;
}

}  // namespace

void registerHandleType(Registrar& r, const char* name) {
    std::string type = name;
    r.valueType(name, sizeof(ResourceHandle), asGetTypeTraits<ResourceHandle>());
    r.behaviour(name, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(construct), asCALL_CDECL_OBJLAST);
    // The copy declarations are spelt with the registered name, e.g. "void f(const texture &in)"
    // when the name is texture.
    r.behaviour(name, asBEHAVE_CONSTRUCT, ("void f(const " + type + " &in)").c_str(),
                asFUNCTION(copyConstruct), asCALL_CDECL_OBJLAST);
    r.behaviour(name, asBEHAVE_DESTRUCT, "void f()", asFUNCTION(destruct), asCALL_CDECL_OBJLAST);
    r.method(name, (type + " &opAssign(const " + type + " &in)").c_str(), asFUNCTION(assign),
             asCALL_CDECL_OBJLAST);
}

}  // namespace script
