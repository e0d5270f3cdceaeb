/*
 * Resolves a face name and weight to a FreeType face. match asks fontconfig for the best scalable
 * file. face opens that file with FreeType and caches it by file and face index. addFontBytes
 * registers fonts held in memory so that later matches can pick them. The FreeType library, the
 * cached faces and the in-memory font descriptors all live until the destructor.
 */
#include "platform/dx/font_library.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dx {

FontLibrary::FontLibrary() {
    FcInit();
    // If FreeType fails to start, library_ stays null, and face reports that instead of opening
    // anything.
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
}

FontLibrary::~FontLibrary() {
    for (auto& [key, face] : faces_) FT_Done_Face(face);
    if (library_) FT_Done_FreeType(library_);
    // The descriptors stay open until here because each added font's path under /proc/self/fd
    // names one of them.
    for (int fd : addedFonts_) close(fd);
}

bool FontLibrary::match(const std::string& name, bool bold, Match& out) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitution passes must run before FcFontMatch; they fill in defaults such as style
    // and size. FC_SCALABLE keeps bitmap-only fonts out.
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
        // If the pattern has no index, index keeps 0, the first face in the file.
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
    // insert().second is true only the first time a name is seen, so the notice prints once per
    // name, for either weight.
    if (strcasecmp(m.family.c_str(), name.c_str()) != 0 && fallbacksSaid_.insert(name).second)
        std::printf("FONT: [%s] not installed; using %s, which fontconfig offers in its place\n",
                    name.c_str(), m.family.c_str());
    // Names that resolve to the same file and index share one face. A fallback and the name it
    // stands in for both produce the key file#0.
    const std::string key = m.file + "#" + std::to_string(m.index);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library_, m.file.c_str(), m.index, &face) != 0) {
        error += "cannot open the font file " + m.file;
        return nullptr;
    }
    // The face stays owned by the library and is freed in its destructor, so it lives exactly as
    // long as the library.
    faces_[key] = face;
    return face;
}

std::string FontLibrary::familyOf(const std::string& name, bool bold) {
    Match m;
    return match(name, bold, m) ? m.family : std::string();
}

bool FontLibrary::addFontBytes(const std::vector<char>& bytes, std::string& error) {
    const int fd = memfd_create("demo-font", MFD_CLOEXEC);
    if (fd < 0) {
        error += std::string("no in-memory file for the font (") + std::strerror(errno) + ")";
        return false;
    }
    size_t written = 0;
    // write can take fewer bytes than asked, so each pass resumes where the last one stopped.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            error += std::string("cannot hold the font in memory (") + std::strerror(errno) + ")";
            close(fd);
            return false;
        }
        written += size_t(n);
    }
    // This path reaches the in-memory file only while fd stays open.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) {
        error += "not a font fontconfig can use";
        close(fd);
        return false;
    }
    addedFonts_.push_back(fd);
    return true;
}

}  // namespace dx
