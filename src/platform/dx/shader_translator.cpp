// Sections: [registers] [entry point] [source] [compilers] [reflection]

#include "platform/dx/shader_translator.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <regex>

#include "platform/dx/shader_cache.h"

namespace dx {
namespace {

// ---- [registers] ----

// Registers one value of the parameter takes: a matrix one per column (or per row when row-major).
uint32_t registersPerElement(const EffectParameter& p) {
    // Non-float parameters and float scalars or vectors take one register per element. A matrix
    // takes one per column, or one per row when row-major: a float4x3 takes 3 column-major or 4
    // row-major.
    if (p.type != ParamType::Float) return 1;
    if (p.rows > 1) return p.packing == MatrixPacking::RowMajor ? p.rows : p.columns;
    return 1;
}

enum class RegisterFileKind { None, Float, Int, Bool, Sampler };

// Static parameters get no register. Ints get one only when they are not matrices, bools only when
// scalar, and unknown types never.
RegisterFileKind fileOf(const EffectParameter& p) {
    if (p.isStatic) return RegisterFileKind::None;
    switch (p.type) {
        case ParamType::Float:
            return RegisterFileKind::Float;
        case ParamType::Int:
            return p.rows == 1 ? RegisterFileKind::Int : RegisterFileKind::None;
        case ParamType::Bool:
            return p.rows == 1 && p.columns == 1 ? RegisterFileKind::Bool : RegisterFileKind::None;
        case ParamType::Sampler:
            return RegisterFileKind::Sampler;
        default:
            return RegisterFileKind::None;
    }
}

}  // namespace

void layoutRegisters(EffectDescription& effect) {
    std::map<RegisterFileKind, std::vector<bool>> used;
    used[RegisterFileKind::Float].resize(gfx::kFloatRegisters);
    used[RegisterFileKind::Int].resize(gfx::kIntRegisters);
    used[RegisterFileKind::Bool].resize(gfx::kBoolRegisters);
    used[RegisterFileKind::Sampler].resize(16);
    // A negative start or a run past the file's end never fits.
    auto fits = [&](std::vector<bool>& file, int first, uint32_t count) {
        if (first < 0 || size_t(first) + count > file.size()) return false;
        for (uint32_t r = 0; r < count; ++r)
            if (file[size_t(first) + r]) return false;
        return true;
    };
    auto take = [&](std::vector<bool>& file, int first, uint32_t count) {
        for (uint32_t r = 0; r < count; ++r) file[size_t(first) + r] = true;
    };
    // Pinned parameters first, then the others in declaration order.
    for (int pass = 0; pass < 2; ++pass) {
        for (EffectParameter& p : effect.parameters) {
            const RegisterFileKind kind = fileOf(p);
            const std::string& seenAs = p.structParent.empty() ? p.name : p.structParent;
            // Parameters the HLSL never names, or that have no register file, get no register
            // here.
            if (kind == RegisterFileKind::None || !effect.hlslNames.count(seenAs)) continue;
            if ((pass == 0) != (p.registerPin >= 0)) continue;
            const uint32_t count =
                kind == RegisterFileKind::Sampler ? 1 : registersPerElement(p) * std::max(1u, p.elements);
            std::vector<bool>& file = used[kind];
            // A pin that collides or overruns falls back to the first free run, like an unpinned
            // parameter.
            int first = pass == 0 && fits(file, p.registerPin, count) ? p.registerPin : -1;
            // The loop stops at the first fitting start, so the lowest one wins.
            for (int r = 0; first < 0 && size_t(r) + count <= file.size(); ++r)
                if (fits(file, r, count)) first = r;
            if (first < 0) continue;  // no room: the shader fails to compile with the name unknown
            take(file, first, count);
            p.firstRegister = first;
            p.registerCount = count;
        }
    }
}

namespace {

// ---- [entry point] ----

std::string upper(std::string s) {
    // The unsigned char cast keeps std::toupper defined for bytes above 127.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A semantic's name and index: TEXCOORD3 -> ("TEXCOORD", 3); COLOR -> ("COLOR", 0).
std::pair<std::string, int> splitSemantic(const std::string& semantic) {
    // Only trailing digits form the index: "texcoord12" gives ("TEXCOORD", 12).
    std::string s = upper(semantic);
    size_t end = s.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(s[end - 1]))) --end;
    const int index = end < s.size() ? std::atoi(s.c_str() + end) : 0;
    return {s.substr(0, end), index};
}

// The device's name for a value between the stages (see platform/gfx/shader.h).
std::string linkName(const std::string& semantic) {
    // Examples: COLOR1 → v_specular, TEXCOORD3 → v_stage3, TEXCOORD9 → v_TEXCOORD9, NORMAL →
    // v_NORMAL0, and any FOG index → v_fog.
    const auto [name, index] = splitSemantic(semantic);
    if (name == "COLOR" && index == 0) return "v_diffuse";
    if (name == "COLOR" && index == 1) return "v_specular";
    if (name == "TEXCOORD" && index < 8) return "v_stage" + std::to_string(index);
    if (name == "FOG") return "v_fog";
    return "v_" + name + std::to_string(index);
}

// Direct3D's vertex input usages by semantic name.
int declUsage(const std::string& name) {
    // The numbers follow Direct3D 9's declaration usages, which the cache's 0..13 check on input
    // usages mirrors.
    static const std::pair<const char*, int> kUsages[] = {
        {"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3},     {"PSIZE", 4},
        {"TEXCOORD", 5}, {"TANGENT", 6},     {"BINORMAL", 7},     {"TESSFACTOR", 8}, {"POSITIONT", 9},
        {"COLOR", 10},   {"FOG", 11},        {"DEPTH", 12},       {"SAMPLE", 13}};
    for (const auto& [n, u] : kUsages)
        if (name == n) return u;
    return -1;
}

// The generated entry dp_main, the vertex inputs it declares, or the reason it could not be built.
struct Wrapper {
    std::string source;
    std::vector<gfx::ShaderInput> inputs;  // vertex shaders: wrapper input k is dp_a<k>
    std::string error;
};

// A value the author's function produces, to route by semantic.
struct Produced {
    std::string expression, semantic;
};

// Builds dp_main, an HLSL entry that reads stage inputs by semantic into locals and calls the
// author's entry with the technique's literal uniform arguments. It then copies the function's
// outputs into the device's fixed link names. Vertex wrappers write default link values first,
// then the routed values, then the clip-space fix. Any message in error_ makes build return only
// the error.
class WrapperBuilder {
public:
    WrapperBuilder(const EffectDescription& e, const ShaderCompile& c) : e_(e), c_(c) {}

    Wrapper build() {
        Wrapper w;
        const HlslFunction* f = pick();
        if (!f) {
            w.error = "no function " + c_.entry + " taking " + std::to_string(c_.arguments.size()) +
                      " uniform argument(s)";
            return w;
        }
        const bool vertex = c_.stage == ShaderStage::Vertex;
        std::string params, body, call;
        size_t uniformArg = 0;
        std::vector<Produced> produced;
        int local = 0;
        // Example: f(float4 pos : POSITION, uniform float k, out float4 c : COLOR0) with argument
        // "2" declares dp_l0 and dp_l1 and reads dp_l0 = dp_a0. It calls f(dp_l0, (2), dp_l1) and
        // routes dp_l1 as COLOR0.
        for (const HlslVariable& p : f->params) {
            if (!call.empty()) call += ", ";
            const bool out = p.modifier == "out" || p.modifier == "inout";
            const HlslStruct* s = e_.findStruct(p.type);
            if (isUniform(p)) {
                // When there are fewer literal arguments than uniform parameters, the rest receive
                // 0.
                call += uniformArg < c_.arguments.size() ? "(" + c_.arguments[uniformArg] + ")" : "0";
                ++uniformArg;
                continue;
            }
            const std::string name = "dp_l" + std::to_string(local++);
            body += "    " + p.type + " " + name +
                    (p.elements ? "[" + std::to_string(p.elements) + "]" : "") + ";\n";
            // inout parameters are read before the call as well as routed after it.
            if (p.modifier != "out") {
                if (s) {
                    // A struct parameter is filled member by member, each from its own semantic.
                    for (const HlslVariable& m : s->members)
                        body += "    " + name + "." + m.name + " = " + input(m.type, m.semantic, params, w) +
                                ";\n";
                } else {
                    body += "    " + name + " = " + input(p.type, p.semantic, params, w) + ";\n";
                }
            }
            if (out) {
                if (s) {
                    for (const HlslVariable& m : s->members)
                        produced.push_back({name + "." + m.name, m.semantic});
                } else {
                    produced.push_back({name, p.semantic});
                }
            }
            call += name;
        }
        std::string result;
        if (f->returnType != "void") {
            result = "dp_result";
            body += "    " + f->returnType + " dp_result = " + f->name + "(" + call + ");\n";
            // A struct result is routed member by member; any other result is routed by the
            // function's return semantic.
            if (const HlslStruct* s = e_.findStruct(f->returnType)) {
                for (const HlslVariable& m : s->members)
                    produced.push_back({"dp_result." + m.name, m.semantic});
            } else {
                produced.push_back({"dp_result", f->returnSemantic});
            }
        } else {
            body += "    " + f->name + "(" + call + ");\n";
        }
        // Inputs are read before the call; the call comes after them in `body` already.
        std::string outputs;
        // error_ collects failures from input() as well as from route(); only the last one set is
        // reported.
        std::string routing = route(produced, outputs, vertex);
        if (!error_.empty()) {
            w.error = error_;
            return w;
        }
        std::string sig = params;
        if (!outputs.empty()) sig += (sig.empty() ? "" : ", ") + outputs;
        // Parameters are the inputs, then the outputs. The body runs in a fixed order: struct
        // loading, defaults, local reads and the call, routing, and the vertex epilogue.
        w.source = "void dp_main(" + sig + ")\n{\n    dp_loadStructs();\n" + defaults(vertex) + body +
                   routing + epilogue(vertex) + "}\n";
        return w;
    }

private:
    // The overload whose uniform parameters match the literal arguments.
    const HlslFunction* pick() const {
        // Takes the first overload by name whose uniform count matches the argument count. With no
        // arguments and no match, it falls back to the last overload of that name.
        const HlslFunction* any = nullptr;
        for (const HlslFunction& f : e_.functions) {
            if (f.name != c_.entry) continue;
            any = &f;
            size_t uniforms = 0;
            for (const HlslVariable& p : f.params) uniforms += isUniform(p);
            if (uniforms == c_.arguments.size()) return &f;
        }
        return any && c_.arguments.empty() ? any : nullptr;
    }

    // Explicit uniforms count as uniform, and out, inout or any semantic rules a parameter out.
    // Otherwise a struct type means a struct of inputs, and anything else is uniform.
    bool isUniform(const HlslVariable& p) const {
        if (p.modifier == "uniform") return true;
        if (p.modifier == "out" || p.modifier == "inout" || !p.semantic.empty()) return false;
        const HlslStruct* s = e_.findStruct(p.type);
        return !s;  // no semantic and not a struct of inputs
    }

    // The expression reading one input of the stage; declares the wrapper parameter.
    std::string input(const std::string& type, const std::string& semantic, std::string& params, Wrapper& w) {
        // The error is recorded, and "0" keeps building going so the error surfaces after the
        // wrapper is done.
        if (semantic.empty()) {
            error_ = "an input of " + c_.entry + " has no semantic";
            return "0";
        }
        auto add = [&](const std::string& decl) { params += (params.empty() ? "" : ", ") + decl; };
        const auto [name, index] = splitSemantic(semantic);
        if (c_.stage == ShaderStage::Vertex) {
            const int usage = declUsage(name);
            if (usage < 0) {
                error_ = "unknown vertex input semantic " + semantic;
                return "0";
            }
            // Each vertex input becomes a new parameter dp_a<k>, where k is both its position in
            // w.inputs and its location, so a semantic read twice gets two parameters.
            const std::string var = "dp_a" + std::to_string(w.inputs.size());
            w.inputs.push_back({uint8_t(usage), uint8_t(index), uint32_t(w.inputs.size())});
            add(type + " " + var + " : " + semantic);
            return var;
        }
        // Pixel and texture shaders read the stage links as float4 and narrow them to the declared type.
        if (name == "VPOS" || (name == "POSITION" && c_.stage == ShaderStage::Pixel)) {
            if (!declared_.count("dp_fragcoord")) add("float4 dp_fragcoord : SV_Position");
            declared_.insert("dp_fragcoord");
            // Direct3D 9 gives pixel positions at whole numbers, OpenGL at pixel centres.
            return "(" + type + ")(dp_fragcoord - float4(0.5, 0.5, 0.0, 0.0))";
        }
        // The front-face flag becomes 1.0 or -1.0.
        if (name == "VFACE") {
            if (!declared_.count("dp_front")) add("bool dp_front : SV_IsFrontFace");
            declared_.insert("dp_front");
            return "(dp_front ? 1.0 : -1.0)";
        }
        if (c_.stage == ShaderStage::Texture) {
            // The texel's position (u, v, 0) and size come in the first two coordinate sets.
            const std::string link = name == "PSIZE" ? "v_stage1" : "v_stage0";
            if (!declared_.count(link))
                add("float4 " + link + (link == "v_stage1" ? " : TEXCOORD1" : " : TEXCOORD0"));
            declared_.insert(link);
            return "(" + type + ")float4(" + link + ".xy, 0.0, 0.0)";
        }
        // Other inputs read their link as float4 (fog as float), declared once and cast to the
        // declared type: COLOR1 reads v_specular : COLOR1.
        const std::string link = linkName(semantic);
        if (!declared_.count(link))
            add((link == "v_fog" ? "float " : "float4 ") + link + " : " + upper(semantic));
        declared_.insert(link);
        return "(" + type + ")" + link;
    }

    // Vertex wrappers always declare position, both colours, eight stages and fog so defaults()
    // can write them; other links are declared when first produced. Pixel outputs COLORn or
    // SV_TARGETn become dp_colorn at SV_Targetn, and depth becomes dp_depth. Any other pixel
    // output is an error. Values pass through dp_widen, so a float2 (0.5, 0.25) becomes (0.5,
    // 0.25, 0, 1).
    std::string route(const std::vector<Produced>& produced, std::string& outputs, bool vertex) {
        std::string s;
        auto add = [&](const std::string& decl) { outputs += (outputs.empty() ? "" : ", ") + decl; };
        if (vertex) {
            add("out float4 dp_position : POSITION");
            for (const char* n : {"v_diffuse : COLOR0", "v_specular : COLOR1"})
                add(std::string("out float4 ") + n);
            for (int i = 0; i < 8; ++i)
                add("out float4 v_stage" + std::to_string(i) + " : TEXCOORD" + std::to_string(i));
            add("out float v_fog : FOG");
        }
        // Keeps an extra link from being declared twice. When two outputs share a link, the later
        // assignment wins.
        std::set<std::string> seen;
        for (const Produced& p : produced) {
            if (p.semantic.empty()) continue;
            const auto [name, index] = splitSemantic(p.semantic);
            if (vertex) {
                if (name == "POSITION" || name == "SV_POSITION") {
                    s += "    dp_position = dp_widen(" + p.expression + ");\n";
                } else if (name == "PSIZE") {
                    add("out float dp_psize : PSIZE");
                    s += "    dp_psize = (float)" + p.expression + ";\n";
                } else if (name == "FOG") {
                    s += "    v_fog = (float)" + p.expression + ";\n";
                } else {
                    const std::string link = linkName(p.semantic);
                    if (link.rfind("v_stage", 0) != 0 && link != "v_diffuse" && link != "v_specular" &&
                        !seen.count(link))
                        add("out float4 " + link + " : " + upper(p.semantic));
                    seen.insert(link);
                    s += "    " + link + " = dp_widen(" + p.expression + ");\n";
                }
            } else {
                if (name == "COLOR" || name == "SV_TARGET") {
                    const std::string var = "dp_color" + std::to_string(index);
                    add("out float4 " + var + " : SV_Target" + std::to_string(index));
                    s += "    " + var + " = dp_widen(" + p.expression + ");\n";
                } else if (name == "DEPTH" || name == "SV_DEPTH") {
                    add("out float dp_depth : SV_Depth");
                    s += "    dp_depth = (float)" + p.expression + ";\n";
                } else {
                    error_ = "unknown pixel shader output semantic " + p.semantic;
                }
            }
        }
        return s;
    }

    // Gives every vertex link a defined value even when the author's function does not write it:
    // position (0,0,0,1), white diffuse, zero specular, fog 1, zero stages.
    static std::string defaults(bool vertex) {
        if (!vertex) return {};
        std::string s = "    dp_position = float4(0, 0, 0, 1);\n    v_diffuse = float4(1, 1, 1, 1);\n";
        s += "    v_specular = float4(0, 0, 0, 0);\n    v_fog = 1.0;\n";
        for (int i = 0; i < 8; ++i) s += "    v_stage" + std::to_string(i) + " = float4(0, 0, 0, 0);\n";
        return s;
    }

    // Direct3D clip space to OpenGL's: the framebuffer keeps row 0 at the top (y flips), depth runs 0..w
    // instead of -w..w, and Direct3D 9's pixel centres lie half a pixel off OpenGL's.
    static std::string epilogue(bool vertex) {
        // Example with dp_viewportFix (0,0): clip (0.5, 0.5, 0, 1) becomes (0.5, -0.5, -1, 1),
        // since Direct3D depth 0 maps to -w and depth w stays at w.
        if (!vertex) return {};
        return "    float4 dp_p = dp_position;\n"
               "    dp_position = float4(dp_p.x + dp_p.w * dp_viewportFix.x, -dp_p.y + dp_p.w * "
               "dp_viewportFix.y,\n"
               "                         dp_p.z * 2.0 - dp_p.w, dp_p.w);\n";
    }

    const EffectDescription& e_;
    const ShaderCompile& c_;
    std::string error_;
    // Stage inputs already added as wrapper parameters, so each is declared once.
    std::set<std::string> declared_;
};

// ---- [source] ----

const char* stagePrefix(ShaderStage stage) {
    // Texture shaders use the "ps" prefix as well.
    return stage == ShaderStage::Vertex ? "vs" : "ps";
}

// The register blocks and samplers of the effect's parameters, as the shader of `stage` sees them.
// The name a parameter has in the shader's constant blocks: a struct member's register copy is named
// after its parent and member, since "a.b" is no identifier.
std::string registerName(const EffectParameter& p) {
    // Member b of struct parameter a gets the register copy dp_a_b.
    return p.structParent.empty() ? p.name : "dp_" + p.structParent + "_" + p.structMember;
}

// Only parameters that received a register are declared, each with packoffset at its first
// register. Matrices get an explicit row_major or column_major so the register layout matches
// registersPerElement. The int and bool blocks also use c offsets, each numbered from its own
// start.
std::string parameterDeclarations(const EffectDescription& e, ShaderStage stage) {
    const std::string prefix = stagePrefix(stage);
    std::string floats, ints, bools, samplers;
    for (const EffectParameter& p : e.parameters) {
        if (p.firstRegister < 0) continue;
        const std::string array = p.elements ? "[" + std::to_string(p.elements) + "]" : "";
        const std::string name = registerName(p);
        const std::string offset = " : packoffset(c" + std::to_string(p.firstRegister) + ");\n";
        switch (fileOf(p)) {
            case RegisterFileKind::Float:
                floats +=
                    std::string("    ") +
                    (p.rows > 1 ? (p.packing == MatrixPacking::RowMajor ? "row_major " : "column_major ")
                                : "") +
                    p.typeName + " " + name + array + offset;
                break;
            case RegisterFileKind::Int:
                ints += "    " + p.typeName + " " + name + array + offset;
                break;
            case RegisterFileKind::Bool:
                bools += "    bool " + name + array + offset;
                break;
            case RegisterFileKind::Sampler: {
                // Indexed by the numeric value of p.dimension; shaderSource resolves unknown
                // dimensions before this runs.
                static const char* kTypes[] = {"sampler2D", "sampler1D", "sampler2D", "sampler3D",
                                               "samplerCUBE"};
                samplers += std::string(kTypes[size_t(p.dimension)]) + " " + p.name + array + ";\n";
                break;
            }
            default:
                break;
        }
    }
    std::string s;
    // crossCompile finds these blocks by these names to count registers, so the names must stay in
    // step.
    if (!floats.empty()) s += "cbuffer " + prefix + "_c\n{\n" + floats + "};\n";
    if (!ints.empty()) s += "cbuffer " + prefix + "_i\n{\n" + ints + "};\n";
    if (!bools.empty()) s += "cbuffer " + prefix + "_b\n{\n" + bools + "};\n";
    // Its own block at c0, holding the offset the vertex epilogue adds.
    if (stage == ShaderStage::Vertex)
        s += "cbuffer vs_fix\n{\n    float4 dp_viewportFix : packoffset(c0);\n};\n";
    s += samplers;
    // Pads to float4: a scalar becomes (v,0,0,1), a float2 (v,0,1), a float3 (v,1).
    s += "float4 dp_widen(float v) { return float4(v, 0, 0, 1); }\n"
         "float4 dp_widen(float2 v) { return float4(v, 0, 1); }\n"
         "float4 dp_widen(float3 v) { return float4(v, 1); }\n"
         "float4 dp_widen(float4 v) { return v; }\n";
    return s;
}

// Fills the struct variables of struct parameters from their members' registers (Direct3D 9 gives every
// member whole registers, which the constant blocks above cannot express inside one struct). Called
// first by the entry point.
std::string structLoader(const EffectDescription& e) {
    // Example: for struct array L of 2 whose member c is a float4[3], the loop writes L[1].c[2] =
    // dp_L_c[5], since the register copy holds each element's members back to back. A non-array
    // member is assigned whole.
    std::string s = "void dp_loadStructs()\n{\n";
    for (const EffectParameter& m : e.parameters) {
        if (m.structParent.empty() || m.firstRegister < 0) continue;
        // Expects the parent parameter and its struct type to exist.
        const EffectParameter& parent = *e.findParameter(m.structParent);
        uint32_t memberElements = 0;  // the member's own array size in the struct type
        for (const HlslVariable& v : e.findStruct(parent.typeName)->members)
            if (v.name == m.structMember) memberElements = v.elements;
        const std::string source = registerName(m);
        for (uint32_t element = 0; element < std::max(1u, parent.elements); ++element) {
            std::string target = parent.name;
            if (parent.elements) target += "[" + std::to_string(element) + "]";
            target += "." + m.structMember;
            if (!m.elements) {
                s += "    " + target + " = " + source + ";\n";
                continue;
            }
            for (uint32_t i = 0; i < std::max(1u, memberElements); ++i) {
                const uint32_t at = element * std::max(1u, memberElements) + i;
                s += "    " + target + (memberElements ? "[" + std::to_string(i) + "]" : "") + " = " +
                     source + "[" + std::to_string(at) + "];\n";
            }
        }
    }
    return s + "}\n";
}

// A sampler whose dimension the effect leaves open takes the one its texture lookups show.
SamplerDim usedDimension(const EffectDescription& e, const std::string& name) {
    // Searches the whole HLSL for texCUBE, tex3D or tex1D (with suffixes such as lod or proj)
    // taking the sampler as first argument, tried in that order. Without a match the sampler is
    // 2D.
    static const std::pair<const char*, SamplerDim> kLookups[] = {
        {"texCUBE", SamplerDim::Cube}, {"tex3D", SamplerDim::Tex3D}, {"tex1D", SamplerDim::Tex1D}};
    for (const auto& [fn, dim] : kLookups) {
        const std::regex pattern(std::string(fn) + "[A-Za-z]*\\s*\\(\\s*" + name + "\\b");
        if (std::regex_search(e.hlsl, pattern)) return dim;
    }
    return SamplerDim::Tex2D;
}

}  // namespace

// Works on a copy, so resolved sampler dimensions do not change the caller's effect. Returns empty
// with `error` set on failure.
std::string shaderSource(const EffectDescription& effect, size_t index, std::string& error) {
    const ShaderCompile& c = effect.shaders[index];
    EffectDescription e = effect;
    for (EffectParameter& p : e.parameters) {
        if (p.type == ParamType::Sampler && p.dimension == SamplerDim::Unknown)
            p.dimension = usedDimension(effect, p.name);
    }
    WrapperBuilder builder(e, c);
    Wrapper w = builder.build();
    if (!w.error.empty()) {
        error = w.error;
        return {};
    }
    const ShaderStage declStage = c.stage == ShaderStage::Texture ? ShaderStage::Pixel : c.stage;
    // Generated parts take the source number one past the last real file, so nameFiles reports
    // their errors under its fallback name.
    const std::string generated = std::to_string(e.sourceFiles.size());
    return "#line 1 " + generated + "\n" + parameterDeclarations(e, declStage) + e.hlsl + "#line 1 " +
           generated + "\n" + structLoader(e) + w.source;
}

namespace {

// ---- [compilers] ----

void initGlslang() {
    // glslang's process setup runs once, even across threads.
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// glslang's messages name source-string numbers; ours are the effect's files.
std::string nameFiles(const std::string& log, const EffectDescription& e, const std::string& where) {
    std::string out;
    const std::regex line("(ERROR|WARNING): ([0-9]+):([0-9]+): (.*)");
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string text = log.substr(start, end - start);
        start = end + 1;
        std::smatch m;
        if (!std::regex_match(text, m, line) || m[1] != "ERROR") continue;
        const size_t file = size_t(std::stoul(m[2]));
        const std::string name = file < e.sourceFiles.size() ? e.sourceFiles[file] : where;
        out += "FX: [" + name + "] line " + std::string(m[3]) + ": " + std::string(m[4]) + "\n";
    }
    if (out.empty() && !log.empty()) out = "FX: [" + where + "] " + log;
    return out;
}

// Compiles HLSL with entry dp_main to Vulkan 1.0 SPIR-V, with Direct3D 9 compatibility on. Returns
// false with the info log after a parse or link failure; an empty output returns false with no
// log.
bool compileToSpirv(const std::string& source, EShLanguage stage, std::vector<uint32_t>& spirv,
                    std::string& log) {
    initGlslang();
    glslang::TShader shader(stage);
    const char* text = source.c_str();
    shader.setStrings(&text, 1);
    shader.setEntryPoint("dp_main");
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    const auto messages = EShMessages(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules |
                                      EShMsgHlslOffsets | EShMsgHlslDX9Compatible);
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        log = shader.getInfoLog();
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages)) {
        log = program.getInfoLog();
        return false;
    }
    glslang::SpvOptions options;
    options.validate = false;
    glslang::GlslangToSpv(*program.getIntermediate(stage), spirv, &options);
    return !spirv.empty();
}

