/*
 * Implements the matrix stack over a deque whose back element is the top. The constructor seeds
 * one identity level, push copies the top, and pop refuses to drop the last level, so getTop
 * always has a level to return. Every transform helper builds its matrix with the math helpers and
 * hands it to multMatrix or multMatrixLocal.
 */
#include "platform/dx/matrix_stack.h"

namespace dx {

MatrixStack::MatrixStack() {
    levels_.push_back(matrixIdentity());
}

void MatrixStack::push() {
    Matrix top = levels_.back();
    levels_.push_back(top);
}

void MatrixStack::pop() {
    if (levels_.size() > 1) levels_.pop_back();
}

void MatrixStack::loadIdentity() {
    getTop() = matrixIdentity();
}

void MatrixStack::loadMatrix(const Matrix& m) {
    getTop() = m;
}

// With row vectors, v * (top * m) applies the top's transform first and m after it, so m acts in
// the parent frame.
void MatrixStack::multMatrix(const Matrix& m) {
    getTop() = matrixMultiply(getTop(), m);
}

// Here v * (m * top) applies m first, in the top's own frame, before the existing transform.
void MatrixStack::multMatrixLocal(const Matrix& m) {
    getTop() = matrixMultiply(m, getTop());
}

void MatrixStack::rotateAxis(const Vector3& axis, float angle) {
    multMatrix(matrixRotationAxis(axis, angle));
}

void MatrixStack::rotateAxisLocal(const Vector3& axis, float angle) {
    multMatrixLocal(matrixRotationAxis(axis, angle));
}

void MatrixStack::scale(float x, float y, float z) {
    multMatrix(matrixScaling(x, y, z));
}

void MatrixStack::scaleLocal(float x, float y, float z) {
    multMatrixLocal(matrixScaling(x, y, z));
}

void MatrixStack::translate(float x, float y, float z) {
    multMatrix(matrixTranslation(x, y, z));
}

void MatrixStack::translateLocal(float x, float y, float z) {
    multMatrixLocal(matrixTranslation(x, y, z));
}

}  // namespace dx
