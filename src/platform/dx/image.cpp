#include "platform/dx/image.h"

#include "platform/dx/bmp_reader.h"
#include "platform/dx/tga_reader.h"

#include <jpeglib.h>
#include <png.h>

#include <cctype>
#include <climits>
#include <csetjmp>
#include <cstdio>

// The one place the stb_image implementation is compiled; other layers decode through this file.
// Pictures larger than any texture the device makes are refused before their pixels are allocated.
#define STBI_MAX_DIMENSIONS 16384
// stb's JPEG and PNG readers are left out: fuzzing showed the JPEG one (even its header probe) writing out
// of bounds on damaged Huffman tables and the PNG one passing null to memcpy. JPEG goes through
// libjpeg-turbo and PNG through libpng; BMP and TGA through readers of our own, which know the variants
// stb refuses (RLE bitmaps, bit-field masks, 2-bit palettes). stb reads only the portable pixmaps and
// Radiance pictures the utility library's loader also reads.
#define STBI_ONLY_PNM
#define STBI_ONLY_HDR
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

namespace dx {
namespace {

constexpr int64_t kMaxPixels = int64_t(1) << 26;

// A JPEG file starts with the start-of-image marker.
bool isJpeg(const void* bytes, size_t size) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    return size >= 2 && b[0] == 0xff && b[1] == 0xd8;
}

// libjpeg reports fatal errors through a callback that must not return: it jumps back into decodeJpeg.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->back, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// JPEG goes through libjpeg-turbo rather than stb_image, whose JPEG decoder writes out of bounds on some
// damaged Huffman tables (found by the image fuzz target).
bool decodeJpeg(const void* bytes, size_t size, Image& image, std::string& error, ChannelOrder order) {
    jpeg_decompress_struct info{};
    JpegError failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFail;
    failure.manager.emit_message = jpegQuiet;
    // Everything with a destructor lives before the jump point: a jump back must not skip a destructor.
    std::vector<uint8_t> row;
    if (setjmp(failure.back)) {
        jpeg_destroy_decompress(&info);
        error += std::string("cannot decode the JPEG picture (") + failure.message + ")";
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, static_cast<const unsigned char*>(bytes), static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (int64_t(info.image_width) * int64_t(info.image_height) > kMaxPixels) {
        error += "the picture is too large (" + std::to_string(info.image_width) + "x" +
                 std::to_string(info.image_height) + ")";
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool inkColours = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    const bool bgra = order == ChannelOrder::Bgra;
    info.out_color_space = inkColours ? JCS_CMYK : bgra ? JCS_EXT_BGRA : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    image.width = int(info.output_width);
    image.height = int(info.output_height);
    image.fileChannels = info.num_components == 1 ? 1 : 3;
    image.rgba.assign(size_t(image.width) * size_t(image.height) * 4, 0);
    row.resize(size_t(image.width) * 4);
    while (info.output_scanline < info.output_height) {
        uint8_t* target = &image.rgba[size_t(info.output_scanline) * size_t(image.width) * 4];
        JSAMPROW rows[1] = {inkColours ? row.data() : target};
        jpeg_read_scanlines(&info, rows, 1);
        if (inkColours) {
            // Adobe writes CMYK JPEGs inverted: each stored value is 255 minus the ink.
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* in = &row[size_t(x) * 4];
                target[x * 4 + (bgra ? 2 : 0)] = uint8_t(in[0] * in[3] / 255);
                target[x * 4 + 1] = uint8_t(in[1] * in[3] / 255);
                target[x * 4 + (bgra ? 0 : 2)] = uint8_t(in[2] * in[3] / 255);
                target[x * 4 + 3] = 255;
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool isPng(const void* bytes, size_t size) {
    return size >= 8 && png_sig_cmp(static_cast<png_const_bytep>(bytes), 0, 8) == 0;
}

bool decodePng(const void* bytes, size_t size, Image& image, std::string& error, ChannelOrder order) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, size)) {
        error += std::string("cannot decode the PNG picture (") + png.message + ")";
        return false;
    }
    if (int64_t(png.width) * int64_t(png.height) > kMaxPixels) {
        error +=
            "the picture is too large (" + std::to_string(png.width) + "x" + std::to_string(png.height) + ")";
        png_image_free(&png);
        return false;
    }
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const bool colour = (png.format & PNG_FORMAT_FLAG_COLOR) != 0;
    png.format = order == ChannelOrder::Bgra ? PNG_FORMAT_BGRA : PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        error += std::string("cannot decode the PNG picture (") + png.message + ")";
        png_image_free(&png);
        return false;
    }
    image.width = int(png.width);
    image.height = int(png.height);
    image.fileChannels = (colour ? 3 : 1) + (alpha ? 1 : 0);
    image.rgba = std::move(pixels);
    return true;
}

}  // namespace

uint32_t Image::pixel(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    const int red = order == ChannelOrder::Bgra ? 2 : 0;
    return (uint32_t(p[3]) << 24) | (uint32_t(p[red]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2 - red]);
}

namespace {

// The readers that only write R, G, B, A: their pixels are reordered afterwards when asked.
bool reorder(bool decoded, Image& image, ChannelOrder order) {
    if (decoded && order == ChannelOrder::Bgra) {
        for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) std::swap(image.rgba[i], image.rgba[i + 2]);
        image.order = order;
    }
    return decoded;
}

bool decodeAny(const void* bytes, size_t size, Image& image, std::string& error);

}  // namespace

