// The device's programmable half: shader objects, the constant registers, linking a draw's program from
// a vertex and a pixel stage (either may be fixed-function), uploading changed registers, and binding
// vertex elements to shader inputs by semantic.
//
// Sections: [objects] [constants] [programs] [uploads] [vertex inputs]

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gfx/device.h"
#include "platform/gfx/ffp_key.h"
#include "platform/gfx/vertex_buffer.h"
#include "platform/gfx/vertex_declaration.h"

namespace gfx {

// ---- [objects] ----

namespace {

// A null out-pointer or wrong kind fails before anything is built; a failed build releases the new
// object, appends its reason and leaves *shader null.
template <class T>
HRESULT createShader(const ShaderCode& code, ShaderKind kind, uint64_t id, T** shader, std::string* error) {
    if (!shader || code.kind != kind) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    T* created = new T();
    std::string why;
    if (!created->build(code, id, why)) {
        created->Release();
        if (error) *error += why;
        return D3DERR_INVALIDCALL;
    }
    *shader = created;
    return D3D_OK;
}

template <class T>
void replace(T*& stored, T* shader) {
    if (shader) shader->AddRef();
    if (stored) stored->Release();
    stored = shader;
}

}  // namespace

HRESULT Device::CreateVertexShader(const ShaderCode& code, VertexShader** shader, std::string* error) {
    // Both kinds draw from one counter, so every creation attempt, failed ones too, takes a fresh
    // id.
    return createShader(code, ShaderKind::Vertex, ++shaders_.nextId, shader, error);
}

HRESULT Device::CreatePixelShader(const ShaderCode& code, PixelShader** shader, std::string* error) {
    return createShader(code, ShaderKind::Pixel, ++shaders_.nextId, shader, error);
}

HRESULT Device::SetVertexShader(VertexShader* shader) {
    if (shader != shaders_.vertex) replace(shaders_.vertex, shader);
    return D3D_OK;
}

HRESULT Device::SetPixelShader(PixelShader* shader) {
    if (shader != shaders_.pixel) replace(shaders_.pixel, shader);
    return D3D_OK;
}

// The pointer returned carries a reference the caller must release; null means no shader is set.
HRESULT Device::GetVertexShader(VertexShader** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = shaders_.vertex;
    if (*shader) (*shader)->AddRef();
    return D3D_OK;
}

HRESULT Device::GetPixelShader(PixelShader** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = shaders_.pixel;
    if (*shader) (*shader)->AddRef();
    return D3D_OK;
}

// ---- [constants] ----

namespace {

// Stores `count` registers from `start`; only registers whose value changes get a new stamp.
template <class T, uint32_t R, uint32_t W>
HRESULT storeRegisters(RegisterFile<T, R, W>& file, uint64_t& stamp, uint32_t start, const T* data,
                       uint32_t count) {
    // The check is done in 64 bits so start + count cannot wrap, e.g. R 256, start 250, count 10
    // fails.
    if (!data || uint64_t(start) + count > R) return D3DERR_INVALIDCALL;
    for (uint32_t r = 0; r < count; ++r) {
        T* slot = &file.values[size_t(start + r) * W];
        if (std::memcmp(slot, data + size_t(r) * W, sizeof(T) * W) == 0) continue;
        std::memcpy(slot, data + size_t(r) * W, sizeof(T) * W);
        // Unchanged registers keep their stamp, so setting the same values again uploads nothing;
        // uploadChanged compares stamps with what a program last saw.
        file.stamps[start + r] = ++stamp;
    }
    return D3D_OK;
}

template <class T, uint32_t R, uint32_t W>
HRESULT loadRegisters(const RegisterFile<T, R, W>& file, uint32_t start, T* data, uint32_t count) {
    if (!data || uint64_t(start) + count > R) return D3DERR_INVALIDCALL;
    // The check above keeps this copy of W-wide registers inside values.
    std::memcpy(data, &file.values[size_t(start) * W], sizeof(T) * W * count);
    return D3D_OK;
}

}  // namespace

HRESULT Device::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    return storeRegisters(shaders_.vertexConstants.floats, shaders_.stamp, start, data, count);
}
HRESULT Device::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
    return storeRegisters(shaders_.vertexConstants.ints, shaders_.stamp, start, data, count);
}
HRESULT Device::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    // Direct3D's BOOL is an int; any non-zero value is true.
    if (!data) return D3DERR_INVALIDCALL;
    // Normalising to 0/1 makes e.g. 2 and 1 compare equal, so a repeat does not restamp the
    // register.
    std::vector<uint32_t> bools(count);
    for (uint32_t i = 0; i < count; ++i) bools[i] = data[i] != 0;
    return storeRegisters(shaders_.vertexConstants.bools, shaders_.stamp, start, bools.data(), count);
}
HRESULT Device::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    return storeRegisters(shaders_.pixelConstants.floats, shaders_.stamp, start, data, count);
}
HRESULT Device::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
    return storeRegisters(shaders_.pixelConstants.ints, shaders_.stamp, start, data, count);
}
HRESULT Device::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    if (!data) return D3DERR_INVALIDCALL;
    std::vector<uint32_t> bools(count);
    for (uint32_t i = 0; i < count; ++i) bools[i] = data[i] != 0;
    return storeRegisters(shaders_.pixelConstants.bools, shaders_.stamp, start, bools.data(), count);
}
HRESULT Device::GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) const {
    return loadRegisters(shaders_.vertexConstants.floats, start, data, count);
}
HRESULT Device::GetPixelShaderConstantF(uint32_t start, float* data, uint32_t count) const {
    return loadRegisters(shaders_.pixelConstants.floats, start, data, count);
}

