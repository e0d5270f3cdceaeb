/*
 * Converts between FVF codes and vertex declarations, and implements a mesh that owns a vertex
 * buffer, an index buffer, a vertex declaration and a device reference, with per-face attributes
 * kept in a plain CPU array. Creation validates the sizes and the layout, then fills the mesh's
 * fields in one pass. Changing the attributes through a writable lock marks the attribute table
 * stale. DrawSubset then sorts the faces and rebuilds the table before it draws. Cloning converts
 * each vertex element through readElement and writeElement, and copies the indices across index
 * widths.
 */
#include "platform/dx/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/gfx/device.h"
#include "platform/gfx/vertex_buffer.h"

namespace dx {

using gfx::D3DVERTEXELEMENT9;

// ---- [layouts] ----

namespace {

// In Direct3D's numbering the float types are 0..3, so readElement and writeElement treat any type
// up to kFloat4 as Type + 1 floats.
constexpr uint8_t kFloat1 = gfx::D3DDECLTYPE_FLOAT1, kFloat2 = gfx::D3DDECLTYPE_FLOAT2,
                  kFloat3 = gfx::D3DDECLTYPE_FLOAT3, kFloat4 = gfx::D3DDECLTYPE_FLOAT4,
                  kColor = gfx::D3DDECLTYPE_D3DCOLOR;

// The end marker (D3DDECL_END) is recognised by its stream value of 0xff alone.
bool isEnd(const D3DVERTEXELEMENT9& e) {
    return e.Stream == 0xff;
}

// Copies elements up to and including the end marker. A declaration with no marker within
// MAX_FVF_DECL_SIZE entries gives an empty vector, which create rejects.
std::vector<D3DVERTEXELEMENT9> copyDeclaration(const D3DVERTEXELEMENT9* declaration) {
    std::vector<D3DVERTEXELEMENT9> out;
    for (uint32_t i = 0; i < MAX_FVF_DECL_SIZE; ++i) {
        out.push_back(declaration[i]);
        if (isEnd(declaration[i])) return out;
    }
    return {};
}

// The stride is the furthest element end in stream 0, so gaps between elements count and trailing
// padding does not. Example: a float3 at 0 and a float2 at 12 give max(12, 20) = 20.
uint32_t strideOf(const std::vector<D3DVERTEXELEMENT9>& declaration) {
    uint32_t stride = 0;
    for (const auto& e : declaration)
        if (!isEnd(e) && e.Stream == 0)
            stride = std::max<uint32_t>(stride, e.Offset + gfx::declTypeSize(e.Type));
    return stride;
}

}  // namespace

// Elements are laid out in FVF order (position, normal, point size, diffuse, specular, texture
// sets), packed with no gaps. Position kinds other than XYZ and XYZRHW, such as blend-weight
// positions, are refused.
bool declarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out) {
    out.clear();
    uint16_t offset = 0;
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index) {
        out.push_back({0, offset, type, 0, usage, index});
        offset = uint16_t(offset + gfx::declTypeSize(type));
    };
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZ) {
        add(kFloat3, gfx::D3DDECLUSAGE_POSITION, 0);
    } else if (position == D3DFVF_XYZRHW) {
        add(kFloat4, gfx::D3DDECLUSAGE_POSITIONT, 0);
    } else {
        return false;
    }
    if (fvf & D3DFVF_NORMAL) add(kFloat3, gfx::D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE) add(kFloat1, gfx::D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE) add(kColor, gfx::D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR) add(kColor, gfx::D3DDECLUSAGE_COLOR, 1);
    const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // Texture sets beyond 8 cannot be described, so the FVF is refused.
    if (sets > 8) return false;
    for (DWORD s = 0; s < sets; ++s) {
        // Each set's two size bits sit at bit 16 + 2·s, with 0 = float2, 1 = float3, 2 = float4
        // and 3 = float1. Example: bits 16..17 holding 1 make set 0 a float3.
        static const uint8_t typeOfFormat[4] = {kFloat2, kFloat3, kFloat4, kFloat1};
        add(typeOfFormat[(fvf >> (s * 2 + 16)) & 3], gfx::D3DDECLUSAGE_TEXCOORD, uint8_t(s));
    }
    // Callers and create rely on the trailing end marker being present.
    out.push_back(gfx::kDeclarationEnd);
    return true;
}

