// The finale, from an include: a slow warm glow over the last seconds of the demo, flashing with the
// music's kick (watched since the intro).
void begin() { logPrint1f("showcase: finale from its include at", getSceneStart()); }

void render(float t) {
    float glow = t_wave(t - getSceneStart(), getSceneEnd() - getSceneStart());
    float age = 0, note = 0, volume = 0;
    float flash = 0;
    if (musicChannelGetinfo(1, age, note, volume) == 1) flash = volume / 64 * max(0, 1 - age * 5);
    setClearColor(color(0.3 + 0.5 * glow + 0.2 * flash, 0.15 + 0.2 * glow + 0.1 * flash, 0.1, 1));
}