// ---- [programs] ----

namespace {

// Element names look like vs_c[0], vs_c[1]; any element the linker dropped comes back as -1.
std::vector<GLint> elementLocations(GLuint program, const char* name, uint32_t count) {
    std::vector<GLint> locations(count, -1);
    for (uint32_t i = 0; i < count; ++i)
        locations[i] =
            glGetUniformLocation(program, (std::string(name) + "[" + std::to_string(i) + "]").c_str());
    return locations;
}

void locateStage(GLuint program, const ShaderCode& code, const char* prefix,
                 ShaderProgram::StageUniforms& u) {
    u.floats = elementLocations(program, (std::string(prefix) + "_c").c_str(), code.floatRegisters);
    u.ints = elementLocations(program, (std::string(prefix) + "_i").c_str(), code.intRegisters);
    u.bools = elementLocations(program, (std::string(prefix) + "_b").c_str(), code.boolRegisters);
    // Each sampler uniform points at its slot's texture unit; glUniform1i needs the program
    // current, which locateFfpUniforms did first.
    for (const ShaderSampler& s : code.samplers) {
        const GLint location = glGetUniformLocation(program, s.name.c_str());
        const int slot = samplerSlot(s.sampler);
        if (location >= 0 && slot >= 0) glUniform1i(location, slot);
    }
}

}  // namespace

