// The cost of loading a picture as a texture through the data store and the texture handler, against
// the same picture loaded by hand with the bare libraries: PNG decoded by libpng, JPEG by libjpeg-turbo,
// each handed to a new OpenGL texture whose lower levels OpenGL generates, and DDS (which no library
// decodes for us) with its blocks handed straight to a new compressed texture. Our side does everything a
// script's createTextureFromFile does on a cache miss: the store's lookup, the handler, the decode, the
// colour key, three box-filtered levels below level 0 and the upload of all four; the cache entry is
// dropped again after each load. Goal: at most 1.15 times the bare libraries.
//
// The DDS floor is the least plain OpenGL can do with the file: immutable storage for the four levels and
// one copy of each level's blocks from the file bytes, nothing read or checked. Our side reads the same
// four levels in place and, as the handler asks for the opaque black colour key, searches every block's
// colour end points for black before the level goes up (a block without a black end point cannot hold
// an opaque black texel). That search reads every byte the driver copies, so it is the bulk of what our
// side costs above the floor. A last line, without a goal, measures that search added to the floor's
// upload alone.
//
// The pictures are made here: 512 x 512 (a power of two, so no resize), a smooth gradient with a
// pattern over it so the compressors have real work; the DDS holds four DXT1 levels, none with a black
// end point, as most pictures do.

#include <epoxy/gl.h>

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>
#include <png.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/interleaved_ratio.h"
#include "common/llvmpipe_threads.h"
#include "data/database.h"
#include "engine/engine.h"
#include "platform/dx/dds.h"
#include "platform/dx/dxt_black_end_points.h"
#include "platform/dx/pixel_codec.h"
#include "platform/gfx/device.h"
#include "platform/os/gl_context.h"
#include "render/textures/texture_handler.h"

namespace {

constexpr int kSize = 512;

// Files held in memory, as the packed data file holds its stored entries.
class MemoryStore : public data::ZorDatabase {
public:
    void add(const std::string& name, std::vector<uint8_t> bytes) { files_[name] = std::move(bytes); }
    bool isCached(const std::string& name, const std::string& = {}) const override { return findEntry(name); }
    int32_t fileSize(const std::string& name, const std::string& = {}) override {
        auto it = files_.find(name);
        return it == files_.end() ? 0 : int32_t(it->second.size());
    }
    std::string cacheKey(const std::string& name, const std::string& = {}) const override { return name; }

protected:
    bool readBytes(const std::string& name, const std::string&, std::unique_ptr<char[]>&, const char*& bytes,
                   int32_t& size, std::string& error) override {
        auto it = files_.find(name);
        if (it == files_.end()) return error += name + " not found", false;
        bytes = reinterpret_cast<const char*>(it->second.data());
        size = int32_t(it->second.size());
        return true;
    }

private:
    std::map<std::string, std::vector<uint8_t>> files_;
};

std::vector<uint8_t> picture() {
    std::vector<uint8_t> rgb(size_t(kSize) * kSize * 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            uint8_t* p = &rgb[(size_t(y) * kSize + x) * 3];
            p[0] = uint8_t(x / 2);
            p[1] = uint8_t(y / 2);
            p[2] = uint8_t(128 + 100 * std::sin(x * 0.11) * std::cos(y * 0.07));
        }
    return rgb;
}

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

std::vector<uint8_t> ddsOf(const std::vector<uint8_t>& rgb) {
    std::vector<dx::Texel> texels(size_t(kSize) * kSize);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = {rgb[i * 3] / 255.0f, rgb[i * 3 + 1] / 255.0f, rgb[i * 3 + 2] / 255.0f, 1.0f};
    dx::DdsImage image;
    image.format = D3DFMT_DXT1;
    image.width = image.height = kSize;
    image.levels = 4;
    for (uint32_t level = 0; level < 4; ++level) {
        const uint32_t size = kSize >> level;
        std::vector<dx::Texel> scaled(size_t(size) * size);
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
                scaled[size_t(y) * size + x] = texels[(size_t(y) << level) * kSize + (x << level)];
        image.surfaces.emplace_back();
        dx::encodeLevel(D3DFMT_DXT1, scaled, size, size, 1, image.surfaces.back().writable());
    }
    std::vector<uint8_t> bytes;
    std::string error;
    dx::writeDds(image, bytes, error);
    return bytes;
}

void decodePng(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&png, bytes.data(), bytes.size());
    png.format = PNG_FORMAT_RGBA;
    out.resize(PNG_IMAGE_SIZE(png));
    png_image_finish_read(&png, nullptr, out.data(), 0, nullptr);
}

void decodeJpeg(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    out.resize(size_t(info.output_width) * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &out[size_t(info.output_scanline) * info.output_width * 4];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// A decoded picture into a new texture of four levels, the lower three generated by OpenGL.
void uploadDecoded(const std::vector<uint8_t>& rgba) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 3);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glFinish();
    glDeleteTextures(1, &texture);
}

