/*
 * Turns a picture's pixels into a GRP file on disk. The write path sizes and allocates its
 * buffers, reduces the pixels to one index byte each plus a palette, encodes both into memory, and
 * touches the target only once the encoded bytes are complete. Indexed input bypasses the
 * library's packing, while grey, RGB and RGBA input goes through it. A failing step sets the error
 * itself, so callers only pass the failure on and release the buffers.
 */
#include "grp_write.h"

#include <string.h>

#include "grp_i18n.h"

/* The reason is formatted into the error's own string, so a caller may free it straight
   afterwards. */
static void SetFailed(GError **error, const gchar *filename, const char *why)
{
    gchar *name = g_filename_display_name(filename);
    g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, _("Cannot export '%s': %s"), name, why);
    g_free(name);
}

/* The library's sentence. */
static void SetLibraryFailed(GError **error, const gchar *filename, tesmora_status status, const tesmora_info *info)
{
    char text[320];
    tesmora_explain(status, info, GrpMessageLanguage(), text, sizeof text);
    SetFailed(error, filename, text);
}

guint GrpPixelChannels(GrpPixelKind kind)
{
    return kind == GRP_PIXELS_RGBA ? 4 : kind == GRP_PIXELS_RGB ? 3 : 1;
}

guchar *GrpAllocPixels(const gchar *filename, GrpPixelKind kind, gint width, gint height, GError **error)
{
    /* Negative sides count as 0, so they cannot turn into huge unsigned sizes. */
    const gsize count = (gsize)MAX(width, 0) * (gsize)MAX(height, 0);
    const guint channels = GrpPixelChannels(kind);
    /* Dividing the maximum by the channels tests for overflow before multiplying. The extra byte
       matters for an empty picture: g_try_malloc(0) returns NULL, which would be reported as out
       of memory. */
    guchar *pixels = count > G_MAXSIZE / channels ? NULL : g_try_malloc(count * channels + 1);
    if (pixels == NULL)
        SetLibraryFailed(error, filename, TESMORA_ERR_NO_MEMORY, NULL);
    return pixels;
}

/* The picture's indices and palette, by the library's policy unless indexed. */
static gboolean Pack(const gchar *filename, const GrpPixels *in, gboolean flatten, guint32 background,
                     guchar *indices, guint8 palette[TESMORA_PALETTE_BYTES], GError **error)
{
    const size_t count = (size_t)in->width * (size_t)in->height;
    if (in->kind == GRP_PIXELS_INDEXED) {
        /* Indexed images keep their indices and colormap exactly; entries it lacks are black. */
        const gint colours = CLAMP(in->colours, 0, 256);
        /* Clearing first covers a short or missing colormap: with 16 colours, 48 bytes are copied
           and the rest stay zero. */
        memset(palette, 0, TESMORA_PALETTE_BYTES);
        if (in->colormap != NULL && colours > 0)
            memcpy(palette, in->colormap, (size_t)colours * 3);
        memcpy(indices, in->pixels, count);
        return TRUE;
    }
    tesmora_info info = {.struct_size = sizeof info};
    const guint channels = GrpPixelChannels(in->kind);
    const tesmora_format format = in->kind == GRP_PIXELS_GREY  ? TESMORA_FORMAT_INDEX8
                                  : in->kind == GRP_PIXELS_RGB ? TESMORA_FORMAT_RGB8
                                                               : TESMORA_FORMAT_RGBA8;
    /* Grey input takes its own flag whatever the flatten argument says; flatten counts only for
       RGB and RGBA. */
    const uint32_t flags = in->kind == GRP_PIXELS_GREY ? TESMORA_PACK_GREY : flatten ? TESMORA_PACK_FLATTEN : 0;
    const tesmora_status status = tesmora_pack(in->pixels, count * channels, format, (uint32_t)in->width,
                                               (uint32_t)in->height, 0, flags, background, indices, count, &info);
    /* The library's sentences for these say what is so; GIMP's words add the
     * way out in GIMP, one piece of advice a message. */
    if (status == TESMORA_ERR_COLOURS) {
        gchar *why = g_strdup_printf(_("the image has %u colours, and a GRP image holds at most 256. Convert it "
                                       "to indexed first (Image > Mode > Indexed, or gimp-image-convert-indexed)."),
                                     info.colours);
        SetFailed(error, filename, why);
        g_free(why);
        return FALSE;
    }
    if (status == TESMORA_ERR_TRANSPARENT) {
        gchar *why = g_strdup_printf(_("%u pixels are not opaque, and a GRP image holds no transparency. Flatten "
                                       "the image first (Image > Flatten Image, or gimp-image-flatten)."),
                                     info.transparent_pixels);
        SetFailed(error, filename, why);
        g_free(why);
        return FALSE;
    }
    if (status != TESMORA_OK) {
        SetLibraryFailed(error, filename, status, &info);
        return FALSE;
    }
    memcpy(palette, info.palette, TESMORA_PALETTE_BYTES);
    /* Packing succeeded, so this is a notice, not an error: the export goes on with the blended
       pixels. */
    if (info.transparent_pixels > 0) {
        gchar *name = g_filename_display_name(filename);
        g_message(_("%s: %u pixels that were not opaque were blended onto the background colour "
                    "#%06x, as a GRP file holds no transparency."),
                  name, info.transparent_pixels, background);
        g_free(name);
    }
    return TRUE;
}

gboolean GrpWriteFile(const gchar *filename, const GrpPixels *in, gboolean flatten, guint32 background,
                      GError **error)
{
    guint8 palette[TESMORA_PALETTE_BYTES];
    gboolean done = FALSE;
    guchar *indices = NULL;
    guchar *file = NULL;
    size_t bound = 0;
    size_t written = 0;
    const uint32_t width = (uint32_t)MAX(in->width, 0);
    const uint32_t height = (uint32_t)MAX(in->height, 0);
    const size_t count = (size_t)width * height;
    tesmora_status status = tesmora_encode_bound(width, height, &bound);
    /* The spare byte keeps a picture without pixels from looking like a failed allocation. If the
       indices cannot be allocated, the file buffer is not tried and stays NULL. */
    if (status == TESMORA_OK && ((indices = g_try_malloc(count + 1)) == NULL || (file = g_try_malloc(bound)) == NULL))
        status = TESMORA_ERR_NO_MEMORY;
    if (status != TESMORA_OK) {
        SetLibraryFailed(error, filename, status, NULL);
        goto out;
    }
    /* No error is set here because Pack has already set it. */
    if (!Pack(filename, in, flatten, background, indices, palette, error))
        goto out;
    /* The bound is the buffer's capacity; the encoder reports the bytes used in written, and only
       those go to disk. */
    status = tesmora_encode(indices, count, width, height, 0, palette, file, bound, &written);
    if (status != TESMORA_OK) {
        SetLibraryFailed(error, filename, status, NULL);
        goto out;
    }
    /* Written beside the target and renamed: a failed export leaves the old file whole. */
    done = g_file_set_contents(filename, (const gchar *)file, (gssize)written, error);
/* Success and failure both end here; g_free accepts NULL, so buffers never allocated need no
   check. */
out:
    g_free(file);
    g_free(indices);
    return done;
}
