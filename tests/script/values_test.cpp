// The script string, the growable arrays, vectorN and the resource arrays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "data/database_filesystem.h"
#include "engine/engine.h"
#include "script/resource_arrays.h"
#include "script/vector_n.h"
#include "script_test_support.h"

namespace {

using script::VectorN;
using script_test::compileOk;
using script_test::global;
using script_test::run;
using script_test::scriplet;

// Fixture owning one ScriptHost for the whole test. Each snippet compiles under a new module name
// from count_ ("m1", "e2", ...), so no two snippets in one test share a scene name.
class Values : public ::testing::Test {
protected:
    script::ScriptModule& exec(const std::string& globals, const std::string& code,
                               int expected = asEXECUTION_FINISHED) {
        // The globals are placed before a wrapping void test(), and scriplet adds the render entry
        // point needed for compiling.
        script::ScriptModule& m = compileOk(host_, "m" + std::to_string(++count_),
                                            scriplet(globals + "\nvoid test() {\n" + code + "\n}"));
        // By default the snippet must finish; pass another execution result to expect, for
        // example, an exception.
        EXPECT_EQ(run(m, "test"), expected) << code;
        return m;
    }
    // The exception a snippet raises, or "" when it finishes.
    std::string exceptionOf(const std::string& code) {
        script::ScriptModule& m =
            compileOk(host_, "e" + std::to_string(++count_), scriplet("void test() {\n" + code + "\n}"));
        asIScriptContext* ctx = m.engine->CreateContext();
        ctx->Prepare(m.module->GetFunctionByName("test"));
        // The exception string is read only when Execute reports an exception; any other result
        // gives "".
        std::string text = ctx->Execute() == asEXECUTION_EXCEPTION ? ctx->GetExceptionString() : "";
        ctx->Release();
        return text;
    }
    script::ScriptHost host_;
    int count_ = 0;
};

// ---- string ----

TEST_F(Values, NumbersJoinStringsInDefaultStreamFormat) {
    // Worked rows: "s = 0.25" stores the number as the text "0.25", "+= 3" appends "3" and "+=
    // \"!\"" appends "!", giving "0.253!". A bits value of 255 joins as "ff".
    const std::pair<const char*, const char*> cases[] = {
        {"s = \"x\" + 1.5;", "x1.5"},
        {"s = \"x\" + 1.0 / 3.0;", "x0.333333"},  // six significant digits
        {"s = \"x\" + 1e20;", "x1e+20"},
        {"s = \"x\" + 2.5f;", "x2.5"},  // a float goes as a double
        {"s = \"x\" + (-5);", "x-5"},
        {"uint u = 4000000000; s = \"x\" + u;", "x4000000000"},
        {"bits b = 255; s = \"x\" + b;", "xff"},  // bits: hexadecimal, no prefix
        {"s = 7 + \"y\";", "7y"},
        {"s = 0.25; s += 3; s += \"!\";", "0.253!"},
        {"s = \"a\"; s = s + \"b\" + \"c\";", "abc"},
    };
    for (const auto& [code, expected] : cases) {
        script::ScriptModule& m = exec("string s;", code);
        EXPECT_EQ(global<std::string>(m, "s"), expected) << code;
    }
}

// Each flag must be true. "B" < "a" holds because the byte 0x42 is below 0x61, and "\xff" > "a"
// shows a byte above 0x7f compares as larger.
TEST_F(Values, StringComparisonIsByteWise) {
    script::ScriptModule& m =
        exec("bool lt, upperFirst, highByte, eq, ne, le, ge;",
             "lt = \"abc\" < \"abd\"; upperFirst = \"B\" < \"a\"; highByte = \"\\xff\" > \"a\";\n"
             "eq = \"x\" == \"x\"; ne = \"x\" != \"y\"; le = \"a\" <= \"a\"; ge = \"b\" >= \"a\";");
    for (const char* name : {"lt", "upperFirst", "highByte", "eq", "ne", "le", "ge"})
        EXPECT_TRUE(global<bool>(m, name)) << name;
}

// letter(i) returns one byte as a string. An index past the end, on an empty string or negative
// yields "" and does not raise.
TEST_F(Values, LetterAndLength) {
    script::ScriptModule& m =
        exec("string second, beyond, ofEmpty, negative; uint len;",
             "string s = \"abc\"; second = s.letter(1); beyond = s.letter(3);\n"
             "ofEmpty = string().letter(0); negative = s.letter(-1); len = s.length();");
    EXPECT_EQ(global<std::string>(m, "second"), "b");
    EXPECT_EQ(global<std::string>(m, "beyond"), "");
    EXPECT_EQ(global<std::string>(m, "ofEmpty"), "");
    EXPECT_EQ(global<std::string>(m, "negative"), "");
    EXPECT_EQ(global<unsigned>(m, "len"), 3u);
}

// ---- vec_int, vec_float, vec_string ----

TEST_F(Values, GrowableArraysBehaveAsStandardVectors) {
    // Traced: pushes give {1,2,3}, pop_back gives {1,2}, ints[0] = 10 gives {10,2}, back() is 2,
    // and resize(4) pads with zeros to {10,2,0,0}. vec_string(2) starts with two empty strings.
    script::ScriptModule& m =
        exec("vec_int ints; vec_string words; vec_float copy; int last, size;",
             "ints.push_back(1); ints.push_back(2); ints.push_back(3); ints.pop_back();\n"
             "ints[0] = 10; last = ints.back(); ints.resize(4); size = ints.size();\n"
             "words = vec_string(2); words[1] = \"two\"; words.push_back(\"three\");\n"
             "vec_float f(2); f[1] = 0.5; copy = f; f[1] = 9;");
    EXPECT_EQ(global<std::vector<int>>(m, "ints"), (std::vector<int>{10, 2, 0, 0}));
    EXPECT_EQ(global<int>(m, "last"), 2);
    EXPECT_EQ(global<int>(m, "size"), 4);
    EXPECT_EQ(global<std::vector<std::string>>(m, "words"), (std::vector<std::string>{"", "two", "three"}));
    EXPECT_EQ(global<std::vector<float>>(m, "copy"), (std::vector<float>{0, 0.5f}));  // a copy, not a view
}

// Negative indexes, an index equal to the size, and back or pop_back on an empty array all raise
// the same message. A negative size in resize or in the constructor raises "vector<T> too long".
// The last row shows an in-range write raises nothing.
TEST_F(Values, OutOfRangeRaisesTheArrayException) {
    const std::pair<const char*, const char*> cases[] = {
        {"vec_int v(3); v[-1] = 0;", "Array Index Out of Bounds."},
        {"vec_int v(3); int x = v[3];", "Array Index Out of Bounds."},
        {"vec_string v; v.back();", "Array Index Out of Bounds."},
        {"vec_float v; v.pop_back();", "Array Index Out of Bounds."},
        {"vec_int v; v.resize(-1);", "vector<T> too long"},
        {"vec_int v(-2);", "vector<T> too long"},
        {"vec_int v(3); v[2] = 1;", ""},
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(exceptionOf(code), expected) << code;
}

// ---- vectorN ----

TEST(VectorN, OwnDataAccessIsBoundsChecked) {
    // With 7 elements, set at 7 or -1 is ignored and get(7) returns 0. setGroup(g, n, p) writes n
    // floats starting at g * n, but only when the whole group fits. A refused getGroup returns
    // false and leaves the output untouched, and pushBack grows the elements to 8.
    VectorN v;
    v.elements.assign(7, 0.0f);
    v.set(6, 1.0f);
    v.set(7, 2.0f);
    v.set(-1, 2.0f);
    EXPECT_EQ(v.get(6), 1.0f);
    EXPECT_EQ(v.get(7), 0.0f);
    const float group[3] = {4, 5, 6};
    v.setGroup(1, 3, group);  // elements 3..5
    v.setGroup(2, 3, group);  // 6..8 runs past the end: ignored
    EXPECT_EQ(v.elements, (std::vector<float>{0, 0, 0, 4, 5, 6, 1}));
    float out[3] = {-1, -1, -1};
    EXPECT_FALSE(v.getGroup(2, 3, out));
    EXPECT_EQ(out[0], -1.0f);
    v.pushBack(8.0f);
    EXPECT_EQ(v.count(), 8);
}

// v has 4 floats. getVector3(1, ...) would need elements 3 to 5, so it is refused and kept stays
// (1, 2, 3). getVector3(0, ...) reads the 7, 8, 9 written by set3.
TEST_F(Values, RefusedGetsLeaveTheCallersVariable) {
    script::ScriptModule& m =
        exec("vector3 kept(1, 2, 3); vector3 got;",
             "vectorN v(4); v.set3(0, 7, 8, 9); v.getVector3(1, kept); v.getVector3(0, got);");
    dx::Vector3 kept = global<dx::Vector3>(m, "kept"), got = global<dx::Vector3>(m, "got");
    EXPECT_EQ(kept.x, 1.0f);
    EXPECT_EQ(kept.z, 3.0f);
    EXPECT_EQ(got.y, 8.0f);
}

// When viewData is set, reads and writes go to the owner's floats, bounded by viewCount. pushBack
// adds nothing, so the count stays 4 and elements stays empty.
TEST(VectorN, ViewModeWorksOnTheOwnersFloats) {
    float owner[4] = {1, 2, 3, 4};
    VectorN v;
    v.viewData = owner;
    v.viewCount = 4;
    v.set(0, 9.0f);
    v.set(4, 9.0f);  // past viewCount: ignored, the owner's neighbour memory is safe
    v.pushBack(5.0f);
    EXPECT_EQ(owner[0], 9.0f);
    EXPECT_EQ(v.count(), 4);
    EXPECT_TRUE(v.elements.empty());
    EXPECT_EQ(v.get(3), 4.0f);
}

// A copy runs only when both src + n and dst + n stay below the count of 10. For example, 0 + 5
// and 4 + 5 = 9 is allowed, while 5 + 5 = 10 is refused. A negative src or a negative n leaves the
// data as it was.
TEST(VectorN, CopyNRefusesRangesReachingTheLastElement) {
    struct Case {
        int src, dst, n;
        std::vector<float> after;
    } cases[] = {
        {0, 5, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},  // 5 + 5 reaches the count: refused
        {0, 4, 5, {0, 1, 2, 3, 0, 1, 2, 3, 4, 9}},  // overlapping ranges copy through a temporary
        {4, 0, 5, {4, 5, 6, 7, 8, 5, 6, 7, 8, 9}},  {-1, 0, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0, 0, -3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        VectorN v;
        for (int i = 0; i < 10; ++i) v.elements.push_back(float(i));
        v.copyN(c.src, c.dst, c.n);
        EXPECT_EQ(v.elements, c.after) << c.src << " " << c.dst << " " << c.n;
    }
}

// Numbers are read into the existing elements from index 0 across spaces, newlines and tabs.
// Reading stops at "x", so 7 is never read and element 3 keeps -1. Extra numbers beyond the count
// are dropped; the vector never grows.
TEST(VectorN, ReadNumbersFillsExistingElementsUntilTheTextStops) {
    VectorN v;
    v.elements.assign(4, -1.0f);
    v.readNumbers(" 1.5\n2e1\t-3 x 7");
    EXPECT_EQ(v.elements, (std::vector<float>{1.5f, 20.0f, -3.0f, -1.0f}));
    v.readNumbers("1 2 3 4 5 6");
    EXPECT_EQ(v.count(), 4);
}

// vectorN.writeToFile goes through the data store's one write function: into the demo's write folder,
// and nowhere else.
TEST(VectorN, WriteToFileStaysInTheWriteFolder) {
    // The folder is named with the process id, so concurrent test runs use different folders.
    // engine.database is the global store that writeFloatList writes through; it is reset before
    // the file is read back.
    auto dir = std::filesystem::temp_directory_path() / ("dp_vectorn_" + std::to_string(getpid()));
    data::ZorDatabaseFilesystem store;
    store.writeFolder().setFolder((dir / "demo").string());
    engine.database = &store;
    std::string error;
    // The backslash name becomes the folder sub under the write folder.
    EXPECT_TRUE(script::writeFloatList("sub\\list.txt", {1.0f, -0.5f, 1.0f / 3.0f}, error)) << error;
    // Refused: absolute paths, names rooted with a backslash, parent references, drive letters and
    // the empty name. Each error must quote the name it refused.
    for (const char* refused : {"/tmp/x.txt", "\\x.txt", "..\\x.txt", "a/../../x.txt", "C:\\x.txt", ""}) {
        error.clear();
        EXPECT_FALSE(script::writeFloatList(refused, {1.0f}, error)) << refused;
        EXPECT_NE(error.find(refused), std::string::npos) << error;
    }
    engine.database = nullptr;
    std::ifstream in(dir / "demo" / "sub" / "list.txt");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Each float is written with eight decimals and a trailing space; the float nearest 1/3 prints
    // as 0.33333334.
    EXPECT_EQ(text, "1.00000000 -0.50000000 0.33333334 ");
    EXPECT_FALSE(std::filesystem::exists(dir / "x.txt"));
    std::filesystem::remove_all(dir);
}

TEST(VectorN, TwirlMovesAPointAroundTheAxis) {
    // Worked by hand for a = 1, b = 0, d = 10, tables of zeros, centre at the origin and the point
    // (0, 2, 5): o = 1, R = 5, J = 5^1.3 = 8.1032829, K = 0.7, theta = 0, phi = 2, psi = 2, P = 0.5, U = 1.
    VectorN src, dst, tabA, tabB;
    src.elements = {0, 2, 5};
    dst.elements = {9, 9, 9, 9};  // one whole point; the loose float stays
    tabA.elements.assign(4, 0.0f);
    tabB.elements.assign(4, 0.0f);
    script::transformTwirl(src, dst, 1, 0, 0, 10, 0, 0, 0, 0, {0, 0, 0}, tabA, tabB);
    EXPECT_NEAR(dst.elements[0], 5 * std::cos(1.0f), 1e-5f);
    EXPECT_NEAR(dst.elements[1], 2 + 0.7f * 8.1032829f, 1e-4f);
    EXPECT_NEAR(dst.elements[2], 5 * std::sin(1.0f), 1e-5f);
    EXPECT_EQ(dst.elements[3], 9.0f);

    // dst is reset to 9s so any write would show; all three must stay 9.
    tabB.elements.resize(3);  // too short a table: nothing is computed
    dst.elements = {9, 9, 9};
    script::transformTwirl(src, dst, 1, 0, 0, 10, 0, 0, 0, 0, {0, 0, 0}, tabA, tabB);
    EXPECT_EQ(dst.elements, (std::vector<float>{9, 9, 9}));
}

// ---- arrays ----

TEST(ArrayMatrix4, EnqueueNKeepsAHistoryOfN) {
    // make(count) builds translations along x by 0, 1, 2, .... A full array of 3 drops its oldest
    // and appends m, giving x offsets 1, 2, 100. With 2 entries and n 3 it only appends. With n 0
    // it also appends without dropping.
    auto make = [](int count) {
        script::MatrixArray a;
        for (int i = 0; i < count; ++i) a.push_back(dx::matrixTranslation(float(i), 0, 0));
        return a;
    };
    dx::Matrix m = dx::matrixTranslation(100, 0, 0);
    script::MatrixArray full = make(3);
    script::enqueueN(full, 3, m);
    ASSERT_EQ(full.size(), 3u);
    EXPECT_EQ(full[0].m[3][0], 1.0f);
    EXPECT_EQ(full[2].m[3][0], 100.0f);
    script::MatrixArray shorter = make(2);
    script::enqueueN(shorter, 3, m);
    EXPECT_EQ(shorter.size(), 3u);
    script::MatrixArray any = make(2);
    script::enqueueN(any, 0, m);
    EXPECT_EQ(any.size(), 3u);
}

// Traced: after two pushes, enqueueN(2, ...) drops the first and appends the matrix whose _44 is
// 7, which get(1) returns. get(2) is out of range and leaves untouched._11 at 5. set(9) is out of
// range too, so the size stays 2.
TEST_F(Values, ArrayMatrix4FromScript) {
    script::ScriptModule& m =
        exec("arrayMatrix4 a; matrix4 got, untouched; int n;",
             "matrix4 t; t.translation(vector3(1, 2, 3)); a.push_back(t); a.push_back(t);\n"
             "a.enqueueN(2, matrix4(0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,7)); a.get(1, got);\n"
             "untouched._11 = 5; a.get(2, untouched); a.set(9, t); n = a.size();");
    EXPECT_EQ(global<dx::Matrix>(m, "got").m[3][3], 7.0f);
    EXPECT_EQ(global<dx::Matrix>(m, "untouched").m[0][0], 5.0f);
    EXPECT_EQ(global<int>(m, "n"), 2);
}

// A plain payload, held through ZorSmartPointer so the test can read its share count.
struct Probe {
    int value;
};
using ProbeHandle = data::ZorSmartPointer<Probe, data::DeleteDestruct<Probe>, data::TextureNameFunctor>;

// Share counts traced: ours is 1, assigning given makes 2, and the test adds the array slot and
// fetched. set(5) is out of range and adds nothing. The local array copy adds a share that ends
// with the function, so 4 remains. Slot 0 was never set, so missing stays empty.
TEST_F(Values, HandleArraysShareTheResource) {
    ProbeHandle probe = ProbeHandle::create(new Probe{42});
    {
        script::ScriptModule& m =
            compileOk(host_, "h",
                      scriplet("texture given; texture fetched; texture missing; arrayTexture arr(2);\n"
                               "void test() { arr.set(1, given); arr.set(5, given); arr.get(1, fetched);\n"
                               "  arrayTexture copy = arr; arr.get(0, missing); }"));
        global<script::ResourceHandle>(m, "given").assign(probe);
        EXPECT_EQ(probe.count(), 2);
        ASSERT_EQ(run(m, "test"), asEXECUTION_FINISHED);
        auto& out = global<script::ResourceHandle>(m, "fetched");
        ASSERT_NE(out.as<ProbeHandle>(), nullptr);
        EXPECT_EQ(out.as<ProbeHandle>()->get()->value, 42);
        EXPECT_EQ(probe.count(), 4);  // ours, given, the array slot, fetched (the copy is gone)
        EXPECT_TRUE(global<script::ResourceHandle>(m, "missing").empty());
        // Clearing the modules destroys their globals and arrays, which must bring the count back
        // to our single share.
        host_.modules.clear();
    }
    EXPECT_EQ(probe.count(), 1);  // every script share was released with the module
}

}  // namespace
