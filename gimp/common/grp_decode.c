#include "grp_decode.h"

#include <string.h>

/* gimp_gimprc_query and the limits are the same in GIMP 2.10 and 3. */
#include <libgimp/gimp.h>

#include "grp_i18n.h"
#include "grp_read.h"

/* GIMP's "Maximum new image size" (Preferences, System Resources), in bytes; 0 when unknown. */
static guint64 GimpMaxImageBytes(void)
{
    guint64 bytes = 0;
    gchar *value = gimp_gimprc_query("max-new-image-size");
    if (value == NULL || !gimp_memsize_deserialize(value, &bytes))
        bytes = 0;
    g_free(value);
    return bytes;
}

/* The library's sentence for a file it does not take, after the file's name. */
static void SetDeclined(GError **error, const gchar *filename, tesmora_status status, const tesmora_info *info)
{
    char text[320];
    tesmora_explain(status, info, GrpMessageLanguage(), text, sizeof text);
    gchar *name = g_filename_display_name(filename);
    g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "%s: %s", name, text);
    g_free(name);
}

/* GIMP's limit, and how to raise it: an indexed layer holds a byte a pixel. */
static void SetAboveGimp(GError **error, const gchar *filename, const tesmora_info *info, guint64 limit)
{
    gchar *name = g_filename_display_name(filename);
    gchar *needText = g_format_size_full((guint64)info->width * info->height, G_FORMAT_SIZE_IEC_UNITS);
    gchar *limitText = g_format_size_full(limit, G_FORMAT_SIZE_IEC_UNITS);
    g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED,
                _("%s: a %u x %u picture takes %s in GIMP, above its maximum new image size of %s; "
                  "raise it in Edit > Preferences > System Resources (gimprc: max-new-image-size)"),
                name, info->width, info->height, needText, limitText);
    g_free(limitText);
    g_free(needText);
    g_free(name);
}

/* Where the picture's stream ends at the latest, as the library gives it:
 * bytes beyond are never read. */
static guint64 StreamEnd(const tesmora_info *info)
{
    uint64_t bytes = 0;
    return tesmora_stream_bound(info, &bytes) == TESMORA_OK ? bytes : G_MAXUINT64;
}

gboolean GrpDecodeFile(const gchar *filename, GrpDecoded *decoded, GError **error)
{
    memset(decoded, 0, sizeof *decoded);
    decoded->info.struct_size = sizeof decoded->info;
    tesmora_info *info = &decoded->info;
    GrpFile file;
    if (!GrpFileOpen(filename, &file, error))
        return FALSE;

    /* GIMP's limits are the picture's: the size a side may have and the
     * maximum new image size, which the user may raise. */
    const guint64 gimpLimit = GimpMaxImageBytes();
    tesmora_options options = {.struct_size = sizeof options, .judge = TESMORA_JUDGE_PICTURE};
    options.max_width = GIMP_MAX_IMAGE_SIZE;
    options.max_height = GIMP_MAX_IMAGE_SIZE;
    if (gimpLimit != 0) {
        options.max_pixels = gimpLimit;
        options.max_output_bytes = gimpLimit;
    }
    /* The first bytes judge the head and the sizes; what a cut stream leaves
     * unreached is judged once the stream is read. */
    options.max_unreached_bytes = TESMORA_NO_LIMIT;
    gboolean done = FALSE;
    tesmora_status status = tesmora_read_info(file.data, file.length, &options, info);
    if (status == TESMORA_ERR_LIMIT && gimpLimit != 0 &&
        (info->limit == TESMORA_LIMIT_PIXELS || info->limit == TESMORA_LIMIT_OUTPUT_BYTES)) {
        SetAboveGimp(error, filename, info, gimpLimit);
        goto out;
    }
    if (status != TESMORA_OK) {
        SetDeclined(error, filename, status, info);
        goto out;
    }
    if (info->flags & TESMORA_INFO_EMPTY) {
        gchar *name = g_filename_display_name(filename);
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED,
                    _("%s: a %u x %u picture has no pixels, and a GIMP image has at least one"), name,
                    info->width, info->height);
        g_free(name);
        goto out;
    }

    /* A picture to decode: the rest of its stream, then its pixels. */
    if (!GrpFileReadTo(&file, filename, StreamEnd(info), error))
        return FALSE;
    options.max_unreached_bytes = 0;
    options.judge = TESMORA_JUDGE_ALL;
    status = tesmora_read_info(file.data, file.length, &options, info);
    size_t size = 0;
    if (status == TESMORA_OK)
        status = tesmora_decoded_size(info, TESMORA_FORMAT_INDEX8, 0, &size);
    if (status == TESMORA_OK && (decoded->indices = g_try_malloc(size)) == NULL)
        status = TESMORA_ERR_NO_MEMORY;
    if (status == TESMORA_OK)
        status = tesmora_decode(file.data, file.length, &options, TESMORA_FORMAT_INDEX8, 0, 0, decoded->indices,
                                size, info);
    if (status != TESMORA_OK) {
        SetDeclined(error, filename, status, info);
        g_free(decoded->indices);
        decoded->indices = NULL;
        goto out;
    }
    if (!info->complete) {
        char text[320];
        tesmora_explain(TESMORA_OK, info, GrpMessageLanguage(), text, sizeof text);
        gchar *name = g_filename_display_name(filename);
        g_message(_("%s: %s; the pixels the stream does not reach are index 0."), name, text);
        g_free(name);
    }
    done = TRUE;
out:
    GrpFileClose(&file);
    return done;
}