// Guesses an FVF from the usages, then rebuilds it and compares byte for byte. Any difference in
// order, offset, type, stream or method therefore gives 0. Example: a normal declared before the
// position rebuilds with the position first, which does not match.
DWORD fvfFromDeclaration(const std::vector<D3DVERTEXELEMENT9>& declaration) {
    std::vector<D3DVERTEXELEMENT9> elements(declaration.begin(), declaration.end());
    // Try the FVF the usages suggest and keep it when it rebuilds exactly this declaration.
    DWORD fvf = 0;
    DWORD sets = 0, sizes = 0;
    for (const auto& e : elements) {
        if (isEnd(e)) break;
        switch (e.Usage) {
            case gfx::D3DDECLUSAGE_POSITION:
                fvf |= D3DFVF_XYZ;
                break;
            case gfx::D3DDECLUSAGE_POSITIONT:
                fvf |= D3DFVF_XYZRHW;
                break;
            case gfx::D3DDECLUSAGE_NORMAL:
                fvf |= D3DFVF_NORMAL;
                break;
            case gfx::D3DDECLUSAGE_PSIZE:
                fvf |= D3DFVF_PSIZE;
                break;
            case gfx::D3DDECLUSAGE_COLOR:
                fvf |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR;
                break;
            case gfx::D3DDECLUSAGE_TEXCOORD: {
                ++sets;
                // Inverts typeOfFormat. Other types fall back to 0 (float2) and are then caught by
                // the comparison below.
                const DWORD format = e.Type == kFloat1   ? 3
                                     : e.Type == kFloat3 ? 1
                                     : e.Type == kFloat4 ? 2
                                                         : 0;
                // The size bits are placed by usage index. A layout holding only TEXCOORD1 counts
                // one set but rebuilds it as TEXCOORD0, so it yields 0.
                sizes |= format << (e.UsageIndex * 2 + 16);
                break;
            }
            // Usages outside the FVF vocabulary, such as tangents or blend weights, end the
            // attempt at once.
            default:
                return 0;
        }
    }
    fvf |= (sets << D3DFVF_TEXCOUNT_SHIFT) | sizes;
    std::vector<D3DVERTEXELEMENT9> rebuilt;
    // The size check covers the end marker too, so element counts must match exactly.
    if (!declarationFromFvf(fvf, rebuilt) || rebuilt.size() != elements.size()) return 0;
    for (size_t i = 0; i < rebuilt.size(); ++i)
        if (std::memcmp(&rebuilt[i], &elements[i], sizeof(D3DVERTEXELEMENT9)) != 0) return 0;
    return fvf;
}

void readElement(const uint8_t* vertex, const D3DVERTEXELEMENT9& e, float out[4]) {
    // Defaults of (0, 0, 0, 1): a float2 read as a position gives (x, y, 0, 1). Types not handled
    // below return just these defaults.
    out[0] = out[1] = out[2] = 0;
    out[3] = 1;
    const uint8_t* p = vertex + e.Offset;
    if (e.Type <= kFloat4) {
        // Example: float3 is type 2, so 12 bytes are copied.
        std::memcpy(out, p, (e.Type + 1u) * 4);
    } else if (e.Type == kColor) {
        out[2] = p[0] / 255.0f, out[1] = p[1] / 255.0f, out[0] = p[2] / 255.0f, out[3] = p[3] / 255.0f;
    } else if (e.Type == gfx::D3DDECLTYPE_UBYTE4) {
        for (int i = 0; i < 4; ++i) out[i] = p[i];
    } else if (e.Type == gfx::D3DDECLTYPE_UBYTE4N) {
        for (int i = 0; i < 4; ++i) out[i] = p[i] / 255.0f;
    }
}