// ---- [reflection] ----

GLenum samplerTarget(const spirv_cross::SPIRType& type) {
    switch (type.image.dim) {
        case spv::Dim1D:
            return GL_TEXTURE_1D;
        case spv::Dim3D:
            return GL_TEXTURE_3D;
        case spv::DimCube:
            return GL_TEXTURE_CUBE_MAP;
        default:
            return GL_TEXTURE_2D;
    }
}

// Converts the SPIR-V to GLSL 330 and fills `out`. Each known uniform block counts its 16-byte
// registers, rounded up (52 bytes gives 4), and is flattened. The parameters it reads are
// recorded. Samplers are renamed with the stage prefix and mapped to their registers. Vertex
// inputs are relocated from w.inputs. Any exception becomes an error.
bool crossCompile(const EffectDescription& e, ShaderStage stage, std::vector<uint32_t> spirv,
                  const Wrapper& w, TranslatedShader& out, std::string& error) {
    try {
        spirv_cross::CompilerGLSL glsl(std::move(spirv));
        const spirv_cross::ShaderResources resources = glsl.get_shader_resources();
        const bool vertex = stage == ShaderStage::Vertex;
        const std::string prefix = vertex ? "vs" : "ps";
        gfx::ShaderCode& code = out.code;
        code.kind = vertex ? gfx::ShaderKind::Vertex : gfx::ShaderKind::Pixel;
        std::set<uint32_t> used;
        for (const spirv_cross::Resource& ubo : resources.uniform_buffers) {
            const std::string block = glsl.get_name(ubo.base_type_id);
            const spirv_cross::SPIRType& type = glsl.get_type(ubo.base_type_id);
            const uint32_t registers = uint32_t((glsl.get_declared_struct_size(type) + 15) / 16);
            if (block == prefix + "_c")
                code.floatRegisters = registers;
            else if (block == prefix + "_i")
                code.intRegisters = registers;
            else if (block == prefix + "_b")
                code.boolRegisters = registers;
            else if (block != "vs_fix")
                continue;
            glsl.set_name(ubo.id, block);
            glsl.flatten_buffer_block(ubo.id);
            // Only members the shader actually reads, so unread parameters stay out of
            // out.parameters.
            for (const spirv_cross::BufferRange& range : glsl.get_active_buffer_ranges(ubo.id)) {
                const std::string member = glsl.get_member_name(ubo.base_type_id, range.index);
                for (uint32_t i = 0; i < e.parameters.size(); ++i)
                    if (registerName(e.parameters[i]) == member) used.insert(i);
            }
        }
        for (const spirv_cross::Resource& image : resources.sampled_images) {
            const std::string name = glsl.get_name(image.id);
            const EffectParameter* p = e.findParameter(name);
            const std::string renamed = prefix + "_s_" + name;
            glsl.set_name(image.id, renamed);
            gfx::ShaderSampler sampler;
            sampler.name = renamed;
            // A sampler with no matching parameter or register uses register 0.
            const DWORD number = p && p->firstRegister >= 0 ? DWORD(p->firstRegister) : 0;
            // Vertex samplers are clamped to the four vertex slots: register 5 becomes
            // D3DVERTEXTEXTURESAMPLER0 + 3.
            sampler.sampler = vertex ? D3DVERTEXTEXTURESAMPLER0 + std::min<DWORD>(number, 3) : number;
            sampler.target = samplerTarget(glsl.get_type(image.type_id));
            code.samplers.push_back(sampler);
            if (p) used.insert(uint32_t(p - e.parameters.data()));
        }
        if (vertex) {
            for (const spirv_cross::Resource& input : resources.stage_inputs) {
                const std::string name = glsl.get_name(input.id);
                if (name.rfind("dp_a", 0) != 0) continue;
                // Reads k from the name, so dp_a12 gets w.inputs[12].location.
                const size_t k = size_t(std::atoi(name.c_str() + 4));
                if (k < w.inputs.size())
                    glsl.set_decoration(input.id, spv::DecorationLocation, w.inputs[k].location);
            }
            code.inputs = w.inputs;
        }
        spirv_cross::CompilerGLSL::Options options;
        options.version = 330;
        options.es = false;
        options.enable_420pack_extension = false;
        glsl.set_common_options(options);
        code.glsl = glsl.compile();
        // Indices come out ascending, since they are collected in a std::set.
        out.parameters.assign(used.begin(), used.end());
        return true;
    } catch (const std::exception& ex) {
        error = std::string("FX: [") + e.fileName + "] translation to GLSL failed: " + ex.what();
        return false;
    }
}

