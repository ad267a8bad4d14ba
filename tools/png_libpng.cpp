// PNG through libpng, for builds that have it.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "tools/png_file.h"

namespace {

struct MemoryReader {
    const uint8_t* bytes;
    size_t length;
    size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > r->length - r->at) png_error(png, "file ends early");
    std::memcpy(out, r->bytes + r->at, count);
    r->at += count;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

void FlushNothing(png_structp) {}

// libpng's warnings are not ours to print.
void IgnoreWarning(png_structp, png_const_charp) {}

void RecordError(png_structp png, png_const_charp message) {
    auto* why = static_cast<std::string*>(png_get_error_ptr(png));
    if (why) *why = std::string("PNG: ") + message;
    png_longjmp(png, 1);
}

}  // namespace

bool EncodePng(const IndexedPicture& picture, std::vector<uint8_t>* file_ret) {
    if (picture.width == 0 || picture.height == 0) return false;
    std::vector<png_bytep> rows(picture.height);
    for (uint32_t y = 0; y < picture.height; ++y)
        rows[y] = const_cast<png_bytep>(&picture.pixels[size_t{y} * picture.width]);
    png_color palette[256];
    for (int k = 0; k < 256; ++k) {
        palette[k].red = picture.palette[3 * k];
        palette[k].green = picture.palette[3 * k + 1];
        palette[k].blue = picture.palette[3 * k + 2];
    }
    file_ret->clear();
    std::string why;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, RecordError, IgnoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        file_ret->clear();
        return false;
    }
    png_set_write_fn(png, file_ret, WriteToMemory, FlushNothing);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 256);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool DecodePng(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret) {
    if (!LooksLikePng(bytes, length)) {
        *why_ret = "not a PNG file";
        return false;
    }
    MemoryReader reader{bytes, length, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, why_ret, RecordError, IgnoreWarning);
    if (!png) {
        *why_ret = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Filled before setjmp so that a longjmp leaves nothing half-made on our side.
    std::vector<png_bytep> rows;
    IndexedPicture& ip = image_ret->indexed;
    RgbaPicture& tp = image_ret->truecolor;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    // Pictures beyond what a GRP image or this process can hold are refused by libpng.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (uint64_t{width} * height > 0x7FFFFFFFu) png_error(png, "picture too large");

    const bool palettised = colourType == PNG_COLOR_TYPE_PALETTE;
    const bool grey = colourType == PNG_COLOR_TYPE_GRAY && depth <= 8 && !png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_interlace_handling(png);
    if (palettised || grey) {
        if (depth < 8) {
            if (palettised) png_set_packing(png);
            else png_set_expand_gray_1_2_4_to_8(png);
        }
        png_read_update_info(png, info);
        image_ret->isIndexed = true;
        ip.width = width;
        ip.height = height;
        ip.palette.assign(768, 0);
        if (palettised) {
            png_colorp plte = nullptr;
            int count = 0;
            if (png_get_PLTE(png, info, &plte, &count) && count > 0) {
                for (int k = 0; k < count && k < 256; ++k) {
                    ip.palette[3 * k] = plte[k].red;
                    ip.palette[3 * k + 1] = plte[k].green;
                    ip.palette[3 * k + 2] = plte[k].blue;
                }
            }
        } else {
            for (int k = 0; k < 256; ++k) std::memset(&ip.palette[3 * k], k, 3);
        }
        ip.pixels.assign(size_t{width} * height, 0);
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = &ip.pixels[size_t{y} * width];
    } else {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        image_ret->isIndexed = false;
        tp.width = width;
        tp.height = height;
        tp.rgba.assign(size_t{width} * height * 4, 0);
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = &tp.rgba[size_t{y} * width * 4];
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!image_ret->isIndexed)
        for (size_t i = 3; i < tp.rgba.size(); i += 4) tp.rgba[i] = 255;  // GRP has no transparency
    return true;
}
