/*
 * Checks the script utility library by compiling a throwaway scriplet whose render body records
 * results. Its render entry is called straight through the host, without the timeline. number()
 * turns one expression into a double; other tests read the log text, drive a live game pad or call
 * formatScriptText directly.
 */
#include "demo/utility_library.h"

#include <cmath>

#include "demo/game_pads.h"
#include "demo_fixture.h"

namespace {

using test::callLog;

class UtilityLibrary : public test::DemoFixture {
protected:
    // Runs `body` as the render function of a fresh scriplet and returns what it recorded.
    std::string run(const std::string& body) {
        // Each call gets a fresh module name (u0, u1, …), so each compile has its own module.
        const std::string module = "u" + std::to_string(count_++);
        std::string error;
        EXPECT_TRUE(host->compile(module, "void render(float t) {\n" + body + "\n}\n", error)) << error;
        callLog().clear();
        host->callEntry(module, script::EntryKind::Render);
        return callLog();
    }
    double number(const std::string& expression) {
        // The recorded text ends in ';', where std::stod stops reading.
        return std::stod(run("record('' + (" + expression + "));"));
    }

    int count_ = 0;
};

TEST_F(UtilityLibrary, FloatFunctionsAndEnvelopes) {
    struct Case {
        const char* expression;
        double expected;
    };
    // As tested: step gives 0 for equal arguments and 1 when the first is smaller, and
    // fract(−1.25) is 0.75, that is x − floor(x). floatToInt truncates toward zero. Unknown tags
    // give −1, and unknown curves, pads and quality indices give 0.
    const Case cases[] = {
        {"t_beat(0.05, 1)", std::sin(0.7853982)},
        {"t_beat(1.5, 1)", 0},
        {"t_beat_d(0.1, 1)", std::cos(1.5707964)},
        {"t_wave(0.5, 1)", 1},
        {"t_wave_d(2, 1)", 0},
        {"step(2, 2)", 0},
        {"step(1, 2)", 1},
        {"smoothstep(0, 2, 1)", 0.5},
        {"clamp(5, 0, 1)", 1},
        {"mix(2, 4, 0.25)", 2.5},
        {"fract(-1.25)", 0.75},
        {"min(3, 2)", 2},
        {"degrees(3.14159265)", 180},
        {"mod(7, 3)", 1},
        {"floatToInt(-2.7)", -2},
        {"getTimeTag('nope')", -1},
        {"getCurveData('nope')", 0},
        {"getJoyBtn(7, 0)", 0},
        {"getJoyBtn(-3, 0)", 0},
        {"getJoyBtnDownTime(0, 3)", 99999},
        {"getJoyBtnDownTime(9, 3)", 0},
        {"engineGetQualitySettings(2)", 1},
        {"engineGetQualitySettings(9)", 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(number(c.expression), c.expected, 1e-4) << c.expression;
}

TEST_F(UtilityLibrary, ColoursAndConversions) {
    EXPECT_EQ(run("float r, g, b; hsv2rgb(0.5, 0, 0.25, r, g, b); record(r + ',' + g + ',' + b);"),
              "0.25,0.25,0.25;");
    EXPECT_EQ(run("float r, g, b; hsv2rgb(1, 1, 1, r, g, b); record(r + ',' + g + ',' + b);"), "1,0,0;")
        << "h = 1 is h = 0";
    // 5 is written as 32 binary digits: 29 zeros, then 101.
    EXPECT_EQ(run("string s; intToStringAsBinary(5, s); record(s);"), std::string(29, '0') + "101;");
    // Codes past 255 empty the string instead of keeping 'x'.
    EXPECT_EQ(run("string s = 'x'; intToChar(256, s); record('[' + s + ']');"), "[];");
    EXPECT_EQ(run("string s; intToChar(65, s); record(s);"), "A;");
    EXPECT_EQ(run("string s; intToStringAsHex(255, s); record(s);"), "FF;");
    EXPECT_EQ(run("string s; floatToString(1.5, s); record(s);"), "1.500000;");
    // Length −1 takes the rest from index 2 ("cdef"); a start past the end gives an empty string.
    EXPECT_EQ(run("string s; substr('abcdef', 2, -1, s); record(s); substr('abc', 9, 1, s); record('[' + s + "
                  "']');"),
              "cdef;[];");
}

TEST_F(UtilityLibrary, RandomNumbersStayInRange) {
    const std::string out =
        run("float lo = 2, hi = -1; for (int i = 0; i < 20000; i++) { float r = randf();"
            " if (r < lo) lo = r; if (r > hi) hi = r; } record(lo + ' ' + hi);"
            " record('' + rand(0));");
    float lo = 0, hi = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%f %f", &lo, &hi), 2) << out;
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, 1);
    // The rand(0) record sits between the first record's ';' and its own.
    EXPECT_NE(out.find(";0;"), std::string::npos) << "rand(0) is a neutral 0";
}

TEST_F(UtilityLibrary, FilesAndDemoControl) {
    write("notes.txt", "hello\nworld");
    // The missing file leaves s with what the first load put there.
    EXPECT_EQ(run("string s = 'keep'; loadStringFromFile('notes.txt', s); record(s);"
                  " loadStringFromFile('missing.txt', s); record(s);"),
              "hello\nworld;hello\nworld;");
    engine.endRequested = false;
    run("demoSetTime(12.5); endDemo();");
    EXPECT_TRUE(engine.setTimeRequested);
    EXPECT_EQ(engine.setTimeValue, 12.5f);
    EXPECT_TRUE(engine.endRequested);
    engine.setTimeRequested = engine.endRequested = false;
}

TEST_F(UtilityLibrary, GamePadButtonsFromALiveSource) {
    demo::GamePad& pad = *demo::findGamePad(1);
    demo::setGamePadButton(pad, 4, true, 1000);
    EXPECT_EQ(number("getJoyBtn(1, 4)"), 1);
    EXPECT_EQ(number("getJoyBtn(1, -1)"), 1) << "any button";
    // With the same last value, the first signal call reports 1 and the second 0, so a held button
    // signals once.
    EXPECT_EQ(run("int last = 0; record('' + getJoyBtnSignal(1, 4, last) + getJoyBtnSignal(1, 4, last));"),
              "10;");
    demo::setGamePadButton(pad, 4, false, 1200);
    EXPECT_EQ(pad.releaseTimes[4], 1200u);
    EXPECT_EQ(pad.anyButton, 0);
}

TEST(ScriptText, FormatsOnlyConversionsThatMatchTheArguments) {
    const int i[] = {42};
    const double f[] = {1.5, 2.25};
    struct Case {
        const char* format;
        bool useInt;
        int floats;
        const char* expected;
    };
    // Conversions beyond the supplied arguments stay as literal text, and so do %s and %n; %%
    // becomes %, and a lone trailing % is kept.
    const Case cases[] = {
        {"n=%d", true, 0, "n=42"},          {"n=%05.1f|%g", false, 2, "n=001.5|2.25"},
        {"%s %n %d", false, 1, "%s %n %d"},  // nothing a script passes can be read as a pointer
        {"%lf %%", false, 1, "1.500000 %"}, {"%f %f %f", false, 2, "1.500000 2.250000 %f"},
        {"tail %", true, 0, "tail %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(demo::formatScriptText(c.format, c.useInt ? i : nullptr, c.useInt ? 1 : 0, f, c.floats),
                  c.expected)
            << c.format;
}

}  // namespace
