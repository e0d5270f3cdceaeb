#pragma once
// DirectDraw Surface files: 2D textures, cube maps and volumes with their mip chains, in the device's
// formats (DXT1-5, 8/16/32-bit RGB, luminance and alpha, 16- and 32-bit floats), with the legacy header
// or the DX10 extension header. One parser over the checked byte reader reads them; the writer produces
// what the parser reads (a 2D texture, a complete cube map or a volume).
//
// Surfaces are held in the device's locked layout (rows `gfx::levelPitch` bytes apart), so they go to a
// texture level as they are. 24-bit RGB files are widened to X8R8G8B8, which the device stores. Most
// files already store their levels in that layout; a reader that keeps the file bytes alive can have
// those levels refer to the file instead of copying them (DdsLevels::InFile).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/surface_bytes.h"
#include "platform/gfx/d3d_types.h"

namespace dx {

struct DdsImage {
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;  // TEXTURE, CUBETEXTURE or VOLUMETEXTURE
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t levels = 1;
    // Face-major: surfaces[face * levels + level]; a volume level holds all its slices.
    std::vector<SurfaceBytes> surfaces;

    uint32_t faces() const { return type == D3DRTYPE_CUBETEXTURE ? 6 : 1; }
    const SurfaceBytes& surface(uint32_t face, uint32_t level) const {
        return surfaces[face * levels + level];
    }
};

bool isDds(const void* bytes, size_t size);
// Where the surfaces of a read image keep their bytes: copies of their own, or (where the file's rows are
// the locked layout) the file bytes themselves, which must then outlive the image.
enum class DdsLevels { Copied, InFile };

// Reads a whole DDS file. On failure appends what is wrong (with the byte offset where it helps) to
// `error` and returns false.
bool readDds(const void* bytes, size_t size, DdsImage& image, std::string& error,
             DdsLevels storage = DdsLevels::Copied);
// The file bytes of `image`. False (with the reason) for a format no DDS header can name.
bool writeDds(const DdsImage& image, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace dx
