// Index: [sources] the file's pictures as device-format levels; [levels] building the texture's levels
// (copy, colour key, resize, mip filter); [creation] the loaders and empty textures; [saving].

#include "platform/dx/texture_io.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/dx/dds.h"
#include "platform/dx/dxt_black_end_points.h"
#include "platform/dx/image.h"
#include "platform/dx/pixel_codec.h"
#include "platform/gfx/cube_texture.h"
#include "platform/gfx/format.h"
#include "platform/gfx/texture.h"
#include "platform/gfx/volume_texture.h"

namespace dx {
namespace {

// ---- [sources] ----

struct Source {
    DdsImage pictures;  // a plain picture is a one-level 2D "DDS image" in A8R8G8B8 or X8R8G8B8
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
};

D3DXIMAGE_FILEFORMAT pictureFileFormat(const void* bytes, size_t size) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (size >= 2 && b[0] == 0xff && b[1] == 0xd8) return D3DXIFF_JPG;
    if (size >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return D3DXIFF_PNG;
    if (size >= 2 && b[0] == 'B' && b[1] == 'M') return D3DXIFF_BMP;
    if (size >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6') return D3DXIFF_PPM;
    if (size >= 2 && b[0] == '#' && b[1] == '?') return D3DXIFF_HDR;
    return D3DXIFF_TGA;
}

bool readSource(const void* bytes, size_t size, Source& source, std::string& error) {
    if (!bytes || size == 0) {
        error += "no picture bytes";
        return false;
    }
    if (isDds(bytes, size)) {
        source.fileFormat = D3DXIFF_DDS;
        // The caller's bytes outlive the source: levels the texture takes as they are need no copy.
        return readDds(bytes, size, source.pictures, error, DdsLevels::InFile);
    }
    Image image;
    // The decoders write the device's B, G, R, A order directly.
    if (!decodeImage(bytes, size, image, error, ChannelOrder::Bgra)) return false;
    source.fileFormat = pictureFileFormat(bytes, size);
    DdsImage& p = source.pictures;
    p.type = D3DRTYPE_TEXTURE;
    p.format = image.fileChannels == 4 || image.fileChannels == 2 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    p.width = uint32_t(image.width);
    p.height = uint32_t(image.height);
    p.depth = 1;
    p.levels = 1;
    p.surfaces.resize(1);
    p.surfaces[0] = std::move(image.rgba);
    return true;
}

uint32_t roundUpToPowerOfTwo(uint32_t value) {
    uint32_t result = 1;
    while (result < value && result < (1u << 31)) result <<= 1;
    return result;
}

uint32_t resolveSize(uint32_t requested, uint32_t fileSize) {
    if (requested == 0 || requested == D3DX_DEFAULT) return roundUpToPowerOfTwo(fileSize);
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) return fileSize;
    return requested;
}

uint32_t resolveLevels(uint32_t requested, uint32_t full, uint32_t fileLevels) {
    if (requested == 0 || requested == D3DX_DEFAULT) return full;
    if (requested == D3DX_FROM_FILE) return std::min(fileLevels, full);
    return std::min(requested, full);
}

// The format a colour key can act in: the alpha-carrying variant of an alpha-less format.
D3DFORMAT withAlpha(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_X8R8G8B8:
            return D3DFMT_A8R8G8B8;
        case D3DFMT_X8B8G8R8:
            return D3DFMT_A8B8G8R8;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
            return D3DFMT_A1R5G5B5;
        case D3DFMT_X4R4G4B4:
            return D3DFMT_A4R4G4B4;
        case D3DFMT_L8:
            return D3DFMT_A8L8;
        default:
            return format;
    }
}

D3DFORMAT resolveFormat(D3DFORMAT requested, D3DFORMAT fileFormat, D3DCOLOR colorKey) {
    D3DFORMAT format = requested == D3DFMT_UNKNOWN || requested == D3DFMT_FROM_FILE ? fileFormat : requested;
    if (colorKey) format = withAlpha(format);
    return canConvertFormat(format) && gfx::glFormat(format).internalFormat ? format : D3DFMT_A8R8G8B8;
}

// ---- [levels] ----

struct LevelSize {
    uint32_t width, height, depth;
};

LevelSize levelSize(LevelSize top, uint32_t level) {
    return {std::max(1u, top.width >> level), std::max(1u, top.height >> level),
            std::max(1u, top.depth >> level)};
}

bool keyed(const Texel& t, D3DCOLOR key) {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return (byte(t.a) << 24 | byte(t.r) << 16 | byte(t.g) << 8 | byte(t.b)) == key;
}

void applyKey(std::vector<Texel>& texels, D3DCOLOR key) {
    if (!key) return;
    for (Texel& t : texels)
        if (keyed(t, key)) t = Texel{};
}

// Whether any 32-bit texel of the level equals `key`; a plain pass over the level that vectorizes, so a
// level borrowed from the file is copied only when the key changes it.
bool anyTexelEquals(const SurfaceBytes& level, uint32_t key) {
    using Texel32 [[gnu::may_alias]] = uint32_t;
    const auto* texels = reinterpret_cast<const Texel32*>(level.data());
    bool found = false;
    for (size_t i = 0, n = level.size() / 4; i < n; ++i) found |= texels[i] == key;
    return found;
}

// The colour key on the blocks of a DXT level: a block is decoded and re-encoded only where a texel
// matches; for the usual opaque black key only blocks with a black end point can, and a level without
// any such block is not looked at block by block. The level becomes a copy of its own at the first block
// that changes.
void applyKeyToBlocks(D3DFORMAT format, SurfaceBytes& level, D3DCOLOR key) {
    const bool blackKey = key == 0xff000000u;
    if (blackKey && !anyBlackEndPoint(format, level.data(), level.size())) return;
    const size_t blockBytes = gfx::glFormat(format).bytesPerPixel,
                 colourOffset = format == D3DFMT_DXT1 ? 0 : 8;
    uint8_t* changed = nullptr;  // the level's own bytes, once a block changed
    for (size_t at = 0; at + blockBytes <= level.size(); at += blockBytes) {
        const uint8_t* colour = level.data() + at + colourOffset;
        if (blackKey && (colour[0] | colour[1]) != 0 && (colour[2] | colour[3]) != 0) continue;
        uint32_t argb[16];
        decodeDxtBlock(format, level.data() + at, argb);
        bool matched = false;
        for (uint32_t& texel : argb)
            if (texel == key) texel = 0, matched = true;
        if (!matched) continue;
        if (!changed) changed = level.writable().data();
        encodeDxtBlock(format, argb, changed + at);
    }
}

// The colour key applied to a level already in its final format. 32-bit ARGB compares texels directly;
// DXT levels go block by block; other formats go through texels. A level borrowed from the file is
// copied only when the key changes it.
void applyKeyToLevel(D3DFORMAT format, SurfaceBytes& level, LevelSize size, D3DCOLOR key) {
    if (!key) return;
    if (format == D3DFMT_A8R8G8B8) {
        if (level.isBorrowed() && !anyTexelEquals(level, key)) return;
        // Whole texels at a time: the level's rows are 4-byte texels without padding.
        std::vector<uint8_t>& bytes = level.writable();
        using Texel32 [[gnu::may_alias]] = uint32_t;
        auto* texels = reinterpret_cast<Texel32*>(bytes.data());
        // A select rather than a conditional store, so the loop vectorizes.
        for (size_t i = 0, n = bytes.size() / 4; i < n; ++i) {
            const uint32_t texel = texels[i];
            texels[i] = texel == key ? 0 : texel;
        }
        return;
    }
    if (gfx::glFormat(format).compressed) return applyKeyToBlocks(format, level, key);
    std::vector<Texel> texels;
    decodeLevel(format, level.data(), size.width, size.height, size.depth, texels);
    applyKey(texels, key);
    std::vector<uint8_t> keyed;
    encodeLevel(format, texels, size.width, size.height, size.depth, keyed);
    level = std::move(keyed);
}

// Weights of source texels for one destination texel along one axis: a triangle (tent) as wide as the
// scale (at least one texel), centred where the destination texel's centre falls; nearest for POINT.
struct Tap {
    uint32_t index;
    float weight;
};

std::vector<std::vector<Tap>> axisTaps(uint32_t from, uint32_t to, DWORD filter) {
    std::vector<std::vector<Tap>> taps(to);
    const double scale = double(from) / double(to);
    const bool nearest = (filter & 0xff) == D3DX_FILTER_POINT || (filter & 0xff) == D3DX_FILTER_NONE;
    for (uint32_t i = 0; i < to; ++i) {
        if (nearest) {
            taps[i].push_back({std::min(from - 1, uint32_t((i + 0.5) * scale)), 1.0f});
            continue;
        }
        const double centre = (i + 0.5) * scale - 0.5, radius = std::max(1.0, scale);
        double total = 0;
        for (int64_t j = int64_t(std::floor(centre - radius)) + 1; j < centre + radius; ++j) {
            const double w = 1.0 - std::abs(double(j) - centre) / radius;
            if (w <= 0) continue;
            taps[i].push_back({uint32_t(std::clamp<int64_t>(j, 0, int64_t(from) - 1)), float(w)});
            total += w;
        }
        for (Tap& t : taps[i]) t.weight = float(t.weight / total);
    }
    return taps;
}

// Resamples along one axis (0: x, 1: y, 2: z) of a width x height x depth block of texels.
std::vector<Texel> resampleAxis(const std::vector<Texel>& in, LevelSize size, int axis, uint32_t to,
                                DWORD filter) {
    const uint32_t from = axis == 0 ? size.width : axis == 1 ? size.height : size.depth;
    if (from == to) return in;
    LevelSize out = size;
    (axis == 0 ? out.width : axis == 1 ? out.height : out.depth) = to;
    const auto taps = axisTaps(from, to, filter);
    const size_t strideIn = axis == 0 ? 1 : axis == 1 ? size.width : size_t(size.width) * size.height;
    std::vector<Texel> result(size_t(out.width) * out.height * out.depth);
    for (uint32_t z = 0; z < out.depth; ++z)
        for (uint32_t y = 0; y < out.height; ++y)
            for (uint32_t x = 0; x < out.width; ++x) {
                const uint32_t coordinate = axis == 0 ? x : axis == 1 ? y : z;
                const size_t base =
                    (size_t(axis == 2 ? 0 : z) * size.height + (axis == 1 ? 0 : y)) * size.width +
                    (axis == 0 ? 0 : x);
                Texel sum;
                for (const Tap& t : taps[coordinate]) {
                    const Texel& s = in[base + t.index * strideIn];
                    sum.r += s.r * t.weight, sum.g += s.g * t.weight, sum.b += s.b * t.weight,
                        sum.a += s.a * t.weight;
                }
                result[(size_t(z) * out.height + y) * out.width + x] = sum;
            }
    return result;
}

std::vector<Texel> resize(const std::vector<Texel>& in, LevelSize from, LevelSize to, DWORD filter) {
    std::vector<Texel> a = resampleAxis(in, from, 0, to.width, filter);
    std::vector<Texel> b = resampleAxis(a, {to.width, from.height, from.depth}, 1, to.height, filter);
    return resampleAxis(b, {to.width, to.height, from.depth}, 2, to.depth, filter);
}

// The 2 x 2 (x 2) box average of a level; an edge of 1 is not halved.
std::vector<Texel> boxDown(const std::vector<Texel>& in, LevelSize from, LevelSize to) {
    std::vector<Texel> out(size_t(to.width) * to.height * to.depth);
    const uint32_t sx = from.width > to.width ? 2 : 1, sy = from.height > to.height ? 2 : 1,
                   sz = from.depth > to.depth ? 2 : 1;
    const float share = 1.0f / float(sx * sy * sz);
    for (uint32_t z = 0; z < to.depth; ++z)
        for (uint32_t y = 0; y < to.height; ++y)
            for (uint32_t x = 0; x < to.width; ++x) {
                Texel sum;
                for (uint32_t dz = 0; dz < sz; ++dz)
                    for (uint32_t dy = 0; dy < sy; ++dy)
                        for (uint32_t dx = 0; dx < sx; ++dx) {
                            const uint32_t ix = std::min(x * sx + dx, from.width - 1),
                                           iy = std::min(y * sy + dy, from.height - 1),
                                           iz = std::min(z * sz + dz, from.depth - 1);
                            const Texel& s = in[(size_t(iz) * from.height + iy) * from.width + ix];
                            sum.r += s.r, sum.g += s.g, sum.b += s.b, sum.a += s.a;
                        }
                out[(size_t(z) * to.height + y) * to.width + x] = {sum.r * share, sum.g * share,
                                                                   sum.b * share, sum.a * share};
            }
    return out;
}

// The same box average on 32-bit texels of four 8-bit channels, rounding to nearest: the common case of
// pictures loaded as A8R8G8B8 or X8R8G8B8 stays out of floating point.
void boxDown8888(const uint8_t* in, LevelSize from, LevelSize to, std::vector<uint8_t>& out) {
    const size_t inPitch = size_t(from.width) * 4, outPitch = size_t(to.width) * 4;
    out.resize(outPitch * to.height);
    const uint32_t sx = from.width > to.width ? 2 : 1, sy = from.height > to.height ? 2 : 1;
    for (uint32_t y = 0; y < to.height; ++y) {
        const uint8_t* row0 = in + size_t(y * sy) * inPitch;
        const uint8_t* row1 = row0 + (sy == 2 ? inPitch : 0);
        uint8_t* target = out.data() + size_t(y) * outPitch;
        if (sx == 2) {
            // The usual case, a 2 x 2 (or 2 x 1) box, written out so that it vectorizes.
            for (uint32_t i = 0; i < to.width * 4; ++i) {
                const uint32_t at = (i & ~3u) * 2 + (i & 3u);
                target[i] = uint8_t((uint32_t(row0[at]) + row0[at + 4] + row1[at] + row1[at + 4] + 2) / 4);
            }
            continue;
        }
        for (uint32_t x = 0; x < to.width; ++x) {
            const uint8_t* a = row0 + size_t(x) * sx * 4;
            const uint8_t* b = row1 + size_t(x) * sx * 4;
            const size_t next = sx == 2 ? 4 : 0;
            // A 2 x 1 or 1 x 2 box reads each of its texels twice: the same average.
            for (uint32_t c = 0; c < 4; ++c)
                target[x * 4 + c] = uint8_t((uint32_t(a[c]) + a[c + next] + b[c] + b[c + next] + 2) / 4);
        }
    }
}

struct LevelPlan {
    LevelSize size;
    uint32_t levels;
    D3DFORMAT format;
    D3DCOLOR colorKey;
    DWORD filter;
};

// The levels of one face in the plan's format. A file level the texture takes unchanged is moved out of
// `source` when `take` (its last use); one the file bytes hold stays borrowed from them.
std::vector<SurfaceBytes> buildFace(DdsImage& source, uint32_t face, const LevelPlan& plan, bool take) {
    auto fileLevel = [&](uint32_t level) {
        SurfaceBytes& surface = source.surfaces[face * source.levels + level];
        return take ? std::move(surface) : surface;
    };
    std::vector<SurfaceBytes> levels(plan.levels);
    const LevelSize fileTop{source.width, source.height, source.depth};
    const bool sameTop = fileTop.width == plan.size.width && fileTop.height == plan.size.height &&
                         fileTop.depth == plan.size.depth;
    const bool fast8888 =
        (plan.format == D3DFMT_A8R8G8B8 || plan.format == D3DFMT_X8R8G8B8) && plan.size.depth == 1;
    std::vector<Texel> texels;  // of the last level built through texels, or empty
    for (uint32_t level = 0; level < plan.levels; ++level) {
        const LevelSize size = levelSize(plan.size, level);
        const LevelSize above = levelSize(plan.size, level ? level - 1 : 0);
        if (sameTop && level < source.levels && source.format == plan.format) {
            levels[level] = fileLevel(level);
            applyKeyToLevel(plan.format, levels[level], size, plan.colorKey);
            texels.clear();
        } else if (level == 0 && sameTop && fast8888 &&
                   (source.format == D3DFMT_A8R8G8B8 || source.format == D3DFMT_X8R8G8B8)) {
            levels[0] = fileLevel(0);
            if (plan.format == D3DFMT_A8R8G8B8 && source.format == D3DFMT_X8R8G8B8) {
                std::vector<uint8_t>& bytes = levels[0].writable();
                for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 0xff;
            }
            applyKeyToLevel(plan.format, levels[0], size, plan.colorKey);
        } else if (level > 0 && fast8888) {
            boxDown8888(levels[level - 1].data(), above, size, levels[level].writable());
        } else {
            if (level == 0) {
                decodeLevel(source.format, source.surface(face, 0).data(), fileTop.width, fileTop.height,
                            fileTop.depth, texels);
                if (!sameTop) texels = resize(texels, fileTop, size, plan.filter);
                applyKey(texels, plan.colorKey);
            } else {
                if (texels.empty())
                    decodeLevel(plan.format, levels[level - 1].data(), above.width, above.height, above.depth,
                                texels);
                texels = boxDown(texels, above, size);
            }
            encodeLevel(plan.format, texels, size.width, size.height, size.depth, levels[level].writable());
        }
    }
    return levels;
}

// ---- [creation] ----

// Whether every level of the texture is the file's own level as it is (a DDS file of the texture's size
// and format with at least as many levels). The levels then go to the device straight from the file
// bytes, each keyed right before its upload, while its bytes are still in the cache for the driver.
bool takesFileLevelsAsTheyAre(const DdsImage& source, const LevelPlan& plan) {
    return source.type == D3DRTYPE_TEXTURE && source.width == plan.size.width &&
           source.height == plan.size.height && source.depth == plan.size.depth &&
           source.format == plan.format && source.levels >= plan.levels;
}

gfx::Texture* createFromFileLevels(DdsImage& source, const LevelPlan& plan, DWORD usage, D3DPOOL pool) {
    return gfx::Texture::createFromLevels(
        plan.size.width, plan.size.height, plan.levels, usage, plan.format, pool,
        [&](uint32_t, uint32_t level) -> const void* {
            if (level >= plan.levels) return nullptr;  // the device's own chain of an AUTOGENMIPMAP texture
            SurfaceBytes& surface = source.surfaces[level];
            applyKeyToLevel(plan.format, surface, levelSize(plan.size, level), plan.colorKey);
            return surface.data();
        });
}

D3DXIMAGE_INFO infoOf(const Source& source) {
    const DdsImage& p = source.pictures;
    return {p.width, p.height, p.depth, p.levels, p.format, p.type, source.fileFormat};
}

// The planned levels of `faces` faces, face-major, and pointers to them for the texture's creation.
// `sameSourceForAllFaces`: every face shows the file's one picture (a plain picture made a cube).
struct BuiltLevels {
    std::vector<std::vector<SurfaceBytes>> faces;
    std::vector<const void*> pointers;
};

BuiltLevels buildLevels(DdsImage& source, const LevelPlan& plan, uint32_t faces, bool sameSourceForAllFaces) {
    BuiltLevels built;
    built.faces.resize(sameSourceForAllFaces ? 1 : faces);
    for (uint32_t face = 0; face < built.faces.size(); ++face)
        built.faces[face] = buildFace(source, face, plan, true);
    for (uint32_t face = 0; face < faces; ++face)
        for (const auto& level : built.faces[sameSourceForAllFaces ? 0 : face])
            built.pointers.push_back(level.data());
    return built;
}

// An AUTOGENMIPMAP texture was given level 0 only and builds the rest itself.
template <class T>
T* finish(T* texture) {
    if (texture && (texture->usage() & D3DUSAGE_AUTOGENMIPMAP)) texture->GenerateMipSubLevels();
    return texture;
}

template <class T>
T* failed(T* texture, std::string& error, const std::string& why) {
    if (texture) texture->Release();
    error += why;
    return nullptr;
}

}  // namespace

