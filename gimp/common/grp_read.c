/* open(), fstat() and S_ISSOCK are POSIX: the build is C99 without extensions. */
#define _XOPEN_SOURCE 700

#include "grp_read.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "grp_i18n.h"
#include "tesmora/tesmora.h"

/* The first read: the signature may start anywhere in the first
 * TESMORA_PROBE_BYTES, its container header follows, and the stream gives
 * the head's TESMORA_HEAD_BYTES in at most 9 bytes for every 8 (one flag
 * byte for 8 literals): well within twice the probe's bytes. */
#define FIRST_READ_BYTES (2 * TESMORA_PROBE_BYTES)

static void SetErrno(GError **error, const gchar *filename, int code)
{
    gchar *name = g_filename_display_name(filename);
    g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(code), "%s: %s", name, g_strerror(code));
    g_free(name);
}

static const gchar *SpecialKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return _("a folder");
    if (S_ISFIFO(mode))
        return _("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return _("a device");
    if (S_ISSOCK(mode))
        return _("a socket");
    return S_ISREG(mode) ? NULL : _("not a regular file");
}

/* Up to `want` bytes from fd into `into`: fewer only at the end of the file. */
static gboolean ReadUpTo(int fd, guchar *into, gsize want, gsize *got_ret)
{
    gsize got = 0;
    while (got < want) {
        const ssize_t n = read(fd, into + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FALSE;
        if (n == 0)
            break;
        got += (gsize)n;
    }
    *got_ret = got;
    return TRUE;
}

gboolean GrpFileOpen(const gchar *filename, GrpFile *file, GError **error)
{
    memset(file, 0, sizeof *file);
    /* Non-blocking, so a FIFO without a writer is refused instead of waited on. */
    file->fd = open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file->fd < 0) {
        SetErrno(error, filename, errno);
        return FALSE;
    }
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        SetErrno(error, filename, errno);
        GrpFileClose(file);
        return FALSE;
    }
    const gchar *kind = SpecialKind(st.st_mode);
    if (kind != NULL) {
        gchar *name = g_filename_display_name(filename);
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED,
                    _("%s is %s, not a file: GRP images are read from regular files only"), name, kind);
        g_free(name);
        GrpFileClose(file);
        return FALSE;
    }
    file->size = st.st_size > 0 ? (guint64)st.st_size : 0;
    return GrpFileReadTo(file, filename, FIRST_READ_BYTES, error);
}

gboolean GrpFileReadTo(GrpFile *file, const gchar *filename, guint64 total, GError **error)
{
    if (total > file->size)
        total = file->size;
    if (total <= file->length)
        return TRUE;
    if (total > G_MAXSIZE) {
        SetErrno(error, filename, ENOMEM);
        GrpFileClose(file);
        return FALSE;
    }
    guchar *grown = g_try_realloc(file->data, (gsize)total);
    if (grown == NULL) {
        SetErrno(error, filename, ENOMEM);
        GrpFileClose(file);
        return FALSE;
    }
    file->data = grown;
    gsize got = 0;
    if (!ReadUpTo(file->fd, file->data + file->length, (gsize)total - file->length, &got)) {
        SetErrno(error, filename, errno);
        GrpFileClose(file);
        return FALSE;
    }
    file->length += got;
    return TRUE;
}

void GrpFileClose(GrpFile *file)
{
    if (file->fd >= 0)
        close(file->fd);
    file->fd = -1;
    g_free(file->data);
    file->data = NULL;
    file->length = 0;
}
