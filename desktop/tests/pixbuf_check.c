/* Checks the installed gdk-pixbuf loader as programs use it, against the
 * library's own RGB decode:
 *   pixbuf_check cases DIR              every file of DIR/cases.tsv, by file name,
 *                                       by file info and through loaders fed in chunks
 *   pixbuf_check thumbnail GRP PNG MAX  PNG is GRP scaled to fit MAX x MAX
 *   pixbuf_check screen SHOT GRP        the screenshot SHOT shows GRP at 1:1
 *   pixbuf_check scaled DIR             every picture of DIR/cases.tsv at a smaller size, by
 *                                       gdk_pixbuf_new_from_file_at_size and by a loader fed
 *                                       byte by byte: the library's scaled decode exactly, and
 *                                       gdk-pixbuf's own scaling of the full decode within 4/255
 *                                       on average where it is made smaller
 *   pixbuf_check hostile DIR            every GRP of the hostile-size table in DIR (names and
 *                                       statuses in DIR/list.txt): refused in full with the
 *                                       library's sentence, thumbnailed at 256; files of zeros
 *                                       and /dev/zero refused from their first bytes; a small
 *                                       picture before 2 GiB of zeros loaded without them
 *   pixbuf_check words DIR LANG         with the locale from the environment (set so that
 *                                       messages are in LANG): every declined file's error is
 *                                       the library's sentence in LANG, and the loader's own
 *                                       words are in it too (Japanese checked for "ja")
 *   pixbuf_check load FILE [SIZE]       loads FILE once (at SIZE x SIZE) and prints the outcome,
 *                                       for peak memory measured from outside
 *   pixbuf_check feed FILE CHUNK        loads FILE once through a loader fed CHUNK bytes at a time
 *   pixbuf_check bench GRP              prints what loading through gdk-pixbuf costs
 *                                       against the library's decode alone
 * The loaders cache and the MIME database come from the environment
 * (GDK_PIXBUF_MODULE_FILE, XDG_DATA_DIRS). */
#include <fcntl.h>
#include <locale.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tesmora/tesmora.h"

static int passed, failed;
static double worst_mean;

static void check(int ok, const char *what, const char *file) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAIL %s: %s\n", file, what);
    }
}

/* The library's verdict and, for a picture, its rows as tightly packed RGB. A
 * file the library accepts but that holds no pixel cannot be a pixbuf. */
typedef struct {
    tesmora_status status;
    tesmora_info info;
    int picture;
    char explain[256];
    guchar *rgb;
} Expected;

/* The loaders' advice after a limit that TESMORA_MAX_PIXELS raises. */
static const char kRaiseEn[] = " (the environment variable TESMORA_MAX_PIXELS raises it)";
static const char kRaiseJa[] = "（環境変数 TESMORA_MAX_PIXELS で上限を上げられます）";

static void add_advice(Expected *e, const char *language) {
    if (e->status == TESMORA_ERR_LIMIT && e->info.limit >= TESMORA_LIMIT_WIDTH && e->info.limit <= TESMORA_LIMIT_PIXELS)
        g_strlcat(e->explain, language != NULL && strcmp(language, "ja") == 0 ? kRaiseJa : kRaiseEn,
                  sizeof e->explain);
}

static int expect(const guchar *data, gsize length, Expected *e) {
    memset(e, 0, sizeof *e);
    e->info.struct_size = sizeof e->info;
    e->status = tesmora_read_info(data, length, NULL, &e->info);
    tesmora_explain(e->status, &e->info, NULL, e->explain, sizeof e->explain);
    add_advice(e, NULL);
    e->picture = e->status == TESMORA_OK && (e->info.flags & TESMORA_INFO_EMPTY) == 0;
    if (e->status == TESMORA_OK && !e->picture)
        g_strlcat(e->explain, ": a picture without pixels", sizeof e->explain);
    if (!e->picture) return 1;
    size_t size = 0;
    if (tesmora_decoded_size(&e->info, TESMORA_FORMAT_RGB8, 0, &size) != TESMORA_OK) return 0;
    e->rgb = g_try_malloc(size ? size : 1);
    return e->rgb != NULL &&
           tesmora_decode(data, length, NULL, TESMORA_FORMAT_RGB8, 0, 0, e->rgb, size, &e->info) == TESMORA_OK;
}

/* The pixbuf holds exactly the library's picture. */
static int same_picture(GdkPixbuf *pixbuf, const Expected *e) {
    if (pixbuf == NULL || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_has_alpha(pixbuf) || gdk_pixbuf_get_n_channels(pixbuf) != 3 ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        (guint32)gdk_pixbuf_get_width(pixbuf) != e->info.width ||
        (guint32)gdk_pixbuf_get_height(pixbuf) != e->info.height)
        return 0;
    const size_t row = (size_t)e->info.width * 3;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar *pixels = gdk_pixbuf_read_pixels(pixbuf);
    for (guint32 y = 0; y < e->info.height; ++y)
        if (memcmp(pixels + (size_t)y * stride, e->rgb + y * row, row) != 0) return 0;
    return 1;
}

