// The vertex half of the generated fixed-function programs: transforms and vertex blending, lighting,
// texture coordinate generation and texture matrices, vertex fog, user clip planes.
//
// Everything is computed in Direct3D's camera space (left-handed: the camera at the origin looking
// along +z), from matrices uploaded exactly as the application set them, so the formulas below read like
// the ones in the Direct3D documentation.

#include <string>

#include "platform/gfx/ffp_key.h"
#include "platform/gfx/ffp_program.h"

namespace gfx {
namespace {

std::string n(uint32_t value) {
    return std::to_string(value);
}

// A material colour: the material's own or, by the render state's choice, one of the vertex colours.
std::string materialColor(uint8_t source, const char* material) {
    switch (source) {
        case kMaterialFromDiffuse:
            return "a_diffuse";
        case kMaterialFromSpecular:
            return "a_specular";
        default:
            return material;
    }
}

void declareInputs(const FfpKey& key, std::string& s) {
    s += "layout(location = 0) in vec4 a_position;\n";
    if (key.blendWeights) s += "layout(location = 1) in vec4 a_blendWeights;\n";
    if (key.indexedBlend) s += "layout(location = 14) in uvec4 a_blendIndices;\n";
    if (key.hasNormal) s += "layout(location = 2) in vec3 a_normal;\n";
    if (key.hasPointSize) s += "layout(location = 3) in float a_pointSize;\n";
    if (key.hasDiffuse) s += "layout(location = 4) in vec4 a_diffuse;\n";
    if (key.hasSpecular) s += "layout(location = 5) in vec4 a_specular;\n";
    for (uint32_t set = 0; set < key.texCoordCount; ++set)
        s += "layout(location = " + n(6 + set) + ") in vec4 a_texcoord" + n(set) + ";\n";
}

void declareUniforms(const FfpKey& key, std::string& s) {
    s += "uniform vec4 u_viewport;\n";
    // Matrices are uploaded transposed, so `row vector * matrix` here is Direct3D's own product.
    const uint32_t palette = key.indexedBlend        ? kFfpPaletteSize
                             : key.blendMatrices > 1 ? key.blendMatrices
                                                     : 1;
    s += "uniform mat4 u_worldView[" + n(palette) + "];\n";
    s += "uniform mat3 u_normalMatrix;\nuniform mat4 u_projection;\n";
    s += "uniform mat4 u_textureMatrix[8];\nuniform float u_pointSize;\n";
    if (key.lighting) {
        s += "uniform vec4 u_materialDiffuse, u_materialAmbient, u_materialSpecular, u_materialEmissive;\n";
        s += "uniform float u_materialPower;\nuniform vec4 u_globalAmbient;\n";
        s += "uniform vec4 u_lightDiffuse[8], u_lightSpecular[8], u_lightAmbient[8];\n";
        s += "uniform vec3 u_lightPosition[8], u_lightDirection[8];\n";
        s += "uniform vec4 u_lightAttenuation[8];  // a0, a1, a2, range\n";
        s += "uniform vec4 u_lightSpot[8];         // cos(theta / 2), cos(phi / 2), falloff\n";
    }
    if (key.fogKind == kFogVertex) s += "uniform vec4 u_fog;  // start, end, density\n";
    if (key.clipPlanes) s += "uniform vec4 u_clipPlanes[6];\n";
}

void declareOutputs(const FfpKey& key, std::string& s) {
    s += "out vec4 v_diffuse;\nout vec4 v_specular;\nout float v_fog;\n";
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) s += "out vec4 v_stage" + n(stage) + ";\n";
    if (key.clipPlanes) s += "out float gl_ClipDistance[6];\n";
}

// Camera-space position and normal, blended over the world matrices when vertex blending is on. The
// last weight is what the others leave of 1, as in Direct3D.
void transformVertex(const FfpKey& key, std::string& s) {
    const std::string normal = key.hasNormal ? "a_normal" : "vec3(0.0)";
    if (key.blendMatrices <= 1) {
        s += "    eyePos = vec4(a_position.xyz, 1.0) * u_worldView[0];\n";
        s += "    eyeNormal = " + normal + " * u_normalMatrix;\n";
    } else {
        s += "    float weights[4];\n    float rest = 1.0;\n";
        for (uint32_t i = 0; i + 1 < key.blendMatrices; ++i) {
            s += "    weights[" + n(i) + "] = a_blendWeights[" + n(i) + "];\n";
            s += "    rest -= weights[" + n(i) + "];\n";
        }
        s += "    weights[" + n(key.blendMatrices - 1u) + "] = rest;\n";
        s += "    eyePos = vec4(0.0);\n    eyeNormal = vec3(0.0);\n";
        for (uint32_t i = 0; i < key.blendMatrices; ++i) {
            // A D3DCOLOR last beta lies in memory as b, g, r, a and names its indices r, g, b, a.
            static const char* kColorOrder[] = {"2", "1", "0", "3"};
            const std::string index = key.indexedBlend == 2 ? kColorOrder[i] : n(i);
            const std::string matrix =
                key.indexedBlend ? "u_worldView[a_blendIndices[" + index + "]]" : "u_worldView[" + n(i) + "]";
            s += "    eyePos += weights[" + n(i) + "] * (vec4(a_position.xyz, 1.0) * " + matrix + ");\n";
            // Blended normals use the matrices' rotation part, as Direct3D does for blending.
            s += "    eyeNormal += weights[" + n(i) + "] * (" + normal + " * mat3(" + matrix + "));\n";
        }
    }
    if (key.normalizeNormals)
        s += "    if (dot(eyeNormal, eyeNormal) > 0.0) eyeNormal = normalize(eyeNormal);\n";
}

// Direct3D's lighting equation per vertex; diffuse into v_diffuse, specular into v_specular.
void lightVertex(const FfpKey& key, std::string& s) {
    const std::string matDiffuse = materialColor(key.diffuseSource, "u_materialDiffuse");
    const std::string matAmbient = materialColor(key.ambientSource, "u_materialAmbient");
    const std::string matSpecular = materialColor(key.specularSource, "u_materialSpecular");
    const std::string matEmissive = materialColor(key.emissiveSource, "u_materialEmissive");
    s += "    vec3 ambientSum = vec3(0.0), diffuseSum = vec3(0.0), specularSum = vec3(0.0);\n";
    s += key.localViewer ? "    vec3 toViewer = -normalize(eyePos.xyz);\n"
                         : "    vec3 toViewer = vec3(0.0, 0.0, -1.0);\n";
    s += "    vec3 L; float strength, NdotL;\n";
    for (uint32_t i = 0; i < 8; ++i) {
        const uint8_t type = key.lightTypes[i];
        if (!type) continue;
        const std::string li = "[" + n(i) + "]";
        if (type == D3DLIGHT_DIRECTIONAL) {
            s += "    L = -normalize(u_lightDirection" + li + ");\n    strength = 1.0;\n";
        } else {
            s += "    {\n        vec3 toLight = u_lightPosition" + li + " - eyePos.xyz;\n";
            s += "        float d = length(toLight);\n        L = d > 0.0 ? toLight / d : vec3(0.0);\n";
            s += "        vec4 at = u_lightAttenuation" + li + ";\n";
            // Beyond its range a light adds nothing.
            s += "        strength = d > at.w ? 0.0 : 1.0 / max(at.x + at.y * d + at.z * d * d, 1e-20);\n";
            if (type == D3DLIGHT_SPOT) {
                s += "        vec4 spot = u_lightSpot" + li + ";\n";
                s += "        float rho = dot(normalize(u_lightDirection" + li + "), -L);\n";
                s += "        strength *= rho > spot.x ? 1.0 : rho <= spot.y ? 0.0\n";
                s += "                  : pow((rho - spot.y) / (spot.x - spot.y), spot.z);\n";
            }
            s += "    }\n";
        }
        s += "    ambientSum += strength * u_lightAmbient" + li + ".rgb;\n";
        s += "    NdotL = dot(eyeNormal, L);\n";
        s += "    if (NdotL > 0.0) {\n";
        s += "        diffuseSum += strength * NdotL * u_lightDiffuse" + li + ".rgb;\n";
        if (key.specularLighting) {
            s += "        float NdotH = dot(eyeNormal, normalize(L + toViewer));\n";
            s += "        if (NdotH > 0.0) specularSum += strength * pow(NdotH, u_materialPower) * "
                 "u_lightSpecular" +
                 li + ".rgb;\n";
        }
        s += "    }\n";
    }
    s += "    v_diffuse = vec4(clamp(" + matEmissive + ".rgb + " + matAmbient +
         ".rgb * (u_globalAmbient.rgb + ambientSum) + " + matDiffuse + ".rgb * diffuseSum, 0.0, 1.0), " +
         matDiffuse + ".a);\n";
    s += "    v_specular = vec4(clamp(" + matSpecular + ".rgb * specularSum, 0.0, 1.0), " + matSpecular +
         ".a);\n";
}

// The texture coordinates one stage samples with: a vertex set or a generated one, then the stage's
// texture matrix. Sets with fewer than four components get 1 in the first missing place and 0 after it,
// so a 2D set meets the matrix as (u, v, 1, 0) and a translation in _31/_32 moves it.
void stageCoordinates(const FfpKey& key, uint32_t stage, std::string& s) {
    const StageKey& st = key.stages[stage];
    const std::string out = "v_stage" + n(stage);
    std::string coords;
    switch (st.texGen) {
        case kTexGenNormal:
            coords = "vec4(eyeNormal, 1.0)";
            break;
        case kTexGenPosition:
            coords = "vec4(eyePos.xyz, 1.0)";
            break;
        case kTexGenReflection:
            coords = "vec4(reflectionVector(), 1.0)";
            break;
        case kTexGenSphereMap:
            coords = "sphereMap()";
            break;
        default:
            if (st.texCoordIndex < key.texCoordCount && key.texCoordSizes[st.texCoordIndex]) {
                static const char* kFill[] = {"", "vec4(a_texcoord%.x, 1.0, 0.0, 0.0)",
                                              "vec4(a_texcoord%.xy, 1.0, 0.0)", "vec4(a_texcoord%.xyz, 1.0)",
                                              "a_texcoord%"};
                coords = kFill[key.texCoordSizes[st.texCoordIndex]];
                coords.replace(coords.find('%'), 1, n(st.texCoordIndex));
            } else {
                coords = "vec4(0.0, 0.0, 1.0, 0.0)";
            }
    }
    if (st.textureTransform & kTextureTransformCountMask)
        s += "    " + out + " = " + coords + " * u_textureMatrix[" + n(stage) + "];\n";
    else
        s += "    " + out + " = " + coords + ";\n";
}

void fogVertex(const FfpKey& key, std::string& s) {
    switch (key.fogKind) {
        case kFogVertex: {
            s += std::string("    float fogDistance = ") +
                 (key.rangeFog ? "length(eyePos.xyz)" : "eyePos.z") + ";\n";
            if (key.fogMode == D3DFOG_LINEAR)
                s += "    v_fog = (u_fog.y - fogDistance) / (u_fog.y - u_fog.x);\n";
            else if (key.fogMode == D3DFOG_EXP)
                s += "    v_fog = exp(-fogDistance * u_fog.z);\n";
            else
                s += "    v_fog = exp(-(fogDistance * u_fog.z) * (fogDistance * u_fog.z));\n";
            break;
        }
        case kFogTable:
            s += "    v_fog = eyeDepth;\n";
            break;
        case kFogSpecularAlpha:
            s += key.hasSpecular ? "    v_fog = a_specular.a;\n" : "    v_fog = 1.0;\n";
            break;
        default:
            s += "    v_fog = 1.0;\n";
    }
}

}  // namespace

