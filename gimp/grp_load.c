/* Loading: the library judges and decodes the file; GIMP gets an INDEXED
 * image of its palette and indices. */
#include "grp_gimp.h"


#include "tesmora/tesmora.h"

/* The library's sentence for a file it does not take, after the file's name. */
static void SetDeclined(GError **error, const gchar *filename, tesmora_status status,
                        const tesmora_info *info)
{
    char text[256];
    tesmora_explain(status, info, NULL, text, sizeof text);
    g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "%s: %s",
                gimp_filename_to_utf8(filename), text);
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
    gchar *data = NULL;
    gsize length = 0;
    if (!g_file_get_contents(filename, &data, &length, error))
        return -1;
    if (interactive)
        gimp_progress_init_printf("Opening '%s'", gimp_filename_to_utf8(filename));

    gint32 image = -1;
    guchar *indices = NULL;
    tesmora_info info = {.struct_size = sizeof info};
    tesmora_status status = tesmora_read_info(data, length, NULL, &info);
    if (status != TESMORA_OK) {
        SetDeclined(error, filename, status, &info);
        goto done;
    }
    /* The library takes pictures GIMP cannot hold; say so rather than fail deep inside. */
    if (info.width == 0 || info.height == 0 || info.width > GIMP_MAX_IMAGE_SIZE ||
        info.height > GIMP_MAX_IMAGE_SIZE) {
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED,
                    "%s: a %u x %u picture: GIMP opens pictures from 1 to %d pixels a side",
                    gimp_filename_to_utf8(filename), info.width, info.height, GIMP_MAX_IMAGE_SIZE);
        goto done;
    }
    size_t size = 0;
    status = tesmora_decoded_size(&info, TESMORA_FORMAT_INDEX8, 0, &size);
    if (status == TESMORA_OK && (indices = g_try_malloc(size)) == NULL)
        status = TESMORA_ERR_NO_MEMORY;
    if (status == TESMORA_OK)
        status = tesmora_decode(data, length, NULL, TESMORA_FORMAT_INDEX8, 0, 0, indices, size, &info);
    if (status != TESMORA_OK) {
        SetDeclined(error, filename, status, &info);
        goto done;
    }
    /* Free the file before GIMP copies the pixels: large pictures need the room. */
    g_free(data);
    data = NULL;
    image = MakeImage(filename, &info, indices);

    if (!info.complete) {
        char text[256];
        tesmora_explain(TESMORA_OK, &info, NULL, text, sizeof text);
        g_message("%s: %s; the pixels the stream does not reach are index 0.",
                  gimp_filename_to_utf8(filename), text);
    }
    if (interactive)
        gimp_progress_update(1.0);

done:
    g_free(indices);
    g_free(data);
    return image;
}