/* A declined file gives a gdk-pixbuf error carrying the library's sentence
 * (behind "Failed to load image “NAME”: " when loaded by file name). */
static int same_error(const GError *error, const Expected *e) {
    if (error == NULL || error->domain != GDK_PIXBUF_ERROR) return 0;
    const int code = e->status == TESMORA_ERR_NO_MEMORY ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY
                                                        : GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    const size_t length = strlen(error->message), want = strlen(e->explain);
    const char *tail = error->message + length - (length < want ? length : want);
    return error->code == code && strcmp(tail, e->explain) == 0 &&
           (tail == error->message || (tail - error->message >= 2 && strncmp(tail - 2, ": ", 2) == 0));
}

/* Feeds the bytes in chunks of `chunk` to `loader` and closes it; the pixbuf
 * on success, NULL with *error set otherwise. */
static GdkPixbuf *feed(GdkPixbufLoader *loader, const guchar *data, gsize length, gsize chunk, GError **error) {
    gsize at = 0;
    while (at < length) {
        const gsize n = length - at < chunk ? length - at : chunk;
        if (!gdk_pixbuf_loader_write(loader, data + at, n, error)) {
            gdk_pixbuf_loader_close(loader, NULL);
            return NULL;
        }
        at += n;
    }
    if (!gdk_pixbuf_loader_close(loader, error)) return NULL;
    GdkPixbuf *pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    return pixbuf ? g_object_ref(pixbuf) : NULL;
}

/* Rows announced by area-updated: one band after another from the top, each
 * across the whole width, and the announced rows the library's already. */
typedef struct {
    const Expected *e;
    int rows;     /* rows announced so far */
    int bad;      /* an area out of order, or rows that differ */
} Announced;

static void on_area_updated(GdkPixbufLoader *loader, gint x, gint y, gint width, gint height, gpointer data) {
    Announced *a = data;
    GdkPixbuf *pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (x != 0 || y != a->rows || width != (gint)a->e->info.width || height <= 0 || pixbuf == NULL) {
        a->bad = 1;
        return;
    }
    const guchar *pixels = gdk_pixbuf_read_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (gint r = y; r < y + height; ++r)
        if (memcmp(pixels + (size_t)r * stride, a->e->rgb + (size_t)r * width * 3, (size_t)width * 3) != 0) a->bad = 1;
    a->rows = y + height;
}

/* Rows appear as the bytes arrive: half the file in 4096-byte chunks shows
 * the rows it holds before the loader is closed. */
static void check_incremental(const guchar *data, gsize length, const Expected *e, const char *file) {
    if (!e->picture || !e->info.complete || e->info.height < 8 || length < 16384) return;
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type("grp", NULL);
    Announced a = {e, 0, 0};
    g_signal_connect(loader, "area-updated", G_CALLBACK(on_area_updated), &a);
    gsize at = 0;
    int ok = 1;
    while (ok && at < length / 2) {
        const gsize n = 4096;
        ok = gdk_pixbuf_loader_write(loader, data + at, n, NULL);
        at += n;
    }
    const int halfway = a.rows;
    ok = ok && gdk_pixbuf_loader_write(loader, data + at, length - at, NULL);
    ok = gdk_pixbuf_loader_close(loader, NULL) && ok;
    check(ok && halfway > 0 && halfway < (int)e->info.height, "no rows before the end of the file", file);
    check(!a.bad && a.rows == (int)e->info.height, "rows announced out of order, or not the library's", file);
    g_object_unref(loader);
}

static void check_outcome(GdkPixbuf *pixbuf, GError *error, const Expected *e, const char *how, const char *file) {
    gchar *what;
    if (e->picture) {
        what = g_strdup_printf("%s: not the library's picture (%s)", how, error ? error->message : "no error");
        check(same_picture(pixbuf, e), what, file);
    } else {
        what = g_strdup_printf("%s: wanted error \"%s\", got %s \"%s\"", how, e->explain,
                               pixbuf ? "a picture and" : "error", error ? error->message : "none");
        check(pixbuf == NULL && same_error(error, e), what, file);
    }
    g_free(what);
    if (pixbuf) g_object_unref(pixbuf);
    if (error) g_error_free(error);
}

