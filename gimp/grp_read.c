/* open(), fstat() and S_ISSOCK are POSIX: the build is C99 without extensions. */
#define _XOPEN_SOURCE 700

#include "grp_read.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libgimp/gimp.h>

#include "grp_i18n.h"
#include "tesmora/tesmora.h"

/* The signature may start anywhere in the first TESMORA_PROBE_BYTES; its
 * 14-byte container header then ends within this many. */
#define VERDICT_BYTES (TESMORA_PROBE_BYTES + TESMORA_CONTAINER_HEADER_BYTES)

static void SetErrno(GError **error, const gchar *filename, int code)
{
    g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(code), "%s: %s", gimp_filename_to_utf8(filename),
                g_strerror(code));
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

gboolean GrpReadForVerdict(const gchar *filename, guchar **data_ret, gsize *length_ret, GError **error)
{
    /* Non-blocking, so a FIFO without a writer is refused instead of waited on. */
    const int fd = open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetErrno(error, filename, errno);
        return FALSE;
    }
    struct stat st;
    gboolean done = FALSE;
    guchar *data = NULL;
    gsize length = 0;
    if (fstat(fd, &st) != 0) {
        SetErrno(error, filename, errno);
        goto out;
    }
    const gchar *kind = SpecialKind(st.st_mode);
    if (kind != NULL) {
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED,
                    _("%s is %s, not a file: GRP images are read from regular files only"),
                    gimp_filename_to_utf8(filename), kind);
        goto out;
    }
    data = g_malloc(VERDICT_BYTES);
    if (!ReadUpTo(fd, data, VERDICT_BYTES, &length)) {
        SetErrno(error, filename, errno);
        goto out;
    }
    if (length == VERDICT_BYTES && tesmora_probe(data, length)) {
        /* One read of the whole file, sized by the file itself. */
        const guint64 size = (guint64)st.st_size;
        guchar *whole = size > G_MAXSIZE - 1 ? NULL : g_try_malloc((gsize)size + 1);
        if (whole == NULL) {
            SetErrno(error, filename, ENOMEM);
            goto out;
        }
        memcpy(whole, data, length);
        gsize rest = 0;
        if (!ReadUpTo(fd, whole + length, (gsize)size > length ? (gsize)size - length : 0, &rest)) {
            SetErrno(error, filename, errno);
            g_free(whole);
            goto out;
        }
        g_free(data);
        data = whole;
        length += rest;
    }
    *data_ret = data;
    *length_ret = length;
    data = NULL;
    done = TRUE;
out:
    g_free(data);
    close(fd);
    return done;
}
