#include "platform/dx/font_library.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstdio>

namespace dx {

FontLibrary::FontLibrary() {
    FcInit();
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
}

FontLibrary::~FontLibrary() {
    for (auto& [key, face] : faces_) FT_Done_Face(face);
    if (library_) FT_Done_FreeType(library_);
}

bool FontLibrary::match(const std::string& name, bool bold, Match& out) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    const bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch;
    if (ok) {
        out.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch)
            out.family = reinterpret_cast<const char*>(family);
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
        out.index = index;
    }
    FcPatternDestroy(found);
    return ok;
}

FT_Face FontLibrary::face(const std::string& name, bool bold, std::string& error) {
    if (!library_) {
        error += "FreeType could not start";
        return nullptr;
    }
    Match m;
    if (!match(name, bold, m)) {
        error += "no font for \"" + name + "\" and no font to fall back to";
        return nullptr;
    }
    const std::string requested = name + (bold ? " (bold)" : "");
    families_[requested] = m.family;
    if (strcasecmp(m.family.c_str(), name.c_str()) != 0 && fallbacksSaid_.insert(name).second)
        std::printf("FONT: [%s] not installed; using %s, which fontconfig offers in its place\n",
                    name.c_str(), m.family.c_str());
    const std::string key = m.file + "#" + std::to_string(m.index);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library_, m.file.c_str(), m.index, &face) != 0) {
        error += "cannot open the font file " + m.file;
        return nullptr;
    }
    faces_[key] = face;
    return face;
}

std::string FontLibrary::familyOf(const std::string& name, bool bold) {
    Match m;
    return match(name, bold, m) ? m.family : std::string();
}

bool FontLibrary::addFontFile(const std::string& path, std::string& error) {
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) {
        error += "fontconfig cannot use the font file " + path;
        return false;
    }
    return true;
}

}  // namespace dx
