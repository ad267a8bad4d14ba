/* Reading a file to load, bounded: its first bytes are read at once and judge
 * the file; the rest is read only for a picture that will be decoded, and
 * only as far as its stream can reach. */
#ifndef TESMORA_GIMP_GRP_READ_H
#define TESMORA_GIMP_GRP_READ_H

#include <glib.h>

typedef struct GrpFile {
    int fd;
    guint64 size;  /* the file's size when it was opened */
    guchar *data;  /* the bytes read so far, from the start */
    gsize length;
} GrpFile;

/* Opens the file at `filename` and reads its first bytes: enough for the
 * container, the picture's head and the library's verdict on both, or the
 * whole file when it is shorter. FALSE and *error set when it cannot be read
 * or is not a regular file (a FIFO, a device or a folder is refused before
 * any read); the file is then closed. */
gboolean GrpFileOpen(const gchar *filename, GrpFile *file, GError **error);

/* Reads on until file->length is `total` bytes, or the file ends. */
gboolean GrpFileReadTo(GrpFile *file, const gchar *filename, guint64 total, GError **error);

/* Closes the file and frees what was read. */
void GrpFileClose(GrpFile *file);

#endif /* TESMORA_GIMP_GRP_READ_H */
