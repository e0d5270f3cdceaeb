#pragma once
// The script type matrixStack: a shared handle on a matrix stack; copies share the stack.

#include "data/smart_pointer.h"
#include "platform/dx/matrix_stack.h"
#include "script/registrar.h"

namespace script {

struct MatrixStackProxy {
    dx::MatrixStack stack;
};

using MatrixStackHandle =
    data::ZorSmartPointer<MatrixStackProxy, data::DeleteDestruct<MatrixStackProxy>, data::TypeNameFunctor>;

// Needs vector3 and matrix4.
void registerMatrixStack(Registrar& r);

}  // namespace script