static void check_file(const char *dir, const char *file, int status, int complete) {
    char *path = g_build_filename(dir, file, NULL);
    guchar *data = NULL;
    gsize length = 0;
    Expected e;
    if (!g_file_get_contents(path, (gchar **)&data, &length, NULL) || !expect(data, length, &e)) {
        check(0, "cannot read or decode the fixture", file);
        g_free(path);
        return;
    }
    check((int)e.status == status && (e.status != TESMORA_OK || e.info.complete == complete),
          "the library's verdict is not the one the fixture was made for", file);

    /* By file name, as a viewer opens a file; an empty file stops in gdk-pixbuf itself. */
    GError *error = NULL;
    GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(path, &error);
    if (length == 0) {
        check(pixbuf == NULL && error != NULL, "an empty file loads", file);
        if (pixbuf) g_object_unref(pixbuf);
        g_clear_error(&error);
    } else {
        check_outcome(pixbuf, error, &e, "gdk_pixbuf_new_from_file", file);
    }

    /* Streamed to the loader by name, in chunks of every size a program might use. */
    static const gsize chunks[] = {1, 7, 4096};
    for (size_t i = 0; i < G_N_ELEMENTS(chunks); ++i) {
        char how[64];
        snprintf(how, sizeof how, "loader \"grp\" in chunks of %zu", (size_t)chunks[i]);
        error = NULL;
        GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type("grp", &error);
        if (loader == NULL) {
            check(0, "no loader named grp", file);
            g_clear_error(&error);
            continue;
        }
        pixbuf = feed(loader, data, length, chunks[i], &error);
        g_object_unref(loader);
        check_outcome(pixbuf, error, &e, how, file);
    }

    check_incremental(data, length, &e, file);

    if (e.picture && length >= 4 && memcmp(data, "SZDD", 4) == 0) {
        /* Streamed with no type: the loader is chosen by the bytes alone. */
        error = NULL;
        GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
        pixbuf = feed(loader, data, length, 4096, &error);
        g_object_unref(loader);
        check_outcome(pixbuf, error, &e, "untyped loader", file);

        /* Size without pixels, as file managers ask. */
        int width = 0, height = 0;
        GdkPixbufFormat *format = gdk_pixbuf_get_file_info(path, &width, &height);
        gchar *name = format ? gdk_pixbuf_format_get_name(format) : NULL;
        check(name != NULL && strcmp(name, "grp") == 0 && (guint32)width == e.info.width &&
                  (guint32)height == e.info.height,
              "gdk_pixbuf_get_file_info names another format or size", file);
        g_free(name);
    }
    g_free(e.rgb);
    g_free(data);
    g_free(path);
}

/* The lines of the list `name` in `dir`, or NULL (a failed check) when it cannot be read. */
static gchar **read_list(const char *dir, const char *name) {
    char *path = g_build_filename(dir, name, NULL);
    gchar *text = NULL;
    gchar **lines = NULL;
    if (g_file_get_contents(path, &text, NULL, NULL))
        lines = g_strsplit(text, "\n", -1);
    else
        check(0, "cannot read the list", path);
    g_free(text);
    g_free(path);
    return lines;
}

static int run_cases(const char *dir) {
    gchar **lines = read_list(dir, "cases.tsv");
    if (lines == NULL) return 0;
    for (gchar **line = lines; *line; ++line) {
        gchar **field = g_strsplit(*line, "\t", 4);
        if (g_strv_length(field) == 4) check_file(dir, field[0], atoi(field[1]), atoi(field[2]));
        g_strfreev(field);
    }
    g_strfreev(lines);
    check(passed > 0, "no case was run", dir);
    return 0;
}

/* The library's scaled decode of `data` at w x h, tightly packed RGB. */
static guchar *library_scaled(const guchar *data, gsize length, int w, int h) {
    guchar *rgb = g_malloc((size_t)w * h * 3);
    if (tesmora_decode_scaled(data, length, NULL, TESMORA_FORMAT_RGB8, (uint32_t)w, (uint32_t)h, 0, rgb,
                              (size_t)w * h * 3, NULL) != TESMORA_OK) {
        g_free(rgb);
        return NULL;
    }
    return rgb;
}

static int same_rgb(GdkPixbuf *pixbuf, const guchar *rgb) {
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    if (gdk_pixbuf_get_n_channels(pixbuf) != 3) return 0;
    for (int y = 0; y < h; ++y)
        if (memcmp(gdk_pixbuf_read_pixels(pixbuf) + (size_t)y * gdk_pixbuf_get_rowstride(pixbuf),
                   rgb + (size_t)y * w * 3, (size_t)w * 3) != 0)
            return 0;
    return 1;
}

/* Mean absolute difference (0-255) between a pixbuf and gdk-pixbuf's own
 * bilinear scaling of the full decode to its size. */
static double differs_from_gdk_scaling(GdkPixbuf *pixbuf, const Expected *e) {
    GdkPixbuf *full = gdk_pixbuf_new_from_data(e->rgb, GDK_COLORSPACE_RGB, FALSE, 8, (int)e->info.width,
                                               (int)e->info.height, (int)e->info.width * 3, NULL, NULL);
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    GdkPixbuf *scaled = gdk_pixbuf_scale_simple(full, w, h, GDK_INTERP_BILINEAR);
    double total = 0;
    for (int y = 0; y < h; ++y) {
        const guchar *a = gdk_pixbuf_read_pixels(pixbuf) + (size_t)y * gdk_pixbuf_get_rowstride(pixbuf);
        const guchar *b = gdk_pixbuf_read_pixels(scaled) + (size_t)y * gdk_pixbuf_get_rowstride(scaled);
        for (int x = 0; x < w * 3; ++x) total += abs(a[x] - b[x]);
    }
    g_object_unref(scaled);
    g_object_unref(full);
    return total / ((double)w * h * 3);
}