bool Device::prepareShaderProgram() {
    VertexShader* vs = shaders_.vertex;
    PixelShader* ps = shaders_.pixel;
    const uint32_t textures = boundTextureMask();
    // Only a draw lacking one stage has generated code, so only then do the key's inputs matter.
    const bool needsKey = !vs || !ps;
    // Mirrors prepareProgram's rebuild test, but only for a pipeline missing a stage; a full
    // shader pair depends on the two shaders alone.
    const bool unchanged =
        shaders_.current && shaders_.currentVertex == vs && shaders_.currentPixel == ps &&
        (!needsKey || (!dirty_.stages && !dirty_.groups.test(size_t(StateGroup::Program)) &&
                       vertexLayoutVersion_ == keyLayoutVersion_ && textures == keyTextures_));
    if (unchanged) {
        program_ = &shaders_.current->ffp;
        return true;
    }
    FfpKey key;
    if (needsKey) {
        key = makeFfpKey(state_, vertexLayout_, textures);
        if (!vs) {
            // A pixel shader reads every coordinate set the fixed-function vertex stage can give: stage n's
            // coordinates are TEXCOORDn, whatever the stage's colour operation.
            for (uint32_t stage = key.stageCount; stage < kTextureStageCount; ++stage) {
                // Stages past the key's count get default settings with only their coordinate
                // index, masked to 0..7.
                key.stages[stage] = StageKey{};
                key.stages[stage].texCoordIndex =
                    uint8_t(state_.stageStates[stage][D3DTSS_TEXCOORDINDEX] & 0x7);
            }
            key.stageCount = uint8_t(kTextureStageCount);
        } else {
            // The vertex shader's outputs replace what the key would generate for the vertex half.
            key.clipPlanes = 0;
        }
        dirty_.stages = false;
        dirty_.groups.reset(size_t(StateGroup::Program));
        keyLayoutVersion_ = vertexLayoutVersion_;
        keyTextures_ = textures;
    }
    // Lookup uses both shader ids plus, when a stage is missing, the key's raw bytes; a full pair
    // leaves the bytes empty so state changes do not split it.
    ShaderPipeline::Key mapKey{vs ? vs->id() : 0, ps ? ps->id() : 0, {}};
    if (needsKey) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&key);
        std::get<2>(mapKey).assign(bytes, bytes + sizeof key);
    }
    auto found = shaders_.programs.find(mapKey);
    // A failed link prints, stores nothing and fails the draw, so the next draw tries again.
    if (found == shaders_.programs.end()) {
        drawError_.clear();
        auto linked = std::make_unique<ShaderProgram>();
        if (!linkShaderProgram(*linked, key, drawError_)) {
            std::fprintf(stderr, "%s\n", drawError_.c_str());
            return false;
        }
        found = shaders_.programs.emplace(std::move(mapKey), std::move(linked)).first;
    }
    // The pair is recorded for the next draw's unchanged test.
    shaders_.current = found->second.get();
    shaders_.currentVertex = vs;
    shaders_.currentPixel = ps;
    program_ = &shaders_.current->ffp;
    return true;
}

bool Device::linkShaderProgram(ShaderProgram& sp, const FfpKey& key, std::string& error) {
    VertexShader* vs = shaders_.vertex;
    PixelShader* ps = shaders_.pixel;
    GLuint ffpVertex = 0, ffpFragment = 0;
    if (!vs) {
        // Only a missing stage is generated, from the key.
        ffpVertex = compileGlslStage(GL_VERTEX_SHADER, generateFfpVertexSource(key), error);
        if (!ffpVertex) return false;
    }
    if (!ps) {
        ffpFragment = compileGlslStage(GL_FRAGMENT_SHADER, generateFfpSource(key).fragment, error);
        if (!ffpFragment) {
            if (ffpVertex) glDeleteShader(ffpVertex);
            return false;
        }
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs ? vs->glShader() : ffpVertex);
    glAttachShader(program, ps ? ps->glShader() : ffpFragment);
    glLinkProgram(program);
    // The generated stage objects are deleted after linking, on failure too; the program keeps
    // what it needs.
    if (ffpVertex) glDeleteShader(ffpVertex);
    if (ffpFragment) glDeleteShader(ffpFragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        // The log is cut to the buffer, 2047 characters plus the terminator.
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error += std::string("GFX: shader program does not link: ") + log;
        glDeleteProgram(program);
        return false;
    }
    sp.ffp.program = program;
    sp.ffp.key = key;
    locateFfpUniforms(sp.ffp, cache_);  // also makes the program current
    if (vs) {
        locateStage(program, vs->code(), "vs", sp.vertex);
        // -1 when the shader has no vs_fix; uploadShaderConstants checks that.
        sp.fix = glGetUniformLocation(program, "vs_fix[0]");
        // The inputs are kept for bindShaderVertices' matching by semantic.
        sp.inputs = vs->code().inputs;
    }
    if (ps) locateStage(program, ps->code(), "ps", sp.pixel);
    return true;
}