gfx::Texture* createTextureFromFileInMemoryEx(const void* bytes, size_t size, uint32_t width, uint32_t height,
                                              uint32_t mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              DWORD filter, DWORD /*mipFilter*/, D3DCOLOR colorKey,
                                              D3DXIMAGE_INFO* info, std::string& error) {
    Source source;
    if (!readSource(bytes, size, source, error)) return nullptr;
    const DdsImage& p = source.pictures;
    if (info) *info = infoOf(source);
    if (p.type != D3DRTYPE_TEXTURE) {
        error += p.type == D3DRTYPE_CUBETEXTURE ? "the file holds a cube map, not a 2D texture"
                                                : "the file holds a volume, not a 2D texture";
        return nullptr;
    }
    LevelPlan plan;
    plan.size = {resolveSize(width, p.width), resolveSize(height, p.height), 1};
    plan.levels = resolveLevels(mipLevels, gfx::fullMipCount(plan.size.width, plan.size.height), p.levels);
    if (usage & D3DUSAGE_AUTOGENMIPMAP) plan.levels = 1;
    plan.format = resolveFormat(format, p.format, colorKey);
    plan.colorKey = colorKey;
    plan.filter = filter;
    gfx::Texture* texture = nullptr;
    if (takesFileLevelsAsTheyAre(source.pictures, plan)) {
        texture = createFromFileLevels(source.pictures, plan, usage, pool);
    } else {
        const BuiltLevels levels = buildLevels(source.pictures, plan, 1, false);
        texture = gfx::Texture::create(plan.size.width, plan.size.height, plan.levels, usage, plan.format,
                                       pool, levels.pointers.data(), plan.levels);
    }
    texture = finish(texture);
    if (!texture)
        return failed(texture, error,
                      "cannot create a texture of " + std::to_string(plan.size.width) + "x" +
                          std::to_string(plan.size.height) + " in format " + std::to_string(plan.format));
    return texture;
}