/* The size gdk_pixbuf_new_from_file_at_size(.., max, max, ..) asks for. */
static void fit(guint32 width, guint32 height, int max, int *w, int *h) {
    if ((double)width / max > (double)height / max) {
        *w = max;
        *h = (int)((double)height * max / width + 0.5);
    } else {
        *h = max;
        *w = (int)((double)width * max / height + 0.5);
    }
    if (*w < 1) *w = 1;
    if (*h < 1) *h = 1;
}

static void check_scaled_file(const char *dir, const char *file) {
    char *path = g_build_filename(dir, file, NULL);
    guchar *data = NULL;
    gsize length = 0;
    Expected e;
    if (!g_file_get_contents(path, (gchar **)&data, &length, NULL) || !expect(data, length, &e) || !e.picture) {
        g_free(data);
        g_free(path);
        return;
    }
    static const int sizes[] = {5, 48, 300};
    for (size_t i = 0; i < G_N_ELEMENTS(sizes); ++i) {
        char how[96];
        GError *error = NULL;
        GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file_at_size(path, sizes[i], sizes[i], &error);
        snprintf(how, sizeof how, "gdk_pixbuf_new_from_file_at_size %d: %s", sizes[i], error ? error->message : "");
        check(pixbuf != NULL, how, file);
        g_clear_error(&error);
        if (pixbuf == NULL) continue;
        int w, h;
        fit(e.info.width, e.info.height, sizes[i], &w, &h);
        check(gdk_pixbuf_get_width(pixbuf) == w && gdk_pixbuf_get_height(pixbuf) == h, "not the size asked", file);
        guchar *want = library_scaled(data, length, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
        snprintf(how, sizeof how, "at size %d: not the library's scaled decode", sizes[i]);
        check(want != NULL && same_rgb(pixbuf, want), how, file);
        /* Made larger, the box repeats pixels where gdk-pixbuf blends them: compared only made smaller. */
        if ((guint32)w <= e.info.width && (guint32)h <= e.info.height) {
            const double mean = differs_from_gdk_scaling(pixbuf, &e);
            snprintf(how, sizeof how, "%u x %u at %d x %d: %.2f from gdk-pixbuf's own scaling", e.info.width,
                     e.info.height, w, h, mean);
            check(mean <= 4.0, how, file);
            if (mean > worst_mean) worst_mean = mean;
        }

        /* Byte by byte to a loader told the size, as a viewer streaming a download does. */
        GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type("grp", NULL);
        gdk_pixbuf_loader_set_size(loader, w, h);
        GdkPixbuf *streamed = feed(loader, data, length, 1, &error);
        g_object_unref(loader);
        snprintf(how, sizeof how, "loader told %d x %d, fed byte by byte", w, h);
        check(streamed != NULL && gdk_pixbuf_get_width(streamed) == w && want != NULL && same_rgb(streamed, want),
              how, file);
        if (streamed) g_object_unref(streamed);
        g_clear_error(&error);
        g_free(want);
        g_object_unref(pixbuf);
    }
    g_free(e.rgb);
    g_free(data);
    g_free(path);
}

static int run_scaled(const char *dir) {
    gchar **lines = read_list(dir, "cases.tsv");
    if (lines == NULL) return 0;
    for (gchar **line = lines; *line; ++line) {
        gchar **field = g_strsplit(*line, "\t", 4);
        if (g_strv_length(field) == 4 && atoi(field[1]) == TESMORA_OK) check_scaled_file(dir, field[0]);
        g_strfreev(field);
    }
    printf("scaled: at most %.2f (0-255) on average from gdk-pixbuf's own scaling of the full decode\n", worst_mean);
    g_strfreev(lines);
    check(passed > 0, "no case was run", dir);
    return 0;
}

/* Bytes a loader of type grp takes from `fd` in 64 KiB writes before it refuses them; -1 if it never does. */
static gssize fed_before_refusal(int fd) {
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type("grp", NULL);
    static guchar chunk[65536];
    gssize fed = 0, got;
    GError *error = NULL;
    while ((got = read(fd, chunk, sizeof chunk)) > 0 && fed < ((gssize)1 << 26)) {
        fed += got;
        if (!gdk_pixbuf_loader_write(loader, chunk, (gsize)got, &error)) break;
    }
    const int refused = error != NULL;
    g_clear_error(&error);
    gdk_pixbuf_loader_close(loader, NULL);
    g_object_unref(loader);
    return refused ? fed : -1;
}

/* Bytes this process has read so far (rchar of /proc/self/io); -1 where unknown. */
static long long bytes_read_so_far(void) {
    gchar *io = NULL;
    long long rchar = -1;
    if (g_file_get_contents("/proc/self/io", &io, NULL, NULL)) {
        const char *at = strstr(io, "rchar: ");
        if (at) rchar = g_ascii_strtoll(at + 7, NULL, 10);
    }
    g_free(io);
    return rchar;
}

/* A 16 x 16 picture followed by zeros to 2 GiB: loaded in full by file name,
 * reading no further than its stream. */
static void check_picture_before_zeros(const char *dir) {
    guchar indices[256], palette[768], grp[4096];
    for (int i = 0; i < 256; ++i) indices[i] = (guchar)i;
    for (int i = 0; i < 768; ++i) palette[i] = (guchar)(i * 7);
    size_t written = 0;
    char *path = g_build_filename(dir, "picture-then-2-gib.grp", NULL);
    int fd = -1;
    if (tesmora_encode(indices, sizeof indices, 16, 16, 16, palette, grp, sizeof grp, &written) == TESMORA_OK)
        fd = open(path, O_CREAT | O_TRUNC | O_WRONLY, 0644);
    const int made = fd >= 0 && write(fd, grp, written) == (ssize_t)written && ftruncate(fd, (off_t)2 << 30) == 0;
    check(made, "cannot make the picture followed by zeros", path);
    if (fd >= 0) close(fd);
    if (made) {
        GError *error = NULL;
        const long long before = bytes_read_so_far();
        GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(path, &error);
        const long long read = bytes_read_so_far() - before;
        check(pixbuf != NULL && gdk_pixbuf_get_width(pixbuf) == 16 && gdk_pixbuf_get_height(pixbuf) == 16,
              error ? error->message : "not loaded at 16 x 16", path);
        check(before < 0 || read <= (1 << 20), "gdk_pixbuf_new_from_file reads the zeros behind the picture", path);
        if (pixbuf) g_object_unref(pixbuf);
        g_clear_error(&error);
    }
    unlink(path);
    g_free(path);
}

static int run_hostile(const char *dir) {
    gchar **lines = read_list(dir, "list.txt");
    if (lines == NULL) return 0;
    for (gchar **line = lines; *line; ++line) {
        gchar **field = g_strsplit(*line, " ", 2);
        if (g_strv_length(field) == 2 && g_str_has_suffix(field[0], ".grp")) {
            char *path = g_build_filename(dir, field[0], NULL);
            guchar *data = NULL;
            gsize length = 0;
            g_file_get_contents(path, (gchar **)&data, &length, NULL);
            Expected e;
            memset(&e, 0, sizeof e);
            e.info.struct_size = sizeof e.info;
            e.status = tesmora_read_info(data, length, NULL, &e.info);
            tesmora_explain(e.status, &e.info, NULL, e.explain, sizeof e.explain);
            add_advice(&e, NULL);
            check(strcmp(tesmora_status_name(e.status), field[1]) == 0, "the table's status is not the library's",
                  field[0]);
            /* In full: refused with the library's sentence. */
            GError *error = NULL;
            GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(path, &error);
            check_outcome(pixbuf, error, &e, "gdk_pixbuf_new_from_file", field[0]);
            /* As a thumbnail: the scaled decode, wherever the format allows the picture. */
            error = NULL;
            pixbuf = gdk_pixbuf_new_from_file_at_size(path, 256, 256, &error);
            if (e.status == TESMORA_ERR_LIMIT) {
                guchar *want = pixbuf ? library_scaled(data, length, gdk_pixbuf_get_width(pixbuf),
                                                       gdk_pixbuf_get_height(pixbuf))
                                      : NULL;
                check(pixbuf != NULL && want != NULL && same_rgb(pixbuf, want) &&
                          (gdk_pixbuf_get_width(pixbuf) == 256 || gdk_pixbuf_get_height(pixbuf) == 256),
                      "no thumbnail of the scaled decode at 256", field[0]);
                g_free(want);
                if (pixbuf) g_object_unref(pixbuf);
                g_clear_error(&error);
            } else {
                check_outcome(pixbuf, error, &e, "gdk_pixbuf_new_from_file_at_size", field[0]);
            }
            g_free(data);
            g_free(path);
        }
        g_strfreev(field);
    }
    g_strfreev(lines);

    /* 2 GiB of zeros named as a GRP, and /dev/zero: refused from the first bytes. */
    char *zeros = g_build_filename(dir, "zeros-2-gib.grp", NULL);
    int fd = open(zeros, O_CREAT | O_TRUNC | O_RDWR, 0644);
    check(fd >= 0 && ftruncate(fd, (off_t)2 << 30) == 0, "cannot make the file of zeros", zeros);
    if (fd >= 0) {
        GError *error = NULL;
        GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(zeros, &error);
        check(pixbuf == NULL && error != NULL, "a file of zeros loads", zeros);
        if (pixbuf) g_object_unref(pixbuf);
        g_clear_error(&error);
        lseek(fd, 0, SEEK_SET);
        const gssize fed = fed_before_refusal(fd);
        check(fed > 0 && fed <= 65536, "the loader takes more than the first bytes of zeros", zeros);
        close(fd);
        unlink(zeros);
    }
    g_free(zeros);
    check_picture_before_zeros(dir);
    fd = open("/dev/zero", O_RDONLY);
    if (fd >= 0) {
        const gssize fed = fed_before_refusal(fd);
        check(fed > 0 && fed <= 65536, "the loader takes more than the first bytes of /dev/zero", "/dev/zero");
        close(fd);
    }
    return 0;
}

static GdkPixbuf *decoded_pixbuf(const char *grp, Expected *e) {
    guchar *data = NULL;
    gsize length = 0;
    if (!g_file_get_contents(grp, (gchar **)&data, &length, NULL)) return NULL;
    const int ok = expect(data, length, e) && e->picture;
    g_free(data);
    if (!ok) return NULL;
    return gdk_pixbuf_new_from_data(e->rgb, GDK_COLORSPACE_RGB, FALSE, 8, (int)e->info.width, (int)e->info.height,
                                    (int)e->info.width * 3, NULL, NULL);
}

/* The thumbnail fits max x max, keeps the aspect and looks like the picture scaled down. */
static int run_thumbnail(const char *grp, const char *png, int max) {
    Expected e;
    GdkPixbuf *picture = decoded_pixbuf(grp, &e);
    GdkPixbuf *thumb = gdk_pixbuf_new_from_file(png, NULL);
    if (picture == NULL || thumb == NULL) {
        check(0, "cannot read the picture or the thumbnail", png);
        return 0;
    }
    const int w = gdk_pixbuf_get_width(thumb), h = gdk_pixbuf_get_height(thumb);
    const int big = e.info.width > e.info.height ? (int)e.info.width : (int)e.info.height;
    const int want_w = (int)((double)e.info.width * max / big + 0.5);
    const int want_h = (int)((double)e.info.height * max / big + 0.5);
    printf("thumbnail %d x %d of %u x %u\n", w, h, e.info.width, e.info.height);
    check(abs(w - want_w) <= 1 && abs(h - want_h) <= 1 && (w == max || h == max), "wrong thumbnail size", png);
    GdkPixbuf *scaled = gdk_pixbuf_scale_simple(picture, w, h, GDK_INTERP_BILINEAR);
    const int channels = gdk_pixbuf_get_n_channels(thumb);
    double total = 0;
    for (int y = 0; y < h; ++y) {
        const guchar *a = gdk_pixbuf_read_pixels(thumb) + (size_t)y * gdk_pixbuf_get_rowstride(thumb);
        const guchar *b = gdk_pixbuf_read_pixels(scaled) + (size_t)y * gdk_pixbuf_get_rowstride(scaled);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) total += abs(a[x * channels + c] - b[x * 3 + c]);
    }
    const double mean = total / ((double)w * h * 3);
    printf("thumbnail differs from gdk-pixbuf's scaling of the full decode by %.2f on average (0-255)\n", mean);
    check(mean < 6.0, "thumbnail does not look like the picture", png);
    /* Made by the loader at the size asked: the library's scaled decode to the last bit. */
    guchar *data = NULL;
    gsize length = 0;
    guchar *want = NULL;
    if (g_file_get_contents(grp, (gchar **)&data, &length, NULL)) want = library_scaled(data, length, w, h);
    int exact = want != NULL;
    for (int y = 0; exact && y < h; ++y)
        for (int x = 0; exact && x < w; ++x)
            exact = memcmp(gdk_pixbuf_read_pixels(thumb) + (size_t)y * gdk_pixbuf_get_rowstride(thumb) +
                               (size_t)x * channels,
                           want + ((size_t)y * w + x) * 3, 3) == 0;
    check(exact, "thumbnail is not the library's scaled decode", png);
    g_free(want);
    g_free(data);
    g_object_unref(scaled);
    g_object_unref(thumb);
    g_object_unref(picture);
    g_free(e.rgb);
    return 0;
}

