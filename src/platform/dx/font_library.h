#pragma once
// Fonts by face name, as the system's font calls find them: fontconfig picks the file for a face name
// (with fonts an application added itself), FreeType opens it. A face the system lacks falls back to the
// metric-compatible face fontconfig offers in its place (Liberation Sans for Arial, ...), and the library
// says so once per name on standard output, so a demo's text keeps its layout and the author knows why the
// letters look different.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <set>
#include <string>
#include <vector>

namespace dx {

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The face for `name` (bold when `bold`), opened once and kept; null with the reason appended when
    // no font at all can be found or opened.
    FT_Face face(const std::string& name, bool bold, std::string& error);
    // The family the face for `name` really has (after a fallback, the fallback's).
    std::string familyOf(const std::string& name, bool bold);
    // Makes the font file whose bytes are `bytes` usable by face name for this process. The bytes are
    // kept in an anonymous in-memory file for the library's lifetime (fontconfig and FreeType take
    // fonts by path, and the font is opened again each time a face of it is first asked for), so the
    // caller decides where they come from and no name of the caller's reaches the file system. False
    // with the reason appended.
    bool addFontBytes(const std::vector<char>& bytes, std::string& error);

private:
    struct Match {
        std::string file, family;
        int index = 0;
    };
    bool match(const std::string& name, bool bold, Match& out);

    FT_Library library_ = nullptr;
    std::map<std::string, FT_Face> faces_;  // by file and index
    std::map<std::string, std::string> families_;
    std::set<std::string> fallbacksSaid_;
    std::vector<int> addedFonts_;  // descriptors of the in-memory font files
};

}  // namespace dx
