// The opening: the background drifts through hues, brightening with the "fade" curve.
extern float hue = 0.6;

void init() { logPrint("showcase: intro prepared"); }

void begin() { logPrint1f("showcase: intro begins at", getSceneStart()); }

void render(float t) {
    float r, g, b;
    hsv2rgb(fract(hue + t * 0.02), 0.6, 0.2 + 0.5 * getCurveData("fade"), r, g, b);
    setClearColor(color(r, g, b, 1));
}

void end() { logPrint("showcase: intro ends"); }
