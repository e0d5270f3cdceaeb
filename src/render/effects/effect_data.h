#pragma once
// `EffectData`: one loaded effect with what the renderers keep beside it: the texture parameters scripts
// set since the last clean-up, the transform parameters found by name and by semantic, and the view and
// projection captured by the last view binding.
//
// Every renderer that draws with an effect (meshes, billboards, skinned meshes, render blocks, physics
// drawing) calls bindViewMatrices() once, then bindWorldMatrices(world) per object, then runs the passes
// with begin/beginPass/commitChanges/endPass/end below, so the effect sees consistent world, view and
// projection products without the script setting them.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dx/effect.h"
#include "platform/dx/math.h"

namespace render {

struct EffectData {
    explicit EffectData(std::unique_ptr<dx::Effect> e) : effect(std::move(e)) { textureParams.reserve(16); }

    std::unique_ptr<dx::Effect> effect;
    std::vector<std::string> textureParams;
    // The parameters scripts have set (by name): what a reloaded version of the file takes over.
    std::set<std::string> scriptParams;
    dx::EffectHandle hWorldViewProjection = dx::kNoHandle;
    dx::EffectHandle hWorld = dx::kNoHandle;
    dx::EffectHandle hWorldInverseTranspose = dx::kNoHandle;
    dx::EffectHandle hWorldView = dx::kNoHandle;
    dx::EffectHandle hWorldViewProjectionSemantic = dx::kNoHandle;
    dx::EffectHandle hWorldViewInverse = dx::kNoHandle;
    dx::EffectHandle hViewInverse = dx::kNoHandle;
    dx::EffectHandle hWorldSemantic = dx::kNoHandle;
    dx::Matrix view{};
    dx::Matrix projection{};

    // Reads the device's view and projection, looks the transform parameters up again and sets the
    // view-only ones (ViewInverse by name; View, ViewProjection, ViewInverse, PROJECTION by semantic).
    void bindViewMatrices();
    // Sets the world-dependent parameters for an object with world matrix `world` (the view is read
    // again; the projection stays as the view binding captured it).
    void bindWorldMatrices(const dx::Matrix& world);
    // Unbinds every texture parameter set since the last clean-up and forgets them.
    void clearTextureParams();
    // Remembers a texture parameter for the next clean-up (once per name).
    void noteTextureParam(const std::string& name);
    // Live reload: this is the new version of `old`'s file. Takes the values scripts set on `old` for
    // the parameters this version still has with the same type and size (a value the file itself gives
    // is the file's, unless a script set it), and `old`'s technique when this version has one of that
    // name.
    void takeOverFrom(const EffectData& old);

    // The technique and pass calls, with the device's current world bound at begin. `begin` returns the
    // result code and sets `passes` to 0 when it fails.
    int begin(uint32_t& passes, int flags);
    int end();           // End, then clearTextureParams
    int endNoCleanup();  // End only
    int beginPass(uint32_t pass);
    int endPass();
    int commitChanges();
};

}  // namespace render
