#pragma once
// The fonts area's part of the rendering state: loaded bitmap fonts by file name and the screen font.

#include <map>
#include <string>

#include "data/smart_pointer.h"
#include "platform/dx/screen_font.h"
#include "render/fonts/texture_font.h"

namespace render {

struct FontsState {
    std::map<std::string, TextureFontHandle> fonts;
    using ScreenFontHandle =
        data::ZorSmartPointer<dx::ScreenFont, data::DXReleaseDestruct<dx::ScreenFont>, data::TypeNameFunctor>;
    ScreenFontHandle screenFont;  // made on the first draw2DText
};

}  // namespace render
