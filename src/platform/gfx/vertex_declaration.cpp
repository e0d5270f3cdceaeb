/*
 * Turns a D3DVERTEXELEMENT9 list into a VertexDeclaration. create copies each element, up to and
 * including the end marker whose Stream is 0xff, and checks each element's type through
 * declTypeSize. It hands every stream-0 element to place, which records offset, type and component
 * count in the FvfLayout fields chosen by the element's usage. The stride is the furthest end of
 * any stream-0 element. GetDeclaration returns the stored copy, and pointVertexAttribute turns a
 * declaration type into glVertexAttribPointer's size, type and normalized arguments.
 */
#include "platform/gfx/vertex_declaration.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace gfx {

uint32_t declTypeSize(uint8_t type) {
    static const uint8_t kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    // Any index past the table, UNUSED included, yields 0, and create rejects an element whose
    // size is 0.
    return type < sizeof kSizes ? kSizes[type] : 0;
}

uint32_t declTypeComponents(uint8_t type) {
    static const uint8_t kComponents[] = {1, 2, 3, 4, 4, 4, 2, 4, 4, 2, 4, 2, 4, 3, 3, 2, 4};
    // Indexed the same way as declTypeSize, with 0 past the end of the table.
    return type < sizeof kComponents ? kComponents[type] : 0;
}

namespace {

// Fills the layout part named by one stream-0 element; false for an element the layout cannot hold.
bool place(const D3DVERTEXELEMENT9& e, FvfLayout& layout, bool& hasPosition) {
    const uint32_t components = declTypeComponents(e.Type);
    switch (e.Usage) {
        case D3DDECLUSAGE_POSITION:
        case D3DDECLUSAGE_POSITIONT:
            // Only position 0 counts: another position index is accepted but neither recorded nor
            // enough to set hasPosition.
            if (e.UsageIndex != 0) return true;
            hasPosition = true;
            layout.positionOffset = e.Offset;
            layout.positionComponents = components;
            layout.positionType = e.Type;
            // POSITION and POSITIONT fill the same fields, and only this flag tells them apart.
            layout.preTransformed = e.Usage == D3DDECLUSAGE_POSITIONT;
            return true;
        case D3DDECLUSAGE_BLENDWEIGHT:
            layout.blendWeights = components;
            layout.blendWeightsOffset = e.Offset;
            layout.blendWeightsType = e.Type;
            return true;
        case D3DDECLUSAGE_BLENDINDICES:
            // Indices are read as integers: four bytes, or a D3DCOLOR's bytes in its r, g, b, a order.
            if (e.Type != D3DDECLTYPE_UBYTE4 && e.Type != D3DDECLTYPE_D3DCOLOR) return false;
            // UBYTE4 stores 1 and D3DCOLOR stores 2 in lastBetaIndices; every other type has
            // already failed above.
            layout.lastBetaIndices = e.Type == D3DDECLTYPE_UBYTE4 ? 1 : 2;
            layout.blendIndicesOffset = e.Offset;
            return true;
        case D3DDECLUSAGE_NORMAL:
            // Normals with other usage indices are accepted and dropped, as are colours past index
            // 1 below.
            if (e.UsageIndex == 0) {
                layout.normalOffset = e.Offset;
                layout.normalType = e.Type;
            }
            return true;
        case D3DDECLUSAGE_PSIZE:
            layout.pointSizeOffset = e.Offset;
            layout.pointSizeType = e.Type;
            return true;
        case D3DDECLUSAGE_COLOR:
            if (e.UsageIndex == 0) {
                layout.diffuseOffset = e.Offset;
                layout.diffuseType = e.Type;
            } else if (e.UsageIndex == 1) {
                layout.specularOffset = e.Offset;
                layout.specularType = e.Type;
            }
            return true;
        case D3DDECLUSAGE_TEXCOORD:
            // Indices 8 and above are accepted but dropped, so writes stay at indices 0-7.
            if (e.UsageIndex < 8) {
                layout.texCoordOffsets[e.UsageIndex] = e.Offset;
                layout.texCoordSizes[e.UsageIndex] = components;
                layout.texCoordTypes[e.UsageIndex] = e.Type;
                // texCoordCount is the highest index seen plus one, not the number of sets:
                // TEXCOORD0 and TEXCOORD3 alone give 4.
                layout.texCoordCount = std::max<uint32_t>(layout.texCoordCount, e.UsageIndex + 1u);
            }
            return true;
        default:
            // Usages past SAMPLE are unknown and make create fail; the rest, such as TANGENT, pass
            // without touching the layout.
            return e.Usage <= D3DDECLUSAGE_SAMPLE;  // known usages the pipeline has no use for
    }
}

}  // namespace

