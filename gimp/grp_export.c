/* Exporting: an indexed drawable's indices and colormap as they are, or an
 * RGB or grey drawable packed by the library's one policy (at most 256
 * colours exactly, transparency refused or flattened), written by the
 * library as a GRP file. */
#include "grp_gimp.h"

#include <string.h>

#include "grp_i18n.h"
#include "tesmora/tesmora.h"

static void SetFailed(GError **error, const gchar *filename, const char *why)
{
    /* g_set_error formats its own copy of the text, so callers may free why as soon as this
       returns. */
    g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, _("Cannot export '%s': %s"),
                gimp_filename_to_utf8(filename), why);
}

static void SetLibraryFailed(GError **error, const gchar *filename, tesmora_status status,
                             const tesmora_info *info, const gchar *hint)
{
    char text[320];
    tesmora_explain(status, info, GrpMessageLanguage(), text, sizeof text);
    gchar *why = hint != NULL ? g_strconcat(text, "; ", hint, NULL) : g_strdup(text);
    SetFailed(error, filename, why);
    g_free(why);
}

/* A GRP palette always has 256 entries; those the colormap lacks are black. */
static void ReadPalette(gint32 image, guint8 palette[TESMORA_PALETTE_BYTES])
{
    gint colors = 0;
    guchar *colormap = gimp_image_get_colormap(image, &colors);
    memset(palette, 0, TESMORA_PALETTE_BYTES);
    /* Keeps the copy below within palette: 256 colours are 768 bytes. A colormap of 16 copies 48
       bytes and leaves entries 16 to 255 at the zeros set above. */
    if (colors > 256)
        colors = 256;
    if (colormap != NULL && colors > 0)
        memcpy(palette, colormap, (size_t)colors * 3);
    g_free(colormap);
}

static void ReadPixels(gint32 drawable, gint width, gint height, const Babl *format, guchar *into)
{
    GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);
    /* A NULL format means the buffer's own, which for an indexed drawable without alpha is one
       index a byte; into must hold width * height pixels of whichever format is asked. */
    gegl_buffer_get(buffer, GEGL_RECTANGLE(0, 0, width, height), 1.0, format, into, GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_NONE);
    g_object_unref(buffer);
}

/* The drawable's colours packed into indices and a palette; flattened onto GIMP's
 * background colour when `flatten`, else refused when any pixel is not opaque. */
static gboolean Pack(const gchar *filename, gint32 drawable, gint width, gint height, gboolean flatten,
                     guchar *indices, guint8 palette[TESMORA_PALETTE_BYTES], GError **error)
{
    const gboolean alpha = gimp_drawable_has_alpha(drawable);
    const size_t channels = alpha ? 4 : 3;
    const size_t count = (size_t)width * (size_t)height;
    /* Dividing keeps the test itself from overflowing; a size that cannot be expressed takes the
       same path as an allocation that failed. */
    guchar *pixels = count > G_MAXSIZE / channels ? NULL : g_try_malloc(count * channels);
    tesmora_info info = {.struct_size = sizeof info};
    if (pixels == NULL) {
        SetLibraryFailed(error, filename, TESMORA_ERR_NO_MEMORY, NULL, NULL);
        return FALSE;
    }
    /* babl converts whatever the drawable holds: grey becomes three equal channels, and deeper
       samples are reduced to 8 bits before the library counts colours. */
    ReadPixels(drawable, width, height, babl_format(alpha ? "R'G'B'A u8" : "R'G'B' u8"), pixels);
    guint32 background = 0;
    if (flatten) {
        GimpRGB colour;
        guchar r, g, b;
        gimp_context_get_background(&colour);
        gimp_rgb_get_uchar(&colour, &r, &g, &b);
        /* Laid out as 0xRRGGBB: 255, 128, 0 gives 0xff8000, which the message below prints as
           #ff8000. */
        background = ((guint32)r << 16) | ((guint32)g << 8) | b;
    }
    const tesmora_status status =
        tesmora_pack(pixels, count * channels, alpha ? TESMORA_FORMAT_RGBA8 : TESMORA_FORMAT_RGB8, (uint32_t)width,
                     (uint32_t)height, 0, flatten ? TESMORA_PACK_FLATTEN : 0, background, indices, count, &info);
    /* Released before the status is judged, so none of the returns below has to. */
    g_free(pixels);
    /* The two refusals the user can cure in GIMP get a hint; other failures carry the library's
       sentence alone. */
    if (status == TESMORA_ERR_COLOURS) {
        SetLibraryFailed(error, filename, status, &info,
                         _("convert the image to indexed first (Image > Mode > Indexed, or "
                           "gimp-image-convert-indexed), choosing its palette"));
        return FALSE;
    }
    if (status == TESMORA_ERR_TRANSPARENT) {
        SetLibraryFailed(error, filename, status, &info,
                         _("flatten the image onto a colour first (Image > Flatten Image, or "
                           "gimp-image-flatten onto the background colour)"));
        return FALSE;
    }
    if (status != TESMORA_OK) {
        SetLibraryFailed(error, filename, status, &info, NULL);
        return FALSE;
    }
    /* The indices went straight into the caller's buffer; the palette comes back in info and has
       to be copied out. */
    memcpy(palette, info.palette, TESMORA_PALETTE_BYTES);
    if (info.transparent_pixels > 0)
        g_message(_("%s: %u pixels that were not opaque were blended onto the background colour "
                    "#%06x, as a GRP file holds no transparency."),
                  gimp_filename_to_utf8(filename), info.transparent_pixels, background);
    return TRUE;
}

