/*
 * Registers the script's `font` handle type with its draw methods, and the free function
 * draw2DText. loadTextureFont reads a `.mini` description through the database, parses it, loads
 * the atlas texture it names, and caches the finished font by name in renderState.fonts.fonts, so
 * later loads of that name share one handle. Failures are printed and give an empty handle, and
 * they are not cached. Each draw method resolves the script handle to a loaded font and builds
 * glyph quads with glyphQuad or layoutString. drawQuads then places those quads with a
 * camera-facing sprite world matrix and restores the previous world. draw2DText makes one screen
 * font on first use.
 */
#include "render/fonts/fonts_api.h"

#include <cstdio>
#include <cstring>

#include "data/data_handler.h"
#include "data/database.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "render/billboards/camera_facing.h"
#include "render/render_state.h"
#include "render/textures/texture_handler.h"
#include "script/resource_handle.h"
#include "script/script_host.h"

namespace render {

namespace {

using script::ResourceHandle;

// Null when the handle is empty, holds something other than a font, or holds a font whose loaded
// flag is unset. Every draw method returns without drawing in these cases.
TextureFont* fontOf(const ResourceHandle* self) {
    auto* handle = self->as<TextureFontHandle>();
    TextureFont* font = handle ? handle->get() : nullptr;
    return font && font->loaded ? font : nullptr;
}

// The name is resolved against the running script's folder. A failed load leaves the script handle
// empty rather than holding a null font.
ResourceHandle createFontFromFile(const std::string& name) {
    ResourceHandle out;
    const TextureFontHandle font = loadTextureFont(name, script::runningScriptDir());
    if (font.get()) out.assign(font);
    return out;
}

// Sets the world to the camera-facing sprite at `position`, binds the atlas, draws the quads, and puts the
// world back.
void drawQuads(const TextureFont& font, const std::vector<GlyphVertex>& quads, const FacingBasis& basis,
               const dx::Vector3& position, float size) {
    // Each group of four vertices is one glyph. Nothing is drawn without glyphs or a device, and
    // the world is not touched either.
    if (quads.empty() || !engine.device) return;
    gfx::Device& device = *engine.device;
    D3DMATRIX saved{};
    device.GetTransform(D3DTS_WORLD, &saved);
    const dx::Matrix world = spriteMatrix(basis, size, position);
    D3DMATRIX m;
    // The sprite matrix is copied byte for byte into the device's matrix type.
    std::memcpy(&m, &world, sizeof m);
    device.SetTransform(D3DTS_WORLD, &m);
    device.SetTexture(0, font.texture.get());
    device.SetFVF(kGlyphFvf);
    // The loop steps four vertices at a time and draws each group as a two-triangle strip. The
    // test i + 3 < size drops a trailing partial group: with 9 vertices it draws i = 0 and 4 and
    // skips the ninth.
    for (size_t i = 0; i + 3 < quads.size(); i += 4)
        device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, &quads[i], sizeof(GlyphVertex));
    // Restoring the saved world keeps later draws from being placed by this sprite matrix.
    device.SetTransform(D3DTS_WORLD, &saved);
}

// The camera-facing basis, tilted by the billboard step's fudge values. Every string layout uses
// it; drawCharacter uses the untilted basis.
FacingBasis fudgedBasis() {
    const BillboardsState& b = renderState.billboards;
    return tilted(cameraFacingBasis(renderState.camera), b.fudgeHorizontal, b.fudgeVertical);
}

void drawCharacter(const dx::Vector3& position, float size, const std::string& text, ResourceHandle* self) {
    TextureFont* font = fontOf(self);
    if (!font || text.empty()) return;
    // Only the first byte of the text is drawn. It is read as unsigned char, so bytes above 127
    // index entries 128..255 of the table instead of going negative.
    const dx::MiniGlyph& glyph = font->description.glyphs[static_cast<unsigned char>(text[0])];
    if (!glyph.present) return;
    std::vector<GlyphVertex> quad(4);
    // Not centred, with no rotation and the pen at the origin. The quad therefore spans x from 0
    // to twice the glyph's half-width.
    glyphQuad(font->description, glyph, false, 0, 0, 0, quad.data());
    drawQuads(*font, quad, cameraFacingBasis(renderState.camera), position, size);
}

void drawLaidOut(ResourceHandle* self, const dx::Vector3& position, float size, const std::string& text,
                 TextLayout layout) {
    TextureFont* font = fontOf(self);
    if (!font) return;
    // layoutString divides the circle radius and circle positions by this size.
    layout.size = size;
    drawQuads(*font, layoutString(font->description, text, layout), fudgedBasis(), position, size);
}

void drawString(const dx::Vector3& position, float size, const std::string& text, ResourceHandle* self) {
    // The default layout advances by each glyph's own width, steps lines by 2, and has no block or
    // circle.
    drawLaidOut(self, position, size, text, {});
}

void drawStringFixed(const dx::Vector3& position, float size, float advance, float lineSpacing,
                     const std::string& text, ResourceHandle* self) {
    TextLayout l;
    l.advance = advance, l.lineSpacing = lineSpacing;
    drawLaidOut(self, position, size, text, l);
}

void drawTextBlock(const dx::Vector3& position, const dx::Vector3& origin, const dx::Vector3& extent,
                   float size, float advance, float lineSpacing, const std::string& text,
                   ResourceHandle* self) {
    TextLayout l;
    l.advance = advance, l.lineSpacing = lineSpacing, l.block = true;
    // Only x and y of origin and extent are used; their z values are ignored.
    l.blockX = origin.x, l.blockY = origin.y, l.blockWidth = extent.x, l.blockHeight = extent.y;
    drawLaidOut(self, position, size, text, l);
}

void drawStringCircle(const dx::Vector3& position, float size, float radius, float startAngle,
                      const std::string& text, ResourceHandle* self) {
    TextLayout l;
    l.circle = true, l.radius = radius, l.startAngle = startAngle;
    drawLaidOut(self, position, size, text, l);
}

void draw2DText(const std::string& text, int left, int top, int right, int bottom) {
    if (!engine.device) return;
    FontsState& state = renderState.fonts;
    if (!state.screenFont.get()) {
        // This font library is shared with the mesh step's text meshes, and whichever of the two
        // runs first creates it.
        if (!renderState.fontLibrary) renderState.fontLibrary = std::make_unique<dx::FontLibrary>();
        std::string why;
        dx::ScreenFont* font =
            dx::ScreenFont::create(engine.device, *renderState.fontLibrary, 20, 700, "Arial", why);
        if (!font) {
            std::printf("FONT: [Arial] cannot make the screen font: %s\n", why.c_str());
            return;  // the next call tries again
        }
        state.screenFont = FontsState::ScreenFontHandle::create(font);
    }
    // Script strings may sit at 4-byte steps on the engine's stack: the utility layer gets an aligned copy.
    const std::string copy = text;
    // DT_NOCLIP draws the text without clipping it to the rectangle.
    state.screenFont.get()->DrawText(copy, RECT{left, top, right, bottom}, dx::DT_NOCLIP, 0xffff0000u);
}

}  // namespace

