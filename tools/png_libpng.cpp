// PNG through libpng, for builds that have it.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "i18n.h"
#include "png_file.h"

namespace {

// A cursor over bytes the caller owns. `at` stays at or below `length` because ReadFromMemory
// checks before it advances, so `length - at` cannot wrap.
struct MemoryReader {
    const uint8_t* bytes;
    size_t length;
    size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // The request is compared with what remains, not `at + count` with `length`, so a huge count
    // cannot overflow the sum. png_error does not return: it jumps out through RecordError, and
    // the copy below is not reached.
    if (count > r->length - r->at) png_error(png, "file ends early");
    std::memcpy(out, r->bytes + r->at, count);
    r->at += count;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// A vector has nothing to flush. A null in this place would make libpng use its own flush, which
// takes the io pointer for a FILE.
void FlushNothing(png_structp) {}

// libpng's warnings are not ours to print.
void IgnoreWarning(png_structp, png_const_charp) {}

void RecordError(png_structp png, png_const_charp message) {
    auto* why = static_cast<std::string*>(png_get_error_ptr(png));
    // What libpng said, in its words.
    if (why) *why = Format(_("PNG damaged: libpng says %s"), {message});
    png_longjmp(png, 1);
}

// What the reading below fills. Everything with a destructor lives in the
// caller's frame: a longjmp out of libpng skips only these plain functions.
struct ReadJob {
    MemoryReader reader;
    LoadedImage* image;
    // One pointer per picture row into the pixel buffer of `image`; that buffer must not be
    // resized between PrepareRows and png_read_image.
    std::vector<png_bytep>* rows;
    const PictureLimits* limits;
    std::string* refusal;  // the library's sentence when the size is above the limits
};

// Clamps before narrowing, since a bare cast would keep just the low 32 bits: a limit of 2^32 + 5
// would turn into 5.
uint32_t Clamp31(uint64_t v) { return v > TESMORA_MAX_DIMENSION ? TESMORA_MAX_DIMENSION : static_cast<uint32_t>(v); }

// Sets libpng up to deliver the picture as the tool wants it, and `rows` to
// where each row goes. Reached only through ReadPng, below its setjmp.
void PrepareRows(png_structp png, png_infop info, ReadJob* job) {
    png_set_read_fn(png, &job->reader, ReadFromMemory);
    // libpng refuses what is above the limits before allocating for it.
    png_set_user_limits(png, Clamp31(job->limits->maxWidth), Clamp31(job->limits->maxHeight));
    png_set_chunk_malloc_max(png, job->limits->maxOutputBytes > (64u << 20) ? (64u << 20) : job->limits->maxOutputBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    *job->refusal = SizeRefusal(width, height, *job->limits);
    if (!job->refusal->empty()) {
        job->image->aboveLimit = true;
        png_error(png, job->refusal->c_str());
    }

    const bool palettised = colourType == PNG_COLOR_TYPE_PALETTE;
    const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
    // A tRNS chunk: for a palette, whether any entry is less than opaque.
    bool transparency = false;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p key = nullptr;
    if (png_get_tRNS(png, info, &alphas, &alphaCount, &key)) {
        if (palettised) {
            for (int k = 0; k < alphaCount; ++k) transparency |= alphas[k] != 255;
        } else {
            transparency = true;
        }
    }
    png_set_interlace_handling(png);
    if (depth == 16) png_set_strip_16(png);
    LoadedImage& image = *job->image;
    image.kind = KindOf(colourType, transparency);
    if ((palettised || grey) && !transparency && !(colourType & PNG_COLOR_MASK_ALPHA)) {
        if (depth < 8) {
            if (palettised) png_set_packing(png);
            else png_set_expand_gray_1_2_4_to_8(png);
        }
        png_read_update_info(png, info);
        image.isIndexed = true;
        IndexedPicture& ip = image.indexed;
        ip.width = width;
        ip.height = height;
        ip.palette.assign(TESMORA_PALETTE_BYTES, 0);
        if (palettised) {
            png_colorp plte = nullptr;
            int count = 0;
            if (png_get_PLTE(png, info, &plte, &count) && count > 0) {
                for (int k = 0; k < count && k < static_cast<int>(kPaletteEntries); ++k) {
                    ip.palette[3 * k] = plte[k].red;
                    ip.palette[3 * k + 1] = plte[k].green;
                    ip.palette[3 * k + 2] = plte[k].blue;
                }
            }
        } else {
            for (unsigned k = 0; k < kPaletteEntries; ++k) std::memset(&ip.palette[3 * k], static_cast<int>(k), 3);
        }
        ip.pixels.assign(size_t{width} * height, 0);
        job->rows->resize(height);
        for (png_uint_32 y = 0; y < height; ++y) (*job->rows)[y] = &ip.pixels[size_t{y} * width];
        return;
    }
    // Everything else as straight RGBA: palette and tRNS expanded, grey made colour.
    png_set_expand(png);
    if (grey) png_set_gray_to_rgb(png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparency) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    image.isIndexed = false;
    RgbaPicture& tp = image.truecolor;
    tp.width = width;
    tp.height = height;
    tp.rgba.assign(size_t{width} * height * 4, 0);
    job->rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y) (*job->rows)[y] = &tp.rgba[size_t{y} * width * 4];
}

// No local of this function is used after a longjmp back to its setjmp.
bool ReadPng(png_structp png, png_infop info, ReadJob* job) {
    // Must be set before the calls below, since an error in one of them returns here a second time
    // with a nonzero value.
    if (setjmp(png_jmpbuf(png))) return false;
    PrepareRows(png, info, job);
    png_read_image(png, job->rows->data());
    // Reads on to the end of the file's chunks, so a file that breaks off after its pixels still
    // fails.
    png_read_end(png, nullptr);
    return true;
}

// Writes an 8-bit palette picture into `file`. On false, `file` may hold the part written before
// the error; EncodePng clears it.
bool WritePng(png_structp png, png_infop info, png_colorp palette, png_bytepp rows, uint32_t width,
              uint32_t height, PngCompression how, std::vector<uint8_t>* file) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, file, WriteToMemory, FlushNothing);
    png_set_compression_level(png, how.level);
    png_set_compression_strategy(png, how.strategy);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, kPaletteEntries);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

}  // namespace

