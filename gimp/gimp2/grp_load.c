/* Loading in GIMP 2.10: the decoded indices and palette as an INDEXED image. */
#include "grp_gimp.h"

#include "grp_decode.h"
#include "grp_i18n.h"

static gint32 MakeImage(const gchar *filename, const tesmora_info *info, const guchar *indices)
{
    const gint width = (gint)info->width;
    const gint height = (gint)info->height;
    gint32 image = gimp_image_new(width, height, GIMP_INDEXED);
    gimp_image_set_filename(image, filename);
    gimp_image_set_colormap(image, info->palette, 256);

    gchar *name = g_filename_display_basename(filename);
    gint32 layer = gimp_layer_new(image, name, width, height, GIMP_INDEXED_IMAGE, 100, GIMP_LAYER_MODE_NORMAL);
    g_free(name);
    gimp_image_insert_layer(image, layer, -1, 0);

    GeglBuffer *buffer = gimp_drawable_get_buffer(layer);
    gegl_buffer_set(buffer, GEGL_RECTANGLE(0, 0, width, height), 0, NULL, indices, GEGL_AUTO_ROWSTRIDE);
    g_object_unref(buffer);
    return image;
}

gint32 GrpLoadImage(const gchar *filename, gboolean interactive, GError **error)
{
    if (interactive)
        gimp_progress_init_printf(_("Opening '%s'"), gimp_filename_to_utf8(filename));
    GrpDecoded decoded;
    if (!GrpDecodeFile(filename, &decoded, error))
        return -1;
    /* GEGL only now: starting it costs the plug-in about 360 MiB and half a second,
     * which a refused file never pays. */
    gegl_init(NULL, NULL);
    const gint32 image = MakeImage(filename, &decoded.info, decoded.indices);
    g_free(decoded.indices);
    if (interactive)
        gimp_progress_update(1.0);
    return image;
}
