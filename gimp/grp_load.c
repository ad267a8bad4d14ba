/* Loading: the library judges and decodes the file; GIMP gets an INDEXED
 * image of its palette and indices. */
#include "grp_gimp.h"

#include <stdlib.h>

#include "grp_i18n.h"
#include "grp_read.h"
#include "tesmora/tesmora.h"

/* The library's sentence for a file it does not take, after the file's name. */
static void SetDeclined(GError **error, const gchar *filename, tesmora_status status,
                        const tesmora_info *info)
{
    char text[320];
    tesmora_explain(status, info, GrpMessageLanguage(), text, sizeof text);
    g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "%s: %s", gimp_filename_to_utf8(filename), text);
}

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

/* The picture against GIMP's own limit: an indexed layer holds a byte a pixel. */
static gboolean FitsGimp(const gchar *filename, const tesmora_info *info, GError **error)
{
    const guint64 needed = (guint64)info->width * info->height;
    const guint64 limit = GimpMaxImageBytes();
    if (limit == 0 || needed <= limit)
        return TRUE;
    gchar *needText = g_format_size_full(needed, G_FORMAT_SIZE_IEC_UNITS);
    gchar *limitText = g_format_size_full(limit, G_FORMAT_SIZE_IEC_UNITS);
    g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED,
                _("%s: a %u x %u picture takes %s in GIMP, above its maximum new image size of %s; "
                  "raise it in Edit > Preferences > System Resources (gimprc: max-new-image-size)"),
                gimp_filename_to_utf8(filename), info->width, info->height, needText, limitText);
    g_free(needText);
    g_free(limitText);
    return FALSE;
}

static gint32 MakeImage(const gchar *filename, const tesmora_info *info, const guchar *indices)
{
    const gint width = (gint)info->width;
    const gint height = (gint)info->height;
    gint32 image = gimp_image_new(width, height, GIMP_INDEXED);
    gimp_image_set_filename(image, filename);
    gimp_image_set_colormap(image, info->palette, 256);

    gchar *name = g_filename_display_basename(filename);
    gint32 layer = gimp_layer_new(image, name, width, height, GIMP_INDEXED_IMAGE, 100,
                                  GIMP_LAYER_MODE_NORMAL);
    g_free(name);
    gimp_image_insert_layer(image, layer, -1, 0);

    GeglBuffer *buffer = gimp_drawable_get_buffer(layer);
    gegl_buffer_set(buffer, GEGL_RECTANGLE(0, 0, width, height), 0, NULL, indices,
                    GEGL_AUTO_ROWSTRIDE);
    g_object_unref(buffer);
    return image;
}

gint32 GrpLoadImage(const gchar *filename, gboolean interactive, GError **error)
{
    guchar *data = NULL;
    gsize length = 0;
    if (!GrpReadForVerdict(filename, &data, &length, error))
        return -1;
    if (interactive)
        gimp_progress_init_printf(_("Opening '%s'"), gimp_filename_to_utf8(filename));

    gint32 image = -1;
    guchar *indices = NULL;
    tesmora_info info = {.struct_size = sizeof info};
    size_t size = 0;
    /* A decode into no buffer judges from the first bytes (the library's limits
     * included) and stops at the pixels: the size, before anything is allocated. */
    tesmora_status status = tesmora_decode(data, length, NULL, TESMORA_FORMAT_INDEX8, 0, 0, NULL, 0, &info);
    if (status == TESMORA_ERR_BUFFER_SIZE || status == TESMORA_OK)
        status = tesmora_decoded_size(&info, TESMORA_FORMAT_INDEX8, 0, &size);
    if (status != TESMORA_OK) {
        SetDeclined(error, filename, status, &info);
        goto done;
    }
    if (info.flags & TESMORA_INFO_EMPTY) {
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED,
                    _("%s: a %u x %u picture has no pixels, and a GIMP image has at least one"),
                    gimp_filename_to_utf8(filename), info.width, info.height);
        goto done;
    }
    if (!FitsGimp(filename, &info, error))
        goto done;
    if ((indices = g_try_malloc(size)) == NULL)
        status = TESMORA_ERR_NO_MEMORY;
    else
        status = tesmora_decode(data, length, NULL, TESMORA_FORMAT_INDEX8, 0, 0, indices, size, &info);
    if (status != TESMORA_OK) {
        SetDeclined(error, filename, status, &info);
        goto done;
    }
    /* Free the file before GIMP copies the pixels: large pictures need the room. */
    g_free(data);
    data = NULL;
    /* GEGL only now: starting it costs the plug-in about 360 MiB and half a second,
     * which a refused file never pays. */
    gegl_init(NULL, NULL);
    image = MakeImage(filename, &info, indices);

    if (!info.complete) {
        char text[320];
        tesmora_explain(TESMORA_OK, &info, GrpMessageLanguage(), text, sizeof text);
        g_message(_("%s: %s; the pixels the stream does not reach are index 0."),
                  gimp_filename_to_utf8(filename), text);
    }
    if (interactive)
        gimp_progress_update(1.0);

done:
    g_free(indices);
    g_free(data);
    return image;
}