gboolean GrpExportImage(const gchar *filename, gint32 image, gint32 drawable, gboolean interactive,
                        GError **error)
{
    /* The drawable's size, not the image's: a layer may be smaller or larger than the canvas, and
       its own pixels are what is read. */
    const gint width = gimp_drawable_width(drawable);
    const gint height = gimp_drawable_height(drawable);
    if (interactive)
        gimp_progress_init_printf(_("Exporting '%s'"), gimp_filename_to_utf8(filename));
    gegl_init(NULL, NULL);

    guint8 palette[TESMORA_PALETTE_BYTES];
    gboolean done = FALSE;
    /* Both buffers start NULL so that out can free them whichever step failed. */
    guchar *indices = NULL;
    guchar *file = NULL;
    size_t bound = 0;
    size_t written = 0;
    const size_t pixelCount = (size_t)width * (size_t)height;
    /* Asked first, so a size the library rejects ends here before anything is allocated. */
    tesmora_status status = tesmora_encode_bound((uint32_t)width, (uint32_t)height, &bound);
    if (status == TESMORA_OK &&
        ((indices = g_try_malloc(pixelCount)) == NULL || (file = g_try_malloc(bound)) == NULL))
        status = TESMORA_ERR_NO_MEMORY;
    if (status != TESMORA_OK) {
        SetLibraryFailed(error, filename, status, NULL, NULL);
        goto out;
    }
    /* An indexed drawable with alpha has two bytes a pixel and would overrun indices, so it is
       packed from its colours instead. */
    if (gimp_drawable_is_indexed(drawable) && !gimp_drawable_has_alpha(drawable)) {
        /* Indexed images keep their indices and colormap exactly. */
        ReadPalette(image, palette);
        ReadPixels(drawable, width, height, NULL, indices);
    } else if (!Pack(filename, drawable, width, height, interactive, indices, palette, error)) {
        /* Pack has already set error, and a GError must not be set twice. */
        goto out;
    }

    /* bound is the room in file; written receives the length used, and only that much is saved. */
    status = tesmora_encode(indices, pixelCount, (uint32_t)width, (uint32_t)height, 0, palette, file,
                            bound, &written);
    if (status != TESMORA_OK) {
        SetLibraryFailed(error, filename, status, NULL, NULL);
        goto out;
    }
    /* Written beside the target and renamed: a failed export leaves the old file whole. */
    done = g_file_set_contents(filename, (const gchar *)file, (gssize)written, error);
    if (done && interactive)
        gimp_progress_update(1.0);

out:
    g_free(file);
    g_free(indices);
    return done;
}
