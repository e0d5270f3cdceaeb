// The finale, from an include: a slow warm glow over the last seconds of the demo.
void begin() { logPrint1f("showcase: finale from its include at", getSceneStart()); }

void render(float t) {
    float glow = t_wave(t - getSceneStart(), getSceneEnd() - getSceneStart());
    setClearColor(color(0.3 + 0.5 * glow, 0.15 + 0.2 * glow, 0.1, 1));
}
