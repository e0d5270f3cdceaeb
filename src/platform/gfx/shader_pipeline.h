#pragma once
// The device's programmable half: the bound shaders, the constant register files, and the linked
// programs for each combination of a vertex stage and a pixel stage, where either stage may be the
// fixed-function one (as in Direct3D, a draw mixes them freely).
//
// What does not mix: a vertex shader with the fixed-function pixel stages samples stage n with the
// shader's TEXCOORDn (Direct3D ignores D3DTSS_TEXCOORDINDEX there too), and texture-transform flags do
// not apply to shader outputs. User clip planes clip fixed-function vertices only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/gfx/ffp_program.h"
#include "platform/gfx/shader.h"

namespace gfx {

// One register file with a change stamp per register, so a program uploads only what changed since it
// last drew.
template <class T, uint32_t Registers, uint32_t Width>
struct RegisterFile {
    std::array<T, Registers * Width> values{};
    std::array<uint64_t, Registers> stamps{};
};

struct StageConstants {
    RegisterFile<float, kFloatRegisters, 4> floats;
    RegisterFile<int32_t, kIntRegisters, 4> ints;
    RegisterFile<uint32_t, kBoolRegisters, 1> bools;
};

// A linked program of a vertex and a pixel stage. `ffp` holds the fixed-function half's uniform
// locations (and is what the device's fixed-function uploads write to).
struct ShaderProgram {
    FfpProgram ffp;
    struct StageUniforms {
        std::vector<GLint> floats, ints, bools;  // location of each register's array element
        uint64_t floatStamp = 0, intStamp = 0, boolStamp = 0;
    };
    StageUniforms vertex, pixel;
    GLint fix = -1;
    std::vector<ShaderInput> inputs;  // empty: the fixed-function vertex stage reads the attributes
    uint64_t fixVersion = 0;
};

struct ShaderPipeline {
    ShaderPipeline() = default;
    ShaderPipeline(const ShaderPipeline&) = delete;
    ShaderPipeline& operator=(const ShaderPipeline&) = delete;
    ~ShaderPipeline();

    VertexShader* vertex = nullptr;  // holds a reference
    PixelShader* pixel = nullptr;    // holds a reference
    StageConstants vertexConstants, pixelConstants;
    uint64_t stamp = 0;  // the last change stamp given out

    // Programs by (vertex shader id, pixel shader id, fixed-function key when a stage is fixed-function).
    using Key = std::tuple<uint64_t, uint64_t, std::vector<uint8_t>>;
    std::map<Key, std::unique_ptr<ShaderProgram>> programs;
    ShaderProgram* current = nullptr;
    const VertexShader* currentVertex = nullptr;  // the shaders `current` was chosen for
    const PixelShader* currentPixel = nullptr;
    uint64_t nextId = 0;
    // The attribute layout last set up for a program's inputs.
    const ShaderProgram* layoutProgram = nullptr;
    uint64_t layoutVersion = 0;
    GLuint layoutBuffer = 0;
    uint32_t layoutOffset = 0, layoutStride = 0;

    // Forgets the linked program and attribute layout in use (after foreign OpenGL code or a switch to
    // the fixed-function pipeline).
    void forgetCurrent() {
        current = nullptr;
        currentVertex = nullptr;
        currentPixel = nullptr;
        layoutProgram = nullptr;
    }

    bool active() const { return vertex || pixel; }
};

}  // namespace gfx
