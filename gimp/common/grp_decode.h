/* Loading, what does not depend on GIMP's version: the file read as far as
 * the verdict needs, judged by the library against GIMP's own limits, and
 * decoded to indices. */
#ifndef TESMORA_GIMP_GRP_DECODE_H
#define TESMORA_GIMP_GRP_DECODE_H

#include <glib.h>

#include "tesmora/tesmora.h"

typedef struct GrpDecoded {
    tesmora_info info;  /* width, height, palette, whether the stream is complete */
    guchar *indices;    /* width x height palette indices, top row first (g_free it) */
} GrpDecoded;

/* Decodes the GRP file at `filename`; FALSE and *error set, in the user's
 * language, when the library or GIMP's maximum new image size refuses it.
 * A picture above that size is refused from the file's first bytes, and
 * nothing of a refused file is read beyond them. A cut stream decodes, with
 * a message saying so. */
gboolean GrpDecodeFile(const gchar *filename, GrpDecoded *decoded, GError **error);

#endif /* TESMORA_GIMP_GRP_DECODE_H */
