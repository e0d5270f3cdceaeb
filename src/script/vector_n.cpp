/*
 * Implements the script type vectorN: bounds-checked access to single elements and groups, growth
 * held to the script memory limit, reading and writing whitespace-separated number files, a
 * per-point twirl over float triples, and the glue functions the script engine calls. Every change
 * to an owned array's size (construction with a count, copy, push_back) goes through growWithin.
 * growWithin asks for admission before growing and accounts the change in capacity afterwards, and
 * destruct gives those bytes back. A view's floats are never counted, because heldBytes measures
 * `elements` alone. The glue functions take the object last, matching asCALL_CDECL_OBJLAST in
 * registerVectorN.
 */
#include "script/vector_n.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>

#include "data/data_handler.h"
#include "data/database.h"
#include "data/printable_text.h"
#include "engine/engine.h"
#include "script/script_host.h"
#include "script/script_memory.h"
#include "script/script_state.h"
#include "script/typed_vectors.h"

namespace script {

// ---- element access ----

void VectorN::set(int i, float value) {
    // An index outside 0 .. count() - 1 is ignored with no script exception. For a view the bound
    // is viewCount, not the size of `elements`.
    if (holds(i, 1)) data()[i] = value;
}

float VectorN::get(int i) const {
    // A missing element reads as 0.0f, so a script cannot tell an index out of range from a stored
    // zero.
    return holds(i, 1) ? const_cast<VectorN*>(this)->data()[i] : 0.0f;
}

namespace {

// Uses capacity, not size, so the room reserved for later push_backs counts too. For example, 3
// floats in a capacity of 4 hold 16 bytes.
int64_t heldBytes(const VectorN& v) {
    return int64_t(v.elements.capacity() * sizeof(float));
}

// Runs `grow` on the elements if `count` elements fit the script memory limit, and accounts what the
// elements then hold.
template <class Grow>
void growWithin(VectorN& v, int64_t count, Grow&& grow) {
    // Admission is asked only for the bytes beyond what is already held. A growth that stays
    // within the current capacity therefore asks for zero or fewer bytes and is not refused for
    // size.
    const int64_t before = heldBytes(v);
    if (!admitScriptMemory(count * int64_t(sizeof(float)) - before, count, "a vectorN")) return;
    try {
        grow();
    } catch (const std::exception&) {
        raiseScriptException("Out of memory");
    }
    // Accounts the real change in capacity, which can differ from the estimate admitted above.
    // After a caught failure it accounts whatever did change, which may be nothing.
    accountScriptMemory(heldBytes(v) - before);
}

}  // namespace

void VectorN::pushBack(float value) {
    if (isView()) return;  // a window cannot grow
    // The estimate assumes a doubling once the capacity is full. Size 3 with capacity 4 gives 4
    // elements, or 16 bytes, which is what is already held, so nothing extra is asked. Size 4 with
    // capacity 4 gives 8 elements, 16 extra bytes. An empty array gives 1 element.
    const int64_t needed = elements.size() < elements.capacity()
                               ? int64_t(elements.size()) + 1
                               : std::max<int64_t>(1, 2 * int64_t(elements.size()));
    growWithin(*this, needed, [&] { elements.push_back(value); });
}

void VectorN::setGroup(int group, int size, const float* values) {
    // Computed in 64 bits because group * size can overflow an int. Group 2 of size 3 covers
    // elements 6..8 and needs a count of at least 9.
    int64_t first = static_cast<int64_t>(group) * size;
    if (holds(first, size)) std::copy(values, values + size, data() + first);
}

bool VectorN::getGroup(int group, int size, float* values) const {
    int64_t first = static_cast<int64_t>(group) * size;
    if (!holds(first, size)) return false;
    const float* from = const_cast<VectorN*>(this)->data() + first;
    std::copy(from, from + size, values);
    return true;
}

void VectorN::copyN(int src, int dst, int n) {
    if (src < 0 || dst < 0 || n < 0) return;
    // The comparison is >= rather than >. With count 10, src 5 and n 5 give 10 >= 10, so nothing
    // is copied; src 4 with n 5 is accepted.
    if (static_cast<int64_t>(src) + n >= count() || static_cast<int64_t>(dst) + n >= count()) return;
    float* base = data();
    // Copying through a temporary keeps overlapping ranges correct. On [a,b,c,d,e], src 0, dst 1,
    // n 3 gives [a,a,b,c,e].
    std::vector<float> temporary(base + src, base + src + n);
    std::copy(temporary.begin(), temporary.end(), base + dst);
}

void VectorN::readNumbers(const char* text) {
    // The first token that operator>> cannot read as a float ends the fill. Elements after that
    // point keep their old values.
    std::istringstream in(text);
    for (float& element : elements) {
        float value;
        if (!(in >> value)) break;
        element = value;
    }
}

// ---- files ----

std::string formatFloatList(const std::vector<float>& values) {
    std::string text;
    // 12 bytes per value is only an estimate, so longer numbers just make the string grow.
    text.reserve(values.size() * 12);
    // The widest float, about 3.4e38, prints as 39 integer digits plus a sign, a point, 8 decimals
    // and a space: 50 characters, which fits in 64.
    char number[64];
    for (float v : values) {
        std::snprintf(number, sizeof number, "%.8f ", v);
        text += number;
    }
    return text;
}

bool writeFloatList(const std::string& path, const std::vector<float>& values, std::string& error) {
    // Without a database nothing is written and the caller gets the reason in `error`.
    if (!engine.database) {
        error += path + " (no data store to write through)";
        return false;
    }
    const std::string text = formatFloatList(values);
    return engine.database->writeDemoFile(path, text.data(), text.size(), error);
}

// ---- transform_Twirl ----

void transformTwirl(const VectorN& src, VectorN& dst, float a, float b, float c, float d, float e, float f,
                    float g, float h, const dx::Vector3& center, const VectorN& tabA, const VectorN& tabB) {
    // The four table entries and three source floats per point are the caller's promise; a shorter
    // table or source ends the work instead of reading past it.
    if (!tabA.holds(0, 4) || !tabB.holds(0, 4)) return;
    // The point count comes from dst, so a dst of 10 floats gives 3 points and leaves element 9
    // untouched. The loop also stops at the first point whose source triple is missing.
    int points = dst.count() / 3;
    float* out = dst.data();
    for (int i = 0; i < points && src.holds(3 * static_cast<int64_t>(i), 3); ++i) {
        // l cycles 0..3 and picks the table entries and the phase step for each point. The check
        // above makes sure all four table entries exist.
        int l = i % 4;
        float ta = tabA.get(l), tb = tabB.get(l);
        float x = src.get(3 * i), y = src.get(3 * i + 1), z = src.get(3 * i + 2);
        // With a = 1 and b = 1, o is 1 for l = 0, 0.5 for l = 2 and 0.25 for l = 3. Values below 0
        // are clamped.
        float o = std::max(0.0f, a - b * (static_cast<float>(l) * 0.25f));
        float y2 = y + ta * c;
        float dx = x - center.x, dz = z - center.z;
        float radius = std::sqrt(dx * dx + dz * dz) * (1.0f - ta);
        // At radius 0 the lift is 10^1.3, about 19.95. At radius 10 or more it is 0.
        float lift = std::pow(std::clamp(10.0f - radius, 0.0f, 9999.0f), 1.3f);
        float k = std::clamp(o - 0.3f, 0.0f, 1.0f);
        float theta = std::atan2(dx, dz) + tb * y2 * f;
        float phi = std::fmod(2.0f * o + static_cast<float>(l) * e, 6.28314f) +
                    g * (static_cast<float>(i % 100) / 100.0f) - radius * h;
        // Below o = 0.5, psi blends theta toward phi; from 0.5 upward only phi is used.
        float psi = o < 0.5f ? theta * (1.0f - 2.0f * o) + 2.0f * o * phi : phi;
        // At radius 0, p is 1 and u follows psi. At a radius of d or more, p is 0 and u stays
        // theta.
        float p = std::clamp((d - radius) / d, 0.0f, 1.0f);
        float u = theta * (1.0f - p) + p * psi;
        // Points keep their scaled radius around the centre in the xz plane; only the angle and
        // the lifted y change.
        out[3 * i] = center.x + radius * std::cos(u);
        out[3 * i + 1] = y2 + k * lift;
        out[3 * i + 2] = center.z + radius * std::sin(u);
    }
}

// ---- registration ----

namespace {

using dx::Vector3;

// A vectorN's own elements count against the script memory limit; a view's floats belong elsewhere.
void construct(VectorN* self) {
    // The engine hands over raw storage, so the object is built in place. An empty array holds
    // nothing to account.
    new (self) VectorN();
}
void constructSized(int count, VectorN* self) {
    new (self) VectorN();
    // A count of 0 or less leaves the array empty. vectorN(1000) asks admission for 4000 bytes and
    // fills with zeros.
    if (count > 0) growWithin(*self, count, [&] { self->elements.resize(static_cast<size_t>(count), 0.0f); });
}
// A copy takes the other's elements, or shows the same window.
void copyFrom(const VectorN& other, VectorN& self) {
    if (&other == &self) return;
    // The view fields are copied first, so a copy of a view shows the same window. The elements
    // assignment is still admitted against what self held before.
    self.viewData = other.viewData;
    self.viewCount = other.viewCount;
    growWithin(self, int64_t(other.elements.size()), [&] { self.elements = other.elements; });
}
void copyConstruct(const VectorN& other, VectorN* self) {
    new (self) VectorN();
    copyFrom(other, *self);
}
void destruct(VectorN* self) {
    // Gives back exactly the capacity growWithin accounted, so the total stays balanced over the
    // object's life.
    accountScriptMemory(-heldBytes(*self));
    self->~VectorN();
}
VectorN& assign(const VectorN& other, VectorN* self) {
    copyFrom(other, *self);
    return *self;
}

int size(VectorN* self) {
    return self->count();
}
void set(int i, float v, VectorN* self) {
    self->set(i, v);
}
void pushBack(float v, VectorN* self) {
    self->pushBack(v);
}
// i is a group index, not an element index: i = 2 writes elements 6..8.
void setVector3(const int& i, const Vector3& v, VectorN* self) {
    float values[3] = {v.x, v.y, v.z};
    self->setGroup(i, 3, values);
}
void set3(int i, float x, float y, float z, VectorN* self) {
    float values[3] = {x, y, z};
    self->setGroup(i, 3, values);
}
void set4(int i, float x, float y, float z, float w, VectorN* self) {
    float values[4] = {x, y, z, w};
    self->setGroup(i, 4, values);
}
float get(int i, VectorN* self) {
    return self->get(i);
}
void getVector3(const int& i, Vector3& out, VectorN* self) {
    float values[3];
    if (self->getGroup(i, 3, values)) out = {values[0], values[1], values[2]};
}
void copyN(int src, int dst, int n, VectorN* self) {
    self->copyN(src, dst, n);
}

void readFromFile(const std::string& name, VectorN* self) {
    if (!engine.database) return;
    data::ZorDataHandler_Text handler;
    data::ZorSmartPointerTyped<char> text;
    std::string error;
    if (!engine.database->loadResource(name, handler, text, data::ZorDatabase::uniqueInstance, error,
                                       runningScriptDir())) {
        // insert's second member is true only the first time, so each name is printed once. The
        // "read|" prefix keeps a read failure and a write failure of the same name as separate
        // reports.
        if (scriptState.reportedFileFailures.insert("read|" + name).second) {
            std::printf("SCRIPT: vectorN.readFromFile: cannot load %s\n", data::printableName(error).c_str());
            std::fflush(stdout);
        }
        return;
    }
    // The text only fills elements that already exist, so the script must size the array first,
    // for example with vectorN(3).
    if (text.get()) self->readNumbers(text.get());
}

void writeToFile(const std::string& name, VectorN* self) {
    std::string error;
    if (!writeFloatList(name, self->elements, error)) {
        // Reports at most once per name, with a prefix of its own, as readFromFile does.
        if (scriptState.reportedFileFailures.insert("write|" + name).second) {
            std::printf("SCRIPT: vectorN.writeToFile: cannot write %s\n", data::printableName(error).c_str());
            std::fflush(stdout);
        }
    }
}

void twirl(const VectorN& src, VectorN& dst, float a, float b, float c, float d, float e, float f, float g,
           float h, const Vector3& center, const VectorN& tabA, const VectorN& tabB) {
    transformTwirl(src, dst, a, b, c, d, e, f, g, h, center, tabA, tabB);
}

}  // namespace

// Each behaviour and method passes the object pointer last, which is why the free functions above
// take self as their final parameter. transform_Twirl is registered as a global function, not a
// method.
void registerVectorN(Registrar& r) {
    const char* t = "vectorN";
    // asGetTypeTraits lets the engine know which of the constructor, destructor and assignment the
    // value type has.
    r.valueType(t, sizeof(VectorN), asGetTypeTraits<VectorN>());
    r.behaviour(t, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(construct), asCALL_CDECL_OBJLAST);
    r.behaviour(t, asBEHAVE_CONSTRUCT, "void f(int)", asFUNCTION(constructSized), asCALL_CDECL_OBJLAST);
    r.behaviour(t, asBEHAVE_CONSTRUCT, "void f(const vectorN &in)", asFUNCTION(copyConstruct),
                asCALL_CDECL_OBJLAST);
    r.behaviour(t, asBEHAVE_DESTRUCT, "void f()", asFUNCTION(destruct), asCALL_CDECL_OBJLAST);
    r.method(t, "vectorN &opAssign(const vectorN &in)", asFUNCTION(assign), asCALL_CDECL_OBJLAST);
    r.method(t, "int size()", asFUNCTION(size), asCALL_CDECL_OBJLAST);
    r.method(t, "void set(int,float)", asFUNCTION(set), asCALL_CDECL_OBJLAST);
    r.method(t, "void push_back(float)", asFUNCTION(pushBack), asCALL_CDECL_OBJLAST);
    r.method(t, "void setVector3(int &in,vector3 &in)", asFUNCTION(setVector3), asCALL_CDECL_OBJLAST);
    r.method(t, "void set3(int,float,float,float)", asFUNCTION(set3), asCALL_CDECL_OBJLAST);
    r.method(t, "void set4(int,float,float,float,float)", asFUNCTION(set4), asCALL_CDECL_OBJLAST);
    r.method(t, "float get(int)", asFUNCTION(get), asCALL_CDECL_OBJLAST);
    // "&inout", not "&out": a refused group must leave the caller's vector as it was, and the engine
    // copies an "&out" temporary back over it regardless.
    r.method(t, "void getVector3(int &in,vector3 &inout)", asFUNCTION(getVector3), asCALL_CDECL_OBJLAST);
    r.method(t, "void copyN(int,int,int)", asFUNCTION(copyN), asCALL_CDECL_OBJLAST);
    r.method(t, "void readFromFile(string)", asFUNCTION(readFromFile), asCALL_CDECL_OBJLAST);
    r.method(t, "void writeToFile(string)", asFUNCTION(writeToFile), asCALL_CDECL_OBJLAST);
    r.function(
        "void transform_Twirl(vectorN &in,vectorN &inout, float,float,float,float,float,float,float,float,"
        "vector3 &in,vectorN &in,vectorN &in)",
        asFUNCTION(twirl));
}

}  // namespace script
