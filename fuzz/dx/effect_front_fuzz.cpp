// Effect files from a package through the .fx front end: tokenizer, preprocessor (with includes), parser
// and the rewrites before compilation.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dx/effect_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Any include reads the input again, so include chains and their limits are explored too.
    const dx::IncludeReader include = [&text](const std::string&, std::string& out, std::string&) {
        out = text;
        return true;
    };
    const dx::ParseResult result = dx::parseEffect(text, "fuzz.fx", include);
    const dx::EffectDescription& d = result.description;
    // Everything the rest of the player reads must be consistent.
    for (const dx::EffectTechnique& t : d.techniques)
        for (const dx::EffectPass& p : t.passes)
            for (const dx::StateAssignment& a : p.states)
                if (a.value.shaderIndex >= int(d.shaders.size())) __builtin_trap();
    for (const dx::ShaderArray& a : d.shaderArrays)
        for (int s : a.shaders)
            if (s >= int(d.shaders.size())) __builtin_trap();
    for (const std::string& e : result.errors)
        if (e.empty()) __builtin_trap();  // a failure always says where and why
    return 0;
}
