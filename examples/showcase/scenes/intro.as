// The opening: starts the music, and the background drifts through hues, brightening with the "fade"
// curve and flashing with every kick (instrument 1 of the music).
extern float hue = 0.6;

void init() {
    startMusic("music\\showcase.mod");
    logPrint("showcase: intro prepared");
}

void begin() {
    musicSyncChannel(1);
    logPrint1f("showcase: intro begins at", getSceneStart());
}

// 0 to 1: how loud the last kick was, fading over a fifth of a second after it.
float kickFlash() {
    float age = 0, note = 0, volume = 0;
    if (musicChannelGetinfo(1, age, note, volume) == 0) return 0;
    float fade = max(0, 1 - age * 5);
    return volume / 64 * fade * fade;
}

void render(float t) {
    float r, g, b;
    hsv2rgb(fract(hue + t * 0.02), 0.6, 0.2 + 0.5 * getCurveData("fade") + 0.25 * kickFlash(), r, g, b);
    setClearColor(color(r, g, b, 1));
}

void end() { logPrint("showcase: intro ends"); }