/* The row segment of the picture with the most colour changes: a key that
 * flat areas elsewhere on the screen do not match. */
static void pick_key(const Expected *e, int length, int *key_x, int *key_y) {
    const int w = (int)e->info.width, h = (int)e->info.height;
    int best = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x + length <= w; x += 4) {
            const guchar *p = e->rgb + ((size_t)y * w + x) * 3;
            int changes = 0;
            for (int k = 1; k < length; ++k) changes += memcmp(p + 3 * k, p + 3 * (k - 1), 3) != 0;
            if (changes > best) {
                best = changes;
                *key_x = x;
                *key_y = y;
            }
        }
}

/* Pixels of the picture that the screenshot shows exactly, with its top left at left,top. */
static long exact_pixels(const guchar *sp, int ss, int sn, const Expected *e, int left, int top) {
    const int w = (int)e->info.width, h = (int)e->info.height;
    long same = 0;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const guchar *q = sp + (size_t)(top + py) * ss + (size_t)(left + px) * sn;
            const guchar *r = e->rgb + ((size_t)py * w + px) * 3;
            same += q[0] == r[0] && q[1] == r[1] && q[2] == r[2];
        }
    return same;
}

/* Finds the picture in the screenshot by its key segment and tells how much of it lies there pixel for pixel. */
static int run_screen(const char *shot_path, const char *grp) {
    Expected e;
    GdkPixbuf *picture = decoded_pixbuf(grp, &e);
    GdkPixbuf *shot = gdk_pixbuf_new_from_file(shot_path, NULL);
    if (picture == NULL || shot == NULL) {
        check(0, "cannot read the picture or the screenshot", shot_path);
        return 0;
    }
    const int sw = gdk_pixbuf_get_width(shot), sh = gdk_pixbuf_get_height(shot);
    const int sn = gdk_pixbuf_get_n_channels(shot), ss = gdk_pixbuf_get_rowstride(shot);
    const guchar *sp = gdk_pixbuf_read_pixels(shot);
    const int w = (int)e.info.width, h = (int)e.info.height;
    const int key_len = w < 32 ? w : 32;
    int key_x = 0, key_y = 0;
    pick_key(&e, key_len, &key_x, &key_y);
    const guchar *key = e.rgb + ((size_t)key_y * w + key_x) * 3;
    long best = 0;
    int at_x = -1, at_y = -1;
    for (int top = 0; top + h <= sh && best < (long)w * h; ++top)
        for (int left = 0; left + w <= sw; ++left) {
            const guchar *p = sp + (size_t)(top + key_y) * ss + (size_t)(left + key_x) * sn;
            int k = 0;
            while (k < key_len && p[k * sn] == key[k * 3] && p[k * sn + 1] == key[k * 3 + 1] &&
                   p[k * sn + 2] == key[k * 3 + 2])
                ++k;
            if (k < key_len) continue;
            const long same = exact_pixels(sp, ss, sn, &e, left, top);
            if (same > best) {
                best = same;
                at_x = left;
                at_y = top;
            }
        }
    const double share = (double)best / ((double)w * h);
    printf("screen: picture at %d,%d, %.2f%% of its pixels exact\n", at_x, at_y, 100 * share);
    check(share > 0.99, "the screenshot does not show the picture", shot_path);
    g_object_unref(shot);
    g_object_unref(picture);
    g_free(e.rgb);
    return 0;
}

