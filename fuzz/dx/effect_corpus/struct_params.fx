struct Light { float3 dir; float4 colour; };
Light light = { {0, 0, 1}, {1, 0.2, 0.6, 1} };
struct Spot { float w; float3 p[2]; texture t; };
Spot spots[2];
float4 PassVS(float4 p : POSITION) : POSITION { return p; }
float4 LightPS() : COLOR { return light.colour * light.dir.z + spots[1].p[1].x; }
technique T { pass P { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 LightPS(); } }
