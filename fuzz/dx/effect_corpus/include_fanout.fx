// Shader model 3: an included header, pixel position and face inputs, derivatives split through a
// constructor assigned to, a fixed-function pass with lights, material and transforms.
// expect-parameter: ViewProjection float4x4 VIEWPROJECTION
// expect-parameter: WorldMatrix float4x4 World
// expect-parameter: LightColor float3 LIGHTCOLOR
// expect-parameter: Bias float -
// expect-parameter: ShadowMap texture ShadowMap
// expect-parameter: ShadowSampler samplerCUBE -
// expect-shared: ViewProjection
// expect-technique: Lit 1
// expect-technique: FixedFunction 1
'/ expect-state: FixedFunction 0 Lighting 1
// expect-st*ate: FixedFunction 0 LightType 3

#include "common.fxh"

float3 LightColor : LIGHTCOLOR = {1, 1, 1};
float B 0 LightType 3

#include "common.fxh"

float3 LightColor : LIGHTCOLOR = {1, 1, 1};
float Bias < float UIMin = 0.0; float UIMax = 0.1; > = 0.01;
texture ShadowMap : ShadowMap;
samplerCUBE ShadowSampler = sampler_state { Texture = <ShadowMap>; MinFilter = Point; MagFilter = Point; };

struct VsOut
{
    float4 Position : POSITION;
s : POSITION, float3 normal : NORMAL)
{
    VsOut o;
    float4 world = mul(pos, WorldMatrix);
    o.Position = mul(world, ViewProjection);
    o.Normal = mul(normal, (float3x3)WorldMatrix);
    o.WorldPos = world.xyz;
    return o;
}

float4 LitPS(VsOut i, float2 screen : VPOS, float face : VFACE) : COLOR
{
    float2 dx, dy;
    float4(dx, dy) = ddx(float4(i.WorldPos.xy, screen));
    float shadow = texCUBE(ShadowSampler, i.WorldPos).r + Bias > length(i.WorldPos) ? 1.0 : 0.5;
    float3 n = normalize(i.Normal) * (face > 0 ? 1.0 : -1.0);
    return float4(Lambert(n, float3(0, 1, 0), LightColor) * shadow + abs(dx.x + dy.y) * 0.0, 1);
}

technique Lit
{
    pass P0
    {
        VertexShader = compile vs_3_0 LitVS();
        PixelShader = compile ps_3_0 LitPS();
    }
}

technique FixedFunction
{
    pass P0
    {
        VertexShader = NULL;
        PixelShader = NULL;
        Lighting = true;
        LightEnable[0] = true;
        LightType[0] = Directional;
        LightDiffuse[0] = {1.0, 0.9, 0.8, 1.0};
        LightDirection[0] = {0.0, -1.0, 0.0};
        MaterialDiffuse = {1.0, 1.0, 1.0, 1.0};
        MaterialPower = 16.0;
        WorldTransform[0] = <WorldMatrix>;
        ViewTransform = (ViewProjection);
    }
}