void writeElement(uint8_t* vertex, const D3DVERTEXELEMENT9& e, const float in[4]) {
    uint8_t* p = vertex + e.Offset;
    // Floats are clamped to 0..1 and rounded to a byte, so 0.5 becomes lround(127.5) = 128. UBYTE4
    // values are only clamped to 0..255 and then truncated by the cast.
    auto byte = [](float f) { return uint8_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    if (e.Type <= kFloat4) {
        std::memcpy(p, in, (e.Type + 1u) * 4);
    } else if (e.Type == kColor) {
        p[0] = byte(in[2]), p[1] = byte(in[1]), p[2] = byte(in[0]), p[3] = byte(in[3]);
    } else if (e.Type == gfx::D3DDECLTYPE_UBYTE4) {
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(std::clamp(in[i], 0.0f, 255.0f));
    } else if (e.Type == gfx::D3DDECLTYPE_UBYTE4N) {
        for (int i = 0; i < 4; ++i) p[i] = byte(in[i]);
    }
}

// ---- [creation] ----

Mesh* Mesh::create(uint32_t faceCount, uint32_t vertexCount, DWORD options,
                   const D3DVERTEXELEMENT9* declaration, gfx::Device* device) {
    // Each rejection here happens before anything is allocated.
    if (!declaration || !device || faceCount == 0 || vertexCount == 0) return nullptr;
    const bool wide = options & D3DXMESH_32BIT;
    // Without D3DXMESH_32BIT, indices are 16-bit and can name at most 0xffff vertices.
    if (!wide && vertexCount > 0xffff) return nullptr;
    std::vector<D3DVERTEXELEMENT9> elements = copyDeclaration(declaration);
    if (elements.empty()) return nullptr;
    // Draws and the documented contract need a float3 POSITION at usage index 0.
    const auto position = std::find_if(elements.begin(), elements.end(), [](const D3DVERTEXELEMENT9& e) {
        return !isEnd(e) && e.Usage == gfx::D3DDECLUSAGE_POSITION && e.UsageIndex == 0 && e.Type == kFloat3;
    });
    if (position == elements.end()) return nullptr;
    const uint32_t stride = strideOf(elements);
    // Both byte sizes are computed in 64 bits and must fit in 31. Example: 400 million faces with
    // 16-bit indices need 2.4e9 bytes, so create returns null.
    if (uint64_t(stride) * vertexCount > 0x7fffffffu ||
        uint64_t(faceCount) * 3 * (wide ? 4 : 2) > 0x7fffffffu)
        return nullptr;
    // The declaration is created before the mesh, so a failure here has nothing to release.
    gfx::VertexDeclaration* vertexDeclaration = gfx::VertexDeclaration::create(elements.data());
    if (!vertexDeclaration) return nullptr;
    // Pool choice tests single bits. D3DXMESH_DYNAMIC (0x600) carries 0x200, so on its own it
    // selects the managed pool.
    const DWORD pool = (options & 0x100)   ? D3DPOOL_SYSTEMMEM
                       : (options & 0x200) ? D3DPOOL_MANAGED
                                           : D3DPOOL_DEFAULT;
    // The counter is only ever incremented, so a serial is never handed out twice.
    static uint64_t serials = 0;  // identity only: see serial()
    auto* mesh = new Mesh;
    mesh->serial_ = ++serials;
    mesh->device_ = device;
    // This reference is the one the destructor releases.
    device->AddRef();
    mesh->vertexDeclaration_ = vertexDeclaration;
    mesh->elements_ = std::move(elements);
    // The FVF is 0 for layouts no FVF describes, and that 0 is what the vertex buffer receives.
    mesh->fvf_ = fvfFromDeclaration(mesh->elements_);
    mesh->stride_ = stride;
    mesh->options_ = options;
    mesh->faceCount_ = faceCount;
    mesh->vertexCount_ = vertexCount;
    mesh->vertices_ = gfx::VertexBuffer::create(stride * vertexCount, 0, mesh->fvf_, D3DPOOL(pool));
    mesh->indices_ = gfx::IndexBuffer::create(faceCount * 3 * (wide ? 4 : 2), 0,
                                              wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL(pool));
    // All faces start in attribute 0. Because tableStale_ starts true, the first draw builds a
    // single range for them.
    mesh->attributes_.assign(faceCount, 0);
    // The destructor null-checks each member, so releasing a half-built mesh frees only what was
    // acquired, including the device reference.
    if (!mesh->vertices_ || !mesh->indices_) {
        mesh->Release();
        return nullptr;
    }
    return mesh;
}

Mesh* Mesh::createFvf(uint32_t faceCount, uint32_t vertexCount, DWORD options, DWORD fvf,
                      gfx::Device* device) {
    std::vector<D3DVERTEXELEMENT9> declaration;
    if (!declarationFromFvf(fvf, declaration)) return nullptr;
    return create(faceCount, vertexCount, options, declaration.data(), device);
}

Mesh::~Mesh() {
    if (vertices_) vertices_->Release();
    if (indices_) indices_->Release();
    if (vertexDeclaration_) vertexDeclaration_->Release();
    if (device_) device_->Release();
}

HRESULT Mesh::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) const {
    if (!declaration) return D3DERR_INVALIDCALL;
    // elements_ came from copyDeclaration, so with its end marker it never exceeds
    // MAX_FVF_DECL_SIZE entries.
    std::copy(elements_.begin(), elements_.end(), declaration);
    return D3D_OK;
}