std::string generateFfpVertexSource(const FfpKey& key) {
    std::string s = "#version 330 core\n";
    declareInputs(key, s);
    declareUniforms(key, s);
    declareOutputs(key, s);
    const bool transformed = key.position == PositionKind::Transformed;
    if (transformed) {
        // Helpers for generated coordinates; they read the camera-space values of main().
        s += "vec4 eyePos;\nvec3 eyeNormal;\n";
        s += key.localViewer ? "vec3 viewDirection() { return normalize(eyePos.xyz); }\n"
                             : "vec3 viewDirection() { return vec3(0.0, 0.0, 1.0); }\n";
        s += "vec3 reflectionVector() { return reflect(viewDirection(), eyeNormal); }\n";
        // Direct3D's camera looks along +z and its v axis points down, hence the signs.
        s += "vec4 sphereMap() {\n    vec3 r = reflectionVector();\n";
        s += "    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z - 1.0) * (r.z - 1.0));\n";
        s += "    return m > 0.0 ? vec4(r.x / m + 0.5, -r.y / m + 0.5, 1.0, 0.0) : vec4(0.5, 0.5, 1.0, "
             "0.0);\n}\n";
    }
    s += "void main() {\n";
    if (!transformed) {
        // Pre-transformed vertices are in pixels with Direct3D's pixel centres on whole numbers; OpenGL's
        // centres lie half a pixel further, hence the + 0.5. Multiplying by w = 1 / rhw keeps the
        // interpolation perspective-correct, as Direct3D's is.
        s += "    float w = a_position.w == 0.0 ? 1.0 : 1.0 / a_position.w;\n";
        s += "    vec2 ndc = (a_position.xy - u_viewport.xy + 0.5) / u_viewport.zw * 2.0 - 1.0;\n";
        s += "    gl_Position = vec4(ndc, a_position.z * 2.0 - 1.0, 1.0) * w;\n";
        s += "    vec4 eyePos = vec4(0.0, 0.0, w, 1.0);\n    vec3 eyeNormal = vec3(0.0);\n";
        s += "    float eyeDepth = w;\n";
    } else {
        transformVertex(key, s);
        // Direct3D clip space: y up, depth 0..1, pixel centres on whole numbers. The framebuffer keeps row
        // 0 at the top (as Direct3D's does), so y flips; depth maps to OpenGL's -1..1; and the picture
        // moves by half a pixel for the centre convention.
        s += "    vec4 clip = eyePos * u_projection;\n";
        s += "    gl_Position = vec4(clip.x + clip.w / u_viewport.z, -clip.y + clip.w / u_viewport.w,\n";
        s += "                       clip.z * 2.0 - clip.w, clip.w);\n";
        // Table fog reads Direct3D's w (the camera-space depth) under a perspective projection (_34 set)
        // and the device depth z otherwise.
        s += "    float eyeDepth = u_projection[3][2] != 0.0 ? eyePos.z : clip.z / clip.w;\n";
    }
    if (key.lighting) {
        lightVertex(key, s);
    } else {
        s += key.hasDiffuse ? "    v_diffuse = a_diffuse;\n" : "    v_diffuse = vec4(1.0);\n";
        s += key.hasSpecular ? "    v_specular = a_specular;\n" : "    v_specular = vec4(0.0);\n";
    }
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) stageCoordinates(key, stage, s);
    fogVertex(key, s);
    s += key.hasPointSize ? "    gl_PointSize = a_pointSize;\n" : "    gl_PointSize = u_pointSize;\n";
    if (key.clipPlanes) {
        for (uint32_t plane = 0; plane < 6; ++plane)
            s += "    gl_ClipDistance[" + n(plane) + "] = " +
                 ((key.clipPlanes >> plane) & 1 ? "dot(eyePos, u_clipPlanes[" + n(plane) + "])"
                                                : std::string("1.0")) +
                 ";\n";
    }
    s += "}\n";
    return s;
}

}  // namespace gfx
