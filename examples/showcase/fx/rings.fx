// Rings that widen with time over a striped pattern, brighter on the music's kick; the pattern itself is
// made by the texture shader Stripes below (generateProceduralTextureFromFile).

float4x4 WorldViewProjection : WorldViewProjection;
float Time < string UIName = "Seconds"; > = 0.0;
float Kick < string UIName = "Kick flash"; > = 0.0;
float4 RingColor : Diffuse = {1.0, 0.6, 0.2, 1.0};

texture Pattern;
sampler2D PatternSampler = sampler_state
{
    Texture = <Pattern>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Wrap;
    AddressV = Wrap;
};

struct VS_OUTPUT
{
    float4 Position : POSITION;
    float2 Tex : TEXCOORD0;
};

VS_OUTPUT RingsVS(float4 pos : POSITION, float2 tex : TEXCOORD0)
{
    VS_OUTPUT o;
    o.Position = mul(pos, WorldViewProjection);
    o.Tex = tex;
    return o;
}

float4 RingsPS(float2 tex : TEXCOORD0) : COLOR
{
    float d = length(tex - 0.5);
    float ring = 0.5 + 0.5 * sin(d * 40.0 - Time * 4.0);
    // Fading out towards the quad's edge, so its corners never show.
    float edge = saturate(1.0 - d * 2.0);
    return RingColor * ring * edge * (0.35 + 0.65 * Kick) * tex2D(PatternSampler, tex * 4.0);
}

float4 Stripes(float3 pos : POSITION, float3 size : PSIZE) : COLOR
{
    float s = step(0.5, frac(pos.x * 8.0));
    return float4(0.6 + 0.4 * s, 0.6 + 0.4 * s, 0.6 + 0.4 * s, 1.0);
}

technique Rings
{
    pass P0
    {
        VertexShader = compile vs_2_0 RingsVS();
        PixelShader = compile ps_2_0 RingsPS();
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        CullMode = None;
    }
}
