#pragma once
// The pool of precomputed-radiance-transfer definitions declared by the demo description, shared by name.

#include <map>
#include <string>

namespace render {

struct PrtPoolEntry {
    std::string meshPath, blockerPath, prtFilePath;
    std::string lightingName = "prt";
    int rayCount = 1024, bounceCount = 1, coefficientCount = 0, order = 6, channelCount = 3;
    bool detailed = false;  // the refinement settings below were given
    bool robustRefine = false;
    int refineMaxSubdivision = 2;
    bool adaptiveDirect = false;
    int adaptiveMaxSubdivision = 3;
    bool keptFlag = false;
    int keptCount = 3;
    float minEdgeLength = 0.03f, adaptiveThreshold = 0.00008f;
    std::string keptText;
    int keptValues[2] = {0, 0};
    std::string source;  // the include that declared the entry; empty for the main description
    bool prepared = false;

    bool sameSettings(const PrtPoolEntry& other) const;
};

// Makes the entry's lighting data ready to draw with. Loading meshes and compressed transfer files comes
// with PRT lighting itself; until then an entry is recorded and marked prepared without data, and draws
// that use it fall back to plain rendering.
void preparePrtPoolEntry(PrtPoolEntry& entry);

}  // namespace render