// The cache is checked first. Only fully loaded fonts are stored (see the end of this function),
// so a name that fails is read again and its error printed again on every call.
TextureFontHandle loadTextureFont(const std::string& name, const std::string& scriptDir) {
    auto& fonts = renderState.fonts.fonts;
    if (auto it = fonts.find(name); it != fonts.end()) return it->second;
    TextureFontHandle out;
    data::ZorDataHandler_Text handler;
    data::ZorSmartPointerTyped<char> text;
    std::string error;
    // With no database the same "cannot be read" message is printed, saying "not found" because
    // error is still empty.
    if (!engine.database ||
        !engine.database->loadResource(name + ".mini", handler, text, data::ZorDatabase::uniqueInstance,
                                       error, scriptDir)) {
        std::printf("FONT: [%s.mini] cannot be read (%s)\n", name.c_str(),
                    error.empty() ? "not found" : error.c_str());
        return out;
    }
    // The raw font is deleted on each failure path until TextureFontHandle::create takes it.
    auto* font = new TextureFont;
    const char* bytes = text.get();
    // The loaded text is measured with strlen, so parsing stops at its first zero byte.
    if (!dx::parseMiniFont(bytes, std::strlen(bytes), font->description, error)) {
        std::printf("FONT: [%s.mini] %s\n", name.c_str(), error.c_str());
        delete font;
        return out;
    }
    // The atlas is loaded from the name the description gives, relative to the same script folder.
    // If it fails the whole font is discarded even though parsing succeeded.
    font->loaded = true;
    font->texture = loadTextureFile(font->description.atlasName, false, scriptDir);
    if (!font->texture.get()) {
        std::printf("Failed to load font texture\n");
        delete font;
        return out;
    }
    out = TextureFontHandle::create(font);
    fonts[name] = out;
    return out;
}

// Each method passes the script object last (asCALL_CDECL_OBJLAST), which matches the C++
// functions taking `self` as their final parameter.
void registerFontsApi(script::Registrar& r) {
    script::registerHandleType(r, "font");
    r.function("font createFontFromFile(string)", asFUNCTION(createFontFromFile));
    const char* f = "font";
    r.method(f, "void drawCharacter(vector3 &in,float,string &in)", asFUNCTION(drawCharacter),
             asCALL_CDECL_OBJLAST);
    r.method(f, "void drawString(vector3 &in,float,string &in)", asFUNCTION(drawString),
             asCALL_CDECL_OBJLAST);
    r.method(f, "void drawStringFixed(vector3 &in,float,float,float,string &in)", asFUNCTION(drawStringFixed),
             asCALL_CDECL_OBJLAST);
    r.method(f, "void drawTextBlock(vector3 &in,vector3 &in,vector3 &in,float,float,float,string &in)",
             asFUNCTION(drawTextBlock), asCALL_CDECL_OBJLAST);
    r.method(f, "void drawStringCircle(vector3 &in,float,float,float,string &in)",
             asFUNCTION(drawStringCircle), asCALL_CDECL_OBJLAST);
    r.function("void draw2DText(string& in,int,int,int,int)", asFUNCTION(draw2DText));
}

}  // namespace render
