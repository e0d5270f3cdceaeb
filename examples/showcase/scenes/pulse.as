// From the "drop" tag on (it overrides the start written in the description), counts bars of eight
// half-second beats in the log.
float lastBeat = -1;

void begin() { logPrint1f("showcase: pulse starts at the drop tag,", getTimeTag("drop")); }

void render(float t) {
    float sinceDrop = t - getSceneStart();
    float beat = floor(sinceDrop * 2);
    if (beat != lastBeat) {
        lastBeat = beat;
        if (mod(beat, 8) == 0) logPrint1i("showcase: bar", floatToInt(beat / 8));
    }
}
