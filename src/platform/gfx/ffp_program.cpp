/*
 * Turns an FfpKey into GLSL source, then compiles, links and caches the resulting programs.
 * fragmentSource emits one block per texture stage: it loads the stage's arguments with
 * argument(), combines them with operation() and writes the result to current or temp. It then
 * adds specular, fog and the alpha test, and generateFfpSource pairs it with the vertex half.
 * FfpProgramCache::get looks the key up; on a miss it compiles and links both halves, reads
 * uniform locations through locateFfpUniforms and stores the program. Failures append a message to
 * the caller's error string and cache nothing.
 */
#include "platform/gfx/ffp_program.h"

#include <cstdio>
#include <set>

#include "platform/gfx/base_texture.h"

namespace gfx {
namespace {

// ---- [source generation] ----

std::string stageName(const char* prefix, uint32_t stage) {
    return prefix + std::to_string(stage);
}

// One texture argument as a vec4: its source, then the complement and alpha-replicate modifiers.
std::string argument(uint8_t arg, uint32_t stage) {
    std::string source;
    // Only the selector bits choose the source. TEXTURE names the stage's own texel variable,
    // CONSTANT indexes the per-stage constant array, and an unknown selector reads zero.
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE:
            source = "diffuse";
            break;
        case D3DTA_CURRENT:
            source = "current";
            break;
        case D3DTA_TEXTURE:
            source = stageName("tex", stage);
            break;
        case D3DTA_TFACTOR:
            source = "u_textureFactor";
            break;
        case D3DTA_SPECULAR:
            source = "specular";
            break;
        case D3DTA_TEMP:
            source = "temp";
            break;
        case D3DTA_CONSTANT:
            source = "u_stageConstants[" + std::to_string(stage) + "]";
            break;
        default:
            source = "vec4(0.0)";
            break;
    }
    // Replicate is applied before complement, so with both set the argument becomes 1 - a in every
    // channel.
    if (arg & D3DTA_ALPHAREPLICATE) source = "(" + source + ").aaaa";
    if (arg & D3DTA_COMPLEMENT) source = "(vec4(1.0) - " + source + ")";
    return source;
}

// Reports a value the generator does not emulate yet, once per value, and keeps going.
void unsupported(const char* what, unsigned value) {
    // Keyed by kind and value, so each unknown op is logged once per process, however many
    // programs use it.
    static std::set<std::pair<std::string, unsigned>> reported;
    if (reported.insert({what, value}).second)
        std::fprintf(stderr, "GFX: fixed-function %s %u is not emulated; using its first argument\n", what,
                     value);
}

// The expression of one texture operation on the channels `ch` (".rgb" or ".a") of the arguments
// a0, a1, a2 (vec4 variables), in stage `stage`.
std::string operation(uint8_t op, const std::string& ch, uint32_t stage, bool isColor) {
    // The returned text is inlined into a stage block after a0, a1 and a2 are assigned, so it may
    // use only those names, the stage's texel and the shared diffuse, current and factor values.
    const std::string a0 = "a0" + ch, a1 = "a1" + ch, a2 = "a2" + ch;
    const std::string tex = stageName("tex", stage);
    switch (op) {
        case D3DTOP_SELECTARG1:
            return a1;
        case D3DTOP_SELECTARG2:
            return a2;
        case D3DTOP_MODULATE:
            return a1 + " * " + a2;
        case D3DTOP_MODULATE2X:
            return a1 + " * " + a2 + " * 2.0";
        case D3DTOP_MODULATE4X:
            return a1 + " * " + a2 + " * 4.0";
        case D3DTOP_ADD:
            return a1 + " + " + a2;
        case D3DTOP_ADDSIGNED:
            return a1 + " + " + a2 + " - 0.5";
        case D3DTOP_ADDSIGNED2X:
            return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
        case D3DTOP_SUBTRACT:
            return a1 + " - " + a2;
        case D3DTOP_ADDSMOOTH:
            return a1 + " + " + a2 + " - " + a1 + " * " + a2;
        case D3DTOP_BLENDDIFFUSEALPHA:
            // mix(a2, a1, t) yields a1 * t + a2 * (1 - t), the Direct3D blend order.
            return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
        case D3DTOP_BLENDTEXTUREALPHA:
            return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
        case D3DTOP_BLENDFACTORALPHA:
            return "mix(" + a2 + ", " + a1 + ", u_textureFactor.a)";
        case D3DTOP_BLENDCURRENTALPHA:
            return "mix(" + a2 + ", " + a1 + ", current.a)";
        case D3DTOP_BLENDTEXTUREALPHAPM:
            return a1 + " + " + a2 + " * (1.0 - " + tex + ".a)";
        case D3DTOP_MULTIPLYADD:
            return a0 + " + " + a1 + " * " + a2;
        case D3DTOP_LERP:
            return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
        // The bump-map and premodulate stages pass their first argument on; their effect is on the next
        // stage's texture (see fragmentSource).
        case D3DTOP_BUMPENVMAP:
        case D3DTOP_BUMPENVMAPLUMINANCE:
        case D3DTOP_PREMODULATE:
            return a1;
        case D3DTOP_DOTPRODUCT3: {
            // Each channel is mapped from 0..1 to -0.5..0.5 and the product scaled by 4: (1, 0.5,
            // 0.5) dotted with itself gives 0.25 * 4 = 1. The scalar is spread to all three colour
            // channels, or returned alone for alpha.
            const std::string dot = "clamp(dot(a1.rgb - 0.5, a2.rgb - 0.5) * 4.0, 0.0, 1.0)";
            return isColor ? "vec3(" + dot + ")" : dot;
        }
        default:
            break;
    }
    // These four read colour and alpha together, so they are handled only for the colour channel;
    // as an alpha op they reach the fallback.
    if (isColor) {
        switch (op) {
            case D3DTOP_MODULATEALPHA_ADDCOLOR:
                return "a1.rgb + a1.a * a2.rgb";
            case D3DTOP_MODULATECOLOR_ADDALPHA:
                return "a1.rgb * a2.rgb + a1.a";
            case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
                return "(1.0 - a1.a) * a2.rgb + a1.rgb";
            case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
                return "(1.0 - a1.rgb) * a2.rgb + a1.a";
            default:
                break;
        }
    }
    unsupported(isColor ? "color op" : "alpha op", op);
    return a1;
}

// The expressions use the variables a and r that fragmentSource declares just before the test;
// unknown functions pass every pixel.
const char* comparison(uint8_t func) {
    switch (func) {
        case D3DCMP_NEVER:
            return "false";
        case D3DCMP_LESS:
            return "a < r";
        case D3DCMP_EQUAL:
            return "a == r";
        case D3DCMP_LESSEQUAL:
            return "a <= r";
        case D3DCMP_GREATER:
            return "a > r";
        case D3DCMP_NOTEQUAL:
            return "a != r";
        case D3DCMP_GREATEREQUAL:
            return "a >= r";
        default:
            return "true";
    }
}

// kind is the two-bit TextureKind from StageKey::hasTexture; every kind other than cube and volume
// samples as 2D.
const char* samplerType(uint8_t kind) {
    switch (TextureKind(kind)) {
        case TextureKind::Cube: return "samplerCube";
        case TextureKind::Volume: return "sampler3D";
        default: return "sampler2D";
    }
}

std::string fragmentSource(const FfpKey& key) {
    std::string s = "#version 330 core\n";
    // These names are shared with the vertex half's outputs, with one v_stageN per active stage.
    s += "in vec4 v_diffuse;\nin vec4 v_specular;\nin float v_fog;\n";
    for (uint32_t stage = 0; stage < key.stageCount; ++stage)
        s += "in vec4 v_stage" + std::to_string(stage) + ";\n";
    if (key.fogKind) s += "uniform vec4 u_fog;\nuniform vec4 u_fogColor;\n";
    for (uint32_t stage = 0; stage < key.stageCount; ++stage)
        if (const uint8_t kind = key.stages[stage].hasTexture)
            s += std::string("uniform ") + samplerType(kind) + " u_sampler" + std::to_string(stage) + ";\n";
    // Declared for every key even when unused; the compiler may then drop them, which is why
    // FfpProgram locations can be -1.
    s += "uniform vec4 u_textureFactor;\nuniform float u_alphaRef;\nuniform vec4 u_stageConstants[8];\n";
    s += "uniform vec4 u_bumpEnv[8];  // BUMPENVMAT00, 01, 10, 11 of each stage\n";
    s += "uniform vec4 u_bumpLuminance[8];  // BUMPENVLSCALE, BUMPENVLOFFSET\n";
    s += "out vec4 o_color;\n";
    s += "void main() {\n";
    s += "    vec4 diffuse = v_diffuse;\n    vec4 specular = v_specular;\n";
    // current starts as the vertex diffuse, so a first stage reading CURRENT sees the diffuse
    // colour; temp starts at zero.
    s += "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n";
    s += "    vec4 a0, a1, a2, previous = vec4(1.0);\n";
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        const StageKey& st = key.stages[stage];
        const std::string tex = stageName("tex", stage);
        const uint8_t previousOp = stage > 0 ? key.stages[stage - 1].colorOp : 0;
        // Bump mapping takes effect only when the bump stage itself sampled a texture, since its
        // texel supplies du and dv.
        const bool bumped = (previousOp == D3DTOP_BUMPENVMAP || previousOp == D3DTOP_BUMPENVMAPLUMINANCE) &&
                            key.stages[stage - 1].hasTexture;
        if (st.hasTexture) {
            // The vertex program hands each stage its coordinates, transformed and generated already;
            // projected ones are divided here, per pixel, by the last component the matrix produced.
            // Cube and volume textures read three coordinates (a direction, a point in the volume).
            std::string coords = "v_stage" + std::to_string(stage);
            const bool planar = st.hasTexture == uint8_t(TextureKind::Planar);
            const char* used = planar ? ".xy" : ".xyz";
            const uint8_t count = st.textureTransform & kTextureTransformCountMask;
            // The divisor is the component at index count, which kLast maps from 1..4 to x..w. A
            // planar stage with count 3 becomes coords.xy / coords.z; counts below 2 (planar) or 3
            // (cube, volume) skip the division.
            if ((st.textureTransform & kTextureTransformProjected) && count >= (planar ? 2 : 3)) {
                static const char* kLast[] = {"", "x", "y", "z", "w"};
                coords = "(" + coords + used + " / " + coords + "." + kLast[count] + ")";
            } else {
                coords += used;
            }
            if (bumped && planar) {
                // The previous stage's texel (du, dv) moves these coordinates through its 2x2 matrix:
                // u += M00 du + M10 dv, v += M01 du + M11 dv.
                const std::string bump = stageName("tex", stage - 1),
                                  env = "u_bumpEnv[" + std::to_string(stage - 1) + "]";
                // u_bumpEnv packs M00, M01, M10, M11 as x, y, z, w, so dot(rg, xz) = du M00 + dv
                // M10 is added to u, and dot(rg, yw) to v.
                coords = "(" + coords + " + vec2(dot(" + bump + ".rg, " + env + ".xz), dot(" + bump +
                         ".rg, " + env + ".yw)))";
            }
            s += "    vec4 " + tex + " = texture(u_sampler" + std::to_string(stage) + ", " + coords + ");\n";
            // The luminance factor is the bump texel's blue channel times scale plus offset,
            // clamped to 0..1; it scales only the colour, not the alpha.
            if (bumped && previousOp == D3DTOP_BUMPENVMAPLUMINANCE)
                s += "    " + tex + ".rgb *= clamp(" + stageName("tex", stage - 1) + ".b * u_bumpLuminance[" +
                     std::to_string(stage - 1) + "].x + u_bumpLuminance[" + std::to_string(stage - 1) +
                     "].y, 0.0, 1.0);\n";
            // A premodulating stage multiplies this stage's texture by its own result.
            if (previousOp == D3DTOP_PREMODULATE) s += "    " + tex + " *= previous;\n";
        } else {
            // Without a texture the stage's TEXTURE argument is opaque white, so untextured geometry with the
            // default stage setup shows its vertex colour.
            s += "    vec4 " + tex + " = vec4(1.0);\n";
        }
        // Each stage gets its own block so the color and alpha locals can be redeclared per stage.
        s += "    {\n";
        s += "        a0 = " + argument(st.colorArg0, stage) + "; a1 = " + argument(st.colorArg1, stage) +
             "; a2 = " + argument(st.colorArg2, stage) + ";\n";
        s += "        vec3 color = clamp(" + operation(st.colorOp, ".rgb", stage, true) + ", 0.0, 1.0);\n";
        if (st.alphaOp == D3DTOP_DISABLE) {
            // A disabled alpha op keeps the running alpha from current, even when the colour
            // result goes to temp.
            s += "        float alpha = current.a;\n";
        } else {
            s += "        a0 = " + argument(st.alphaArg0, stage) + "; a1 = " + argument(st.alphaArg1, stage) +
                 "; a2 = " + argument(st.alphaArg2, stage) + ";\n";
            s +=
                "        float alpha = clamp(" + operation(st.alphaOp, ".a", stage, false) + ", 0.0, 1.0);\n";
        }
        // DOTPRODUCT3 as the colour operation puts the product into the alpha too.
        if (st.colorOp == D3DTOP_DOTPRODUCT3) s += "        alpha = color.r;\n";
        // RESULTARG TEMP sends this stage's output to temp and leaves current unchanged for the
        // next stage; previous always takes it, for a following premodulate.
        s += (st.resultArg & D3DTA_SELECTMASK) == D3DTA_TEMP ? "        temp = vec4(color, alpha);\n"
                                                             : "        current = vec4(color, alpha);\n";
        s += "        previous = vec4(color, alpha);\n";
        s += "    }\n";
    }
    // Specular is added once after all stages, to the running colour only.
    if (key.specularAdd) s += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    if (key.fogKind) {
        // u_fog carries start in x, end in y and density in z. Linear example: start 10, end 100
        // and depth 55 give (100 - 55) / 90 = 0.5.
        if (key.fogKind == kFogTable) {
            // Per pixel from the depth the vertex program chose (camera-space w or device z).
            s += "    float d = v_fog, f;\n";
            if (key.fogMode == D3DFOG_LINEAR)
                s += "    f = (u_fog.y - d) / (u_fog.y - u_fog.x);\n";
            else if (key.fogMode == D3DFOG_EXP)
                s += "    f = exp(-d * u_fog.z);\n";
            else
                s += "    f = exp(-(d * u_fog.z) * (d * u_fog.z));\n";
        } else {
            // Vertex and specular-alpha fog arrive as a ready factor in v_fog.
            s += "    float f = v_fog;\n";
        }
        // An f of 1 means no fog and 0 gives the fog colour; alpha is untouched.
        s += "    current.rgb = mix(u_fogColor.rgb, current.rgb, clamp(f, 0.0, 1.0));\n";
    }
    if (key.alphaFunc) {
        // Direct3D compares the alpha as an 8-bit value with the 8-bit reference.
        s += "    float a = floor(current.a * 255.0 + 0.5), r = u_alphaRef;\n";
        s += std::string("    if (!(") + comparison(key.alphaFunc) + ")) discard;\n";
    }
    s += "    o_color = current;\n}\n";
    return s;
}

