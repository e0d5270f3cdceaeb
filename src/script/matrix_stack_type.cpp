/*
 * Exposes a matrix stack to scripts as the value type matrixStack. Its storage is a
 * MatrixStackHandle that points at a heap-allocated MatrixStackProxy. The behaviours build, copy,
 * assign and destroy that handle inside the script's memory, so copies and assignments share one
 * stack instead of duplicating it. Each method reaches the stack through of() and forwards the
 * call to dx::MatrixStack. pushWM, popWM, loadWorldMatrix and updateWorldMatrix also move matrices
 * between the stack and the device's world transform.
 */
#include "script/matrix_stack_type.h"

#include <new>

#include "script/device_access.h"

namespace script {

namespace {

using dx::Matrix;
using dx::Vector3;
using Handle = MatrixStackHandle;

// Every method goes through this, so the handle must already have been built by construct or
// copyConstruct.
dx::MatrixStack& of(Handle* self) {
    return self->get()->stack;
}

// The script hands over raw storage, so the handle is built there with placement new. Each
// script-side default construction allocates a new, separate stack.
void construct(Handle* self) {
    new (self) Handle(Handle::create(new MatrixStackProxy));
}
// Copies the handle, not the stack: both script values then refer to the same stack.
void copyConstruct(const Handle& other, Handle* self) {
    new (self) Handle(other);
}
// Runs the handle's destructor in place, matching the placement new in construct and
// copyConstruct.
void destruct(Handle* self) {
    self->~Handle();
}
// Rebinds this handle to the other's stack, so both share it afterwards.
Handle& assign(const Handle& other, Handle* self) {
    return *self = other;
}

void loadIdentity(Handle* self) {
    of(self).loadIdentity();
}
// Returns a reference into the stack, so a script can change the top matrix in place through it.
Matrix& getTop(Handle* self) {
    return of(self).getTop();
}
void loadMatrix(const Matrix& m, Handle* self) {
    of(self).loadMatrix(m);
}
void multMatrix(const Matrix& m, Handle* self) {
    of(self).multMatrix(m);
}
void multMatrixLocal(const Matrix& m, Handle* self) {
    of(self).multMatrixLocal(m);
}
void push(Handle* self) {
    of(self).push();
}
void pop(Handle* self) {
    of(self).pop();
}
void rotateAxis(const Vector3& axis, float angle, Handle* self) {
    of(self).rotateAxis(axis, angle);
}
void rotateAxisLocal(const Vector3& axis, float angle, Handle* self) {
    of(self).rotateAxisLocal(axis, angle);
}
void scale(float x, float y, float z, Handle* self) {
    of(self).scale(x, y, z);
}
void scaleLocal(float x, float y, float z, Handle* self) {
    of(self).scaleLocal(x, y, z);
}
void translate(float x, float y, float z, Handle* self) {
    of(self).translate(x, y, z);
}
void translateLocal(float x, float y, float z, Handle* self) {
    of(self).translateLocal(x, y, z);
}

// pushWM / popWM bracket a block: the level below the caller's keeps the world transform that was
// current, and popWM puts it back on the device.
void pushWM(Handle* self) {
    dx::MatrixStack& s = of(self);
    s.push();
    s.loadMatrix(deviceTransform(kTransformWorld));
    s.push();
}
// The device write must sit between the two pops. The first pop uncovers the level pushWM loaded
// with the world transform, which goes back to the device. The second pop restores the caller's
// own top.
void popWM(Handle* self) {
    dx::MatrixStack& s = of(self);
    s.pop();
    setDeviceTransform(kTransformWorld, s.getTop());
    s.pop();
}
// Replaces the top with the device's current world transform without pushing a new level.
void loadWorldMatrix(Handle* self) {
    of(self).loadMatrix(deviceTransform(kTransformWorld));
}
// Writes the top to the device's world transform and leaves the stack unchanged.
void updateWorldMatrix(Handle* self) {
    setDeviceTransform(kTransformWorld, of(self).getTop());
}

}  // namespace

void registerMatrixStack(Registrar& r) {
    const char* t = "matrixStack";
    // asGetTypeTraits derives the flags from Handle's constructors, destructor and assignment,
    // which the behaviours registered below then supply.
    r.valueType(t, sizeof(Handle), asGetTypeTraits<Handle>());
    r.behaviour(t, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(construct), asCALL_CDECL_OBJLAST);
    r.behaviour(t, asBEHAVE_CONSTRUCT, "void f(const matrixStack &in)", asFUNCTION(copyConstruct),
                asCALL_CDECL_OBJLAST);
    r.behaviour(t, asBEHAVE_DESTRUCT, "void f()", asFUNCTION(destruct), asCALL_CDECL_OBJLAST);
    r.method(t, "matrixStack &opAssign(const matrixStack &in)", asFUNCTION(assign), asCALL_CDECL_OBJLAST);
    r.method(t, "void loadIdentity()", asFUNCTION(loadIdentity), asCALL_CDECL_OBJLAST);
    r.method(t, "matrix4 &getTop()", asFUNCTION(getTop), asCALL_CDECL_OBJLAST);
    r.method(t, "void loadMatrix(matrix4 &in)", asFUNCTION(loadMatrix), asCALL_CDECL_OBJLAST);
    r.method(t, "void multMatrix(matrix4 &in)", asFUNCTION(multMatrix), asCALL_CDECL_OBJLAST);
    r.method(t, "void multMatrixLocal(matrix4 &in)", asFUNCTION(multMatrixLocal), asCALL_CDECL_OBJLAST);
    r.method(t, "void push()", asFUNCTION(push), asCALL_CDECL_OBJLAST);
    r.method(t, "void pop()", asFUNCTION(pop), asCALL_CDECL_OBJLAST);
    // popAll has always removed exactly one level; scripts are written against that.
    r.method(t, "void popAll()", asFUNCTION(pop), asCALL_CDECL_OBJLAST);
    r.method(t, "void pushWM()", asFUNCTION(pushWM), asCALL_CDECL_OBJLAST);
    r.method(t, "void popWM()", asFUNCTION(popWM), asCALL_CDECL_OBJLAST);
    r.method(t, "void rotateAxis(vector3 &in,float)", asFUNCTION(rotateAxis), asCALL_CDECL_OBJLAST);
    r.method(t, "void rotateAxisLocal(vector3 &in,float)", asFUNCTION(rotateAxisLocal), asCALL_CDECL_OBJLAST);
    r.method(t, "void scale(float,float,float)", asFUNCTION(scale), asCALL_CDECL_OBJLAST);
    r.method(t, "void scaleLocal(float,float,float)", asFUNCTION(scaleLocal), asCALL_CDECL_OBJLAST);
    r.method(t, "void translate(float,float,float)", asFUNCTION(translate), asCALL_CDECL_OBJLAST);
    r.method(t, "void translateLocal(float,float,float)", asFUNCTION(translateLocal), asCALL_CDECL_OBJLAST);
    r.method(t, "void loadWorldMatrix()", asFUNCTION(loadWorldMatrix), asCALL_CDECL_OBJLAST);
    r.method(t, "void updateWorldMatrix()", asFUNCTION(updateWorldMatrix), asCALL_CDECL_OBJLAST);
}

}  // namespace script