// Bumped whenever the generated code changes, so old cache entries stop matching.
constexpr const char* kTranslatorVersion = "effects-glsl-2";

}  // namespace

// Builds the source, keys it by hash, answers from the cache when it can, and otherwise compiles,
// cross-compiles and stores the result. Failures append a message to `errors` and return false.
// The key covers the whole generated text, so any change to declarations or register layout makes
// a new entry.
bool translateShader(const EffectDescription& effect, size_t index, TranslatedShader& out,
                     std::vector<std::string>& errors, ShaderCache* cache) {
    const ShaderCompile& c = effect.shaders[index];
    const std::string at = c.where.file + "(" + std::to_string(c.where.line) + ")";
    std::string why;
    const std::string source = shaderSource(effect, index, why);
    if (source.empty()) {
        errors.push_back("FX: [" + c.where.file + "] line " + std::to_string(c.where.line) + ": " + why);
        return false;
    }
    // Seeding with the version and profile gives the same source different keys under different
    // profiles or translator versions.
    const uint64_t hash = hashText(source, hashText(std::string(kTranslatorVersion) + c.profile));
    if (cache && cache->find(hash, out)) return true;

    const EShLanguage stage = c.stage == ShaderStage::Vertex ? EShLangVertex : EShLangFragment;
    std::vector<uint32_t> spirv;
    std::string log;
    if (!compileToSpirv(source, stage, spirv, log)) {
        std::string named = nameFiles(log, effect, effect.fileName);
        errors.push_back("FX: [" + c.where.file + "] line " + std::to_string(c.where.line) + ": " +
                         c.profile + " " + c.entry + " does not compile:\n" + named);
        return false;
    }
    EffectDescription withSamplers = effect;
    // Rebuilt only for its vertex input list, which places each dp_a<k> at its location.
    Wrapper w = WrapperBuilder(withSamplers, c).build();
    // Texture shaders are cross-compiled as pixel shaders.
    if (!crossCompile(effect, c.stage == ShaderStage::Vertex ? ShaderStage::Vertex : ShaderStage::Pixel,
                      std::move(spirv), w, out, why)) {
        errors.push_back(why + " (" + at + ")");
        return false;
    }
    // Only full successes are stored, so a failure is retried on the next run.
    if (cache) cache->store(hash, out);
    return true;
}

}  // namespace dx
