/* Exporting: an indexed drawable's indices and the image's colormap, written
 * by the library as a GRP file. */
#include "grp_gimp.h"

#include <string.h>

#include "tesmora/tesmora.h"

static void SetFailed(GError **error, const gchar *filename, const char *why)
{
    g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "Cannot export '%s': %s",
                gimp_filename_to_utf8(filename), why);
}

static void SetLibraryFailed(GError **error, const gchar *filename, tesmora_status status)
{
    SetFailed(error, filename, tesmora_status_text(status));
}

/* A GRP palette always has 256 entries; those the colormap lacks are black. */
static void ReadPalette(gint32 image, guint8 palette[TESMORA_PALETTE_BYTES])
{
    gint colors = 0;
    guchar *colormap = gimp_image_get_colormap(image, &colors);
    memset(palette, 0, TESMORA_PALETTE_BYTES);
    if (colors > 256)
        colors = 256;
    if (colormap != NULL && colors > 0)
        memcpy(palette, colormap, (size_t)colors * 3);
    g_free(colormap);
}

gboolean GrpExportImage(const gchar *filename, gint32 image, gint32 drawable, gboolean interactive,
                        GError **error)
{
    /* Batch callers get no conversion behind their back: they convert first. */
    if (!gimp_drawable_is_indexed(drawable)) {
        SetFailed(error, filename,
                  "a GRP file holds an indexed picture: convert the image to indexed first "
                  "(Image > Mode > Indexed, or gimp-image-convert-indexed)");
        return FALSE;
    }
    if (gimp_drawable_has_alpha(drawable)) {
        SetFailed(error, filename,
                  "a GRP file holds no transparency: remove the alpha channel first "
                  "(Layer > Transparency > Remove Alpha Channel, or gimp-layer-flatten)");
        return FALSE;
    }
    const gint width = gimp_drawable_width(drawable);
    const gint height = gimp_drawable_height(drawable);
    if (interactive)
        gimp_progress_init_printf("Exporting '%s'", gimp_filename_to_utf8(filename));

    guint8 palette[TESMORA_PALETTE_BYTES];
    ReadPalette(image, palette);

    gboolean done = FALSE;
    guchar *indices = NULL;
    guchar *file = NULL;
    size_t bound = 0;
    size_t written = 0;
    const size_t pixelCount = (size_t)width * (size_t)height;
    tesmora_status status = tesmora_encode_bound((uint32_t)width, (uint32_t)height, &bound);
    if (status == TESMORA_OK &&
        ((indices = g_try_malloc(pixelCount)) == NULL || (file = g_try_malloc(bound)) == NULL))
        status = TESMORA_ERR_NO_MEMORY;
    if (status != TESMORA_OK) {
        SetLibraryFailed(error, filename, status);
        goto out;
    }
    GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);
    gegl_buffer_get(buffer, GEGL_RECTANGLE(0, 0, width, height), 1.0, NULL, indices,
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    g_object_unref(buffer);

    status = tesmora_encode(indices, pixelCount, (uint32_t)width, (uint32_t)height, 0, palette, file,
                            bound, &written);
    if (status != TESMORA_OK) {
        SetLibraryFailed(error, filename, status);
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