gfx::Texture* createTextureFromFileInMemory(const void* bytes, size_t size, std::string& error) {
    return createTextureFromFileInMemoryEx(bytes, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                           nullptr, error);
}

gfx::CubeTexture* createCubeTextureFromFileInMemory(const void* bytes, size_t size, std::string& error) {
    Source source;
    if (!readSource(bytes, size, source, error)) return nullptr;
    const DdsImage& p = source.pictures;
    if (p.type == D3DRTYPE_VOLUMETEXTURE) {
        error += "the file holds a volume, not a cube map";
        return nullptr;
    }
    const bool cube = p.type == D3DRTYPE_CUBETEXTURE;
    LevelPlan plan;
    const uint32_t edge = roundUpToPowerOfTwo(std::max(p.width, p.height));
    plan.size = {edge, edge, 1};
    plan.levels = gfx::fullMipCount(edge, edge);
    plan.format = resolveFormat(D3DFMT_UNKNOWN, p.format, 0);
    plan.colorKey = 0;
    plan.filter = D3DX_DEFAULT;
    const BuiltLevels levels = buildLevels(source.pictures, plan, 6, !cube);
    gfx::CubeTexture* texture = gfx::CubeTexture::create(edge, plan.levels, 0, plan.format, D3DPOOL_MANAGED,
                                                         levels.pointers.data(), plan.levels);
    if (!texture)
        return failed(texture, error, "cannot create a cube texture of edge " + std::to_string(edge));
    return texture;
}

