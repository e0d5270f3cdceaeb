// Lights, materials and light schemes: what reaches the device and the bookkeeping scripts query.

#include "render/light_schemes.h"
#include "render_fixture.h"

namespace render::testing {
namespace {

// Fixture that reads light slots back from the device, so tests check what bind and enable
// actually sent and not only what scripts record.
class Lights : public RenderApiTest {
protected:
    void SetUp() override {
        RenderApiTest::SetUp();
        // Light schemes live in shared render state, so clearing them keeps one test's named
        // schemes out of the next.
        renderState.lightSchemes.clear();
    }
    D3DLIGHT9 deviceLight(DWORD index) const {
        D3DLIGHT9 light{};
        // A failed GetLight is reported as a test failure, but the zero-filled light is still
        // returned, so later checks compare against zeros.
        EXPECT_EQ(device->GetLight(index, &light), D3D_OK);
        return light;
    }
    bool deviceLightOn(DWORD index) const {
        int32_t on = 0;
        // on starts at 0, so a slot whose enable state the call does not fill in reads as off.
        device->GetLightEnable(index, &on);
        return on != 0;
    }
};

TEST_F(Lights, BindGivesUnattenuatedPointLightsConstantStrengthOne) {
    // Before bind the light reads type 1, attenuation0 0 and range 0. Binding the point light
    // raises attenuation0 to 1, while the type-3 light stays at 0, giving "1 0 0;1;0;".
    EXPECT_EQ(
        run("light l; record('' + l.type + ' ' + l.attenuation0 + ' ' + l.range);"
            " l.position = vector3(1, 2, 3); l.diffuse = color(1, 0.5, 0, 1); l.bind(2);"
            " record('' + l.attenuation0);"
            " light d; d.type = 3; d.direction = vector3(0, -1, 0); d.bind(5); record('' + d.attenuation0);"),
        "1 0 0;1;0;");
    const D3DLIGHT9 point = deviceLight(2);
    EXPECT_EQ(point.Type, D3DLIGHT_POINT);
    EXPECT_EQ(point.Attenuation0, 1.0f);
    EXPECT_EQ(point.Diffuse.g, 0.5f);
    EXPECT_EQ(point.Position.z, 3.0f);
    EXPECT_TRUE(deviceLightOn(2));
    EXPECT_EQ(deviceLight(5).Attenuation0, 0.0f) << "directional lights keep their zero attenuation";
    EXPECT_EQ(deviceLight(5).Direction.y, -1.0f);
    EXPECT_EQ(deviceRenderState(D3DRS_LIGHTING), 1u);
    // The enable set has one bit per slot: 0x04 for slot 2 plus 0x20 for slot 5 gives 0x24.
    EXPECT_EQ(renderState.stacks->lights.current & 0x24, 0x24) << "lights 2 and 5 in the enable set";
    // Slot 2 gives "123". Unbound slot 4 and out-of-range slot 99 both give x 0, hence "00". The
    // enabled flag for slot 2 reads 0.
    EXPECT_EQ(run("vector3 p = getLightPos(2); record('' + p.x + p.y + p.z + ' ' + getLightPos(4).x"
                  " + getLightPos(99).x + ' ' + getLightEnabled(2));"),
              "123 00 0;")
        << "bind stores the position but leaves the enabled flags alone";
}

TEST_F(Lights, BindToASlotBeyondTheEightLightsIsIgnored) {
    // Slots 8 and -1 both fall outside 0..7, so attenuation0 never leaves its initial 0.
    EXPECT_EQ(run("light l; l.bind(8); l.bind(-1); l.enable(1); record('' + l.attenuation0);"), "0;");
    EXPECT_TRUE(renderState.lightPositions.empty());
    D3DLIGHT9 light{};
    // A failing GetLight(8) shows nothing was written to device slot 8.
    EXPECT_NE(device->GetLight(8, &light), D3D_OK);
}

TEST_F(Lights, EnableSwitchesTheBoundSlotAndKeepsTheFlag) {
    run("light l; l.bind(1); l.enable(0); record('' + getLightEnabled(1)); l.enable(7);"
        " record('' + getLightEnabled(1)); enableLight(3, 0); record('' + getLightEnabled(3));");
    // enable stores the value passed (0, then 7) as the slot's flag rather than a plain on/off,
    // and enableLight(3, 0) records 0 for slot 3.
    EXPECT_EQ(test::callLog(), "0;7;0;");
    EXPECT_TRUE(deviceLightOn(1));
    EXPECT_FALSE(deviceLightOn(3));
    // 0x0a masks slot 1 (0x02) and slot 3 (0x08); only slot 1's bit is expected.
    EXPECT_EQ(renderState.stacks->lights.current & 0x0a, 0x02);
}

TEST_F(Lights, MaterialsGoToTheDeviceOnlyWhenAsked) {
    run("material m; record('' + m.power + m.diffuse.r); m.diffuse = color(0.25, 0.5, 0.75, 1); m.power = 8;"
        " m.setCurrent(0);");
    D3DMATERIAL9 current{};
    device->GetMaterial(&current);
    // setCurrent(0) did not send the first material, so the device still holds power 0.
    EXPECT_EQ(current.Power, 0.0f);
    run("material m; m.emissive = color(0, 0, 1, 1); m.power = 8; m.setCurrent(1);");
    device->GetMaterial(&current);
    EXPECT_EQ(current.Power, 8.0f);
    EXPECT_EQ(current.Emissive.b, 1.0f);
    // The second material never set diffuse, so its initial red of 0 goes to the device along with
    // emissive and power.
    EXPECT_EQ(current.Diffuse.r, 0.0f);
}

TEST_F(Lights, ASchemeBindsEveryEntryToLightZeroInTurn) {
    LightScheme& scheme = renderState.lightSchemes["warm"];
    // kind, colour r g b a, vector x y z, scalar
    scheme.lights.push_back({0, {1, 0, 0, 1, 0, -1, 0, 0.5f}});
    scheme.lights.push_back({1, {0, 1, 0, 1, 4, 5, 6, 0.25f}});
    run("light l; l.loadLightScheme('cold');");
    EXPECT_FALSE(deviceLightOn(0)) << "an unknown scheme does nothing";
    run("light l; l.loadLightScheme('warm');");
    const D3DLIGHT9 light = deviceLight(0);
    // Both entries are bound to slot 0 in turn, so the device keeps the second: kind 1 as a point
    // light, vector (4, 5, 6) as the direction and scalar 0.25 as Theta.
    EXPECT_EQ(light.Type, D3DLIGHT_POINT) << "the last entry wins";
    EXPECT_EQ(light.Diffuse.g, 1.0f);
    EXPECT_EQ(light.Direction.x, 4.0f) << "the entry's vector is the direction";
    EXPECT_EQ(light.Theta, 0.25f);
    EXPECT_EQ(light.Attenuation0, 1.0f);
    EXPECT_TRUE(deviceLightOn(0));
    // Loading a scheme also sets slot 0's flag that scripts read, which bind alone leaves
    // untouched.
    EXPECT_EQ(run("record('' + getLightEnabled(0));"), "1;");
}

TEST_F(Lights, SchemeAccessorsGrowTheSchemeAndIgnoreUnknownNames) {
    LightScheme& scheme = renderState.lightSchemes["x"];
    scheme.lights.resize(2);
    scheme.lights[1].values = {0.1f, 0.2f, 0.3f, 0.4f, 7, 8, 9, 1};
    // Index 5 lies past the two entries, so the getter grows the scheme to 6 and reads zeros,
    // giving "0000" instead of the 9s. Entry 1 gives position 7, 8, 9.
    EXPECT_EQ(run("color c(9, 9, 9, 9); getLightSchemeColor('x', 5, c); record('' + c.r + c.g + c.b + c.a);"
                  " vector3 p; getLightSchemePos('x', 1, p); record('' + p.x + p.y + p.z);"),
              "0000;789;");
    EXPECT_EQ(scheme.lights.size(), 6u) << "the getter grew the scheme to index + 1";
    // Scripts always receive an "&out" value from a fresh temporary, so "left untouched" shows only here.
    dx::Color untouched{3, 3, 3, 3};
    getLightSchemeColor("nope", 0, untouched);
    getLightSchemeColor("x", -1, untouched);
    EXPECT_EQ(untouched.r, 3.0f);
    // Index 7 grows the scheme to 8 entries. Index -1, index 1000000 and the unknown name change
    // nothing: the size stays 8 and "nope" is never created.
    run("setLightSchemePos('x', 7, vector3(1, 2, 3)); setLightSchemeColor('x', 0, color(1, 0, 1, 0));"
        " setLightSchemePos('nope', 0, vector3(1, 1, 1)); setLightSchemePos('x', -1, vector3(1, 1, 1));"
        " setLightSchemePos('x', 1000000, vector3(1, 1, 1));");
    ASSERT_EQ(scheme.lights.size(), 8u);
    // values[5] is the vector's y, 2. values[2] is the colour's blue, 1.
    EXPECT_EQ(scheme.lights[7].values[5], 2.0f);
    EXPECT_EQ(scheme.lights[0].values[2], 1.0f);
    EXPECT_EQ(renderState.lightSchemes.count("nope"), 0u);
}

}  // namespace
}  // namespace render::testing
