#pragma once
// The script type vectorN: a float array that either owns its elements or is a window (view) on floats
// owned elsewhere, which other subsystems hand to scripts (a texture's texels to fill, a mesh's offsets).
// Every access is bounds-checked against the count in use; in view mode that is `viewCount`.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/math.h"
#include "script/registrar.h"

namespace script {

struct VectorN {
    std::vector<float> elements;
    float* viewData = nullptr;
    int32_t viewCount = 0;

    bool isView() const { return viewData != nullptr; }
    int count() const { return isView() ? viewCount : static_cast<int>(elements.size()); }
    float* data() { return isView() ? viewData : elements.data(); }
    // Whether elements first .. first + n - 1 all exist.
    bool holds(int64_t first, int64_t n) const { return first >= 0 && n >= 0 && first + n <= count(); }

    void set(int i, float value);
    float get(int i) const;
    void pushBack(float value);
    void setGroup(int group, int size, const float* values);
    bool getGroup(int group, int size, float* values) const;
    // Copies n elements from src to dst (overlap is fine); refused when a range reaches the last
    // element or starts below 0.
    void copyN(int src, int dst, int n);
    // Numbers from text, whitespace-separated, into elements 0, 1, ... of its own data; stops at the first
    // thing that is not a number or when every element is filled. The count never changes.
    void readNumbers(const char* text);
};

// Writes `values` as "%.8f " each into `path`, below the demo's write folder (ZorDatabase::writeDemoFile).
// False with the reason appended to `error` otherwise.
bool writeFloatList(const std::string& path, const std::vector<float>& values, std::string& error);

void transformTwirl(const VectorN& src, VectorN& dst, float a, float b, float c, float d, float e, float f,
                    float g, float h, const dx::Vector3& center, const VectorN& tabA, const VectorN& tabB);

// Needs vector3 and string.
void registerVectorN(Registrar& r);

}  // namespace script
