/* The GIMP 2.10 file plug-in for GRP images: what its procedures share. */
#ifndef TESMORA_GIMP_GRP_GIMP_H
#define TESMORA_GIMP_GRP_GIMP_H

#include <libgimp/gimp.h>

#include "grp_names.h"

/* Opens the GRP file at `filename` as an INDEXED image with one layer of its
 * indices; -1 and *error set when the file is not a picture. `interactive`
 * says whether a progress bar may show. */
gint32 GrpLoadImage(const gchar *filename, gboolean interactive, GError **error);

/* Writes `drawable` of `image` as a GRP file (common/grp_write.h says how);
 * transparency is blended onto GIMP's background colour when `interactive`.
 * FALSE and *error set otherwise. */
gboolean GrpExportImage(const gchar *filename, gint32 image, gint32 drawable, gboolean interactive,
                        GError **error);

#endif /* TESMORA_GIMP_GRP_GIMP_H */
