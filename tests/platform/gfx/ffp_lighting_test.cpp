// Lighting of the fixed-function pipeline. Every light sits on the axis through the quad's centre, so the
// four vertices receive the same light and the picture is one flat colour that the Direct3D lighting
// formula gives directly: emissive + ambient terms + Σ attenuation × spot × (N·L) × diffuse.

#include "ffp_fixture.h"

namespace gfx::testing {
namespace {

// Zero-initialised, so ambient, specular, emissive and power are zero, and only the lights'
// diffuse term shows unless a test fills in more.
D3DMATERIAL9 whiteMaterial() {
    D3DMATERIAL9 m{};
    m.Diffuse = {1, 1, 1, 1};
    return m;
}

// Attenuation (1, 0, 0) gives 1 / (1 + 0·d + 0·d²) = 1 anywhere inside range 100, and the light's
// ambient and specular colours stay zero.
D3DLIGHT9 makeLight(D3DLIGHTTYPE type, D3DVECTOR position, D3DVECTOR direction) {
    D3DLIGHT9 l{};
    l.Type = type;
    l.Diffuse = {1, 1, 1, 1};
    l.Position = position;
    l.Direction = direction;
    l.Range = 100;
    l.Attenuation0 = 1;
    return l;
}

class Lighting : public FfpTest {
protected:
    void SetUp() override {
        FfpTest::SetUp();
        const D3DMATERIAL9 material = whiteMaterial();
        device->SetMaterial(&material);
        device->SetRenderState(D3DRS_LIGHTING, 1);
        // drawLitQuad always passes a vertex colour; with this off, the lighting reads only the
        // material set above.
        device->SetRenderState(D3DRS_COLORVERTEX, 0);
    }
    // Every call overwrites light slot 0, so a loop that calls this once per case only ever has
    // one light. The black clear makes an unlit or fully attenuated quad read 0.
    uint32_t litCentre(const D3DLIGHT9& light) {
        device->SetLight(0, &light);
        device->LightEnable(0, 1);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        drawLitQuad(1.0f, 0.5f);
        return centre();
    }
};

// Corner (±1, ±1, 0.5) seen from a light at (0, 0, -1.5): distance √6, N·L = 2 / √6.
const float kCornerDistance = std::sqrt(6.0f);
// Worked: corner (1, 1, 0.5) minus light (0, 0, -1.5) is (1, 1, 2), of length √6 ≈ 2.449. Against
// the normal (0, 0, -1) this gives ≈ 0.816, the same at all four corners.
const float kCornerNdotL = 2.0f / kCornerDistance;

// Per channel the result is light diffuse × material diffuse × cosine. For red that is 1 × 0.8 ×
// 0.707 ≈ 0.566, byte 144.
TEST_F(Lighting, DirectionalLightScalesTheDiffuseMaterialByTheCosine) {
    D3DLIGHT9 light = makeLight(D3DLIGHT_DIRECTIONAL, {}, {0, -1, 1});
    light.Diffuse = {1, 0.5f, 0.25f, 1};
    D3DMATERIAL9 material = whiteMaterial();
    material.Diffuse = {0.8f, 0.8f, 0.8f, 1};
    device->SetMaterial(&material);
    const float cosine = 1.0f / std::sqrt(2.0f);  // normal (0,0,-1) against the light's (0,1,-1)/√2
    expectRgb(litCentre(light), 0.8f * cosine, 0.4f * cosine, 0.2f * cosine, "directional");
}

TEST_F(Lighting, PointLightAttenuatesWithDistanceAndStopsAtItsRange) {
    struct Case {
        float a0, a1, a2, range;
    };
    // v per case: 0.816; then 1 / (0.5 × 2.449) × 0.816 ≈ 0.667; then 1 / 0.85 × 0.816 ≈ 0.961;
    // and 0 in the last case, since range 2 < √6.
    const Case cases[] = {{1, 0, 0, 100}, {0, 0.5f, 0, 100}, {0.25f, 0, 0.1f, 100}, {1, 0, 0, 2.0f}};
    for (const Case& c : cases) {
        D3DLIGHT9 light = makeLight(D3DLIGHT_POINT, {0, 0, -1.5f}, {});
        light.Attenuation0 = c.a0;
        light.Attenuation1 = c.a1;
        light.Attenuation2 = c.a2;
        light.Range = c.range;
        const float d = kCornerDistance;
        // Taken at the corner distance, because lighting runs per vertex and the centre pixel
        // interpolates four equal values.
        const float attenuation = d > c.range ? 0.0f : 1.0f / (c.a0 + c.a1 * d + c.a2 * d * d);
        const float v = attenuation * kCornerNdotL;
        expectRgb(litCentre(light), v, v, v,
                  "attenuation " + std::to_string(c.a0) + " " + std::to_string(c.a1) + " " +
                      std::to_string(c.a2) + " range " + std::to_string(c.range));
    }
}

TEST_F(Lighting, SpotLightFallsOffBetweenItsInnerAndOuterCone) {
    struct Case {
        float theta, phi, falloff;
    };
    // The corners are 35.26° off the spot's axis (rho = 2 / √6).
    const Case cases[] = {{1.5f, 2.0f, 1}, {0.5f, 1.5f, 1}, {0.5f, 1.5f, 2}, {0.2f, 0.4f, 1}};
    // Second case: inner = cos 0.25 ≈ 0.969 and outer = cos 0.75 ≈ 0.732, so spot = (0.816 −
    // 0.732) / 0.237 ≈ 0.357. Falloff 2 squares it to 0.128. The first case lies inside the inner
    // cone (1) and the last outside the outer (0).
    for (const Case& c : cases) {
        D3DLIGHT9 light = makeLight(D3DLIGHT_SPOT, {0, 0, -1.5f}, {0, 0, 1});
        light.Theta = c.theta;
        light.Phi = c.phi;
        light.Falloff = c.falloff;
        const float rho = kCornerNdotL, inner = std::cos(c.theta / 2), outer = std::cos(c.phi / 2);
        const float spot = rho > inner    ? 1.0f
                           : rho <= outer ? 0.0f
                                          : std::pow((rho - outer) / (inner - outer), c.falloff);
        const float v = spot * kCornerNdotL;
        expectRgb(litCentre(light), v, v, v,
                  "theta " + std::to_string(c.theta) + " phi " + std::to_string(c.phi));
    }
}

// Worked: the ambient light is 64/255 + 0.2 ≈ 0.451, times the material ambient (0.5, 1, 0). Add
// diffuse 0.25 × N·L 1, then emissive blue 0.25. That gives red ≈ 0.476, green ≈ 0.701 and blue
// 0.5.
TEST_F(Lighting, AmbientAndEmissiveAddUpWithTheLights) {
    D3DMATERIAL9 material = whiteMaterial();
    material.Ambient = {0.5f, 1, 0, 1};
    material.Emissive = {0, 0, 0.25f, 1};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_AMBIENT, 0xff404040u);
    D3DLIGHT9 light = makeLight(D3DLIGHT_DIRECTIONAL, {}, {0, 0, 1});
    light.Diffuse = {0.25f, 0.25f, 0.25f, 1};
    light.Ambient = {0.2f, 0.2f, 0.2f, 1};
    const float ambient = 64 / 255.0f + 0.2f;
    expectRgb(litCentre(light), 0.5f * ambient + 0.25f, ambient + 0.25f, 0.25f + 0.25f,
              "ambient and emissive");
}

TEST_F(Lighting, MaterialSourcesPickVertexColoursOrTheMaterial) {
    // The white light shines straight at the quad, so N·L is 1 and each case's pixel is its
    // diffuse source, unscaled.
    device->SetRenderState(D3DRS_COLORVERTEX, 1);
    D3DLIGHT9 light = makeLight(D3DLIGHT_DIRECTIONAL, {}, {0, 0, 1});
    device->SetLight(0, &light);
    device->LightEnable(0, 1);
    struct Case {
        DWORD diffuseSource;
        float r, g, b;
    };
    // Vertex diffuse 0x336699; the material's diffuse is white.
    const Case cases[] = {{D3DMCS_COLOR1, 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f},
                          {D3DMCS_MATERIAL, 1, 1, 1},
                          {D3DMCS_COLOR2, 1, 1, 1}};  // no specular colour in the vertex: the material
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.diffuseSource);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        drawLitQuad(1.0f, 0.5f, 0xff336699u);
        expectRgb(centre(), c.r, c.g, c.b, "source " + std::to_string(c.diffuseSource));
    }
}