std::string PngWriteRefusal(uint32_t width, uint32_t height) {
    if (width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX)
        return "too large for a PNG as libpng writes it: " + std::to_string(width) + " x " + std::to_string(height) +
               ", and libpng writes at most " + std::to_string(PNG_USER_WIDTH_MAX) + " pixels a side (--format bmp writes it)";
    // The writer over libdeflate packs the rows in one buffer, as ours over zlib does.
    return PngZlibWriteRefusal(width, height);
}

bool EncodePngLibpng(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, PngCompression how) {
    if (picture.width == 0 || picture.height == 0 || picture.palette.size() != TESMORA_PALETTE_BYTES) return false;
    std::vector<png_bytep> rows(picture.height);
    for (uint32_t y = 0; y < picture.height; ++y)
        rows[y] = const_cast<png_bytep>(&picture.pixels[size_t{y} * picture.width]);
    png_color palette[kPaletteEntries];
    for (unsigned k = 0; k < kPaletteEntries; ++k) {
        palette[k].red = picture.palette[3 * k];
        palette[k].green = picture.palette[3 * k + 1];
        palette[k].blue = picture.palette[3 * k + 2];
    }
    file_ret->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, RecordError, IgnoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    const bool ok = info && WritePng(png, info, palette, rows.data(), picture.width, picture.height, how, file_ret);
    png_destroy_write_struct(&png, &info);
    if (!ok) file_ret->clear();
    return ok;
}

bool DecodePng(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret,
               const PictureLimits& limits) {
    if (!LooksLikePng(bytes, length)) {
        *why_ret = _("not a PNG file");
        return false;
    }
    std::vector<png_bytep> rows;
    std::string refusal;
    ReadJob job{{bytes, length, 0}, image_ret, &rows, &limits, &refusal};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, why_ret, RecordError, IgnoreWarning);
    if (!png) {
        *why_ret = _("out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    const bool haveInfo = info != nullptr;
    const bool ok = haveInfo && ReadPng(png, info, &job);
    // (png_destroy_read_struct clears `info`: whether it was had is asked before.)
    png_destroy_read_struct(&png, &info, nullptr);
    if (!haveInfo) *why_ret = _("out of memory");
    if (!refusal.empty()) *why_ret = refusal;
    return ok;
}
