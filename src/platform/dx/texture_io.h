#pragma once
// Textures from picture files and back, in the manner of the utility library's texture functions:
// creation from file bytes with a size, mip count, format, pool and colour key (plain, cube and volume
// textures), empty textures with the library's defaults, and saving as DDS.
//
// Loading: the file's pictures (one for JPEG, PNG, BMP, TGA, PPM, HDR; a whole chain or cube or volume
// for DDS) become the texture's level 0, resized when the requested size differs (a triangle filter), in
// the requested format; lower levels come from the file where it has them, else from a box filter of the
// level above. A level that needs no change goes to the device as the file holds it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/d3d_types.h"

namespace gfx {
class BaseTexture;
class CubeTexture;
class Texture;
class VolumeTexture;
}  // namespace gfx

namespace dx {

// Size and count arguments: the file's size rounded up to powers of two (and a full chain), the file's
// size as it is, the file's own value.
constexpr uint32_t D3DX_DEFAULT = 0xffffffffu;
constexpr uint32_t D3DX_DEFAULT_NONPOW2 = 0xfffffffeu;
constexpr uint32_t D3DX_FROM_FILE = 0xfffffffdu;
// The format argument: the file's own format.
constexpr D3DFORMAT D3DFMT_FROM_FILE = D3DFORMAT(0xfffffffdu);

// Filters (the low byte; the dither and mirror flags above it are accepted and not used).
constexpr DWORD D3DX_FILTER_NONE = 1, D3DX_FILTER_POINT = 2, D3DX_FILTER_LINEAR = 3, D3DX_FILTER_TRIANGLE = 4,
                D3DX_FILTER_BOX = 5;

enum D3DXIMAGE_FILEFORMAT : uint32_t {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
};

struct D3DXIMAGE_INFO {
    uint32_t Width, Height, Depth, MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// ---- creation from file bytes (null with the reason appended to `error`) ----

// `width`, `height`: 0 or D3DX_DEFAULT round the file's size up to powers of two; D3DX_DEFAULT_NONPOW2
// and D3DX_FROM_FILE keep it. `mipLevels`: 0 or D3DX_DEFAULT a full chain, D3DX_FROM_FILE the file's
// count. `format`: D3DFMT_UNKNOWN or D3DFMT_FROM_FILE the file's. `colorKey` (non-zero): texels equal
// to it (as 8-bit ARGB) become transparent black; a file format without alpha is then stored in its
// alpha-carrying variant (X8R8G8B8 as A8R8G8B8, ...), so the key can take effect. `info` (may be null)
// receives what the file holds.
gfx::Texture* createTextureFromFileInMemoryEx(const void* bytes, size_t size, uint32_t width, uint32_t height,
                                              uint32_t mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                              D3DXIMAGE_INFO* info, std::string& error);
// The defaults: sizes rounded up to powers of two, a full chain, the file's format, managed pool.
gfx::Texture* createTextureFromFileInMemory(const void* bytes, size_t size, std::string& error);
// A cube from a DDS cube map; any other picture fills all six faces.
gfx::CubeTexture* createCubeTextureFromFileInMemory(const void* bytes, size_t size, std::string& error);
// A volume from a DDS volume; any other picture is a volume one slice deep.
gfx::VolumeTexture* createVolumeTextureFromFileInMemory(const void* bytes, size_t size, std::string& error);

// What the file holds, without creating anything.
bool getImageInfoFromFileInMemory(const void* bytes, size_t size, D3DXIMAGE_INFO& info, std::string& error);

// ---- empty textures ----

// Sizes of 0 become 256 (1 when the other is given, as the library does); D3DFMT_UNKNOWN becomes
// A8R8G8B8; a format the device cannot make falls back to A8R8G8B8; levels 0 a full chain.
gfx::Texture* createTexture(uint32_t width, uint32_t height, uint32_t levels, DWORD usage, D3DFORMAT format,
                            D3DPOOL pool);
gfx::CubeTexture* createCubeTexture(uint32_t edge, uint32_t levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool);

// ---- saving ----

// The texture (2D, cube or volume, every level) as DDS file bytes. Only D3DXIFF_DDS is written.
bool saveTextureToMemory(D3DXIMAGE_FILEFORMAT fileFormat, gfx::BaseTexture* texture,
                         std::vector<uint8_t>& bytes, std::string& error);
bool saveTextureToFile(const std::string& path, D3DXIMAGE_FILEFORMAT fileFormat, gfx::BaseTexture* texture,
                       std::string& error);

}  // namespace dx
