/* Exporting in GIMP 2.10: the drawable's pixels as the library packs them. */
#include "grp_gimp.h"

#include "grp_i18n.h"
#include "grp_write.h"

/* Turns a drawable into plain 8-bit pixels and passes them to the GRP writer. KindOf chooses the
   layout, which fixes both the size of the buffer and the Babl format GEGL fills it with, so the
   two must agree on bytes per pixel. GrpExportImage owns the pixels and colormap and frees them
   after writing. */
static const Babl *FormatOf(GrpPixelKind kind)
{
    switch (kind) {
    case GRP_PIXELS_GREY: return babl_format("Y' u8");
    case GRP_PIXELS_RGB: return babl_format("R'G'B' u8");
    case GRP_PIXELS_RGBA: return babl_format("R'G'B'A u8");
    case GRP_PIXELS_INDEXED: break;
    }
    return NULL; /* the drawable's own: its indices */
}

static GrpPixelKind KindOf(gint32 drawable)
{
    /* Alpha is tested first, so an indexed or grey drawable with alpha is packed as colours and
       does not keep its indices or levels. */
    if (gimp_drawable_has_alpha(drawable))
        return GRP_PIXELS_RGBA;
    if (gimp_drawable_is_indexed(drawable))
        return GRP_PIXELS_INDEXED;
    return gimp_drawable_is_gray(drawable) ? GRP_PIXELS_GREY : GRP_PIXELS_RGB;
}

static guint32 Background(void)
{
    GimpRGB colour;
    guchar r, g, b;
    gimp_context_get_background(&colour);
    gimp_rgb_get_uchar(&colour, &r, &g, &b);
    /* Packs 0xRRGGBB: 255, 128, 0 gives 0xFF8000. */
    return ((guint32)r << 16) | ((guint32)g << 8) | b;
}

gboolean GrpExportImage(const gchar *filename, gint32 image, gint32 drawable, gboolean interactive,
                        GError **error)
{
    if (interactive)
        gimp_progress_init_printf(_("Exporting '%s'"), gimp_filename_to_utf8(filename));
    gegl_init(NULL, NULL);
    GrpPixels in = {.kind = KindOf(drawable),
                    .width = gimp_drawable_width(drawable),
                    .height = gimp_drawable_height(drawable)};
    /* Nothing else is held yet, so a failure can return directly. */
    if ((in.pixels = GrpAllocPixels(filename, in.kind, in.width, in.height, error)) == NULL)
        return FALSE;
    GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);
    gegl_buffer_get(buffer, GEGL_RECTANGLE(0, 0, in.width, in.height), 1.0, FormatOf(in.kind), in.pixels,
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    g_object_unref(buffer);
    guchar *colormap = in.kind == GRP_PIXELS_INDEXED ? gimp_image_get_colormap(image, &in.colours) : NULL;
    in.colormap = colormap;

    /* The background matters only when flattening, so batch mode passes 0 without asking GIMP. */
    const gboolean done = GrpWriteFile(filename, &in, interactive, interactive ? Background() : 0, error);
    g_free(colormap);
    g_free(in.pixels);
    if (done && interactive)
        gimp_progress_update(1.0);
    return done;
}
