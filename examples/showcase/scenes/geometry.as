// Geometry: a lit teapot turning under extruded text, a ring of crystals loaded from a .x file and drawn
// as one render block, a ring of glowing billboards that turn as they circle, and a trail following a
// looping point.
mesh pot;
mesh title;
mesh crystal;
renderBlock crystals;
trails trail;
vectorN ring;
vectorN angles;

void init() {
    pot = createTeapot();
    title = createText("DEMOPLAYER", "Arial", 0.25);
    crystal = createMeshFromFile("meshes\\crystal.x");
    crystals = createRenderBlock();
    for (int i = 0; i < 10; i++) {
        float a = 6.2831853 * i / 10;
        crystals.addObject(crystal, 0, vector3(3.6 * cos(a), 0.3 * sin(a * 2), 3.6 * sin(a)),
                           vector3(0, 0, 0), vector3(0.3, 1, 0.1), a, vector3(0.35, 0.35, 0.35));
    }
    for (int i = 0; i < 24; i++) {
        ring.push_back(0); ring.push_back(0); ring.push_back(0);
        angles.push_back(0);
    }
    logPrint("showcase: geometry prepared");
}

void render(float t) {
    float local = t - getSceneStart();
    // A camera of its own, slowly circling, over whatever the camera path left.
    setCameraUp(vector3(0, 1, 0));
    setCameraTarget(vector3(0, 0.4, 0));
    setCameraPos(vector3(7 * sin(local * 0.15), 2.2, -7 * cos(local * 0.15)));
    setCameraPerspective(45, 1, 0.1, 100);
    clearZBuffer();
    // Untextured: every colour is the lit vertex colour.
    textureOp_customColorStage(0, 2, 0, 0, 1);
    light sun;
    sun.type = 3;
    sun.diffuse = color(1, 0.9, 0.8, 1);
    sun.direction = vector3(-0.4, -0.7, 1);
    sun.bind(0);
    setGlobalAmbient(color(0.15, 0.15, 0.2, 1));
    material m;
    m.diffuse = color(0.9, 0.55, 0.3, 1);
    m.ambient = color(1, 1, 1, 1);
    m.setCurrent(1);

    matrix4 spin;
    spin.rotateAxis(vector3(0, 1, 0), local * 0.7);
    setWorldMatrix(spin);
    pot.draw();

    // The text: about six units long at em size 1, so halved and centred above the pot.
    matrix4 size; size.scaling(vector3(0.5, 0.5, 0.5));
    matrix4 place; place.translation(vector3(-1.5, 1.4, 0));
    matrix4 textWorld = size * place;
    setWorldMatrix(textWorld);
    title.draw();

    // The crystals turn as one about the pot; the block culls those behind the camera and draws the rest
    // far to near.
    material ice;
    ice.diffuse = color(0.45, 0.75, 1, 1);
    ice.ambient = color(1, 1, 1, 1);
    ice.setCurrent(1);
    matrix4 turn;
    turn.rotateAxis(vector3(0, 1, 0), -local * 0.4);
    setWorldMatrix(turn);
    crystals.draw(1, -1);

    matrix4 still; still.identity();
    setWorldMatrix(still);
    for (int i = 0; i < 24; i++) {
        float a = 6.2831853 * i / 24 + local * 0.3;
        ring.set3(i, 2.6 * cos(a), 0.2 * sin(a * 3 + local), 2.6 * sin(a));
        angles.set(i, local * 2 + i * 0.5);
    }
    blendOp_additiveBlendingFactor(0.5);
    textureOp_customColorStage(0, 2, 0, 0, 1);
    drawBillboardsWithAngles(ring, angles, 0.1, 1);
    blendOp_null();

    trail.registerTimePosition(0, t, vector3(3 * sin(local * 1.3), 1 + 0.8 * sin(local * 2.1), 3 * cos(local * 1.7)));
    trail.draw(0.08, t, 40, 1.5);
    // The scenes after this one draw their textures with the stage's usual operation.
    textureOp_null();
}
