#include "app/loader_screen.h"

#include <cstdio>
#include <cstdlib>

#include "app/fatal_error.h"
#include "data/database.h"
#include "platform/gfx/device.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"
#include "platform/os/keys.h"

void initLoaderScreen() {
    gfx::Surface* target = nullptr;
    engine.device->GetRenderTarget(0, &target);
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    target->Release();
    engine.targetWidth = int32_t(desc.Width);
    engine.targetHeight = int32_t(desc.Height);
    engine.loaderImage = loadLoaderTexture("loader.jpg");
    engine.loaderBarImage = loadLoaderTexture("loader_bar.jpg");
}

void drawLoaderScreen(float progress) {
    if (os::keyDown(os::Key::Escape)) std::exit(1);
    gfx::Device* device = engine.device;
    device->BeginScene();
    const uint32_t grey = uint32_t(int32_t(255.0f - 255.0f * progress)) & 0xffu;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, grey, grey, grey), 1.0f, 0);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    drawLoaderQuad(engine.loaderImage, 1.0f);
    drawLoaderQuad(engine.loaderBarImage, progress);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

void drawLoaderQuad(const TextureHandle& image, float fraction) {
    if (!image.get()) return;
    gfx::Device* device = engine.device;
    struct Vertex {
        float x, y, z, rhw, u, v;
    };
    const float w = float(engine.targetWidth) * fraction, h = float(engine.targetHeight);
    // No half-pixel offset: the picture is meant to cover exactly the pixels whose centres lie inside.
    const Vertex quad[4] = {{0, 0, 0, 1, 0, 0}, {w, 0, 0, 1, fraction, 0}, {0, h, 0, 1, 0, 1}, {w, h, 0, 1, fraction, 1}};
    device->SetTexture(0, image.get());
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
}

TextureHandle loadLoaderTexture(const char* name) {
    ZorDataHandler_Raw handler;
    ZorSmartPointerTyped<char> bytes;
    std::string error;
    if (!engine.database->loadResource(name, handler, bytes, 0, error)) {
        std::printf("TEXTURE: [%s] %s\n", name, error.c_str());
        fatalLoadError(std::string("Error loading texture (") + name + ") - Abort");
    }
    const int32_t size = engine.database->fileSize(name);
    std::string why;
    gfx::Texture* texture = gfx::createTextureFromFileInMemory(bytes.get(), size_t(size > 0 ? size : 0), why);
    if (!texture) {
        std::printf("TEXTURE: [%s] %s\n", name, why.c_str());
        return {};
    }
    return TextureHandle::create(texture);
}