VertexDeclaration* VertexDeclaration::create(const D3DVERTEXELEMENT9* elements) {
    if (!elements) return nullptr;
    auto* declaration = new VertexDeclaration;
    bool hasPosition = false, ended = false;
    // At most 65 elements are read, end marker included; a list with no marker in that span fails
    // below.
    for (int i = 0; i < 65 && !ended; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        // The element is stored before it is checked, so the end marker lands in elements_ too.
        declaration->elements_.push_back(e);
        if (e.Stream == 0xff) {
            ended = true;
            break;
        }
        const uint32_t size = declTypeSize(e.Type);
        // Elements on other streams skip place but still need a known type; on failure the
        // half-built object is released, not deleted.
        if (size == 0 || !(e.Stream != 0 || place(e, declaration->layout_, hasPosition))) {
            declaration->Release();
            return nullptr;
        }
        // The stride is the largest Offset plus size over stream 0, whatever the element order: an
        // 8-byte element at offset 12 raises it to 20.
        if (e.Stream == 0)
            declaration->layout_.stride = std::max<uint32_t>(declaration->layout_.stride, e.Offset + size);
    }
    // Running out of the 65 elements without a marker, or having no position 0 in stream 0, both
    // fail.
    if (!ended || !hasPosition) {
        declaration->Release();
        return nullptr;
    }
    return declaration;
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count) const {
    if (!count) return D3DERR_INVALIDCALL;
    if (elements) {
        // A buffer that is too small fails before anything is written and leaves *count unchanged.
        if (*count < elements_.size()) return D3DERR_INVALIDCALL;
        std::copy(elements_.begin(), elements_.end(), elements);
    }
    *count = uint32_t(elements_.size());
    return D3D_OK;
}

void pointVertexAttribute(uint32_t location, uint8_t type, uintptr_t at, uint32_t stride) {
    const void* pointer = reinterpret_cast<const void*>(at);
    // The default is the type's component count read as floats; the switch changes only what
    // differs from that.
    GLint size = GLint(declTypeComponents(type));
    GLenum glType = GL_FLOAT;
    GLboolean normalized = GL_FALSE;
    switch (type) {
        case D3DDECLTYPE_D3DCOLOR:
            // GL accepts GL_BGRA as the size only together with GL_UNSIGNED_BYTE and
            // normalization, which is why all three are set here.
            size = GL_BGRA;
            glType = GL_UNSIGNED_BYTE;
            normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_UBYTE4:
            // UBYTE4 stays unnormalized, so a byte of 255 arrives as 255.0 in a float attribute.
            glType = GL_UNSIGNED_BYTE;
            break;
        case D3DDECLTYPE_UBYTE4N:
            glType = GL_UNSIGNED_BYTE;
            normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT4:
            glType = GL_SHORT;
            break;
        case D3DDECLTYPE_SHORT2N:
        case D3DDECLTYPE_SHORT4N:
            glType = GL_SHORT;
            normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_USHORT2N:
        case D3DDECLTYPE_USHORT4N:
            glType = GL_UNSIGNED_SHORT;
            normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_UDEC3:
            // The packed 10-10-10-2 types are passed as four components, as GL requires for the
            // _REV packed types.
            size = 4;
            glType = GL_UNSIGNED_INT_2_10_10_10_REV;
            break;
        case D3DDECLTYPE_DEC3N:
            size = 4;
            glType = GL_INT_2_10_10_10_REV;
            normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_FLOAT16_2:
        case D3DDECLTYPE_FLOAT16_4:
            glType = GL_HALF_FLOAT;
            break;
        default:
            break;
    }
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, glType, normalized, GLsizei(stride), pointer);
}

}  // namespace gfx
