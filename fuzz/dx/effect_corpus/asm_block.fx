// An effect with an assembly shader in one technique: that technique cannot be drawn, the other can.
// expect-parameter: Tint float4 -
// expect-technique: Assembly 1
// expect-technique: Compiled 1
// expect-warning: asm_block.fx(15)

float4 Tint = {1, 0, 0, 1};

float4 TintPS() : COLOR { return Tint; }

technique Assembly
{
    pass P0
    {
        PixelShader = asm { ps_1_1 mov r0, c0 };
    }
}

technique Compiled
{
    pass P0 { PixelShader = compile ps_2_0 TintPS(); }
}
