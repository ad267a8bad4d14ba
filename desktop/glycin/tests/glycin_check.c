/* Checks the installed glycin loader as GNOME's programs use it, through
 * libglycin (gly_loader_new, gly_loader_load, gly_image_next_frame), against
 * the library's own RGB decode:
 *   glycin_check SANDBOX cases DIR     every file of DIR/cases.tsv: a picture is the library's
 *                                      pixels exactly, a refused file an error carrying the
 *                                      library's sentence (or, for a file with no container,
 *                                      glycin's unknown format, when the MIME database does
 *                                      not call it image/x-grp)
 *   glycin_check SANDBOX hostile DIR   every GRP of the hostile-size table in DIR (names and
 *                                      statuses in DIR/list.txt): refused with the library's sentence
 * SANDBOX is "bwrap" (glycin's sandbox, as Loupe runs loaders) or "none"
 * (no sandbox, where no namespaces can be made). The loaders' configuration
 * and the MIME database come from the environment (XDG_DATA_DIRS). */
#include <glycin.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tesmora/tesmora.h"

static int passed, failed;
static GlySandboxSelector sandbox;

static void check(int ok, const char *what, const char *file) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAIL %s: %s\n", file, what);
    }
}

/* The library's verdict and, for a picture, its rows as tightly packed RGB. */
typedef struct {
    tesmora_status status;
    tesmora_info info;
    int picture;
    char explain[256];
    guchar *rgb;
} Expected;

static int expect(const guchar *data, gsize length, Expected *e) {
    memset(e, 0, sizeof *e);
    e->info.struct_size = sizeof e->info;
    e->status = tesmora_read_info(data, length, NULL, &e->info);
    tesmora_explain(e->status, &e->info, NULL, e->explain, sizeof e->explain);
    e->picture = e->status == TESMORA_OK && (e->info.flags & TESMORA_INFO_EMPTY) == 0;
    if (e->status == TESMORA_OK && !e->picture) g_strlcat(e->explain, ": a picture without pixels", sizeof e->explain);
    if (!e->picture) return 1;
    size_t size = 0;
    if (tesmora_decoded_size(&e->info, TESMORA_FORMAT_RGB8, 0, &size) != TESMORA_OK) return 0;
    e->rgb = g_try_malloc(size ? size : 1);
    return e->rgb != NULL &&
           tesmora_decode(data, length, NULL, TESMORA_FORMAT_RGB8, 0, 0, e->rgb, size, &e->info) == TESMORA_OK;
}

/* The frame holds exactly the library's picture, in 8-bit RGB. */
static int same_picture(GlyFrame *frame, const Expected *e) {
    if (gly_frame_get_memory_format(frame) != GLY_MEMORY_R8G8B8 || gly_frame_get_width(frame) != e->info.width ||
        gly_frame_get_height(frame) != e->info.height)
        return 0;
    const size_t row = (size_t)e->info.width * 3, stride = gly_frame_get_stride(frame);
    GBytes *bytes = gly_frame_get_buf_bytes(frame);
    gsize size = 0;
    const guchar *pixels = g_bytes_get_data(bytes, &size);
    if (stride < row || size < stride * (e->info.height - 1) + row) return 0;
    for (guint32 y = 0; y < e->info.height; ++y)
        if (memcmp(pixels + (size_t)y * stride, e->rgb + (size_t)y * row, row) != 0) return 0;
    return 1;
}

/* Loads `path` through glycin: the first frame, or NULL with *error set. */
static GlyFrame *load(const char *path, GError **error) {
    GFile *file = g_file_new_for_path(path);
    GlyLoader *loader = gly_loader_new(file);
    gly_loader_set_sandbox_selector(loader, sandbox);
    GlyImage *image = gly_loader_load(loader, error);
    GlyFrame *frame = image ? gly_image_next_frame(image, error) : NULL;
    if (image) g_object_unref(image);
    g_object_unref(loader);
    g_object_unref(file);
    return frame;
}

static void check_load(const char *dir, const char *name, const char *status_name) {
    char *path = g_build_filename(dir, name, NULL);
    guchar *data = NULL;
    gsize length = 0;
    Expected e;
    if (!g_file_get_contents(path, (gchar **)&data, &length, NULL) || !expect(data, length, &e)) {
        check(0, "cannot read or decode the fixture", name);
        g_free(path);
        return;
    }
    if (status_name != NULL)
        check(strcmp(tesmora_status_name(e.status), status_name) == 0, "the table's status is not the library's", name);
    GError *error = NULL;
    GlyFrame *frame = load(path, &error);
    char *what;
    if (e.picture) {
        what = g_strdup_printf("not the library's picture (%s)", error ? error->message : "no error");
        check(frame != NULL && same_picture(frame, &e), what, name);
    } else if (e.status == TESMORA_ERR_NO_CONTAINER && error != NULL && error->domain == GLY_LOADER_ERROR &&
               error->code == GLY_LOADER_ERROR_UNKNOWN_IMAGE_FORMAT) {
        /* No container at all: the MIME database may name it something else
         * (text/plain, application/x-zerosize), and glycin asks no loader. */
        what = g_strdup("");
        check(frame == NULL, "a picture and an error", name);
    } else {
        /* glycin reports the loader's error with words of its own around it. */
        what = g_strdup_printf("wanted an error with \"%s\", got %s \"%s\"", e.explain,
                               frame ? "a picture and" : "error", error ? error->message : "none");
        check(frame == NULL && error != NULL && strstr(error->message, e.explain) != NULL, what, name);
    }
    g_free(what);
    if (frame) g_object_unref(frame);
    g_clear_error(&error);
    g_free(e.rgb);
    g_free(data);
    g_free(path);
}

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

/* cases.tsv: file <TAB> status <TAB> complete <TAB> case name; list.txt: file <SPACE> status name. */
static void run_list(const char *dir, int hostile) {
    gchar **lines = read_list(dir, hostile ? "list.txt" : "cases.tsv");
    if (lines == NULL) return;
    for (gchar **line = lines; *line; ++line) {
        gchar **field = g_strsplit(*line, hostile ? " " : "\t", hostile ? 2 : 4);
        if (hostile && g_strv_length(field) == 2 && g_str_has_suffix(field[0], ".grp"))
            check_load(dir, field[0], field[1]);
        else if (!hostile && g_strv_length(field) == 4)
            check_load(dir, field[0], NULL);
        g_strfreev(field);
    }
    g_strfreev(lines);
    check(passed > 0, "no case was run", dir);
}

int main(int argc, char **argv) {
    if (argc != 4 || (strcmp(argv[1], "bwrap") != 0 && strcmp(argv[1], "none") != 0) ||
        (strcmp(argv[2], "cases") != 0 && strcmp(argv[2], "hostile") != 0)) {
        fprintf(stderr, "usage: glycin_check bwrap|none cases|hostile DIR\n");
        return 2;
    }
    sandbox = strcmp(argv[1], "bwrap") == 0 ? GLY_SANDBOX_SELECTOR_BWRAP : GLY_SANDBOX_SELECTOR_NOT_SANDBOXED;
    run_list(argv[3], strcmp(argv[2], "hostile") == 0);
    printf("glycin_check %s %s (sandbox %s): %d passed, %d failed\n", argv[2], argv[3], argv[1], passed, failed);
    return failed == 0 ? 0 : 1;
}