// Levels the colour key's search found a black end point in: none in this picture. Counted so the
// search is not optimised away where the bench runs it on its own.
int64_t levelsWithBlack = 0;

// The bare DDS floor: the blocks of each level after the 128-byte header, straight into a new compressed
// texture. Immutable storage for the four levels and one copy per level is the cheapest way OpenGL
// offers (Mesa makes it about a quarter cheaper than specifying the levels one by one with
// glCompressedTexImage2D), so that is what the floor does. With `searchForKey` each level is first
// searched for black end points, as our side does.
void uploadDds(const std::vector<uint8_t>& bytes, bool searchForKey = false) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, 4, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, kSize, kSize);
    size_t at = 128;
    for (int level = 0; level < 4; ++level) {
        const int size = kSize >> level;
        const GLsizei blocks = GLsizei((size + 3) / 4 * ((size + 3) / 4) * 8);
        if (searchForKey)
            levelsWithBlack += dx::anyBlackEndPoint(D3DFMT_DXT1, bytes.data() + at, size_t(blocks));
        glCompressedTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, size, size, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                                  blocks, bytes.data() + at);
        at += size_t(blocks);
    }
    glFinish();
    glDeleteTextures(1, &texture);
}

}  // namespace

int main() {
    bench::rasterizeOnCallingThread();
    std::string error;
    const std::unique_ptr<os::GlContext> context = os::createHeadlessContext(error);
    if (!context) return std::fprintf(stderr, "texture_load_bench: %s\n", error.c_str()), 1;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = params.BackBufferHeight = 64;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    gfx::Device* device = nullptr;
    if (FAILED(gfx::createDevice(*context, params, &device, &error)))
        return std::fprintf(stderr, "texture_load_bench: %s\n", error.c_str()), 1;
    engine.device = device;

    const std::vector<uint8_t> rgb = picture();
    std::vector<uint8_t> png, jpeg;
    stbi_write_png_to_func(append, &png, kSize, kSize, 3, rgb.data(), kSize * 3);
    stbi_write_jpg_to_func(append, &jpeg, kSize, kSize, 3, rgb.data(), 90);
    const std::vector<uint8_t> dds = ddsOf(rgb);
    MemoryStore store;
    store.add("picture.png", png);
    store.add("picture.jpg", jpeg);
    store.add("picture.dds", dds);
    engine.database = &store;

    auto load = [&](const std::string& name) {
        return [&store, name](int64_t units) {
            for (int64_t i = 0; i < units; ++i) {
                render::TextureHandle texture = render::loadTextureFile(name);
                glFinish();
                texture = {};
                store.purgeUnused();
            }
        };
    };
    bench::Plan plan;
    // Thread CPU time: the decoders, our conversion and llvmpipe's texture work (no rasterizer threads,
    // see llvmpipe_threads.h) all run on this thread.
    plan.clock = bench::Clock::ThreadCpu;
    plan.repetitions = 40;
    bench::measureRatio("textures: PNG load through store and handler vs libpng and OpenGL",
                        {"store + handler", load("picture.png")},
                        {"libpng + OpenGL",
                         [&](int64_t units) {
                             for (int64_t i = 0; i < units; ++i) {
                                 std::vector<uint8_t> decoded;
                                 decodePng(png, decoded);
                                 uploadDecoded(decoded);
                             }
                         }},
                        plan, bench::Goal::atMost(1.15));
    bench::measureRatio("textures: JPEG load through store and handler vs libjpeg-turbo and OpenGL",
                        {"store + handler", load("picture.jpg")},
                        {"libjpeg-turbo + OpenGL",
                         [&](int64_t units) {
                             for (int64_t i = 0; i < units; ++i) {
                                 std::vector<uint8_t> decoded;
                                 decodeJpeg(jpeg, decoded);
                                 uploadDecoded(decoded);
                             }
                         }},
                        plan, bench::Goal::atMost(1.15));
    bench::measureRatio("textures: DDS load through store and handler vs bare block upload",
                        {"store + handler", load("picture.dds")},
                        {"bare OpenGL upload",
                         [&](int64_t units) {
                             for (int64_t i = 0; i < units; ++i) uploadDds(dds);
                         }},
                        plan, bench::Goal::atMost(1.15));
    // No goal: what the colour key's search costs on its own, added to the floor's upload level by level
    // as our side does it. It accounts for nearly all of the gap between the two lines above.
    bench::measureRatio("textures: DDS bare upload with the colour key's search vs without",
                        {"search + bare upload",
                         [&](int64_t units) {
                             for (int64_t i = 0; i < units; ++i) uploadDds(dds, /*searchForKey=*/true);
                         }},
                        {"bare OpenGL upload",
                         [&](int64_t units) {
                             for (int64_t i = 0; i < units; ++i) uploadDds(dds);
                         }},
                        plan, bench::Goal::none());
    if (levelsWithBlack != 0)
        std::fprintf(stderr, "texture_load_bench: the DDS picture has black end points\n");
    engine.database = nullptr;
    engine.device = nullptr;
    device->Release();
    return 0;
}