/* Seconds per run of `what` (0 direct decode, else loader chunk size; -1 by file name). */
static double time_runs(const char *grp, const guchar *data, gsize length, gssize how, int runs) {
    const gint64 start = g_get_monotonic_time();
    for (int i = 0; i < runs; ++i) {
        GdkPixbuf *pixbuf = NULL;
        if (how == 0) {
            Expected e;
            expect(data, length, &e);
            g_free(e.rgb);
            continue;
        }
        if (how < 0) {
            pixbuf = gdk_pixbuf_new_from_file(grp, NULL);
        } else {
            GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type("grp", NULL);
            pixbuf = feed(loader, data, length, (gsize)how, NULL);
            g_object_unref(loader);
        }
        if (pixbuf == NULL) return -1;
        g_object_unref(pixbuf);
    }
    return (double)(g_get_monotonic_time() - start) / 1e6 / runs;
}

/* Ratios measured in one run; nothing is asserted about them. */
static int run_bench(const char *grp) {
    guchar *data = NULL;
    gsize length = 0;
    if (!g_file_get_contents(grp, (gchar **)&data, &length, NULL)) {
        check(0, "cannot read the picture", grp);
        return 0;
    }
    const int runs = 20;
    const double direct = time_runs(grp, data, length, 0, runs);
    const double by_name = time_runs(grp, data, length, -1, runs);
    const double chunks_4096 = time_runs(grp, data, length, 4096, runs);
    const double chunks_1 = time_runs(grp, data, length, 1, runs / 4);
    const double whole = time_runs(grp, data, length, (gssize)length, runs);
    const double chunks_64 = time_runs(grp, data, length, 64, runs);
    check(by_name > 0 && chunks_4096 > 0 && chunks_1 > 0 && whole > 0 && chunks_64 > 0, "a load failed", grp);
    printf("bench %s (%zu bytes): library decode %.2f ms; gdk_pixbuf_new_from_file x%.2f, "
           "loader in one write x%.2f, in 4096-byte chunks x%.2f, in 64-byte chunks x%.2f, in 1-byte chunks x%.2f "
           "(1-byte chunks / one write: x%.2f)\n",
           grp, (size_t)length, direct * 1e3, by_name / direct, whole / direct, chunks_4096 / direct,
           chunks_64 / direct, chunks_1 / direct, chunks_1 / whole);
    g_free(data);
    return 0;
}

