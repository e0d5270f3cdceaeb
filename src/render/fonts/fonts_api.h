#pragma once
// The fonts step of the script API: `font` (bitmap fonts) and draw2DText.

#include <string>

#include "render/fonts/texture_font.h"
#include "script/registrar.h"

namespace render {

// The font of `name` (its description is name + ".mini"), shared by name; empty when its description is
// missing or damaged (the reason printed). A missing atlas stops the demo as a missing texture does.
TextureFontHandle loadTextureFont(const std::string& name, const std::string& scriptDir = {});

void registerFontsApi(script::Registrar& r);

}  // namespace render
