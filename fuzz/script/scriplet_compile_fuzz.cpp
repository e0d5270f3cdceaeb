// Scriplets come from demo packages: the whole way from source text to a compiled module (the
// preprocessor, the nesting measure, the script compiler and the global initialisers) must survive any
// bytes. A refusal always says why. Seeded with nesting far beyond the compiler's stack, long chains of
// conditions, and ordinary scriplets with externs, assertions and own-function references.

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/script_host.h"
#include "script/script_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the preprocessor's options.
    const uint8_t flags = data[0];
    const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    // Scripts may compute for a while in their initialisers and take memory: bounded below the fuzzer's
    // own limits, so a slow or greedy scriplet is refused rather than reported as a hang.
    script::scriptState.memory.limit = int64_t(64) << 20;
    script::ScriptHost host;
    host.scriptTimeoutSeconds = 1.0;
    host.assertsEnabled = (flags & 1) != 0;
    host.traceEnabled = (flags & 2) != 0;
    std::string error;
    const bool compiled = host.compile("fuzzed", source, error, "fuzzed.as");
    if (!compiled && !error.empty() && error.find("fuzzed") == std::string::npos &&
        error.rfind("Syntax error on extern", 0) != 0 && error.rfind("Syntax error in extern", 0) != 0 &&
        error != "No render() function")
        __builtin_trap();  // compile errors name the file
    if (compiled) host.callEntry("fuzzed", script::EntryKind::Render);
    return 0;
}
