/*
 * Chooses the message catalogue folder once per process, binds gettext to it with UTF-8 output,
 * and reports the current message locale.
 */
#include "grp_i18n.h"

#include <locale.h>

const gchar *GrpInitI18n(void)
{
    static gchar *folder = NULL;
    if (folder != NULL)
        return folder;
    setlocale(LC_ALL, "");
    gchar *binary = g_file_read_link("/proc/self/exe", NULL);
    if (binary != NULL) {
        gchar *dir = g_path_get_dirname(binary);
        gchar *beside = g_build_filename(dir, "locale", NULL);
        /* The path becomes the cached folder, kept for later calls, or is freed here, leaving the
           built-in folder as fallback. */
        if (g_file_test(beside, G_FILE_TEST_IS_DIR))
            folder = beside;
        else
            g_free(beside);
        g_free(dir);
        g_free(binary);
    }
    if (folder == NULL)
        folder = g_strdup(TESMORA_GIMP_LOCALEDIR);
    bindtextdomain(GETTEXT_PACKAGE, folder);
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    return folder;
}

const char *GrpMessageLanguage(void)
{
    /* A NULL argument queries the locale without changing it. */
    const char *language = setlocale(LC_MESSAGES, NULL);
    return language != NULL ? language : "C";
}
