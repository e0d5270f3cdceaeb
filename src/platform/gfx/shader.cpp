/*
 * Compiles the GLSL stage of a Shader and frees OpenGL objects. A Shader deletes its compiled
 * stage; a ShaderPipeline releases its two shaders and deletes the linked program of each entry in
 * `programs`.
 */
#include "platform/gfx/shader.h"

#include "platform/gfx/ffp_program.h"
#include "platform/gfx/shader_pipeline.h"

namespace gfx {

bool Shader::build(const ShaderCode& code, uint64_t id, std::string& error) {
    const GLenum type = code.kind == ShaderKind::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
    shader_ = compileGlslStage(type, code.glsl, error);
    // The code and the id are kept even when compilation fails.
    code_ = code;
    id_ = id;
    return shader_ != 0;
}

Shader::~Shader() {
    if (shader_) glDeleteShader(shader_);
}

ShaderPipeline::~ShaderPipeline() {
    if (vertex) vertex->Release();
    if (pixel) pixel->Release();
    for (auto& [key, program] : programs)
        if (program->ffp.program) glDeleteProgram(program->ffp.program);
}

}  // namespace gfx
