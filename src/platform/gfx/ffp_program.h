#pragma once
// Generated GLSL programs for the fixed-function pipeline, cached by key. A program remembers which
// uniform values it was last given (by the device's version numbers of each uniform group), so a draw
// uploads only what changed since that program last ran.

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/gfx/ffp_key.h"
#include "platform/gfx/gl_cache.h"

namespace gfx {

struct FfpProgram {
    GLuint program = 0;
    FfpKey key;
    // Uniform locations (-1 when the program does not use the uniform).
    GLint viewport = -1, textureFactor = -1, alphaRef = -1;
    GLint stageConstants = -1, bumpEnv = -1, bumpLuminance = -1;
    GLint worldView = -1, normalMatrix = -1, projection = -1, textureMatrices = -1, clipPlanes = -1;
    GLint materialDiffuse = -1, materialAmbient = -1, materialSpecular = -1, materialEmissive = -1;
    GLint materialPower = -1, globalAmbient = -1;
    GLint lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1, lightDirection = -1;
    GLint lightAttenuation = -1, lightSpot = -1;
    GLint fog = -1, fogColor = -1, pointSize = -1;
    // Versions of the uniform groups this program holds (0: never uploaded).
    uint64_t worldViewVersion = 0, projectionVersion = 0, textureMatrixVersion = 0, clipPlaneVersion = 0;
    uint64_t viewportVersion = 0, factorVersion = 0, lightingVersion = 0, fogVersion = 0;
};

struct FfpSource {
    std::string vertex, fragment;
};

// The GLSL source for `key`; pure, so it can be looked at in tests and logs.
FfpSource generateFfpSource(const FfpKey& key);
// The vertex half alone (ffp_vertex.cpp).
std::string generateFfpVertexSource(const FfpKey& key);

// Reads the uniform locations of a linked program that contains a generated half (p.program and p.key
// set), and points its stage samplers at their texture units.
void locateFfpUniforms(FfpProgram& p, GlCache& cache);

// Compiles one GLSL stage; 0 with the driver's log appended to `error` when it is refused.
GLuint compileGlslStage(GLenum type, const std::string& source, std::string& error);

class FfpProgramCache {
public:
    ~FfpProgramCache();
    // The program for `key`, compiled on first use. Null (with the reason appended to `error`) when the
    // driver rejects the generated code, which is a bug in the generator.
    // Binds programs through `cache` while it sets them up.
    FfpProgram* get(const FfpKey& key, GlCache& cache, std::string& error);
    size_t size() const { return programs_.size(); }

private:
    std::unordered_map<FfpKey, std::unique_ptr<FfpProgram>, FfpKeyHash> programs_;
};

}  // namespace gfx
