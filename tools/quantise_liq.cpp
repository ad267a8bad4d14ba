/*
 * Turns an RGBA picture into 8-bit indices and an RGB palette through libimagequant. Attributes,
 * image and result are made in that order, each from the ones before, then the pixels are mapped
 * and the palette copied. Once the attributes exist, a failure only sets the reason and leaves ok
 * false, so control still reaches the cleanup at the end.
 */
#include <libimagequant.h>

#if defined(_OPENMP) || defined(TESMORA_HAVE_OPENMP)
#include <omp.h>
#endif

#include "i18n.h"
#include "quantise.h"

const bool kHaveQuantiser = true;

bool QuantisePicture(const RgbaPicture& source, bool dither, IndexedPicture* picture_ret, std::string* why_ret) {
#if defined(_OPENMP) || defined(TESMORA_HAVE_OPENMP)
    // libimagequant's OpenMP team only spins: a 2000 x 1500 photo takes 2.4 s
    // with one thread and 6.7 s (37 s of CPU) with fifteen. Files in parallel
    // are the tool's speed-up; the team is this thread's to size.
    omp_set_num_threads(1);
#endif
    liq_attr* attr = liq_attr_create();
    if (!attr) {
        *why_ret = _("out of memory");
        return false;
    }
    liq_image* image = liq_image_create_rgba(attr, source.rgba.data(), static_cast<int>(source.width),
                                             static_cast<int>(source.height), 0);
    liq_result* result = nullptr;
    bool ok = false;
    if (!image) {
        *why_ret = _("the quantiser refused the picture");
    } else if (liq_image_quantize(image, attr, &result) != LIQ_OK) {
        *why_ret = _("the quantiser failed");
    } else {
        // Must come before the remapping, which is the step that applies the dithering.
        liq_set_dithering_level(result, dither ? 1.0f : 0.0f);
        picture_ret->width = source.width;
        picture_ret->height = source.height;
        picture_ret->pixels.assign(size_t{source.width} * source.height, 0);
        if (liq_write_remapped_image(result, image, picture_ret->pixels.data(), picture_ret->pixels.size()) != LIQ_OK) {
            *why_ret = _("the quantiser failed to map the pixels");
        } else {
            // Read after the remapping, which may still adjust the palette. It belongs to result,
            // so the entries are copied out before that is destroyed.
            const liq_palette* palette = liq_get_palette(result);
            // Entries beyond palette->count stay black, and alpha is not carried over.
            picture_ret->palette.assign(TESMORA_PALETTE_BYTES, 0);
            for (unsigned k = 0; k < palette->count && k < kPaletteEntries; ++k) {
                picture_ret->palette[3 * k] = palette->entries[k].r;
                picture_ret->palette[3 * k + 1] = palette->entries[k].g;
                picture_ret->palette[3 * k + 2] = palette->entries[k].b;
            }
            ok = true;
        }
    }
    if (result) liq_result_destroy(result);
    if (image) liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok;
}