gfx::VolumeTexture* createVolumeTextureFromFileInMemory(const void* bytes, size_t size, std::string& error) {
    Source source;
    if (!readSource(bytes, size, source, error)) return nullptr;
    const DdsImage& p = source.pictures;
    if (p.type == D3DRTYPE_CUBETEXTURE) {
        error += "the file holds a cube map, not a volume";
        return nullptr;
    }
    LevelPlan plan;
    plan.size = {roundUpToPowerOfTwo(p.width), roundUpToPowerOfTwo(p.height), roundUpToPowerOfTwo(p.depth)};
    plan.levels = gfx::fullMipCount(plan.size.width, plan.size.height, plan.size.depth);
    // Volumes of blocks are not offered by the device: compressed pictures are unpacked.
    plan.format = resolveFormat(D3DFMT_UNKNOWN, p.format, 0);
    if (gfx::isCompressedFormat(plan.format)) plan.format = D3DFMT_A8R8G8B8;
    plan.colorKey = 0;
    plan.filter = D3DX_DEFAULT;
    const BuiltLevels levels = buildLevels(source.pictures, plan, 1, false);
    gfx::VolumeTexture* texture =
        gfx::VolumeTexture::create(plan.size.width, plan.size.height, plan.size.depth, plan.levels, 0,
                                   plan.format, D3DPOOL_MANAGED, levels.pointers.data(), plan.levels);
    if (!texture) return failed(texture, error, "cannot create a volume texture of that size");
    return texture;
}

