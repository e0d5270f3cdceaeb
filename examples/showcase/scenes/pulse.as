// From the "drop" tag on (it overrides the start written in the description): counts bars of eight
// half-second beats in the log, and shows the music's spectrum as sixteen bars along the bottom of the
// frame, low notes on the left. The bars are screen overlays, so they sit on the bottom edge whatever the
// camera and the frame's shape.
float lastBeat = -1;
texture bar;

void init() { bar = createTextureFromFile("sprites\\bar.png"); }

void begin() { logPrint1f("showcase: pulse starts at the drop tag,", getTimeTag("drop")); }

void render(float t) {
    float sinceDrop = t - getSceneStart();
    float beat = floor(sinceDrop * 2);
    if (beat != lastBeat) {
        lastBeat = beat;
        if (mod(beat, 8) == 0) logPrint1i("showcase: bar", floatToInt(beat / 8));
    }

    // Overlay positions are the centre's offset from the frame's centre and the size, in frame fractions.
    for (int i = 0; i < 16; i++) {
        // The bands' loudness falls steeply with pitch; the square root keeps the high ones visible.
        float level = min(1, sqrt(musicGetSpectrumInfo(i, 16)) * 0.9);
        float height = 0.02 + level * 0.2;
        bar.renderRegionOverlay(-0.5 + (i + 0.5) / 16, 0.5 - height / 2, 0.6 / 16, height, 0, 0, 1, 1);
    }
}
