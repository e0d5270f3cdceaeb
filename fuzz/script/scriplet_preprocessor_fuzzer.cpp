// Scriplets come from demo packages: the preprocessor must survive any bytes, and what it accepts must
// keep its promises (an enum's value names one of its items; rewriting never adds rows, so the
// compiler's row numbers stay within the file's).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/preprocessor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the options and a scene name with or without directories.
    uint8_t flags = data[0];
    std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    script::PreprocessOptions options;
    options.assertsEnabled = (flags & 1) != 0;
    options.traceEnabled = (flags & 2) != 0;
    std::string module = (flags & 4) ? "fx\\sub\\\"scene\"" : "scene";

    script::PreprocessResult out;
    std::string error;
    if (!script::preprocess(source, module, options, out, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    for (const script::ExternVariable& v : out.externs) {
        if (v.type == "enum" && v.enumItems.count(v.value) == 0) __builtin_trap();
    }
    auto rows = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    if (rows(out.text) > rows(source) + 1) __builtin_trap();  // + 1: a last assertion line gains a line end
    return 0;
}
