// Shared declarations, included by the shader-model 3 effects.
shared float4x4 ViewProjection : VIEWPROJECTION;
float4x4 WorldMatrix : World;

float3 Lambert(float3 n, float3 l, float3 color) { return color * saturate(dot(n, l)); }