/* The loaders' own words as po/tesmora-desktop/ja.po gives them. */
static const char kNoPixelsJa[] = "画素のない画像です";

static int run_words(const char *dir, const char *language) {
    setlocale(LC_ALL, "");
    gchar **lines = read_list(dir, "cases.tsv");
    if (lines == NULL) return 0;
    for (gchar **line = lines; *line; ++line) {
        gchar **field = g_strsplit(*line, "\t", 4);
        if (g_strv_length(field) == 4) {
            char *path = g_build_filename(dir, field[0], NULL);
            guchar *data = NULL;
            gsize length = 0;
            Expected e;
            memset(&e, 0, sizeof e);
            if (g_file_get_contents(path, (gchar **)&data, &length, NULL) && length > 0 && expect(data, length, &e) &&
                !e.picture) {
                tesmora_explain(e.status, &e.info, language, e.explain, sizeof e.explain);
                add_advice(&e, language);
                if (e.status == TESMORA_OK) {
                    g_strlcat(e.explain, ": ", sizeof e.explain);
                    g_strlcat(e.explain, strcmp(language, "ja") == 0 ? kNoPixelsJa : "a picture without pixels",
                              sizeof e.explain);
                }
                GError *error = NULL;
                GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(path, &error);
                check_outcome(pixbuf, error, &e, "gdk_pixbuf_new_from_file in the user's language", field[0]);
            }
            g_free(e.rgb);
            g_free(data);
            g_free(path);
        }
        g_strfreev(field);
    }
    g_strfreev(lines);
    check(passed > 0, "no case was run", dir);
    return 0;
}