// ---- [uploads] ----

namespace {

// The registers changed since `seen`, as one span; uploads it through `upload(location, count, data)`.
template <class T, uint32_t R, uint32_t W, class Upload>
void uploadChanged(const RegisterFile<T, R, W>& file, const std::vector<GLint>& locations, uint64_t& seen,
                   uint64_t now, Upload upload) {
    // Only registers the program has locations for are scanned.
    const uint32_t size = uint32_t(std::min<size_t>(locations.size(), R));
    int first = -1, last = -1;
    // first..last spans every stale register, e.g. stamps newer than seen at 3 and 7 send 3
    // through 7 in one call, including the unchanged 4 to 6.
    for (uint32_t r = 0; r < size; ++r)
        if (file.stamps[r] > seen) {
            if (first < 0) first = int(r);
            last = int(r);
        }
    // seen advances even when nothing is sent.
    seen = now;
    // Elements past the array's active size have no location; the driver ignores what lies beyond it.
    if (first < 0 || locations[size_t(first)] < 0) return;
    upload(locations[size_t(first)], GLsizei(last - first + 1), &file.values[size_t(first) * W]);
}

void uploadStage(const StageConstants& c, ShaderProgram::StageUniforms& u, uint64_t now) {
    uploadChanged(c.floats, u.floats, u.floatStamp, now,
                  [](GLint at, GLsizei n, const float* v) { glUniform4fv(at, n, v); });
    uploadChanged(c.ints, u.ints, u.intStamp, now,
                  [](GLint at, GLsizei n, const int32_t* v) { glUniform4iv(at, n, v); });
    uploadChanged(c.bools, u.bools, u.boolStamp, now, [](GLint at, GLsizei n, const uint32_t* v) {
        // Each bool becomes the x of a uvec4 with zeros after it, e.g. {1,0} becomes 1,0,0,0,
        // 0,0,0,0.
        std::vector<uint32_t> wide(size_t(n) * 4, 0);
        for (GLsizei i = 0; i < n; ++i) wide[size_t(i) * 4] = v[i];
        glUniform4uiv(at, n, wide.data());
    });
}

}  // namespace

void Device::uploadShaderConstants() {
    ShaderProgram& sp = *shaders_.current;
    // Each program keeps its own stamps, so switching programs sends only what that program has
    // not seen.
    if (shaders_.vertex) uploadStage(shaders_.vertexConstants, sp.vertex, shaders_.stamp);
    if (shaders_.pixel) uploadStage(shaders_.pixelConstants, sp.pixel, shaders_.stamp);
    if (sp.fix >= 0 && sp.fixVersion != viewportVersion_) {
        const D3DVIEWPORT9& vp = state_.viewport;
        // Reciprocals of the viewport size, with 0 for a zero size instead of a division, e.g.
        // 800×600 gives 0.00125 and about 0.001667.
        glUniform4f(sp.fix, vp.Width ? 1.0f / float(vp.Width) : 0.0f,
                    vp.Height ? 1.0f / float(vp.Height) : 0.0f, 0.0f, 0.0f);
        sp.fixVersion = viewportVersion_;
    }
}

// ---- [vertex inputs] ----

