/* The GIMP 3 file plug-in for GRP images: what its procedures share. */
#ifndef TESMORA_GIMP3_GRP_GIMP_H
#define TESMORA_GIMP3_GRP_GIMP_H

#include <libgimp/gimp.h>

#include "grp_names.h"

/* Opens the GRP file at `path` as an INDEXED image with one layer of its
 * indices; NULL and *error set when the file is not a picture. */
GimpImage *GrpLoadImage(const gchar *path, gboolean interactive, GError **error);

/* Writes `drawable` of `image` as a GRP file (common/grp_write.h says how);
 * transparency is blended onto GIMP's background colour when `interactive`.
 * FALSE and *error set otherwise. */
gboolean GrpExportImage(const gchar *path, GimpImage *image, GimpDrawable *drawable, gboolean interactive,
                        GError **error);

#endif /* TESMORA_GIMP3_GRP_GIMP_H */
