// From the "drop" tag on (it overrides the start written in the description): counts bars of eight
// half-second beats in the log, and shows the music's spectrum as sixteen bars along the bottom of the
// frame, low notes on the left.
float lastBeat = -1;
line bar;

void begin() { logPrint1f("showcase: pulse starts at the drop tag,", getTimeTag("drop")); }

void render(float t) {
    float sinceDrop = t - getSceneStart();
    float beat = floor(sinceDrop * 2);
    if (beat != lastBeat) {
        lastBeat = beat;
        if (mod(beat, 8) == 0) logPrint1i("showcase: bar", floatToInt(beat / 8));
    }

    // A camera of its own, ten units back, so the bars stand on the bottom of the frame.
    setCameraUp(vector3(0, 1, 0));
    setCameraTarget(vector3(0, 0, 0));
    setCameraPos(vector3(0, 0, -10));
    setCameraPerspective(45, 1, 0.1, 100);
    int w = 4, h = 3;
    getRenderTargetSize(w, h);
    float halfHeight = 4.14, halfWidth = halfHeight * w / h;  // what the lens sees at the origin
    float step = 2 * halfWidth / 16;
    for (int i = 0; i < 16; i++) {
        // The bands' loudness falls steeply with pitch; the square root keeps the high ones visible.
        float level = min(1, sqrt(musicGetSpectrumInfo(i, 16)) * 0.9);
        float x = -halfWidth + (i + 0.5) * step;
        bar.draw(vector3(x, -halfHeight, 0), vector3(x, -halfHeight + level * 1.8, 0), color(1, 0.85, 0.4, 1),
                 floatToInt(w / 16.0 * 0.6));
    }
}
