// Widening rings over a procedural stripe pattern, drawn with an effect on a camera-facing quad behind
// everything else in the layer, brighter on every kick of the music. The camera is the scene's own: the
// quad faces the camera the scripts set, and the scenes drawn after it set theirs.
effect rings;
texture stripes;
vertexBuffer quad;

void init() {
    rings = createEffectFromFile("fx\\rings.fx");
    stripes = generateProceduralTextureFromFile("fx/rings.fx", "Stripes", "", 64, 64);
    quad = createTexturedQuad();
    logPrint1i("showcase: rings effect valid", rings.isValid());
    logPrint1i("showcase: rings technique", rings.validateTechnique("Rings"));
}

void render(float t) {
    if (rings.isValid() == 0) return;
    float age = 0, note = 0, volume = 0;
    float kick = 0;
    if (musicChannelGetinfo(1, age, note, volume) == 1) kick = volume / 64 * max(0, 1 - age * 4);
    rings.setTechnique("Rings");
    rings.setParamFloat("Time", t);
    rings.setParamFloat("Kick", kick);
    rings.setParamTexture("Pattern", stripes);
    setCameraUp(vector3(0, 1, 0));
    setCameraTarget(vector3(0, 0, 0));
    setCameraPos(vector3(0, 0, -10));
    setCameraPerspective(45, 1, 0.1, 100);
    drawOp_enableZwrite(0);
    quad.draw2DWithEffect(vector3(0, 0, 0), 4, rings);
    drawOp_enableZwrite(1);
}
