// Lettering: a bitmap font (an atlas picture and its .mini description) writes a title, a wrapped block
// and a turning ring of text; sprites cut from a 4-cell and a 9-cell atlas circle it. The pictures are
// drawn by tools/showcase_art: light on black, so everything here is added to the frame.
font pixel;
texture atlas4;
texture atlas9;
vectorN inner;
vectorN innerCells;
vectorN outer;
vectorN outerCells;

void init() {
    pixel = createFontFromFile("fonts\\pixel");
    atlas4 = createTextureFromFile("sprites\\atlas4.png");
    atlas9 = createTextureFromFile("sprites\\atlas9.png");
    for (int i = 0; i < 8; i++) {
        inner.push_back(0); inner.push_back(0); inner.push_back(0);
        innerCells.push_back(i % 4);
    }
    for (int i = 0; i < 18; i++) {
        outer.push_back(0); outer.push_back(0); outer.push_back(0);
        outerCells.push_back(i % 9);
    }
    logPrint("showcase: lettering prepared");
}

void render(float t) {
    float local = t - getSceneStart();
    setCameraUp(vector3(0, 1, 0));
    setCameraTarget(vector3(0, 0, 0));
    setCameraPos(vector3(0, 0, -10));
    // The frame's own shape, so the ring of text stays round.
    int w = 4, h = 3;
    getRenderTargetSize(w, h);
    setCameraPerspective(45, float(w) / float(h), 0.1, 100);
    clearZBuffer();
    matrix4 still; still.identity();
    setWorldMatrix(still);
    drawOp_enableZwrite(0);
    textureOp_null();
    blendOp_additiveBlendingFactor(1.0);

    // A glyph is 1.5 font units wide and the pen moves 1.8 a letter: ten letters at size 0.26 span
    // 9 · 1.8 · 0.26 between the first and last centres. '^' starts a line of the block.
    pixel.drawString(vector3(-2.1, 1.9, 0), 0.26, "DEMOPLAYER");
    pixel.drawTextBlock(vector3(-2.45, 0.2, 0), vector3(0, 0, 0), vector3(40, 6, 0), 0.16, 0, 2.4,
                        "BITMAP TEXT^FROM AN ATLAS^AND ITS .MINI FILE");
    // About 84 letters make a full turn at this radius and size; the ring stops short of one in any case.
    string ring = "* SPRITE ATLASES * FOUR AND NINE CELLS * BITMAP FONT * ATLAS AND .MINI DESCRIPTION ";
    pixel.drawStringCircle(vector3(0, 0.2, 0), 0.14, 3.4, local * 0.4, ring);

    // Four-cell sprites on a small ring, nine-cell ones on a wide tilted ring, nearest drawn last.
    for (int i = 0; i < 8; i++) {
        float a = 6.2831853 * i / 8 - local * 0.8;
        inner.set3(i, 1.2 * cos(a), -2.2 + 0.35 * sin(a), 1.2 * sin(a));
    }
    for (int i = 0; i < 18; i++) {
        float a = 6.2831853 * i / 18 + local * 0.3;
        outer.set3(i, 4.4 * cos(a), 0.2 + 1.2 * sin(a), 2 * sin(a));
    }
    atlas4.setCurrent(0);
    drawBillboardsSubTex(inner, 4, innerCells, 0.35, 1);
    atlas9.setCurrent(0);
    drawBillboardsSubTex(outer, 9, outerCells, 0.4, 1);
    atlas9.removeCurrent(0);

    blendOp_null();
    drawOp_enableZwrite(1);
}