bool getImageInfoFromFileInMemory(const void* bytes, size_t size, D3DXIMAGE_INFO& info, std::string& error) {
    Source source;
    if (!readSource(bytes, size, source, error)) return false;
    info = infoOf(source);
    return true;
}

namespace {

void defaultSizes(uint32_t& width, uint32_t& height) {
    const bool noWidth = width == 0 || width == D3DX_DEFAULT,
               noHeight = height == 0 || height == D3DX_DEFAULT;
    if (noWidth && noHeight)
        width = height = 256;
    else if (noWidth)
        width = height;
    else if (noHeight)
        height = width;
}

}  // namespace

gfx::Texture* createTexture(uint32_t width, uint32_t height, uint32_t levels, DWORD usage, D3DFORMAT format,
                            D3DPOOL pool) {
    defaultSizes(width, height);
    if (levels == D3DX_DEFAULT) levels = 0;
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) levels = levels == 0 ? 1 : levels;
    if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
    gfx::Texture* texture = gfx::Texture::create(width, height, levels, usage, format, pool);
    if (!texture && format != D3DFMT_A8R8G8B8)
        texture = gfx::Texture::create(width, height, levels, usage, D3DFMT_A8R8G8B8, pool);
    return texture;
}

gfx::CubeTexture* createCubeTexture(uint32_t edge, uint32_t levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool) {
    if (edge == 0 || edge == D3DX_DEFAULT) edge = 256;
    if (levels == D3DX_DEFAULT) levels = 0;
    if ((usage & D3DUSAGE_RENDERTARGET) && !(usage & D3DUSAGE_AUTOGENMIPMAP))
        levels = levels == 0 ? 1 : levels;
    if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
    gfx::CubeTexture* texture = gfx::CubeTexture::create(edge, levels, usage, format, pool);
    if (!texture && format != D3DFMT_A8R8G8B8)
        texture = gfx::CubeTexture::create(edge, levels, usage, D3DFMT_A8R8G8B8, pool);
    return texture;
}

