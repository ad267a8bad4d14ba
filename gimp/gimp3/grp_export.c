/* Exporting in GIMP 3: the drawable's pixels as the library packs them. */
#include "grp_gimp.h"

#include "grp_i18n.h"
#include "grp_write.h"

/* Reads a GIMP 3 drawable as 8-bit pixels and gives them to the GRP writer. The kind found by
   KindOf sets the buffer's size and the format GEGL converts to, so both must describe the same
   number of bytes per pixel. Indexed drawables also bring the image's palette; the buffers are
   freed here once the writer returns. */
static const Babl *FormatOf(GrpPixelKind kind, GimpDrawable *drawable)
{
    switch (kind) {
    case GRP_PIXELS_GREY: return babl_format("Y' u8");
    case GRP_PIXELS_RGB: return babl_format("R'G'B' u8");
    case GRP_PIXELS_RGBA: return babl_format("R'G'B'A u8");
    case GRP_PIXELS_INDEXED: break;
    }
    return gimp_drawable_get_format(drawable); /* its own: the indices */
}

static GrpPixelKind KindOf(GimpDrawable *drawable)
{
    /* Alpha comes before the other tests: an indexed layer with alpha is exported as colours, and
       its indices are not kept. */
    if (gimp_drawable_has_alpha(drawable))
        return GRP_PIXELS_RGBA;
    if (gimp_drawable_is_indexed(drawable))
        return GRP_PIXELS_INDEXED;
    return gimp_drawable_is_gray(drawable) ? GRP_PIXELS_GREY : GRP_PIXELS_RGB;
}

static guint32 Background(void)
{
    GeglColor *colour = gimp_context_get_background();
    /* Black stands in when GIMP gives no colour. */
    guint8 rgb[3] = {0, 0, 0};
    if (colour != NULL) {
        gegl_color_get_pixel(colour, babl_format("R'G'B' u8"), rgb);
        g_object_unref(colour);
    }
    /* Red goes in the high byte: 18, 52, 86 becomes 0x123456. */
    return ((guint32)rgb[0] << 16) | ((guint32)rgb[1] << 8) | rgb[2];
}

gboolean GrpExportImage(const gchar *path, GimpImage *image, GimpDrawable *drawable, gboolean interactive,
                        GError **error)
{
    if (interactive)
        gimp_progress_init_printf(_("Exporting '%s'"), gimp_filename_to_utf8(path));
    GrpPixels in = {.kind = KindOf(drawable),
                    .width = gimp_drawable_get_width(drawable),
                    .height = gimp_drawable_get_height(drawable)};
    /* GrpAllocPixels has set the error, and no buffer or colormap is held yet. */
    if ((in.pixels = GrpAllocPixels(path, in.kind, in.width, in.height, error)) == NULL)
        return FALSE;
    GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);
    gegl_buffer_get(buffer, GEGL_RECTANGLE(0, 0, in.width, in.height), 1.0, FormatOf(in.kind, drawable), in.pixels,
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    g_object_unref(buffer);
    guint8 *colormap = NULL;
    if (in.kind == GRP_PIXELS_INDEXED) {
        gsize bytes = 0;
        /* Fills in.colours with the number of entries. For other kinds it stays 0 and the colormap
           NULL. */
        colormap = gimp_palette_get_colormap(gimp_image_get_palette(image), babl_format("R'G'B' u8"), &in.colours,
                                             &bytes);
    }
    in.colormap = colormap;

    /* The interactive flag doubles as flatten; without it the background is not used, so 0 will
       do. */
    const gboolean done = GrpWriteFile(path, &in, interactive, interactive ? Background() : 0, error);
    g_free(colormap);
    g_free(in.pixels);
    if (done && interactive)
        gimp_progress_update(1.0);
    return done;
}
