#pragma once
// A stack of matrices with the operations of the D3DX matrix stack, for building hierarchical transforms.
//
// The stack always holds at least one level; it starts as one identity matrix. Every operation changes
// only the top. "Local" variants multiply on the left (the new transform applies in the top's own frame),
// the others on the right (in the parent frame), as Direct3D's row-vector convention has it.

#include <deque>

#include "platform/dx/math.h"

namespace dx {

class MatrixStack {
public:
    MatrixStack();

    // The top level. The reference stays valid until that level is popped: pushes never move existing
    // levels, so a caller may hold it across a push.
    Matrix& getTop() { return levels_.back(); }
    const Matrix& getTop() const { return levels_.back(); }
    int depth() const { return static_cast<int>(levels_.size()); }

    // Duplicates the top.
    void push();
    // Drops the top. Popping the last level does nothing, so the stack can never be empty.
    void pop();

    void loadIdentity();
    void loadMatrix(const Matrix& m);
    void multMatrix(const Matrix& m);       // top = top * m
    void multMatrixLocal(const Matrix& m);  // top = m * top
    void rotateAxis(const Vector3& axis, float angle);
    void rotateAxisLocal(const Vector3& axis, float angle);
    void scale(float x, float y, float z);
    void scaleLocal(float x, float y, float z);
    void translate(float x, float y, float z);
    void translateLocal(float x, float y, float z);

private:
    std::deque<Matrix> levels_;
};

}  // namespace dx
