// A full-screen filter written for the 2_a and 2_b profiles, with the habits of its time: capitalised
// blocks, lower-case state names, macros as state values, pinned registers, flat vector initialisers,
// and a Direct3D 10 technique the player skips.
// expect-parameter: SourceTexture texture -
// expect-parameter: SourceSampler sampler -
// expect-parameter: TexelSize float2 -
// expect-parameter: Strength float -
// expect-technique: Blur 1
// expect-technique: BlurB 1
// expect-register: TexelSize 4
// expect-register: SourceSampler 1
// expect-state: Blur 0 SrcBlend 5
// expect-state: Blur 0 ZEnable 0
// expect-state: Blur 0 AlphaBlendEnable 1

#define BLEND_SOURCE SrcAlpha
#define BLEND_DEST InvSrcAlpha
#define TAP_COUNT 4

texture SourceTexture;
sampler SourceSampler : register(s1) = sampler_state
{
    Texture = (SourceTexture);
    AddressU = Clamp;
    AddressV = Clamp;
    MinFilter = Linear;
    MagFilter = Linear;
};

float2 TexelSize : register(c4) = {1.0 / 640.0, 1.0 / 480.0};
float Strength = 1.0;

static const float4 Taps[2] = { -1.5, -0.5, 0.5, 1.5,
                                 0.1, 0.4, 0.4, 0.1 };

float4 BlurPS(float2 uv : TEXCOORD0) : COLOR0
{
    float4 sum = 0;
    for (int k = 0; k < TAP_COUNT; k++)
        sum += tex2D(SourceSampler, uv + float2(Taps[0][k], 0) * TexelSize) * Taps[1][k];
    return sum * Strength;
}

Technique Blur
{
    Pass P0
    {
        PixelShader = compile ps_2_a BlurPS();
        zenable = false;
        alphablendenable = true;
        srcblend = BLEND_SOURCE;
        destblend = BLEND_DEST;
    }
}

technique BlurB
{
    pass P0
    {
        PixelShader = compile ps_2_b BlurPS();
    }
}

technique10 BlurDX10
{
    pass P0
    {
        SetPixelShader(CompileShader(ps_4_0, BlurPS()));
    }
}
