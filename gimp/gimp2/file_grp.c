/* The GIMP 2.10 file plug-in for GRP images (libgimp-2.0): registers the load
 * and export procedures and runs them, from the menus or in batch mode. */
#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include "grp_gimp.h"
#include "grp_i18n.h"
#include "grp_names.h"

/* Registers the GRP procedures with GIMP 2.10 and carries out calls to them. Query binds the
   translations and describes the procedures; Run dispatches by name to RunLoad or RunExport, which
   read their parameters by position and leave the work on pixels to GrpLoadImage and
   GrpExportImage. An interactive export lets GIMP merge layers into a temporary copy, while
   colours and transparency are left for the writer to pack. Status and image, or status and error
   text, go back through a static array. */
static void Query(void);
static void Run(const gchar *name, gint nparams, const GimpParam *param, gint *nreturn_vals,
                GimpParam **return_vals);

/* Init and quit are unused; MAIN() hands this table to libgimp, which calls Query or Run from it. */
const GimpPlugInInfo PLUG_IN_INFO = {NULL, NULL, Query, Run};

MAIN()

static void Query(void)
{
    static const GimpParamDef loadArgs[] = {
        {GIMP_PDB_INT32, "run-mode", "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
        {GIMP_PDB_STRING, "filename", "The name of the file to load"},
        {GIMP_PDB_STRING, "raw-filename", "The name entered"},
    };
    static const GimpParamDef loadReturns[] = {
        {GIMP_PDB_IMAGE, "image", "Output image"},
    };
    /* RunExport uses indices 0 to 3 of this table. Inserting an entry before filename would shift
       what it reads. */
    static const GimpParamDef exportArgs[] = {
        {GIMP_PDB_INT32, "run-mode", "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
        {GIMP_PDB_IMAGE, "image", "Input image"},
        {GIMP_PDB_DRAWABLE, "drawable", "Drawable to export"},
        {GIMP_PDB_STRING, "filename", "The name of the file to export the image in"},
        {GIMP_PDB_STRING, "raw-filename", "The name entered"},
    };

    /* GIMP shows the procedures' labels in the user's language from this domain. */
    gimp_plugin_domain_register(GETTEXT_PACKAGE, GrpInitI18n());
    /* The domain has to be registered before this first install. N_ only marks the label for the
       catalogue and leaves it in English, as GIMP itself looks up the translation. */
    gimp_install_procedure(GRP_LOAD_PROC, "Loads GRP images",
                           "Opens a GRP image (an SZDD-compressed 8-bit palettised picture) as an "
                           "indexed image: its 256-entry palette as the colormap and one layer of "
                           "its indices. A cut stream opens with the pixels it lacks at index 0.",
                           "The Tesmora developers", "The Tesmora developers", "2026", N_("GRP image"),
                           NULL, GIMP_PLUGIN, G_N_ELEMENTS(loadArgs), G_N_ELEMENTS(loadReturns),
                           loadArgs, loadReturns);
    gimp_register_file_handler_mime(GRP_LOAD_PROC, GRP_MIME_TYPE);
    /* The handlers refer to the procedure by name, so they follow its installation. */
    gimp_register_magic_load_handler(GRP_LOAD_PROC, GRP_EXTENSIONS, "", GRP_MAGICS);

    gimp_install_procedure(GRP_EXPORT_PROC, "Exports GRP images",
                           "Writes an image as a GRP file: an indexed one with its indices as they "
                           "are and its colormap, padded to 256 entries with black; a grey one with "
                           "its levels over the grey ramp; an RGB one of at most 256 colours packed "
                           "exactly, each colour one palette entry in the order the colours first "
                           "appear. More colours are refused with "
                           "their count (convert to indexed first); pixels that are not opaque are "
                           "refused in batch mode and blended onto the background colour from the "
                           "menus, with a message.",
                           "The Tesmora developers", "The Tesmora developers", "2026", N_("GRP image"),
                           "INDEXED, RGB, GRAY", GIMP_PLUGIN, G_N_ELEMENTS(exportArgs), 0,
                           exportArgs, NULL);
    gimp_register_file_handler_mime(GRP_EXPORT_PROC, GRP_MIME_TYPE);
    gimp_register_save_handler(GRP_EXPORT_PROC, GRP_EXTENSIONS, "");
}

/* Both modes that start from the menus give TRUE. Batch calls give FALSE, and with it no progress
   bar, no dialogs and no blending of transparency. */
static gboolean Interactive(GimpRunMode mode)
{
    return mode == GIMP_RUN_INTERACTIVE || mode == GIMP_RUN_WITH_LAST_VALS;
}

static GimpPDBStatusType RunLoad(gint nparams, const GimpParam *param, GimpParam *values,
                                 gint *nvalues, GError **error)
{
    /* Two are enough because raw-filename at index 2 is not read. */
    if (nparams < 2)
        return GIMP_PDB_CALLING_ERROR;
    const gint32 image =
        GrpLoadImage(param[1].data.d_string, Interactive(param[0].data.d_int32), error);
    if (image == -1)
        return GIMP_PDB_EXECUTION_ERROR;
    *nvalues = 2;
    /* Slot 0 is left to Run, which writes the status there for both procedures. */
    values[1].type = GIMP_PDB_IMAGE;
    values[1].data.d_image = image;
    return GIMP_PDB_SUCCESS;
}

/* GIMP 2.10 merges the layers of a copy for the export without asking: the user is told. */
static gboolean Merged(gint32 image)
{
    gint layers = 0;
    /* Only the count is wanted, so the returned array of ids is freed at once. */
    g_free(gimp_image_get_layers(image, &layers));
    return layers > 1;
}

static GimpPDBStatusType RunExport(gint nparams, const GimpParam *param, GError **error)
{
    if (nparams < 4)
        return GIMP_PDB_CALLING_ERROR;
    const GimpRunMode mode = param[0].data.d_int32;
    const gchar *filename = param[3].data.d_string;
    gint32 image = param[1].data.d_int32;
    gint32 drawable = param[2].data.d_int32;
    /* This value means no copy was made. It holds for the whole of a batch export, which therefore
       skips the message and the deletion below. */
    GimpExportReturn exported = GIMP_EXPORT_IGNORE;
    gboolean merged = FALSE;
    /* Colours and transparency are the library's to pack: GIMP's export only merges layers. */
    if (Interactive(mode)) {
        /* GIMP's export asks its questions in windows: without a display GTK
         * would end the plug-in, and GIMP would only say it crashed. */
        if (!gtk_init_check(NULL, NULL)) {
            gchar *name = g_filename_display_name(filename);
            /* The message is formatted into the error here, so name can be freed straight after.
               Run passes the text to the caller in slot 1. */
            g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED,
                        _("Cannot export '%s' interactively: there is no display to ask on. In batch mode, "
                          "call it with RUN-NONINTERACTIVE."),
                        name);
            g_free(name);
            return GIMP_PDB_EXECUTION_ERROR;
        }
        gimp_ui_init(GRP_PLUG_IN_BINARY, FALSE);
        /* Count the layers now: the next call may point image at a copy whose layers are already
           merged. */
        merged = Merged(image);
        /* Layers are missing from the capabilities, which is what makes GIMP merge them. Adding a
           flag here means GrpExportImage must cope with that feature itself; removing the alpha or
           RGB flag would let GIMP flatten or convert before the writer sees the pixels. */
        exported = gimp_export_image(&image, &drawable, "GRP",
                                     GIMP_EXPORT_CAN_HANDLE_INDEXED | GIMP_EXPORT_CAN_HANDLE_RGB |
                                         GIMP_EXPORT_CAN_HANDLE_GRAY | GIMP_EXPORT_CAN_HANDLE_ALPHA);
        /* Nothing needs freeing on cancel: no copy was handed over and error is unset. */
        if (exported == GIMP_EXPORT_CANCEL)
            return GIMP_PDB_CANCEL;
    }
    const gboolean done = GrpExportImage(filename, image, drawable, Interactive(mode), error);
    if (done && exported == GIMP_EXPORT_EXPORT && merged)
        g_message(_("%s: the GRP file was written from a copy of the image with its layers merged; "
                    "the image itself is unchanged."),
                  gimp_filename_to_utf8(filename));
    /* The copy belongs to this function and is deleted whether or not the write succeeded, but not
       before GrpExportImage has read its pixels. */
    if (exported == GIMP_EXPORT_EXPORT)
        gimp_image_delete(image);
    return done ? GIMP_PDB_SUCCESS : GIMP_PDB_EXECUTION_ERROR;
}

static void Run(const gchar *name, gint nparams, const GimpParam *param, gint *nreturn_vals,
                GimpParam **return_vals)
{
    /* The array must outlive this call, as libgimp reads it after the return. */
    static GimpParam values[2];
    GError *error = NULL;
    GimpPDBStatusType status = GIMP_PDB_CALLING_ERROR;
    *nreturn_vals = 1;
    *return_vals = values;
    /* Texts are bound before dispatch so that errors and progress messages come out translated.
       GEGL is not started here: GrpLoadImage does that after decoding and GrpExportImage before
       reading pixels. */
    GrpInitI18n();

    if (g_strcmp0(name, GRP_LOAD_PROC) == 0)
        status = RunLoad(nparams, param, values, nreturn_vals, &error);
    else if (g_strcmp0(name, GRP_EXPORT_PROC) == 0)
        status = RunExport(nparams, param, &error);

    /* A failed call leaves slot 1 unused, so the message can go there. A calling error has no
       message and returns one value. */
    if (status != GIMP_PDB_SUCCESS && error != NULL) {
        *nreturn_vals = 2;
        values[1].type = GIMP_PDB_STRING;
        values[1].data.d_string = error->message;
    }
    values[0].type = GIMP_PDB_STATUS;
    values[0].data.d_status = status;
}
