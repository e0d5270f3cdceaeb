/*
 * Turns the parsed object tree into a Scene: readScene walks the top-level objects and hands
 * frames to the recursive readFrame, meshes to readMesh, the tick rate to clampedWhole and
 * animation sets to readAnimation, which reads each track with readKey. Every reader appends a
 * located message to the shared error string and returns false, and each caller stops at the first
 * false, so the scene is left partly filled. Frame references are resolved by name through
 * File::findNamed.
 */
#include "platform/dx/xfile_scene.h"

namespace dx::xfile {

namespace {

// Key times and tick rates as whole numbers; values outside 0 .. 2^32 - 1 (and NaN) become the bound.
uint32_t clampedWhole(double d) {
    // Written as !(d > 0) so NaN lands here with the negatives. Fractions are cut off: 12.9 gives
    // 12, -3 gives 0, 1e10 gives 4294967295.
    if (!(d > 0)) return 0;
    if (d >= 4294967295.0) return 4294967295u;
    return uint32_t(d);
}

bool fail(const DataObject& o, const std::string& what, std::string& error) {
    error += o.type + (o.name.empty() ? "" : " '" + o.name + "'") + " (" + o.location + "): " + what;
    return false;
}

bool readMatrix(const DataObject& o, size_t at, Matrix& m, std::string& error) {
    if (o.values.size() < at + 16) return fail(o, "needs 16 matrix values", error);
    // Row by row: value i goes to row i / 4, column i % 4, so value 13 lands in m[3][1].
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = float(o.values[at + size_t(i)]);
    return true;
}

bool readFrame(const File& file, const DataObject& o, Frame& frame, std::string& error, int depth) {
    // readScene starts at depth 0, so the 257th level of nested frames is refused.
    if (depth > kMaxDepth) return fail(o, "frames nested too deep", error);
    frame.name = o.name;
    for (const DataObject& child : o.children) {
        const DataObject* target = &child;
        if (child.reference) {
            target = file.findNamed(child.name);
            // A name that findNamed cannot find, or that names anything but a mesh, is skipped
            // without error. Each frame that refers to a mesh gets its own MeshData read from that
            // object.
            if (!target || target->type != "Mesh") continue;
        }
        if (target->type == "FrameTransformMatrix") {
            if (!readMatrix(*target, 0, frame.transform, error)) return false;
        } else if (target->type == "Mesh") {
            // The slot is added before reading so readMesh fills it in place, and meshNames stays
            // index for index with meshes.
            frame.meshes.emplace_back();
            frame.meshNames.push_back(target->name);
            if (!readMesh(file, *target, frame.meshes.back(), error)) return false;
        } else if (target->type == "Frame") {
            frame.children.emplace_back();
            if (!readFrame(file, *target, frame.children.back(), error, depth + 1)) return false;
        }
    }
    return true;
}

bool readKey(const DataObject& o, AnimationTrack& track, std::string& error) {
    const auto& v = o.values;
    // The values run: key type, key count, then for each key its time, its value count n and n
    // values. {0, 1, 10, 4, 1, 0, 0, 0} is one rotation key at time 10 with values 1, 0, 0, 0.
    if (v.size() < 2) return fail(o, "needs a key type and a key count", error);
    const double type = v[0], count = v[1];
    if (!(type == 0 || type == 1 || type == 2 || type == 3 || type == 4))
        return fail(o, "unknown key type " + std::to_string(type), error);
    track.type = KeyType(type == 3 ? 4 : uint32_t(type));  // 3 and 4 both mean matrix keys
    // A coarse bound taken before the resize, so a damaged count cannot ask for a huge allocation;
    // !(count >= 0) also rejects NaN. The loop checks the exact room key by key.
    if (!(count >= 0) || count > double(v.size())) return fail(o, "key count larger than the data", error);
    size_t at = 2;
    track.keys.resize(size_t(count));
    for (AnimationKey& key : track.keys) {
        if (v.size() - at < 2) return fail(o, "key count larger than the data", error);
        key.time = clampedWhole(v[at]);
        const double n = v[at + 1];
        at += 2;
        // Checked against what remains after the time and count, so at never passes v.size() and
        // the subtraction above never wraps.
        if (!(n >= 0) || n > double(v.size() - at))
            return fail(o, "key value count larger than the data", error);
        key.values.assign(v.begin() + long(at), v.begin() + long(at + size_t(n)));
        at += size_t(n);
    }
    return true;
}

bool readAnimation(const File& file, const DataObject& o, Animation& animation, std::string& error) {
    animation.name = o.name;
    for (const DataObject& child : o.children) {
        // A reference and an inline frame both only name the moved frame; when several appear, the
        // last one wins.
        if (child.reference) {
            animation.frameName = child.name;
        } else if (child.type == "Frame") {
            animation.frameName = child.name;
        } else if (child.type == "AnimationKey") {
            animation.tracks.emplace_back();
            if (!readKey(child, animation.tracks.back(), error)) return false;
        } else if (child.type == "AnimationOptions" && !child.values.empty()) {
            animation.openClosed = child.values[0] != 0;
        }
    }
    (void)file;
    return true;
}

}  // namespace

bool readScene(const File& file, Scene& scene, std::string& error) {
    scene = Scene{};
    for (const DataObject& o : file.objects) {
        if (o.reference) continue;
        if (o.type == "Frame") {
            scene.root.children.emplace_back();
            if (!readFrame(file, o, scene.root.children.back(), error, 0)) return false;
        } else if (o.type == "Mesh") {
            scene.root.meshes.emplace_back();
            scene.root.meshNames.push_back(o.name);
            if (!readMesh(file, o, scene.root.meshes.back(), error)) return false;
        } else if (o.type == "AnimTicksPerSecond" && !o.values.empty() && o.values[0] > 0) {
            scene.ticksPerSecond = clampedWhole(o.values[0]);
        } else if (o.type == "AnimationSet") {
            // Built apart and moved in only once all its animations are read, so a set that fails
            // never reaches the scene.
            AnimationSet set;
            set.name = o.name;
            for (const DataObject& child : o.children) {
                if (child.reference || child.type != "Animation") continue;
                set.animations.emplace_back();
                if (!readAnimation(file, child, set.animations.back(), error)) return false;
            }
            scene.animationSets.push_back(std::move(set));
        }
    }
    return true;
}

const Frame* findFrame(const Frame& root, const std::string& name) {
    // Depth-first, parent before children, so the first match in that order wins. The root is
    // unnamed, so an empty name finds the root itself.
    if (root.name == name) return &root;
    for (const Frame& child : root.children)
        if (const Frame* found = findFrame(child, name)) return found;
    return nullptr;
}

}  // namespace dx::xfile
