// Widening rings over a procedural stripe pattern: the effect's time and pattern are set every frame
// and its pass runs around the scene's drawing.
effect rings;
texture stripes;

void init() {
    rings = createEffectFromFile("fx\\rings.fx");
    stripes = generateProceduralTextureFromFile("fx/rings.fx", "Stripes", "", 64, 64);
    logPrint1i("showcase: rings effect valid", rings.isValid());
    logPrint1i("showcase: rings technique", rings.validateTechnique("Rings"));
}

void render(float t) {
    if (rings.isValid() == 0) return;
    rings.setTechnique("Rings");
    rings.setParamFloat("Time", t);
    rings.setParamTexture("Pattern", stripes);
    uint passes = 0;
    rings.begin(passes, 0);
    for (uint p = 0; p < passes; p++) {
        rings.beginPass(p);
        rings.endPass();
    }
    rings.end();
}