static int run_load(const char *file, int size) {
    GError *error = NULL;
    GdkPixbuf *pixbuf = size > 0 ? gdk_pixbuf_new_from_file_at_size(file, size, size, &error)
                                 : gdk_pixbuf_new_from_file(file, &error);
    if (pixbuf) {
        printf("load %s: %d x %d\n", file, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
        g_object_unref(pixbuf);
    } else {
        printf("load %s: %s\n", file, error ? error->message : "no error");
        g_clear_error(&error);
    }
    ++passed;
    return 0;
}

/* Loads FILE once through a loader fed CHUNK bytes at a time, for counting
 * what the loader's own code costs from outside (callgrind). */
static int run_feed(const char *file, long chunk) {
    guchar *data = NULL;
    gsize length = 0;
    if (chunk <= 0 || !g_file_get_contents(file, (gchar **)&data, &length, NULL)) return 1;
    GError *error = NULL;
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type("grp", &error);
    GdkPixbuf *pixbuf = loader ? feed(loader, data, length, (gsize)chunk, &error) : NULL;
    printf("feed %s in chunks of %ld: %s\n", file, chunk, pixbuf ? "loaded" : error ? error->message : "no loader");
    if (pixbuf) g_object_unref(pixbuf);
    g_clear_error(&error);
    if (loader) g_object_unref(loader);
    g_free(data);
    ++passed;
    return 0;
}

int main(int argc, char **argv) {
    int usage = 1;
    if (argc == 3 && strcmp(argv[1], "cases") == 0) usage = run_cases(argv[2]);
    else if (argc == 5 && strcmp(argv[1], "thumbnail") == 0) usage = run_thumbnail(argv[2], argv[3], atoi(argv[4]));
    else if (argc == 4 && strcmp(argv[1], "screen") == 0) usage = run_screen(argv[2], argv[3]);
    else if (argc == 3 && strcmp(argv[1], "bench") == 0) usage = run_bench(argv[2]);
    else if (argc == 4 && strcmp(argv[1], "words") == 0) usage = run_words(argv[2], argv[3]);
    else if ((argc == 3 || argc == 4) && strcmp(argv[1], "load") == 0) usage = run_load(argv[2], argc == 4 ? atoi(argv[3]) : 0);
    else if (argc == 3 && strcmp(argv[1], "scaled") == 0) usage = run_scaled(argv[2]);
    else if (argc == 3 && strcmp(argv[1], "hostile") == 0) usage = run_hostile(argv[2]);
    else if (argc == 4 && strcmp(argv[1], "feed") == 0) usage = run_feed(argv[2], atol(argv[3]));
    if (usage) {
        fprintf(stderr, "usage: pixbuf_check cases DIR | scaled DIR | hostile DIR | words DIR LANG | load FILE [SIZE] | "
                        "thumbnail GRP PNG MAX | feed FILE CHUNK | "
                        "screen SHOT GRP | "
                        "bench GRP\n");
        return 2;
    }
    printf("pixbuf: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