namespace {

// The elements of an FVF layout, as a declaration would list them.
std::vector<D3DVERTEXELEMENT9> fvfElements(const FvfLayout& l) {
    // Every element is on stream 0 with method 0, in the field order of D3DVERTEXELEMENT9.
    std::vector<D3DVERTEXELEMENT9> e;
    auto add = [&](uint32_t offset, uint8_t type, uint8_t usage, uint8_t index) {
        e.push_back({0, uint16_t(offset), type, 0, usage, index});
    };
    add(l.positionOffset, l.positionType, l.preTransformed ? D3DDECLUSAGE_POSITIONT : D3DDECLUSAGE_POSITION,
        0);
    if (l.blendWeights) add(l.blendWeightsOffset, l.blendWeightsType, D3DDECLUSAGE_BLENDWEIGHT, 0);
    // A lastBetaIndices of 2 reads the indices as D3DCOLOR; any other non-zero value reads them as
    // UBYTE4.
    if (l.lastBetaIndices)
        add(l.blendIndicesOffset, l.lastBetaIndices == 2 ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_UBYTE4,
            D3DDECLUSAGE_BLENDINDICES, 0);
    if (l.normalOffset >= 0) add(uint32_t(l.normalOffset), l.normalType, D3DDECLUSAGE_NORMAL, 0);
    if (l.pointSizeOffset >= 0) add(uint32_t(l.pointSizeOffset), l.pointSizeType, D3DDECLUSAGE_PSIZE, 0);
    if (l.diffuseOffset >= 0) add(uint32_t(l.diffuseOffset), l.diffuseType, D3DDECLUSAGE_COLOR, 0);
    // Specular is COLOR with index 1, diffuse index 0, so shaders tell them apart by usage index.
    if (l.specularOffset >= 0) add(uint32_t(l.specularOffset), l.specularType, D3DDECLUSAGE_COLOR, 1);
    for (uint32_t set = 0; set < l.texCoordCount; ++set)
        if (l.texCoordSizes[set])
            add(l.texCoordOffsets[set], l.texCoordTypes[set], D3DDECLUSAGE_TEXCOORD, uint8_t(set));
    return e;
}

}  // namespace

void Device::bindShaderVertices(GLuint buffer, uint32_t offset, uint32_t stride) {
    ShaderPipeline& sp = shaders_;
    // layoutVersion_ 0 means no fixed-function setup ran since, so an unchanged program, layout,
    // buffer, offset and stride can skip.
    if (layoutVersion_ == 0 && sp.layoutProgram == sp.current && sp.layoutVersion == vertexLayoutVersion_ &&
        sp.layoutBuffer == buffer && sp.layoutOffset == offset && sp.layoutStride == stride)
        return;
    // The fixed-function layout must be set up again after this one.
    layoutVersion_ = 0;
    sp.layoutProgram = sp.current;
    sp.layoutVersion = vertexLayoutVersion_;
    sp.layoutBuffer = buffer;
    sp.layoutOffset = offset;
    sp.layoutStride = stride;
    std::vector<D3DVERTEXELEMENT9> elements;
    if (declaration_) {
        uint32_t count = 0;
        // The first call only asks for the count; the second fills the resized vector.
        declaration_->GetDeclaration(nullptr, &count);
        elements.resize(count);
        declaration_->GetDeclaration(elements.data(), &count);
    } else {
        elements = fvfElements(vertexLayout_);
    }
    GLint maxAttributes = 16;
    // Every location the driver supports is disabled, not just the fixed ones, since shader inputs
    // may sit anywhere.
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttributes);
    for (GLint location = 0; location < maxAttributes; ++location)
        glDisableVertexAttribArray(GLuint(location));
    // The first matching stream-0 element wins, and an input with no match stays disabled, e.g.
    // TEXCOORD1 read from a layout with one set gets no array.
    for (const ShaderInput& input : sp.current->inputs) {
        for (const D3DVERTEXELEMENT9& e : elements) {
            if (e.Stream != 0 || e.Type == D3DDECLTYPE_UNUSED) continue;
            // A position read by the shader is the vertex's position however the layout names it.
            const bool position = input.usage == D3DDECLUSAGE_POSITION && e.Usage == D3DDECLUSAGE_POSITIONT;
            if ((e.Usage == input.usage || position) && e.UsageIndex == input.usageIndex) {
                // Offsets are bytes from the start of the bound buffer.
                pointVertexAttribute(input.location, e.Type, uintptr_t(offset) + e.Offset, stride);
                break;
            }
        }
    }
}

}  // namespace gfx