HRESULT Mesh::GetDevice(gfx::Device** device) const {
    if (!device) return D3DERR_INVALIDCALL;
    // The caller receives its own reference and must release it.
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

// ---- [locks] ----

HRESULT Mesh::LockVertexBuffer(DWORD flags, void** data) {
    // An offset and size of 0 lock the whole buffer.
    return vertices_->Lock(0, 0, data, flags);
}
HRESULT Mesh::UnlockVertexBuffer() {
    return vertices_->Unlock();
}
HRESULT Mesh::LockIndexBuffer(DWORD flags, void** data) {
    return indices_->Lock(0, 0, data, flags);
}
HRESULT Mesh::UnlockIndexBuffer() {
    return indices_->Unlock();
}
HRESULT Mesh::LockAttributeBuffer(DWORD flags, DWORD** data) {
    // The attribute buffer is a CPU vector, so locking just hands out its storage.
    if (!data) return D3DERR_INVALIDCALL;
    *data = attributes_.data();
    // A caller that may have written the attributes makes the table stale until the next sort.
    if (!(flags & D3DLOCK_READONLY)) tableStale_ = true;
    return D3D_OK;
}
HRESULT Mesh::UnlockAttributeBuffer() {
    return D3D_OK;
}

uint32_t Mesh::index(uint32_t i) const {
    // Reads the CPU copy directly, without a lock. memcpy avoids unaligned loads; corner k of face
    // f is index 3·f + k.
    const uint8_t* bytes = indices_->storage().bytes();
    if (options_ & D3DXMESH_32BIT) {
        uint32_t v;
        std::memcpy(&v, bytes + size_t(i) * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, bytes + size_t(i) * 2, 2);
    return v;
}

const D3DVERTEXELEMENT9* Mesh::element(uint8_t usage, uint8_t usageIndex) const {
    // The first element with the matching usage and index wins, and the end marker is skipped.
    for (const auto& e : elements_)
        if (!isEnd(e) && e.Usage == usage && e.UsageIndex == usageIndex) return &e;
    return nullptr;
}

// ---- [attributes] ----

HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) const {
    if (!size) return D3DERR_INVALIDCALL;
    // Call with a null table to learn the entry count. Otherwise at most *size entries are copied,
    // and *size then reports the full count.
    if (table) std::copy_n(table_.begin(), std::min<size_t>(*size, table_.size()), table);
    *size = DWORD(table_.size());
    return D3D_OK;
}

HRESULT Mesh::SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) {
    if (size && !table) return D3DERR_INVALIDCALL;
    // Sums are taken in 64 bits so a huge start cannot wrap past the check. Example: FaceStart 10
    // and FaceCount 5 on 12 faces give 15 > 12, which fails. Overlap, order and ids are not
    // checked.
    for (DWORD i = 0; i < size; ++i)
        if (uint64_t(table[i].FaceStart) + table[i].FaceCount > faceCount_ ||
            uint64_t(table[i].VertexStart) + table[i].VertexCount > vertexCount_)
            return D3DERR_INVALIDCALL;
    table_.assign(table, table + size);
    // A caller-set table is used as given until the attributes are written again.
    tableStale_ = false;
    return D3D_OK;
}

void Mesh::sortByAttribute() {
    std::vector<uint32_t> order(faceCount_);
    std::iota(order.begin(), order.end(), 0u);
    // Example: attributes [2, 0, 2, 1] give the order [1, 3, 0, 2].
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return attributes_[a] < attributes_[b]; });
    const bool wide = options_ & D3DXMESH_32BIT;
    const size_t corner = wide ? 4 : 2;
    // A snapshot is needed because face f is gathered from old face order[f], which the writes
    // below may already have overwritten.
    std::vector<uint8_t> before(indices_->storage().bytes(),
                                indices_->storage().bytes() + indices_->storage().size());
    std::vector<DWORD> attributes(faceCount_);
    void* locked = nullptr;
    indices_->Lock(0, 0, &locked, 0);
    auto* out = static_cast<uint8_t*>(locked);
    for (uint32_t f = 0; f < faceCount_; ++f) {
        std::memcpy(out + size_t(f) * 3 * corner, before.data() + size_t(order[f]) * 3 * corner, 3 * corner);
        attributes[f] = attributes_[order[f]];
    }
    indices_->Unlock();
    attributes_ = std::move(attributes);
    table_.clear();
    // Runs of equal attributes become ranges, and each range's vertex span runs from its lowest to
    // its highest index. Example: faces {4, 7, 5} and {6, 9, 4} give VertexStart 4 and VertexCount
    // 6. Vertices are not reordered, so spans may overlap.
    for (uint32_t f = 0; f < faceCount_;) {
        D3DXATTRIBUTERANGE range{attributes_[f], f, 0, 0, 0};
        uint32_t low = UINT32_MAX, high = 0;
        while (f < faceCount_ && attributes_[f] == range.AttribId) {
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t v = index(f * 3 + k);
                low = std::min(low, v), high = std::max(high, v);
            }
            ++range.FaceCount, ++f;
        }
        range.VertexStart = low;
        range.VertexCount = high >= low ? high - low + 1 : 0;
        table_.push_back(range);
    }
    tableStale_ = false;
}

