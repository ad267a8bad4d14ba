/* Loading in GIMP 3: the decoded indices and palette as an INDEXED image. */
#include "grp_gimp.h"

#include <string.h>

#include "grp_decode.h"
#include "grp_i18n.h"

/* Builds an indexed GIMP 3 image from a decoded GRP file. GrpLoadImage decodes first, so a refused
   file leaves no image behind, then MakeImage sets the palette, adds one layer and copies the
   indices in. */
static GimpImage *MakeImage(const gchar *path, const tesmora_info *info, const guchar *indices)
{
    const gint width = (gint)info->width;
    const gint height = (gint)info->height;
    GimpImage *image = gimp_image_new(width, height, GIMP_INDEXED);
    /* The decoded info is const, so GIMP is given a local copy of the palette. */
    guint8 palette[TESMORA_PALETTE_BYTES];
    memcpy(palette, info->palette, sizeof palette);
    gimp_palette_set_colormap(gimp_image_get_palette(image), babl_format("R'G'B' u8"), palette, sizeof palette);

    gchar *name = g_filename_display_basename(path);
    GimpLayer *layer = gimp_layer_new(image, name, width, height, GIMP_INDEXED_IMAGE, 100, GIMP_LAYER_MODE_NORMAL);
    g_free(name);
    /* A new layer is not part of the image until inserted, here without a parent and at the top. */
    gimp_image_insert_layer(image, layer, NULL, 0);

    GeglBuffer *buffer = gimp_drawable_get_buffer(GIMP_DRAWABLE(layer));
    /* A NULL format means the layer's own, so indices are stored without colour conversion. */
    gegl_buffer_set(buffer, GEGL_RECTANGLE(0, 0, width, height), 0, NULL, indices, GEGL_AUTO_ROWSTRIDE);
    g_object_unref(buffer);
    return image;
}

GimpImage *GrpLoadImage(const gchar *path, gboolean interactive, GError **error)
{
    if (interactive)
        gimp_progress_init_printf(_("Opening '%s'"), gimp_filename_to_utf8(path));
    GrpDecoded decoded;
    if (!GrpDecodeFile(path, &decoded, error))
        return NULL;
    GimpImage *image = MakeImage(path, &decoded.info, decoded.indices);
    /* The layer has its own copy by now. */
    g_free(decoded.indices);
    if (interactive)
        gimp_progress_update(1.0);
    return image;
}
