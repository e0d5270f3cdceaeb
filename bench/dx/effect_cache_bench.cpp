// Starting a demo of 20 effects with the compiled-shader cache warm (every shader found on disk, as on a
// second start) against a cold start (every shader translated from HLSL). Both create the same effects
// on the same device; only the cache differs. Goal: the warm start at least 10 times faster.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/interleaved_ratio.h"
#include "common/llvmpipe_threads.h"
#include "platform/dx/effect.h"
#include "platform/dx/shader_cache.h"
#include "platform/gfx/device.h"
#include "platform/os/gl_context.h"

namespace {

constexpr int kEffects = 20;

// Effect n of the demo: a lit, textured object whose constants differ per effect, so no two share a
// shader.
std::string effectSource(int n) {
    const std::string k = std::to_string(n);
    return "float4x4 WorldViewProjection : WorldViewProjection;\n"
           "float4x4 World : World;\n"
           "float3 LightDir = {0.5, -0.5, 0.5};\n"
           "texture Tex; sampler2D S = sampler_state { Texture = <Tex>; MinFilter = Linear; };\n"
           "struct VO { float4 p : POSITION; float3 n : TEXCOORD1; float2 uv : TEXCOORD0; };\n"
           "VO VS(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0) {\n"
           "  VO o; o.p = mul(p, WorldViewProjection); o.n = mul(n, (float3x3)World) * " +
           k +
           ".0;\n"
           "  o.uv = uv * " +
           k +
           ".5; return o; }\n"
           "float4 PS(VO i) : COLOR { float l = saturate(dot(normalize(i.n), -LightDir));\n"
           "  return tex2D(S, i.uv) * (l + 0.0" +
           k +
           "); }\n"
           "technique T { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } "
           "}\n";
}

}  // namespace

int main() {
    bench::rasterizeOnCallingThread();
    std::string error;
    const std::unique_ptr<os::GlContext> context = os::createHeadlessContext(error);
    if (!context) return std::fprintf(stderr, "effect_cache_bench: %s\n", error.c_str()), 1;
    gfx::Device* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = params.BackBufferHeight = 64;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    if (FAILED(gfx::createDevice(*context, params, &device))) return std::fprintf(stderr, "no device\n"), 1;

    std::vector<std::string> sources;
    for (int n = 0; n < kEffects; ++n) sources.push_back(effectSource(n));
    char pattern[] = "/tmp/dp-effect-cache-XXXXXX";
    const std::string directory = mkdtemp(pattern);

    auto start = [&](dx::ShaderCache& cache) {
        for (const std::string& source : sources) {
            std::vector<std::string> errors;
            auto effect = dx::Effect::create(*device, source, "demo.fx", {}, &cache, errors);
            if (!effect)
                std::fprintf(stderr, "effect_cache_bench: %s\n", errors.empty() ? "?" : errors[0].c_str());
        }
    };
    {
        dx::ShaderCache fill(directory);  // the first start writes the disk cache
        start(fill);
    }
    const bench::Side warm{"warm start (disk cache)", [&](int64_t runs) {
                               for (int64_t i = 0; i < runs; ++i) {
                                   dx::ShaderCache cache(directory);
                                   start(cache);
                               }
                           }};
    const bench::Side cold{"cold start (translating)", [&](int64_t runs) {
                               for (int64_t i = 0; i < runs; ++i) {
                                   dx::ShaderCache cache("-");
                                   start(cache);
                               }
                           }};
    bench::Plan plan;
    plan.clock = bench::Clock::ThreadCpu;
    plan.repetitions = 20;
    plan.batchSeconds = 0.2;
    // The ratio is warm over cold; the goal asks the warm start to take at most a tenth of the cold one.
    bench::measureRatio("dx: warm start of 20 effects vs cold", warm, cold, plan, bench::Goal::atMost(0.1));
    std::error_code ec;
    std::filesystem::remove_all(directory, ec);
    device->Release();
    return 0;
}
