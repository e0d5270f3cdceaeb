#pragma once
// The grammar of effect files above the tokenizer: parameters (types, semantics, annotations, initial
// values, `shared`, register pins), texture and sampler_state declarations, structs and functions (kept
// as HLSL for the shader compiler, with the rewrites Direct3D 9's compiler made unnecessary), techniques
// and passes with their state assignments from the one state table. `technique10` blocks are skipped;
// `asm` shader blocks are refused with a warning naming file and line, the rest staying usable.

#include <string>
#include <vector>

#include "platform/dx/effect_description.h"
#include "platform/dx/effect_lexer.h"

namespace dx {

struct ParseResult {
    EffectDescription description;
    std::vector<std::string> errors;  // "file(line): reason"; the effect is unusable when not empty
};

// Parses the effect `fileName` from `text`; includes are read through `include`.
ParseResult parseEffect(const std::string& text, const std::string& fileName, const IncludeReader& include);

// The HLSL of a token run, one line per source line where possible, with `#line line file` marks so the
// compiler's messages carry the effect's own lines (file numbers index the preprocessor's files).
void emitHlsl(const std::vector<Token>& tokens, size_t from, size_t to, std::string& out);

// Rewrites of constructs Direct3D 9's compiler accepted and glslang's HLSL front end does not: casts of
// vectors to arrays, vector arrays initialised with flat scalars, constructors as assignment targets.
void rewriteForGlslang(std::vector<Token>& tokens);

}  // namespace dx
