// Indexed skinning with a bone palette of float4x3 matrices, one vertex shader per influence count
// chosen by an int parameter, as the skinned-mesh samples of the era did.
// expect-parameter: mWorldMatrixArray float4x3[26] WORLDMATRIXARRAY
// expect-parameter: mViewProj float4x4 VIEWPROJECTION
// expect-parameter: CurNumBones int -
// expect-parameter: lhtDir float4 LIGHTDIRECTION
// expect-parameter: vsArray VertexShader[4] -
// expect-technique: t0 1
// expect-initial: CurNumBones 2
// expect-initial: lhtDir 0 0 -1 0

static const int MAX_MATRICES = 26;
float4x3 mWorldMatrixArray[MAX_MATRICES] : WORLDMATRIXARRAY;
float4x4 mViewProj : VIEWPROJECTION;
int CurNumBones = 2;
float4 lhtDir : LIGHTDIRECTION = {0.0f, 0.0f, -1.0f, 0.0f};

struct VS_INPUT
{
    float4 Pos : POSITION;
    float4 BlendWeights : BLENDWEIGHT;
    float4 BlendIndices : BLENDINDICES;
    float3 Normal : NORMAL;
    float3 Tex0 : TEXCOORD0;
};

struct VS_OUTPUT
{
    float4 Pos : POSITION;
    float4 Diffuse : COLOR;
    float2 Tex0 : TEXCOORD0;
};

VS_OUTPUT VShade(VS_INPUT i, uniform int NumBones)
{
    VS_OUTPUT o;
    float3 Pos = 0.0f;
    float3 Normal = 0.0f;
    float LastWeight = 0.0f;

    // Vector-to-array casts, as the compiler of the era allowed them.
    float BlendWeightsArray[4] = (float[4])i.BlendWeights;
    int IndexArray[4] = (int[4])i.BlendIndices;

    for (int iBone = 0; iBone < NumBones - 1; iBone++)
    {
        LastWeight = LastWeight + BlendWeightsArray[iBone];
        Pos += mul(i.Pos, mWorldMatrixArray[IndexArray[iBone]]) * BlendWeightsArray[iBone];
        Normal += mul(i.Normal, (float3x3)mWorldMatrixArray[IndexArray[iBone]]) * BlendWeightsArray[iBone];
    }
    LastWeight = 1.0f - LastWeight;
    Pos += (mul(i.Pos, mWorldMatrixArray[IndexArray[NumBones - 1]]) * LastWeight);
    Normal += (mul(i.Normal, (float3x3)mWorldMatrixArray[IndexArray[NumBones - 1]]) * LastWeight);

    o.Pos = mul(float4(Pos.xyz, 1.0f), mViewProj);
    Normal = normalize(Normal);
    o.Diffuse = max(0.0f, dot(Normal, lhtDir.xyz));
    o.Tex0 = i.Tex0.xy;
    return o;
}

VertexShader vsArray[4] = { compile vs_2_0 VShade(1),
                            compile vs_2_0 VShade(2),
                            compile vs_2_0 VShade(3),
                            compile vs_2_0 VShade(4) };

technique t0
{
    pass p0
    {
        VertexShader = (vsArray[CurNumBones]);
    }
}