// ---- [saving] ----

bool saveTextureToMemory(D3DXIMAGE_FILEFORMAT fileFormat, gfx::BaseTexture* texture,
                         std::vector<uint8_t>& bytes, std::string& error) {
    if (!texture) {
        error += "no texture to save";
        return false;
    }
    if (fileFormat != D3DXIFF_DDS) {
        error += "textures are saved as DDS only";
        return false;
    }
    DdsImage image;
    image.type = texture->GetType();
    image.format = texture->format();
    image.width = texture->levelWidth(0);
    image.height = texture->levelHeight(0);
    image.depth = texture->levelDepth(0);
    image.levels = texture->GetLevelCount();
    for (uint32_t face = 0; face < image.faces(); ++face)
        for (uint32_t level = 0; level < image.levels; ++level) {
            std::vector<uint8_t> surface(texture->levelSize(level));
            texture->readLevel(face, level, surface.data());
            image.surfaces.push_back(std::move(surface));
        }
    return writeDds(image, bytes, error);
}

bool saveTextureToFile(const std::string& path, D3DXIMAGE_FILEFORMAT fileFormat, gfx::BaseTexture* texture,
                       std::string& error) {
    std::vector<uint8_t> bytes;
    if (!saveTextureToMemory(fileFormat, texture, bytes, error)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        error += "cannot write " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

}  // namespace dx
