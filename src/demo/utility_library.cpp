// The script utility library.
//
// Index:
//   logging          logPrint .. logPrintf3f, formatScriptText
//   scene and time   getSceneStart .. execSceneFunc1Float1Int
//   sequence data    getCurveData .. getPathDataValue
//   quality, random  engineGetQualitySettings .. rand
//   float functions  sin .. hsv2rgb, beat envelopes
//   conversions      floatToInt .. loadStringFromFile, customFunc1
//   game pads        getJoyBtn .. getJoyGuitarWhammy

#include "demo/utility_library.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "data/database.h"
#include "data/printable_text.h"
#include "demo/demo.h"
#include "demo/demo_state.h"
#include "demo/game_pads.h"
#include "demo/sequence_values.h"
#include "engine/engine.h"
#include "platform/dx/math.h"
#include "platform/os/clock.h"
#include "script/api_table.h"
#include "script/script_host.h"
#include "script/script_memory.h"
#include "script/script_state.h"

namespace demo {
namespace {

// Single-precision pi, used by degrees, radians and the wave envelopes; kHalfPi is a quarter turn
// and sets the rising and falling quarters of the beat envelopes.
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;

// ---- logging ----

// Log lines go to the debugger stream (stderr here) and to standard output; once only when both lead
// to the same place (a terminal, or one log file), where the copy would only double every line.
bool sameStream() {
    // The lambda runs once, on the first log line, so the answer holds for the rest of the
    // process. If fstat fails on either descriptor, the streams count as different and every line
    // is written to both.
    static const bool same = [] {
        struct stat out {
        }, err{};
        return fstat(1, &out) == 0 && fstat(2, &err) == 0 && out.st_dev == err.st_dev &&
               out.st_ino == err.st_ino;
    }();
    return same;
}

// A script's text reaches the terminal: its control characters are shown, not obeyed.
void logLine(const std::string& text) {
    // The text is made printable once, before either write, so both streams get the same line.
    const std::string shown = data::printableText(text);
    // stdout is flushed after each line, so a pipe or log file has the line at once rather than
    // when its buffer fills.
    if (!sameStream()) std::fprintf(stderr, "%s\n", shown.c_str());
    std::printf("%s\n", shown.c_str());
    std::fflush(stdout);
}

// The format attribute makes GCC and Clang check each call's arguments against its literal format
// string.
std::string formatted(size_t buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string formatted(size_t buffer, const char* format, ...) {
    // buffer includes the terminating zero, so at most buffer - 1 characters are kept. Every
    // caller here passes 16 or more.
    std::string out(buffer, '\0');
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole text would have had. For example, with buffer 16 and
    // a 20-character text, n is 20 and the resize below keeps 15.
    const int n = std::vsnprintf(out.data(), buffer, format, args);
    va_end(args);
    // Texts longer than the buffer are cut, as a fixed buffer would hold them.
    out.resize(n < 0 ? 0 : std::min<size_t>(size_t(n), buffer - 1));
    return out;
}

// Registered as plain "string", so the script's string comes in by value.
void logPrint(std::string text) {
    logLine(text);
}
// The 128-byte buffer keeps at most 127 characters, so a long label cuts off the number.
void logPrint1i(const std::string& s, const int& i) {
    logLine(formatted(128, "%s %d", s.c_str(), i));
}
void logPrint1f(const std::string& s, const float& f) {
    logLine(formatted(128, "%s %f", s.c_str(), f));
}
void logPrint1v(const std::string& s, const dx::Vector3& v) {
    logLine(formatted(128, "%s %f %f %f", s.c_str(), v.x, v.y, v.z));
}
// 1024 bytes leave room for the label plus sixteen %f values, four to a line.
void logPrint1m(const std::string& s, const dx::Matrix& m) {
    const auto& a = m.m;
    logLine(formatted(1024, "%s\n%f %f %f %f\n%f %f %f %f\n%f %f %f %f\n%f %f %f %f", s.c_str(), a[0][0],
                      a[0][1], a[0][2], a[0][3], a[1][0], a[1][1], a[1][2], a[1][3], a[2][0], a[2][1],
                      a[2][2], a[2][3], a[3][0], a[3][1], a[3][2], a[3][3]));
}
// The 127-character cut matches the 128-byte buffers of the logPrint1 functions.
void logPrintf1i(const std::string& f, const int& i) {
    logLine(formatScriptText(f, &i, 1, nullptr, 0).substr(0, 127));
}
// The float is widened to double, because formatScriptText passes floats to snprintf, whose %f
// conversions take a double.
void logPrintf1f(const std::string& f, const float& a) {
    const double v[] = {a};
    logLine(formatScriptText(f, nullptr, 0, v, 1).substr(0, 127));
}
void logPrintf2f(const std::string& f, const float& a, const float& b) {
    const double v[] = {a, b};
    logLine(formatScriptText(f, nullptr, 0, v, 2).substr(0, 127));
}
void logPrintf3f(const std::string& f, const float& a, const float& b, const float& c) {
    const double v[] = {a, b, c};
    logLine(formatScriptText(f, nullptr, 0, v, 3).substr(0, 127));
}

// ---- scene, time and demo control ----

float getSceneStart() {
    // These read what setCurrentScene in the timeline stored for the scene last set there.
    // Progress is already clamped to 0..1 and is 0 for an open-ended scene (end -1).
    return demoState.currentScene.start;
}
float getSceneEnd() {
    return demoState.currentScene.end;
}
float getSceneProgress() {
    return demoState.currentScene.progress;
}

// The first call fixes the origin and returns 0. Later calls give seconds since that first call,
// not since the demo started.
float getAbsoluteTime() {
    if (!demoState.absoluteTimeOrigin) demoState.absoluteTimeOrigin = os::timeGetTime();
    return float(os::timeGetTime() - *demoState.absoluteTimeOrigin) / 1000.0f;
}

// With no current host, the call does nothing.
void pause(bool paused) {
    if (script::ScriptHost* host = script::ScriptHost::current()) host->paused = paused;
}
void isPaused() {}  // declared without a result: scripts get nothing from it

// setTimeRequested makes setCurrentScene leave setTimeValue alone for the rest of the frame, so
// this jump is not overwritten by the scene time.
void demoSetTime(float t) {
    engine.setTimeValue = t;
    engine.setTimeRequested = true;
}
// This only raises the flag; the engine decides when the demo stops.
void endDemo() {
    engine.endRequested = true;
}

// These vectors are what applySceneTransform last computed into currentScene.scene. During a
// scene's render or preRender they belong to that scene; in init, begin, postRender and end they
// are from whichever scene was transformed last.
dx::Vector3 getScenePos() {
    return demoState.currentScene.scene.position;
}
dx::Vector3 getSceneScale() {
    return demoState.currentScene.scene.scale;
}
dx::Vector3 getSceneRot() {
    return demoState.currentScene.scene.rotation;
}
dx::Vector3 getSceneDir() {
    return demoState.currentScene.scene.direction;
}
dx::Vector3 getSceneUp() {
    return demoState.currentScene.scene.up;
}

// scriptDemo points at the freshly loaded demo while a reload runs its inits, so tags are read
// from the new timeline then. Otherwise the copy renderFrame puts into currentScene is used, and
// an unknown tag gives -1.
float getTimeTag(std::string name) {
    const Demo* demo = demoState.scriptDemo;
    const auto& tags = demo ? demo->timeTags : demoState.currentScene.timeTags;
    auto it = tags.find(name);
    return it == tags.end() ? -1.0f : it->second;
}

// The named-call functions do nothing at all for a scene the demo does not know.
script::ScriptHost* hostForScene(const std::string& scene) {
    // The scene must be known to scriptDemo, which is the new timeline during a reload. The call
    // itself goes to the running host.
    const Demo* demo = demoState.scriptDemo;
    if (!demo || !demo->sceneIndex.count(scene)) return nullptr;
    return script::ScriptHost::current();
}
void execSceneFunc(std::string scene, std::string function) {
    if (script::ScriptHost* host = hostForScene(scene)) host->execScriptNoArg(scene, function);
}
void execSceneFunc1Float(std::string scene, std::string function, float a) {
    if (script::ScriptHost* host = hostForScene(scene)) host->execScript1Float(scene, function, a);
}
void execSceneFunc1Float1Int(std::string scene, std::string function, float a, int b) {
    if (script::ScriptHost* host = hostForScene(scene)) host->execScript1Float1Int(scene, function, a, b);
}

// ---- sequence data ----

float scriptCurveData(std::string name) {
    // These wrappers give the sequence_values lookups the by-value string parameters that the
    // script declarations below use.
    return getCurveData(name);
}
float scriptCurveDataValue(std::string name, float x) {
    return getCurveDataValue(name, x);
}
dx::Vector3 scriptPathData(std::string name) {
    return getPathData(name);
}
dx::Vector3 scriptPathDataValue(std::string name, float x) {
    return getPathDataValue(name, x);
}

// ---- quality settings and random numbers ----

int engineGetQualitySettings(int which) {
    // 0 gives reduceLod and 1 gives pixShaders. 2 and 3 always report 1, and any other number
    // reports 0.
    switch (which) {
        case 0:
            return engine.reduceLod;
        case 1:
            return engine.pixShaders;
        case 2:
        case 3:
            return 1;
        default:
            return 0;
    }
}
int qualityReduceLod() {
    return engine.reduceLod;
}
int qualityPixShaders() {
    return engine.pixShaders;
}

// This reseeds the same generator that registerUtilityLibrary seeded from the clock, so a script
// can make its random numbers repeat from run to run.
void scriptSrand(int seed) {
    std::srand(unsigned(seed));
}
float randf() {
    // rand() % 10000 gives 0..9999, and dividing by 9999 maps that onto 0..1 inclusive; 9999 gives
    // exactly 1.0.
    return float(std::rand() % 10000) / 9999.0f;
}
int scriptRand(int n) {
    // When n is 0 or less the result is 0 and no modulo by zero happens; otherwise it lies in
    // 0..n-1.
    return n > 0 ? std::rand() % n : 0;
}

// ---- float functions ----

float fSin(const float& x) {
    return std::sin(x);
}
float fCos(const float& x) {
    return std::cos(x);
}
float fTan(const float& x) {
    return std::tan(x);
}
float fAsin(const float& x) {
    return std::asin(x);
}
float fAcos(const float& x) {
    return std::acos(x);
}
float fAtan(const float& x) {
    return std::atan(x);
}
float degrees(const float& x) {
    // For example, degrees(kPi) gives 180 and radians(90) gives kHalfPi, up to float rounding.
    return x * 180 / kPi;
}
float radians(const float& x) {
    return x * kPi / 180;
}
float fPow(const float& x, const float& y) {
    return std::pow(x, y);
}
float fSqrt(const float& x) {
    return std::sqrt(x);
}
float fAbs(const float& x) {
    return std::fabs(x);
}
float fFloor(const float& x) {
    return std::floor(x);
}
float fCeil(const float& x) {
    return std::ceil(x);
}
float fMod(const float& x, const float& y) {
    return std::fmod(x, y);
}
float fract(const float& x) {
    return x - std::floor(x);
}
float fMin(const float& a, const float& b) {
    // fMin and fMax return b when the comparison is false, so ties and a NaN b both give b.
    return b > a ? a : b;
}
float fMax(const float& a, const float& b) {
    return b < a ? a : b;
}
float clamp(const float& x, const float& lo, const float& hi) {
    // lo is tested first, so when lo > hi, any x below lo gives lo.
    return lo > x ? lo : (hi < x ? hi : x);
}
float mix(const float& a, const float& b, const float& t) {
    return (1 - t) * a + t * b;
}
float step(const float& a, const float& b) {
    // The result is 1 only when b is greater than a; at b == a it is 0. For example, step(0.5,
    // 0.5) gives 0.
    return a >= b ? 0.0f : 1.0f;
}
float smoothstep(const float& e0, const float& e1, const float& x) {
    // For example, with e0 0, e1 1 and x 0.25: t is 0.25 and the result is 0.0625 * 2.5 = 0.15625.
    // Halfway gives 0.5.
    float t = (x - e0) / (e1 - e0);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}

// The phase of a beat: a quarter sine rising over the first 0.1 s, then the falling quarter.
float beatPhase(float x, float d) {
    // The phase rises from 0 at x 0 to kHalfPi at x 0.1, then rises on to kPi at x d. For example,
    // x 0.05 gives a quarter of pi, so sin gives about 0.707.
    return x < 0.1f ? x * kHalfPi / 0.1f : ((x - 0.1f) / (d - 0.1f)) * kHalfPi + kHalfPi;
}
float tBeat(const float& x, const float& d) {
    // Past d the envelope is 0, so a beat lasts d seconds: sin peaks at 1 after 0.1 s and is back
    // to 0 at d. tBeatD gives the cosine of the same phase.
    return d < x ? 0.0f : std::sin(beatPhase(x, d));
}
float tBeatD(const float& x, const float& d) {
    return d < x ? 0.0f : std::cos(beatPhase(x, d));
}
float tWave(const float& x, const float& d) {
    // A half sine over d seconds: it is 1 at x = d/2 and 0 again at d.
    return d < x ? 0.0f : std::sin((x / d) * kPi);
}
float tWaveD(const float& x, const float& d) {
    return d < x ? 0.0f : std::cos((x / d) * kPi);
}

void hsv2rgb(float h, float s, float v, float& r, float& g, float& b) {
    if (s == 0) {
        r = g = b = v;
        return;
    }
    // h of exactly 1 wraps to 0, so both ends of the hue range give the first sector. For example,
    // h 0.5, s 1, v 1 gives hh 3 and f 0, so r 0, g 1, b 1.
    const float hh = 6 * (h == 1 ? 0 : h);
    const float i = std::floor(hh);
    const float f = hh - i;
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (int(i)) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        case 5:
            r = v, g = p, b = q;
            break;
        default:
            break;  // h outside 0..1 leaves the outputs alone
    }
}

// ---- conversions and strings ----

int floatToInt(const float& f) {
    // The cast truncates toward zero: -1.7 gives -1 and 1.7 gives 1.
    return int(f);
}
float intToFloat(const int& i) {
    return float(i);
}
// The texts these functions give scripts count against the script memory limit like any string the
// scripts make (script::assignScriptString).
void intToChar(int code, std::string& out) {
    // Only the low byte counts, so 321 gives the same character as 65. A zero byte gives an empty
    // string instead of a one-character string holding zero.
    const char c = char(code & 0xFF);
    script::assignScriptString(out, c ? std::string(1, c) : std::string(), "a string");
}
void intToString(int i, std::string& out) {
    script::assignScriptString(out, std::to_string(i), "a string");
}
void intToStringAsHex(int i, std::string& out) {
    // The int is printed as unsigned, so -1 gives FFFFFFFF. Eight digits always fit the 16-byte
    // buffer.
    script::assignScriptString(out, formatted(16, "%X", unsigned(i)), "a string");
}
void intToStringAsBinary(int i, std::string& out) {
    // Bit 31 goes first, so the string is always 32 characters long. For example, 5 ends in "101",
    // preceded by 29 zeros.
    std::string bits(32, '0');
    for (int bit = 0; bit < 32; ++bit)
        if (uint32_t(i) & (1u << bit)) bits[size_t(31 - bit)] = '1';
    script::assignScriptString(out, bits, "a string");
}
void floatToString(float f, std::string& out) {
    // %lf prints the double the same way %f does. Even the largest float needs under 50
    // characters, so the 512-byte buffer does not cut.
    script::assignScriptString(out, formatted(512, "%lf", double(f)), "a string");
}
int scriptStrlen(const std::string& s) {
    // No script string is longer than an int holds (script_memory.h); the bound keeps that true.
    return int(std::min<size_t>(s.size(), size_t(script::kMaxScriptLength)));
}
void substr(const std::string& s, int start, int count, std::string& out) {
    // A start equal to the length is allowed and gives an empty string.
    if (start < 0 || size_t(start) > s.size()) {
        script::assignScriptString(out, std::string(), "a string");
        return;
    }
    // A negative count takes the rest of the string. std::string::substr also clamps a count that
    // runs past the end to the rest.
    script::assignScriptString(out,
                               count < 0 ? s.substr(size_t(start)) : s.substr(size_t(start), size_t(count)),
                               "a part of a string");
}

// A file the script names, read through the data store and so only from inside the demo. A file that
// cannot be read leaves `out` as it was; the reason is said once per name.
void loadStringFromFile(const std::string& name, std::string& out) {
    // Without a data store, out is left alone and nothing is reported.
    if (!engine.database) return;
    data::ZorDataHandler_Text handler;
    data::ZorSmartPointerTyped<char> text;
    std::string error;
    // The name is resolved against the running script's folder. A successful load with no text is
    // treated as a failure.
    if (engine.database->loadResource(name, handler, text, data::ZorDatabase::uniqueInstance, error,
                                      script::runningScriptDir()) &&
        text.get()) {
        script::assignScriptString(out, text.get(), "the text of a file");
        return;
    }
    // The "read|" prefix keeps these entries apart from other kinds of failure recorded in the
    // same set, so each name is reported once.
    if (script::scriptState.reportedFileFailures.insert("read|" + name).second) {
        std::printf("SCRIPT: loadStringFromFile: %s\n", data::printableName(error).c_str());
        std::fflush(stdout);
    }
}

void customFunc1() {
    // This prints the axis and angle of two fixed rotations straight to stdout with printf. Unlike
    // the log functions, the text bypasses logLine and its printable-text filter.
    const dx::Quaternion q1 = dx::quaternionRotationAxis({0, 1, 0}, 0.5f);
    const dx::Quaternion q2 = dx::quaternionRotationAxis({1, 0, 0}, 1.25f);
    dx::Vector3 axis;
    float angle = 0;
    dx::quaternionToAxisAngle(q1, axis, angle);
    std::printf("axis1: %f %f %f = %f\n", axis.x, axis.y, axis.z, angle);
    dx::quaternionToAxisAngle(q2, axis, angle);
    std::printf("axis2: %f %f %f = %f\n", axis.x, axis.y, axis.z, angle);
    (void)dx::quaternionSlerp(q1, q2, 0.5f);
}

// ---- game pads ----

bool validButton(int button) {
    // -1 selects the "any button" fields and 0..11 index the per-button arrays. Any other number
    // makes the callers return 0.
    return button >= -1 && button < 12;
}
uint8_t buttonState(const GamePad& pad, int button) {
    return button < 0 ? pad.anyButton : pad.buttons[size_t(button)];
}
uint32_t pressTime(const GamePad& pad, int button) {
    return button < 0 ? pad.anyPressTime : pad.pressTimes[size_t(button)];
}
uint32_t releaseTime(const GamePad& pad, int button) {
    return button < 0 ? pad.anyReleaseTime : pad.releaseTimes[size_t(button)];
}
float secondsSince(uint32_t stamp) {
    // A stamp of 0 means the event never happened and reads as 99999 seconds ago.
    return stamp == 0 ? 99999.0f : float(os::timeGetTime() - stamp) / 1000.0f;
}

int getJoyBtn(int id, int button) {
    const GamePad* pad = findGamePad(id);
    return pad && validButton(button) ? buttonState(*pad, button) : 0;
}
int getJoyBtnSignal(int id, int button, int& last) {
    // This reports 1 only on the frame a button goes down. The script keeps `last` between calls,
    // so two frames held give 1 and then 0.
    const bool down = getJoyBtn(id, button) != 0;
    const int result = down && last == 0 ? 1 : 0;
    last = down ? 1 : 0;
    return result;
}
float getJoyBtnDownTime(int id, int button) {
    const GamePad* pad = findGamePad(id);
    return pad && validButton(button) ? secondsSince(pressTime(*pad, button)) : 0.0f;
}
float getJoyBtnReleasedTime(int id, int button) {
    const GamePad* pad = findGamePad(id);
    return pad && validButton(button) ? secondsSince(releaseTime(*pad, button)) : 0.0f;
}
// While held, the level rises along a quarter sine over `attack` seconds and never drops below its
// previous value. After release it falls from 1 to 0 over end - attack seconds. For example, with
// attack 0.1 and end 0.5, 0.2 s after release gives sin(3/4 pi), about 0.707.
float getJoyBtnBeat(int id, int button, float& level, float attack, float end) {
    if (getJoyBtn(id, button)) {
        const float t = getJoyBtnDownTime(id, button);
        // This also catches an attack of 0 or less, since t is never negative, so the division
        // below always has a positive attack.
        if (!(attack > t)) return level = 1;
        level = std::max(level, std::sin(t * kHalfPi / attack));
        return level;
    }
    const float r = getJoyBtnReleasedTime(id, button);
    const float d = end - attack;
    if (r > d) return level = 0;
    return level = std::sin(r * kHalfPi / d + kHalfPi);
}
float getJoyBtnBeatLooped(int id, int button, float& level, float attack, float loop, float end,
                          std::string& curve) {
    // The curve at 0 scales the attack and the curve at 1 scales the release. Once the attack is
    // over, the level follows the curve at (t - attack) mod loop.
    const float c0 = getCurveDataValue(curve, 0), c1 = getCurveDataValue(curve, 1.0f);
    if (!getJoyBtn(id, button)) {
        const float r = getJoyBtnReleasedTime(id, button);
        const float d = end - attack;
        if (r > d) return level = 0;
        return level = std::sin(r * kHalfPi / d + kHalfPi) * c1;
    }
    const float t = getJoyBtnDownTime(id, button);
    if (attack > t) {
        level = std::max(level, std::sin(t * kHalfPi / attack) * c0);
    } else {
        level = getCurveDataValue(curve, std::fmod(t - attack, loop));
    }
    return level;
}
dx::Vector3 getJoyAnalogLeft(int id) {
    // Each stick has only two axes, so z is always 0, as is the whole vector when no pad has that
    // id.
    const GamePad* pad = findGamePad(id);
    return pad ? dx::Vector3{pad->analogLeft[0], pad->analogLeft[1], 0} : dx::Vector3{0, 0, 0};
}
dx::Vector3 getJoyAnalogRight(int id) {
    const GamePad* pad = findGamePad(id);
    return pad ? dx::Vector3{pad->analogRight[0], pad->analogRight[1], 0} : dx::Vector3{0, 0, 0};
}
float getJoyGuitarStarPower(int id) {
    const GamePad* pad = findGamePad(id);
    return pad ? pad->guitarStarPower : 0.0f;
}
float getJoyGuitarRotation(int id) {
    const GamePad* pad = findGamePad(id);
    return pad ? pad->guitarRotation : 0.0f;
}
float getJoyGuitarWhammy(int id) {
    const GamePad* pad = findGamePad(id);
    return pad ? pad->guitarWhammy : 0.0f;
}

}  // namespace

// Each conversion takes the next argument of its own kind, and ints and floats are counted
// separately. For example, "%d and %.2f" with int 3 and float 1.5 gives "3 and 1.50". A conversion
// with no argument left is copied as written.
std::string formatScriptText(const std::string& format, const int* ints, int intCount, const double* floats,
                             int floatCount) {
    std::string out;
    int nextInt = 0, nextFloat = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // One conversion: flags, width, precision, length, then the conversion letter.
        size_t end = i + 1;
        while (end < format.size() && std::strchr("-+ #0123456789.lhLqjzt", format[end])) ++end;
        // A format that ends inside a conversion, such as "50%", keeps its tail as written.
        if (end >= format.size()) {
            out += format.substr(i);
            break;
        }
        const char kind = format[end];
        std::string conversion = format.substr(i, end - i + 1);
        // Length modifiers are dropped: the argument's own type decides.
        std::string clean;
        for (char c : conversion)
            if (!std::strchr("lhLqjzt", c)) clean += c;
        // Each converted piece is cut to 511 characters by snprintf; the text between conversions
        // is never cut.
        char buffer[512];
        // "%%" lands here. So does a percent sign after flags or a width, such as "%5%", which
        // also prints a single '%'.
        if (kind == '%') {
            out += '%';
        } else if (std::strchr("diouxXc", kind) && nextInt < intCount) {
            std::snprintf(buffer, sizeof buffer, clean.c_str(), ints[nextInt++]);
            out += buffer;
        } else if (std::strchr("fFeEgGaA", kind) && nextFloat < floatCount) {
            std::snprintf(buffer, sizeof buffer, clean.c_str(), floats[nextFloat++]);
            out += buffer;
        } else {
            out += conversion;  // no argument of that kind: print the conversion as written
        }
        // i moves onto the conversion letter, and the loop's ++i continues after it.
        i = end;
    }
    return out;
}

