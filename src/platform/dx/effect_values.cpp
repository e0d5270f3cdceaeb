// The effect's typed setters and getters, and the component-to-register mapping they share.

#include <algorithm>

#include "platform/dx/effect_value_layout.h"
#include "platform/gfx/texture.h"

namespace dx {

namespace {

// Registers taken by one array element. A float matrix takes one per row when row-major and one
// per column otherwise; vectors, scalars and non-float types take one. Example: a column-major
// float4x3 takes 3.
uint32_t perElement(const EffectParameter& p) {
    if (p.type == ParamType::Float && p.rows > 1)
        return p.packing == MatrixPacking::RowMajor ? p.rows : p.columns;
    return 1;
}

// Where component `i` of the parameter lies: register * 4 + lane.
size_t slotOf(const EffectParameter& p, uint32_t i) {
    // Example: in a column-major float4x3 (4 rows, 3 columns), component 5 is element 0, row 1,
    // column 2, which gives register 2 lane 1, slot 9. Row-major, the same component is register 1
    // lane 2, slot 6.
    const uint32_t size = uint32_t(p.rows) * p.columns;
    const uint32_t element = i / size, within = i % size;
    const uint32_t row = within / p.columns, column = within % p.columns;
    const uint32_t base = element * perElement(p);
    if (p.type == ParamType::Float && p.rows > 1 && p.packing == MatrixPacking::ColumnMajor)
        return size_t(base + column) * 4 + row;
    return size_t(base + row) * 4 + column;
}

}  // namespace

uint32_t valueRegisters(const EffectParameter& p) {
    if (!p.isNumeric()) return 1;
    // Non-numeric parameters take one register, and an elements value of 0 counts as a single
    // value. Example: a row-major float4x4[3] takes 4 * 3 = 12.
    return perElement(p) * std::max(1u, p.elements);
}

void writeLogical(const EffectParameter& p, std::vector<float>& registers, const float* values,
                  uint32_t count, uint32_t start) {
    const uint32_t total = p.componentCount();
    // Components past the parameter are dropped, and slots past the stored registers are skipped,
    // so a short register vector is not written beyond its size.
    for (uint32_t i = 0; i < count && start + i < total; ++i) {
        const size_t slot = slotOf(p, start + i);
        if (slot < registers.size()) registers[slot] = values[i];
    }
}

void readLogical(const EffectParameter& p, const std::vector<float>& registers, float* values,
                 uint32_t count) {
    const uint32_t total = p.componentCount();
    for (uint32_t i = 0; i < count; ++i) {
        // Components past the parameter, or slots past the stored registers, read as 0.
        const size_t slot = i < total ? slotOf(p, i) : registers.size();
        values[i] = slot < registers.size() ? registers[slot] : 0.0f;
    }
}

HRESULT Effect::setLogical(EffectHandle h, const float* values, uint32_t count, uint32_t start) {
    const EffectParameter* p = parameter(h);
    if (!p || !p->isNumeric()) return D3DERR_INVALIDCALL;
    std::vector<float> stored(values, values + count);
    // Bool parameters store 1 for any non-zero input. Int parameters truncate toward zero, so 2.7
    // becomes 2 and -2.7 becomes -2.
    if (p->type == ParamType::Bool)
        for (float& f : stored) f = f != 0.0f ? 1.0f : 0.0f;
    if (p->type == ParamType::Int)
        for (float& f : stored) f = float(int32_t(f));
    // Handles are 1-based: handle h owns values_[h - 1].
    writeLogical(*p, values_[h - 1].registers, stored.data(), count, start);
    changed(h - 1);
    return D3D_OK;
}

HRESULT Effect::SetFloat(EffectHandle p, float value) {
    return setLogical(p, &value, 1);
}

HRESULT Effect::SetInt(EffectHandle p, int32_t value) {
    const float f = float(value);
    return setLogical(p, &f, 1);
}

HRESULT Effect::SetBool(EffectHandle p, bool value) {
    const float f = value ? 1.0f : 0.0f;
    return setLogical(p, &f, 1);
}

HRESULT Effect::SetVector(EffectHandle h, const float value[4]) {
    const EffectParameter* p = parameter(h);
    if (!p) return D3DERR_INVALIDCALL;
    // Writes at most four components. A float2 takes the vector's first two values; a matrix or
    // array takes only its first four components.
    return setLogical(h, value, std::min<uint32_t>(4, uint32_t(p->rows) * p->columns));
}

HRESULT Effect::SetVectorArray(EffectHandle h, const float* vectors, uint32_t count) {
    const EffectParameter* p = parameter(h);
    if (!p || !vectors) return D3DERR_INVALIDCALL;
    // Each vector fills one element's first components (at most four).
    const uint32_t width = std::min<uint32_t>(4, p->columns);
    const uint32_t elements = std::min(count, std::max(1u, p->elements));
    std::vector<float> logical(p->componentCount(), 0.0f);
    readLogical(*p, values_[h - 1].registers, logical.data(), uint32_t(logical.size()));
    const uint32_t stride = uint32_t(p->rows) * p->columns;
    for (uint32_t e = 0; e < elements; ++e)
        for (uint32_t c = 0; c < width; ++c) logical[size_t(e) * stride + c] = vectors[size_t(e) * 4 + c];
    return setLogical(h, logical.data(), uint32_t(logical.size()));
}

HRESULT Effect::SetMatrix(EffectHandle h, const D3DMATRIX& m) {
    return SetMatrixArray(h, &m, 1);
}

HRESULT Effect::SetMatrixArray(EffectHandle h, const D3DMATRIX* m, uint32_t count) {
    const EffectParameter* p = parameter(h);
    if (!p || !m || p->type != ParamType::Float) return D3DERR_INVALIDCALL;
    // A float4x3 takes the matrix's first three columns; a float3x3 its upper left corner.
    const uint32_t elements = std::min(count, std::max(1u, p->elements));
    std::vector<float> logical;
    logical.reserve(size_t(elements) * p->rows * p->columns);
    for (uint32_t e = 0; e < elements; ++e)
        for (uint32_t r = 0; r < p->rows; ++r)
            for (uint32_t c = 0; c < p->columns; ++c) logical.push_back(m[e].m[r][c]);
    return setLogical(h, logical.data(), uint32_t(logical.size()));
}

HRESULT Effect::SetFloatArray(EffectHandle h, const float* values, uint32_t count) {
    if (!values) return D3DERR_INVALIDCALL;
    return setLogical(h, values, count);
}

HRESULT Effect::SetIntArray(EffectHandle h, const int32_t* values, uint32_t count) {
    if (!values) return D3DERR_INVALIDCALL;
    // The ints go in as floats; setLogical truncates them back for Int parameters.
    std::vector<float> f(values, values + count);
    return setLogical(h, f.data(), count);
}

HRESULT Effect::SetTexture(EffectHandle h, gfx::BaseTexture* texture) {
    const EffectParameter* p = parameter(h);
    if (!p || p->type != ParamType::Texture) return D3DERR_INVALIDCALL;
    Value& v = values_[h - 1];
    // AddRef comes before Release, so setting the texture already held does not drop its last
    // reference. Passing null clears the slot.
    if (texture) texture->AddRef();
    if (v.texture) v.texture->Release();
    v.texture = texture;
    changed(h - 1);
    return D3D_OK;
}

HRESULT Effect::GetFloatArray(EffectHandle h, float* values, uint32_t count) const {
    const EffectParameter* p = parameter(h);
    if (!p || !values || !p->isNumeric()) return D3DERR_INVALIDCALL;
    readLogical(*p, values_[h - 1].registers, values, count);
    return D3D_OK;
}

HRESULT Effect::GetMatrix(EffectHandle h, D3DMATRIX* m) const {
    const EffectParameter* p = parameter(h);
    if (!p || !m || p->type != ParamType::Float) return D3DERR_INVALIDCALL;
    std::vector<float> logical(uint32_t(p->rows) * p->columns);
    readLogical(*p, values_[h - 1].registers, logical.data(), uint32_t(logical.size()));
    // Only element 0 is read. Rows and columns outside the parameter come from the identity, so a
    // float3x3 returns m[3][3] = 1 and 0 elsewhere outside its corner.
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            m->m[r][c] =
                r < p->rows && c < p->columns ? logical[size_t(r) * p->columns + c] : (r == c ? 1.0f : 0.0f);
    return D3D_OK;
}

gfx::BaseTexture* Effect::GetTexture(EffectHandle h) const {
    const EffectParameter* p = parameter(h);
    // Returns the stored pointer without adding a reference.
    return p && p->type == ParamType::Texture ? values_[h - 1].texture : nullptr;
}

}  // namespace dx
