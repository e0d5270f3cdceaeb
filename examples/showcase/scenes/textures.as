// Textures: the loader's bar picture loaded from the package, clouds of tiling Perlin noise softened by
// a blur along the rows, both drawn into a screen-sized render target by a scene function, that panel shown on the
// right, and the whole frame given a glow by the post-processing blur.
texture picture;
texture clouds;
texture panel;
texture glowA;
texture glowB;
postProcess glow;

void init() {
    picture = createTextureFromFile("loader_bar.jpg");
    clouds = createTexture(128, 128);
    clouds.noise(3, 4);
    // Only across: rows wrap around (edge mode), so the clouds still tile when drawn twice over.
    clouds.blur(3, 0, 1);
    int w = 0, h = 0;
    getRenderTargetSize(w, h);
    panel = createRenderTarget(w, h);
    glowA = createRenderTarget(w, h);
    glowB = createRenderTarget(w, h);
    glow = createBlur(w, h, 0.5);
    logPrint("showcase: textures prepared");
}

// Called by name through renderToTexture: the clouds over the whole target, the picture across it.
void drawPanel() {
    setSamplerState(0, 1);
    setSamplerRepeatStyle(0, 0);
    clouds.renderRegionOverlay(0, 0, 1, 1, 0, 0, 2, 2);
    blendOp_blend(0.8);
    picture.renderRegionOverlay(0, 0.3, 0.9, 0.15, 0, 0, 1, 1);
}

void preRender(float t) { panel.renderToTexture("textures", "drawPanel", color(0, 0, 0, 1)); }

void render(float t) {
    // The panel opens over the scene's first second.
    float grow = t - getSceneStart();
    if (grow > 1) grow = 1;
    panel.renderRegionOverlay(0.22, -0.05, 0.4 * grow, 0.5 * grow, 0, 0, 1, 1);
}

void postRender(float t) {
    blendOp_additiveBlendingFactor(1.0);
    glow.executePostProcess(glowA, glowB, 0.04);
    blendOp_additiveBlendingFactor(0.25);
    glowA.renderOverlay(0, 0);
}
