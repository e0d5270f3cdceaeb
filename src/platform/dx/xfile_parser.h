#pragma once
// The grammar of DirectX `.x` files, above the tokenizer: template declarations and the tree of data
// objects, the same for the text, binary and compressed encodings.
//
// A data object keeps its values as one run of numbers (and its strings apart, with the place in the run
// where each came), its nested objects and its references in file order. What the values mean is the
// business of the readers of known objects (xfile_mesh.h, xfile_scene.h); objects nobody reads are kept
// and never looked at, so unknown templates are skipped without being understood.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/xfile_tokens.h"

namespace dx::xfile {

struct TemplateMember {
    std::string type;  // "DWORD", "FLOAT", ..., or a template name
    std::string name;
    bool isArray = false;
    std::vector<std::string> dimensions;  // numbers or member names, one per [..]
};

struct Template {
    enum class Restriction { Closed, Open, Restricted };
    std::string name, guid;
    std::vector<TemplateMember> members;
    Restriction restriction = Restriction::Closed;
    std::vector<std::string> allowed;  // the templates a restricted template may hold
};

struct DataObject {
    std::string type;  // the template name; for a reference, empty
    std::string name;  // the object's own name, or the referenced name
    std::string guid;
    bool reference = false;
    std::string location;  // "line N" / "byte N", for messages
    std::vector<double> values;
    std::vector<std::string> strings;
    std::vector<size_t> stringPositions;  // values.size() when each string came
    std::vector<DataObject> children;     // nested objects and references, in file order
};

struct File {
    Header header;
    std::vector<Template> templates;
    std::vector<DataObject> objects;  // the top-level data objects

    // The first top-level object (searching nested ones too) named `name`; null when none.
    const DataObject* findNamed(const std::string& name) const;
};

// Parses a whole file (any encoding). False with the reason appended to `error` ("line 12: expected
// '{' ..."); `file` then holds what was read before the fault.
bool parseFile(const uint8_t* bytes, size_t size, File& file, std::string& error);

// Nesting deeper than this is refused as damage: real hierarchies stay far below it.
constexpr int kMaxDepth = 256;

}  // namespace dx::xfile