void registerUtilityLibrary(script::Registrar& r) {
    // The generator is seeded from the clock once at registration, so randf and rand differ
    // between runs unless a script calls srand.
    std::srand(unsigned(std::time(nullptr)));
    // The include transform starts as identity, the value applySceneTransform multiplies by until
    // an included scene sets it.
    demoState.currentScene.includeTransform = dx::matrixIdentity();

    // asFUNCTION passes only the function's address, so each declaration must match its C++
    // parameters: "&in" goes with const references, "&out" and "&inout" with plain references, and
    // a bare type with a by-value parameter.
    r.function("void logPrint(string)", asFUNCTION(logPrint));
    r.function("void logPrint1i(string &in,int &in)", asFUNCTION(logPrint1i));
    r.function("void logPrint1f(string &in,float &in)", asFUNCTION(logPrint1f));
    r.function("void logPrint1v(string &in,vector3 &in)", asFUNCTION(logPrint1v));
    r.function("void logPrint1m(string &in,matrix4 &in)", asFUNCTION(logPrint1m));
    r.function("void logPrintf1i(string &in,int &in)", asFUNCTION(logPrintf1i));
    r.function("void logPrintf1f(string &in,float &in)", asFUNCTION(logPrintf1f));
    r.function("void logPrintf2f(string &in,float &in,float &in)", asFUNCTION(logPrintf2f));
    r.function("void logPrintf3f(string &in,float &in,float &in,float &in)", asFUNCTION(logPrintf3f));

    r.function("float getSceneStart()", asFUNCTION(getSceneStart));
    r.function("float getSceneEnd()", asFUNCTION(getSceneEnd));
    r.function("float getSceneProgress()", asFUNCTION(getSceneProgress));
    r.function("float getAbsoluteTime()", asFUNCTION(getAbsoluteTime));
    r.function("void pause(bool)", asFUNCTION(pause));
    // isPaused is declared void to match its C++ function, so a script cannot read the paused
    // state through it.
    r.function("void isPaused()", asFUNCTION(isPaused));
    r.function("void demoSetTime(float)", asFUNCTION(demoSetTime));
    r.function("vector3 getScenePos()", asFUNCTION(getScenePos));
    r.function("vector3 getSceneScale()", asFUNCTION(getSceneScale));
    r.function("vector3 getSceneRot()", asFUNCTION(getSceneRot));
    r.function("vector3 getSceneDir()", asFUNCTION(getSceneDir));
    r.function("vector3 getSceneUp()", asFUNCTION(getSceneUp));
    r.function("float getTimeTag(string)", asFUNCTION(getTimeTag));
    r.function("void endDemo()", asFUNCTION(endDemo));
    r.function("void execSceneFunc(string,string)", asFUNCTION(execSceneFunc));
    r.function("void execSceneFunc1Float(string,string,float)", asFUNCTION(execSceneFunc1Float));
    r.function("void execSceneFunc1Float1Int(string,string,float,int)", asFUNCTION(execSceneFunc1Float1Int));

    r.function("float getCurveData(string)", asFUNCTION(scriptCurveData));
    r.function("float getCurveDataValue(string,float)", asFUNCTION(scriptCurveDataValue));
    r.function("vector3 getPathData(string)", asFUNCTION(scriptPathData));
    r.function("vector3 getPathDataValue(string,float)", asFUNCTION(scriptPathDataValue));

    r.function("int engineGetQualitySettings(int)", asFUNCTION(engineGetQualitySettings));
    r.function("int engineGetQualitySettings_ReduceLOD()", asFUNCTION(qualityReduceLod));
    r.function("int engineGetQualitySettings_PixShaders()", asFUNCTION(qualityPixShaders));
    // The script names srand and rand are bound to scriptSrand and scriptRand, and the math names
    // below to the f-prefixed functions.
    r.function("void srand(int)", asFUNCTION(scriptSrand));
    r.function("float randf()", asFUNCTION(randf));
    r.function("int rand(int)", asFUNCTION(scriptRand));

    r.function("float sin(float &in)", asFUNCTION(fSin));
    r.function("float cos(float &in)", asFUNCTION(fCos));
    r.function("float tan(float &in)", asFUNCTION(fTan));
    r.function("float asin(float &in)", asFUNCTION(fAsin));
    r.function("float acos(float &in)", asFUNCTION(fAcos));
    r.function("float atan(float &in)", asFUNCTION(fAtan));
    r.function("float degrees(float &in)", asFUNCTION(degrees));
    r.function("float radians(float &in)", asFUNCTION(radians));
    r.function("float pow(float &in,float &in)", asFUNCTION(fPow));
    r.function("float sqrt(float &in)", asFUNCTION(fSqrt));
    r.function("float abs(float &in)", asFUNCTION(fAbs));
    r.function("float floor(float &in)", asFUNCTION(fFloor));
    r.function("float ceil(float &in)", asFUNCTION(fCeil));
    r.function("float mod(float &in,float &in)", asFUNCTION(fMod));
    r.function("float fract(float &in)", asFUNCTION(fract));
    r.function("float min(float &in,float &in)", asFUNCTION(fMin));
    r.function("float max(float &in,float &in)", asFUNCTION(fMax));
    r.function("float clamp(float &in,float &in,float &in)", asFUNCTION(clamp));
    r.function("float mix(float &in,float &in,float &in)", asFUNCTION(mix));
    r.function("float step(float &in,float &in)", asFUNCTION(step));
    r.function("float smoothstep(float &in,float &in,float &in)", asFUNCTION(smoothstep));
    // On the script side the beat envelopes are named with underscores.
    r.function("float t_beat(float &in,float &in)", asFUNCTION(tBeat));
    r.function("float t_beat_d(float &in,float &in)", asFUNCTION(tBeatD));
    r.function("float t_wave(float &in,float &in)", asFUNCTION(tWave));
    r.function("float t_wave_d(float &in,float &in)", asFUNCTION(tWaveD));
    r.function("void hsv2rgb(float,float,float,float &out,float &out,float &out)", asFUNCTION(hsv2rgb));

    r.function("int floatToInt(float &in)", asFUNCTION(floatToInt));
    r.function("float intToFloat(int &in)", asFUNCTION(intToFloat));
    r.function("void intToChar(int,string &inout)", asFUNCTION(intToChar));
    r.function("void intToString(int,string &inout)", asFUNCTION(intToString));
    r.function("void intToStringAsHex(int,string &inout)", asFUNCTION(intToStringAsHex));
    r.function("void intToStringAsBinary(int,string &inout)", asFUNCTION(intToStringAsBinary));
    r.function("void floatToString(float,string &inout)", asFUNCTION(floatToString));
    r.function("int strlen(string &in)", asFUNCTION(scriptStrlen));
    r.function("void substr(string &in,int,int,string &inout)", asFUNCTION(substr));
    r.function("void loadStringFromFile(string &in,string &inout)", asFUNCTION(loadStringFromFile));
    r.function("void customFunc1()", asFUNCTION(customFunc1));

    r.function("int getJoyBtn(int,int)", asFUNCTION(getJoyBtn));
    // The "&inout" parameters are state the script keeps between calls: the last button state and
    // the envelope level.
    r.function("int getJoyBtnSignal(int,int,int& inout)", asFUNCTION(getJoyBtnSignal));
    r.function("float getJoyBtnDownTime(int,int)", asFUNCTION(getJoyBtnDownTime));
    r.function("float getJoyBtnReleasedTime(int,int)", asFUNCTION(getJoyBtnReleasedTime));
    r.function("float getJoyBtnBeat(int,int,float& inout,float,float)", asFUNCTION(getJoyBtnBeat));
    r.function("float getJoyBtnBeatLooped(int,int,float& inout,float,float,float,string& inout)",
               asFUNCTION(getJoyBtnBeatLooped));
    r.function("vector3 getJoyAnalogLeft(int)", asFUNCTION(getJoyAnalogLeft));
    r.function("vector3 getJoyAnalogRight(int)", asFUNCTION(getJoyAnalogRight));
    r.function("float getJoyGuitarStarPower(int)", asFUNCTION(getJoyGuitarStarPower));
    r.function("float getJoyGuitarRotation(int)", asFUNCTION(getJoyGuitarRotation));
    r.function("float getJoyGuitarWhammy(int)", asFUNCTION(getJoyGuitarWhammy));
}

void installScriptApi() {
    // registerUtilityLibrary is handed to the script layer under the UtilityLibrary step.
    script::installRegistration(script::ApiStep::UtilityLibrary, registerUtilityLibrary);
}

}  // namespace demo
