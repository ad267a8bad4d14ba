/*
 * Writes and reads 8-bit PNG pictures through libpng. Files and memory buffers both become a stdio
 * stream, so one function does all the decoding. Errors do not come back as return values: the
 * handler stores the message in the caller's string and jumps to the setjmp point of the running
 * call, which frees the libpng structs and returns false. A Picture may be partly filled after a
 * failed read.
 */
#include "gimp/tests/png_io.h"

#include <png.h>

#include <cstdio>

namespace gimptest {

namespace {

// libpng requires that an error handler does not return. The error pointer is the why string given
// when the struct was created.
void RecordError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings to stderr.
void IgnoreWarning(png_structp, png_const_charp) {}

// Closes the stream on every return path; it must not be copied, or the stream would be closed
// twice.
struct File {
    std::FILE* f;
    ~File() {
        if (f) std::fclose(f);
    }
};

}  // namespace

bool WritePng(const std::string& path, const Picture& picture, std::string* why) {
    File file{std::fopen(path.c_str(), "wb")};
    if (!file.f) {
        *why = "cannot create " + path;
        return false;
    }
    const int type = picture.indexed ? PNG_COLOR_TYPE_PALETTE
                     : picture.channels == 3 ? PNG_COLOR_TYPE_RGB
                                             : PNG_COLOR_TYPE_GRAY;
    const size_t stride = size_t{picture.width} * (picture.indexed ? 1 : picture.channels);
    std::vector<png_bytep> rows(picture.height);
    // The rows point into picture.pixels, so nothing is copied; the cast only meets libpng's
    // non-const row type.
    for (uint32_t y = 0; y < picture.height; ++y)
        rows[y] = const_cast<png_bytep>(&picture.pixels[y * stride]);
    png_color palette[256];
    const int entries = static_cast<int>(picture.palette.size() / 3);
    for (int k = 0; k < entries && k < 256; ++k)
        palette[k] = {picture.palette[3 * k], picture.palette[3 * k + 1], picture.palette[3 * k + 2]};

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, why, RecordError, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The null test guards png_jmpbuf. setjmp gives 0 at first, and a later libpng error arrives
    // here again with a nonzero value. The rows are built above so that the jump skips no
    // destructor.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.f);
    png_set_IHDR(png, info, picture.width, picture.height, 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.indexed) png_set_PLTE(png, info, palette, entries);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

namespace {

bool ReadPngStream(std::FILE* stream, Picture* picture, std::string* why) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, why, RecordError, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, stream);
    png_read_info(png, info);
    picture->width = png_get_image_width(png, info);
    picture->height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    // The refusals below go through png_error to share libpng's own path: message, jump, clean-up.
    if (png_get_bit_depth(png, info) != 8) png_error(png, "not 8 bits a sample");
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_error(png, "has transparency");
    // Tested in 64 bits before any pixels are allocated: 65536 x 65536 would wrap to 0 in 32 bits.
    // 16384 x 16384 is exactly the limit and passes.
    if (static_cast<uint64_t>(picture->width) * picture->height > (1u << 28)) png_error(png, "too large");
    picture->indexed = type == PNG_COLOR_TYPE_PALETTE;
    // 0 marks a type with alpha, refused next, or a palette, whose count is set to 1 below.
    picture->channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_GRAY ? 1 : 0;
    if (!picture->indexed && picture->channels == 0) png_error(png, "neither palettised, grey nor RGB");
    picture->palette.clear();
    if (picture->indexed) {
        png_colorp palette = nullptr;
        int entries = 0;
        png_get_PLTE(png, info, &palette, &entries);
        for (int k = 0; k < entries; ++k) {
            picture->palette.push_back(palette[k].red);
            picture->palette.push_back(palette[k].green);
            picture->palette.push_back(palette[k].blue);
        }
        picture->channels = 1;
    }
    // Has to precede png_read_update_info; png_read_image then merges the passes of an interlaced
    // file into whole rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Without transforms a row is width x channels bytes, unpadded: 5 RGB pixels take 15.
    const size_t stride = png_get_rowbytes(png, info);
    picture->pixels.assign(stride * picture->height, 0);
    rows.resize(picture->height);
    for (uint32_t y = 0; y < picture->height; ++y) rows[y] = &picture->pixels[y * stride];
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels fails too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool ReadPng(const std::string& path, Picture* picture, std::string* why) {
    File file{std::fopen(path.c_str(), "rb")};
    if (!file.f) {
        *why = "cannot open " + path;
        return false;
    }
    return ReadPngStream(file.f, picture, why);
}

bool DecodePng(const Bytes& bytes, Picture* picture, std::string* why) {
    // The stream reads the vector's own bytes, which must outlive it; "rb" keeps them unwritten
    // despite the cast.
    File file{fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb")};
    if (!file.f) {
        *why = "cannot read the PNG from memory";
        return false;
    }
    return ReadPngStream(file.f, picture, why);
}

}  // namespace gimptest
