/* Exporting, what does not depend on GIMP's version: pixels packed by the
 * library's one policy, encoded and written as a GRP file. */
#ifndef TESMORA_GIMP_GRP_WRITE_H
#define TESMORA_GIMP_GRP_WRITE_H

#include <glib.h>

#include "tesmora/tesmora.h"

/* What a drawable gives to export. */
typedef enum GrpPixelKind {
    GRP_PIXELS_INDEXED, /* indices, with `colormap` of `colours` entries */
    GRP_PIXELS_GREY,    /* grey levels, opaque */
    GRP_PIXELS_RGB,     /* red, green, blue */
    GRP_PIXELS_RGBA     /* red, green, blue, straight alpha */
} GrpPixelKind;

typedef struct GrpPixels {
    GrpPixelKind kind;
    gint width;
    gint height;
    guchar *pixels;           /* width x height, rows unpadded, top row first */
    const guchar *colormap;   /* GRP_PIXELS_INDEXED: RGB entries */
    gint colours;
} GrpPixels;

/* Bytes a pixel of `kind`. */
guint GrpPixelChannels(GrpPixelKind kind);

/* A buffer for width x height pixels of `kind` (g_free it); NULL and *error
 * set, in words, when the size overflows or memory is short. */
guchar *GrpAllocPixels(const gchar *filename, GrpPixelKind kind, gint width, gint height, GError **error);

/* Writes the pixels to `filename` as a GRP file: indices as they are with
 * the colormap padded to 256 entries with black; grey levels over the grey
 * ramp; colours packed exactly, at most 256, pixels that are not opaque
 * refused, or blended onto `background` (0xRRGGBB) when `flatten`, with a
 * message. FALSE and *error set, in the user's language, otherwise; the file
 * is then left as it was. */
gboolean GrpWriteFile(const gchar *filename, const GrpPixels *pixels, gboolean flatten, guint32 background,
                      GError **error);

#endif /* TESMORA_GIMP_GRP_WRITE_H */