// ---- [drawing] ----

HRESULT Mesh::DrawSubset(DWORD attribId) {
    // A stale table is replaced by the sort, which also discards any table set through
    // SetAttributeTable.
    if (tableStale_) sortByAttribute();
    // Only the first non-empty range with this id is drawn.
    for (const D3DXATTRIBUTERANGE& range : table_) {
        if (range.AttribId != attribId || range.FaceCount == 0) continue;
        device_->SetVertexDeclaration(vertexDeclaration_);
        device_->SetStreamSource(0, vertices_, 0, stride_);
        device_->SetIndices(indices_);
        // Base vertex 0 means VertexStart and VertexCount bound the absolute index values. The
        // first index is FaceStart·3.
        return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart, range.VertexCount,
                                             range.FaceStart * 3, range.FaceCount);
    }
    // An id with no range counts as success with nothing drawn.
    return D3D_OK;
}

// ---- [cloning] ----

HRESULT Mesh::CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, gfx::Device* device,
                        Mesh** clone) const {
    if (!clone || !declaration) return D3DERR_INVALIDCALL;
    // The clone goes on the given device, or on this mesh's device when none is given. Every
    // reason create can fail maps to D3DERR_INVALIDCALL.
    Mesh* copy = create(faceCount_, vertexCount_, options, declaration, device ? device : device_);
    if (!copy) return D3DERR_INVALIDCALL;
    const uint8_t* from = vertices_->storage().bytes();
    void* locked = nullptr;
    copy->LockVertexBuffer(0, &locked);
    auto* to = static_cast<uint8_t*>(locked);
    // Zeroing first keeps target elements that have no source at zero, including bytes that
    // writeElement does not handle.
    std::memset(to, 0, size_t(copy->stride_) * vertexCount_);
    for (const auto& target : copy->elements_) {
        if (isEnd(target)) break;
        // Elements match by usage and index only; the type is converted through four floats.
        // Example: a float3 normal written to a float4 gets w = 1.
        const D3DVERTEXELEMENT9* source = element(target.Usage, target.UsageIndex);
        if (!source) continue;
        float value[4];
        for (uint32_t v = 0; v < vertexCount_; ++v) {
            readElement(from + size_t(v) * stride_, *source, value);
            writeElement(to + size_t(v) * copy->stride_, target, value);
        }
    }
    copy->UnlockVertexBuffer();
    // Indices are converted to the clone's width, since the options may differ.
    copy->copyIndicesFrom(*this);
    copy->attributes_ = attributes_;
    copy->table_ = table_;
    // The clone sorts on its first draw only if this mesh would have.
    copy->tableStale_ = tableStale_;
    *clone = copy;
    return D3D_OK;
}

HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, gfx::Device* device, Mesh** clone) const {
    std::vector<D3DVERTEXELEMENT9> declaration;
    if (!declarationFromFvf(fvf, declaration)) return D3DERR_INVALIDCALL;
    return CloneMesh(options, declaration.data(), device, clone);
}

void Mesh::copyIndicesFrom(const Mesh& other) {
    void* locked = nullptr;
    indices_->Lock(0, 0, &locked, 0);
    const bool wide = options_ & D3DXMESH_32BIT;
    // Both meshes share the face count. other.index decodes the source width, and each value is
    // stored in this mesh's width.
    for (uint32_t i = 0; i < faceCount_ * 3; ++i) {
        const uint32_t v = other.index(i);
        if (wide) {
            std::memcpy(static_cast<uint8_t*>(locked) + size_t(i) * 4, &v, 4);
        } else {
            const uint16_t s = uint16_t(v);
            std::memcpy(static_cast<uint8_t*>(locked) + size_t(i) * 2, &s, 2);
        }
    }
    indices_->Unlock();
}

}  // namespace dx
