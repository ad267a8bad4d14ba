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

/* Writes `drawable` of `image` as a GRP file: an indexed drawable without
 * alpha as it is (its indices, the colormap padded to 256 entries with
 * black); any other packed by the library's policy, at most 256 colours
 * exactly, pixels that are not opaque refused, or blended onto GIMP's
 * background colour when `interactive`. FALSE and *error set otherwise. */
gboolean GrpExportImage(const gchar *filename, gint32 image, gint32 drawable, gboolean interactive,
                        GError **error);

#endif /* TESMORA_GIMP_GRP_GIMP_H */