bool decodeImage(const void* bytes, size_t size, Image& image, std::string& error, ChannelOrder order) {
    image = Image{};
    if (bytes && size != 0 && size <= size_t(INT_MAX)) {
        if (isJpeg(bytes, size)) return (image.order = order), decodeJpeg(bytes, size, image, error, order);
        if (isPng(bytes, size)) return (image.order = order), decodePng(bytes, size, image, error, order);
    }
    return reorder(decodeAny(bytes, size, image, error), image, order);
}

namespace {

bool decodeAny(const void* bytes, size_t size, Image& image, std::string& error) {
    if (!bytes || size == 0 || size > size_t(INT_MAX)) {
        error += "no image bytes";
        return false;
    }
    if (isBmp(bytes, size)) return decodeBmp(bytes, size, image, error, kMaxPixels);
    if (const std::string problem = pnmHeaderProblem(bytes, size); !problem.empty()) {
        error += problem;
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // A package could declare a picture of 16384 x 16384 in a few bytes; 64 million pixels (256 MB) is
    // far beyond any demo picture and keeps a damaged file from exhausting memory.
    if (stbi_info_from_memory(static_cast<const stbi_uc*>(bytes), int(size), &width, &height, &channels) &&
        int64_t(width) * int64_t(height) > kMaxPixels) {
        error += "the picture is too large (" + std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    stbi_uc* pixels =
        stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), int(size), &width, &height, &channels, 4);
    if (!pixels && looksLikeTga(bytes, size)) return decodeTga(bytes, size, image, error, kMaxPixels);
    if (!pixels) {
        error += "cannot decode the picture (";
        error += stbi_failure_reason();
        error += "; pictures are read as JPEG, PNG, BMP, TGA, DDS, PPM/PGM or HDR)";
        return false;
    }
    image.width = width;
    image.height = height;
    image.fileChannels = channels;
    image.rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    stbi_image_free(pixels);
    return true;
}

}  // namespace

std::string pnmHeaderProblem(const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (size < 2 || p[0] != 'P' || (p[1] != '5' && p[1] != '6')) return {};
    // The header as the bundled reader walks it: white space and '#' comments to the end of a line
    // before each of the three numbers (width, height, largest value), one character after the last.
    size_t at = 2;
    uint64_t numbers[3] = {};
    for (uint64_t& number : numbers) {
        while (at < size && (std::isspace(p[at]) || p[at] == '#')) {
            if (p[at] == '#')
                while (at < size && p[at] != '\n' && p[at] != '\r') ++at;
            else
                ++at;
        }
        for (size_t digits = 0; at < size && p[at] >= '0' && p[at] <= '9'; ++at) {
            if (++digits > 9) return "the PGM/PPM header has a number of more than 9 digits";
            number = number * 10 + (p[at] - '0');
        }
    }
    if (numbers[2] > 255) return "16-bit PGM/PPM pictures are not supported";
    const uint64_t pixelBytes = numbers[0] * numbers[1] * (p[1] == '6' ? 3 : 1);
    const size_t pixelsAt = at + 1;
    if (pixelsAt > size || size - pixelsAt < pixelBytes) return "the PGM/PPM file ends before its pixels";
    return {};
}

}  // namespace dx
