/* Reading a file to load: its first bytes judge before the rest is read. */
#ifndef TESMORA_GIMP_GRP_READ_H
#define TESMORA_GIMP_GRP_READ_H

#include <glib.h>

/* The bytes that decide about the file at `filename`, in *data_ret (g_free
 * it) and *length_ret: all of it when its first bytes look like a GRP file,
 * else only those first bytes, which hold the library's verdict. FALSE and
 * *error set when the file cannot be read or is not a regular file (a FIFO,
 * a device or a folder is refused before any read). */
gboolean GrpReadForVerdict(const gchar *filename, guchar **data_ret, gsize *length_ret, GError **error);

#endif /* TESMORA_GIMP_GRP_READ_H */
