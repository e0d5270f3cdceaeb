// A lit, textured object in the manner of the first shader-model 1 effects.
// expect-parameter: WorldViewProjection float4x4 WorldViewProjection
// expect-parameter: World float4x4 WORLD
// expect-parameter: LightDir float3 Direction
// expect-parameter: MaterialColor float4 Diffuse
// expect-parameter: Ambient float -
// expect-parameter: DiffuseTexture texture -
// expect-parameter: DiffuseSampler sampler2D -
// expect-annotation: LightDir UIName Light direction
// expect-annotation: Ambient UIMax 1
// expect-shared: WorldViewProjection
// expect-technique: Basic 2
// expect-technique: NoTexture 1
// expect-initial: MaterialColor 1 0.5 0.25 1
// expect-initial: Ambient 0.2

shared float4x4 WorldViewProjection : WorldViewProjection;
float4x4 World : WORLD;
float3 LightDir : Direction < string UIName = "Light direction"; string Space = "World"; > = {0.577, -0.577, 0.577};
float4 MaterialColor : Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
float Ambient < string UIWidget = "slider"; float UIMin = 0.0; float UIMax = 1.0; > = 0.2;

texture DiffuseTexture < string ResourceName = "default_color.dds"; >;
sampler2D DiffuseSampler = sampler_state
{
    Texture = <DiffuseTexture>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Point;
    AddressU = Wrap;
    AddressV = Clamp;
};

struct VS_INPUT
{
    float4 Position : POSITION;
    float3 Normal : NORMAL;
    float2 Tex : TEXCOORD0;
};

struct VS_OUTPUT
{
    float4 Position : POSITION;
    float4 Diffuse : COLOR0;
    float2 Tex : TEXCOORD0;
};

VS_OUTPUT BasicVS(VS_INPUT In, uniform bool bTexture)
{
    VS_OUTPUT Out;
    Out.Position = mul(In.Position, WorldViewProjection);
    float3 n = normalize(mul(In.Normal, (float3x3)World));
    Out.Diffuse = MaterialColor * (Ambient + max(0, dot(n, -LightDir)));
    Out.Tex = bTexture ? In.Tex : float2(0, 0);
    return Out;
}

float4 BasicPS(float4 Diffuse : COLOR0, float2 Tex : TEXCOORD0) : COLOR
{
    return Diffuse * tex2D(DiffuseSampler, Tex);
}

technique Basic
{
    pass Solid
    {
        VertexShader = compile vs_1_1 BasicVS(true);
        PixelShader = compile ps_1_1 BasicPS();
        ZEnable = true;
        ZWriteEnable = true;
        CullMode = CCW;
        AlphaBlendEnable = false;
    }
    pass Glow
    {
        VertexShader = compile vs_1_1 BasicVS(true);
        PixelShader = compile ps_1_4 BasicPS();
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = One;
        ZWriteEnable = false;
    }
}

technique NoTexture
{
    pass P0
    {
        VertexShader = compile vs_1_1 BasicVS(false);
        PixelShader = NULL;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = Diffuse;
        AlphaOp[0] = SelectArg1;
        AlphaArg1[0] = Diffuse;
        ColorOp[1] = Disable;
    }
}