// ---- [compilation] ----

GLuint compileShader(GLenum type, const std::string& source, std::string& error) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // On failure the log, truncated to 2048 bytes, is appended, the shader is deleted and 0 is
    // returned, so callers need only test for 0.
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error += std::string("GFX: generated ") + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                 " shader does not compile: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLuint compileGlslStage(GLenum type, const std::string& source, std::string& error) {
    return compileShader(type, source, error);
}

FfpSource generateFfpSource(const FfpKey& key) {
    return {generateFfpVertexSource(key), fragmentSource(key)};
}

// Deletes every cached program; the GL context that created them must still be current.
FfpProgramCache::~FfpProgramCache() {
    for (auto& [key, program] : programs_) glDeleteProgram(program->program);
}

// Any lookup may return -1 when the linked program lacks the uniform or has dropped it; callers
// check before uploading.
void locateFfpUniforms(FfpProgram& p, GlCache& cache) {
    const GLuint program = p.program;
    p.viewport = glGetUniformLocation(program, "u_viewport");
    p.textureFactor = glGetUniformLocation(program, "u_textureFactor");
    p.alphaRef = glGetUniformLocation(program, "u_alphaRef");
    p.stageConstants = glGetUniformLocation(program, "u_stageConstants");
    p.bumpEnv = glGetUniformLocation(program, "u_bumpEnv");
    p.bumpLuminance = glGetUniformLocation(program, "u_bumpLuminance");
    auto location = [program](const char* name) { return glGetUniformLocation(program, name); };
    p.worldView = location("u_worldView");
    p.normalMatrix = location("u_normalMatrix");
    p.projection = location("u_projection");
    p.textureMatrices = location("u_textureMatrix");
    p.clipPlanes = location("u_clipPlanes");
    p.materialDiffuse = location("u_materialDiffuse");
    p.materialAmbient = location("u_materialAmbient");
    p.materialSpecular = location("u_materialSpecular");
    p.materialEmissive = location("u_materialEmissive");
    p.materialPower = location("u_materialPower");
    p.globalAmbient = location("u_globalAmbient");
    p.lightDiffuse = location("u_lightDiffuse");
    p.lightSpecular = location("u_lightSpecular");
    p.lightAmbient = location("u_lightAmbient");
    p.lightPosition = location("u_lightPosition");
    p.lightDirection = location("u_lightDirection");
    p.lightAttenuation = location("u_lightAttenuation");
    p.lightSpot = location("u_lightSpot");
    p.fog = location("u_fog");
    p.fogColor = location("u_fogColor");
    p.pointSize = location("u_pointSize");
    // Stage i samples texture unit i; fixed for the program's life.
    cache.useProgram(program);
    for (uint32_t stage = 0; stage < p.key.stageCount; ++stage) {
        const GLint location = glGetUniformLocation(program, ("u_sampler" + std::to_string(stage)).c_str());
        // A stage without a texture declares no sampler, so its location is -1 and is skipped.
        if (location >= 0) glUniform1i(location, GLint(stage));
    }
}

// A miss costs a full generate, compile and link; a failure caches nothing, so the same key is
// retried on every later call.
FfpProgram* FfpProgramCache::get(const FfpKey& key, GlCache& cache, std::string& error) {
    auto found = programs_.find(key);
    if (found != programs_.end()) return found->second.get();

    const FfpSource source = generateFfpSource(key);
    GLuint vs = compileShader(GL_VERTEX_SHADER, source.vertex, error);
    if (!vs) return nullptr;
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, source.fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Shaders are deleted right after linking; the program keeps what it needs, and on link
    // failure they are already gone.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error += std::string("GFX: generated program does not link: ") + log;
        glDeleteProgram(program);
        return nullptr;
    }

    // Entries are heap objects behind unique_ptr, so returned pointers stay valid when the map
    // rehashes, until the cache is destroyed.
    auto entry = std::make_unique<FfpProgram>();
    entry->program = program;
    entry->key = key;
    locateFfpUniforms(*entry, cache);
    FfpProgram* result = entry.get();
    programs_.emplace(key, std::move(entry));
    return result;
}

}  // namespace gfx
