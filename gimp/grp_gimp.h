/* The GIMP file plug-in for GRP images: what its procedures share. */
#ifndef TESMORA_GIMP_GRP_GIMP_H
#define TESMORA_GIMP_GRP_GIMP_H

#include <libgimp/gimp.h>

#define GRP_LOAD_PROC "file-grp-load"
#define GRP_EXPORT_PROC "file-grp-save"
#define GRP_PLUG_IN_BINARY "file-grp"

/* Opens the GRP file at `filename` as an INDEXED image with one layer of its
 * indices; -1 and *error set when the file is not a picture. `interactive`
 * says whether a progress bar may show. */
gint32 GrpLoadImage(const gchar *filename, gboolean interactive, GError **error);

/* Writes `drawable` of `image`, an indexed drawable without alpha, as a GRP
 * file: its indices as they are and the image's colormap padded to 256
 * entries with black. FALSE and *error set otherwise. */
gboolean GrpExportImage(const gchar *filename, gint32 image, gint32 drawable, gboolean interactive,
                        GError **error);

#endif /* TESMORA_GIMP_GRP_GIMP_H */
