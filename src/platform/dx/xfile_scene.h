#pragma once
// The frame hierarchy and the animations of a parsed `.x` file, for the skinned-mesh loader: frames with
// their transforms and the meshes they hold, animation sets whose animations name a frame and carry
// rotation, scale, position or matrix keys, and the ticks per second the key times count in.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/math.h"
#include "platform/dx/xfile_mesh.h"
#include "platform/dx/xfile_parser.h"

namespace dx::xfile {

struct Frame {
    std::string name;
    Matrix transform = matrixIdentity();
    std::vector<MeshData> meshes;
    std::vector<std::string> meshNames;
    std::vector<Frame> children;
};

// AnimationKey key types.
enum class KeyType : uint32_t { Rotation = 0, Scale = 1, Position = 2, Matrix = 4 };

struct AnimationKey {
    uint32_t time = 0;
    std::vector<float> values;  // 4 (rotation w, x, y, z), 3 (scale, position) or 16 (matrix)
};

struct AnimationTrack {
    KeyType type = KeyType::Rotation;
    std::vector<AnimationKey> keys;
};

struct Animation {
    std::string name;
    std::string frameName;  // the frame it moves
    std::vector<AnimationTrack> tracks;
    bool openClosed = true;  // AnimationOptions: 0 closed, 1 open (the default)
};

struct AnimationSet {
    std::string name;
    std::vector<Animation> animations;
};

struct Scene {
    Frame root;  // unnamed; the file's top-level frames and meshes are its children and meshes
    std::vector<AnimationSet> animationSets;
    uint32_t ticksPerSecond = 4800;  // Direct3D's default when the file gives none
};

// False with the reason appended on a damaged mesh, key or frame matrix.
bool readScene(const File& file, Scene& scene, std::string& error);

// The frame named `name` below `root` (or `root` itself); null when none.
const Frame* findFrame(const Frame& root, const std::string& name);

}  // namespace dx::xfile