TEST_F(Lighting, SpecularHighlightOnlyWhenEnabled) {
    D3DMATERIAL9 material = whiteMaterial();
    material.Diffuse = {0.25f, 0.25f, 0.25f, 1};
    material.Specular = {1, 0.5f, 0, 1};
    material.Power = 4;
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LOCALVIEWER, 0);
    D3DLIGHT9 light = makeLight(D3DLIGHT_DIRECTIONAL, {}, {0, 0, 1});
    light.Specular = {0.5f, 0.5f, 0.5f, 1};
    // Light and (distant) viewer both straight in front: N·H = 1, so the highlight is Ls × Ms.
    expectRgb(litCentre(light), 0.25f, 0.25f, 0.25f, "specular off");
    device->SetRenderState(D3DRS_SPECULARENABLE, 1);
    expectRgb(litCentre(light), 0.25f + 0.5f, 0.25f + 0.25f, 0.25f, "specular on");
    // A local viewer sees each corner (±1, ±1, 0.5) from the origin: H = norm(L + norm(-corner)).
    device->SetRenderState(D3DRS_LOCALVIEWER, 1);
    // Corner (1, 1, 0.5) has length 1.5. The other corners differ only in the signs of x and y,
    // which N·H ignores.
    const float toViewer[3] = {-1 / 1.5f, -1 / 1.5f, -0.5f / 1.5f};
    const float h[3] = {toViewer[0], toViewer[1], toViewer[2] - 1};  // L = (0, 0, -1)
    // Worked: h ≈ (−0.667, −0.667, −1.333) with length ≈ 1.633, so N·H ≈ 0.816 and its fourth
    // power ≈ 0.444. Red is then ≈ 0.472 and green ≈ 0.361.
    const float NdotH = -h[2] / std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    const float highlight = std::pow(NdotH, 4.0f);
    expectRgb(litCentre(light), 0.25f + 0.5f * highlight, 0.25f + 0.25f * highlight, 0.25f, "local viewer");
}

TEST_F(Lighting, UnlitVerticesKeepTheirColour) {
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    drawLitQuad(1.0f, 0.5f, 0xff336699u);
    expectRgb(centre(), 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, "unlit");
}

}  // namespace
}  // namespace gfx::testing
