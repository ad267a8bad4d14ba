/* The plug-in's messages in the user's language: gettext, domain "tesmora-gimp"
 * (GETTEXT_PACKAGE, from the build), catalogues in po/tesmora-gimp/. */
#ifndef TESMORA_GIMP_GRP_I18N_H
#define TESMORA_GIMP_GRP_I18N_H

#include <glib/gi18n-lib.h>

/* Binds the domain to the folder holding ja/LC_MESSAGES/tesmora-gimp.mo and
 * returns that folder (owned by the plug-in): "locale" beside the plug-in's
 * binary when it is there (a user's install), else the one it was built for. */
const gchar *GrpInitI18n(void);

/* The locale messages are shown in, for the library's sentences ("ja_JP.UTF-8"). */
const char *GrpMessageLanguage(void);

#endif /* TESMORA_GIMP_GRP_I18N_H */
