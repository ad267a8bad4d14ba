/* The GIMP 2.10 file plug-in for GRP images: registers the load and export
 * procedures and runs them, from the menus or in batch mode. */
#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include "grp_gimp.h"

/* Connects GIMP 2.10 to the GRP reader and writer. GIMP starts the program to learn its
   procedures, which Query answers, and to do a job, when Run picks RunLoad or RunExport by
   procedure name. Parameters are read by position, so Query's tables and the indices in those two
   functions must stay in step. An export from the menus first goes through GIMP's conversion to an
   indexed copy, which is deleted afterwards; in batch mode the drawable is passed on as given.
   Results return through one static array with the status first. */
static void Query(void);
static void Run(const gchar *name, gint nparams, const GimpParam *param, gint *nreturn_vals,
                GimpParam **return_vals);

/* The slots are init, quit, query and run. MAIN() refers to this table by name, so the name cannot
   change. */
const GimpPlugInInfo PLUG_IN_INFO = {NULL, NULL, Query, Run};

MAIN()

static void Query(void)
{
    /* RunLoad reads run-mode at index 0 and filename at index 1; raw-filename is declared for
       GIMP's file procedures but not read. */
    static const GimpParamDef loadArgs[] = {
        {GIMP_PDB_INT32, "run-mode", "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
        {GIMP_PDB_STRING, "filename", "The name of the file to load"},
        {GIMP_PDB_STRING, "raw-filename", "The name entered"},
    };
    static const GimpParamDef loadReturns[] = {
        {GIMP_PDB_IMAGE, "image", "Output image"},
    };
    static const GimpParamDef exportArgs[] = {
        {GIMP_PDB_INT32, "run-mode", "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
        {GIMP_PDB_IMAGE, "image", "Input image"},
        {GIMP_PDB_DRAWABLE, "drawable", "Drawable to export: indexed, without alpha"},
        {GIMP_PDB_STRING, "filename", "The name of the file to export the image in"},
        {GIMP_PDB_STRING, "raw-filename", "The name entered"},
    };

    /* Install the procedure before registering its handlers: they find it by name among those
       already installed. */
    gimp_install_procedure(GRP_LOAD_PROC, "Loads GRP images",
                           "Opens a GRP image (an SZDD-compressed 8-bit palettised picture) as an "
                           "indexed image: its 256-entry palette as the colormap and one layer of "
                           "its indices. A cut stream opens with the pixels it lacks at index 0.",
                           "The Tesmora developers", "The Tesmora developers", "2026", "GRP image",
                           NULL, GIMP_PLUGIN, G_N_ELEMENTS(loadArgs), G_N_ELEMENTS(loadReturns),
                           loadArgs, loadReturns);
    gimp_register_file_handler_mime(GRP_LOAD_PROC, "image/x-grp");
    /* The magic is written as triples of offset, type and value: SZDD at byte 0 and GRP at byte
       15. */
    gimp_register_magic_load_handler(GRP_LOAD_PROC, "grp", "", "0,string,SZDD,15,string,GRP");

    gimp_install_procedure(GRP_EXPORT_PROC, "Exports GRP images",
                           "Writes an indexed image as a GRP file: its indices as they are and its "
                           "colormap, padded to 256 entries with black. From the menus GIMP offers "
                           "to convert RGB and grey images to indexed first; in batch mode convert "
                           "them yourself (gimp-image-convert-indexed).",
                           "The Tesmora developers", "The Tesmora developers", "2026", "GRP image",
                           "INDEXED, RGB, GRAY", GIMP_PLUGIN, G_N_ELEMENTS(exportArgs), 0,
                           exportArgs, NULL);
    gimp_register_file_handler_mime(GRP_EXPORT_PROC, "image/x-grp");
    gimp_register_save_handler(GRP_EXPORT_PROC, "grp", "");
}

/* Running with the last values counts as interactive too, since it also comes from the menus. */
static gboolean Interactive(GimpRunMode mode)
{
    return mode == GIMP_RUN_INTERACTIVE || mode == GIMP_RUN_WITH_LAST_VALS;
}

static GimpPDBStatusType RunLoad(gint nparams, const GimpParam *param, GimpParam *values,
                                 gint *nvalues, GError **error)
{
    if (nparams < 2)
        return GIMP_PDB_CALLING_ERROR;
    const gint32 image =
        GrpLoadImage(param[1].data.d_string, Interactive(param[0].data.d_int32), error);
    /* On failure *nvalues stays at 1, which leaves slot 1 free for Run to put the error text in. */
    if (image == -1)
        return GIMP_PDB_EXECUTION_ERROR;
    *nvalues = 2;
    values[1].type = GIMP_PDB_IMAGE;
    values[1].data.d_image = image;
    return GIMP_PDB_SUCCESS;
}

/* GIMP 2.10 converts a copy for the export without asking: the user is told what it changed. */
static gchar *DescribeConversion(gint32 image, gint32 drawable)
{
    gint layers = 0;
    g_free(gimp_image_get_layers(image, &layers));
    /* Three independent tests, one for each change GIMP would make. A single indexed layer without
       alpha fails them all and gives NULL, so no message is shown. */
    const gboolean converted = gimp_image_base_type(image) != GIMP_INDEXED;
    const gboolean flattened = gimp_drawable_has_alpha(drawable);
    const gboolean merged = layers > 1;
    if (!converted && !flattened && !merged)
        return NULL;
    GString *text = g_string_new("The GRP file was written from a copy of the image that GIMP ");
    if (converted)
        g_string_append(text, "converted to indexed with its default settings (an optimum palette "
                              "of up to 256 colours, no dithering)");
    /* The comma depends on what was written before. An RGB image with three layers and no alpha
       reads "converted to indexed ..., merged into one layer; the image itself is unchanged.",
       then the hint about the palette. */
    if (merged)
        g_string_append_printf(text, "%smerged into one layer", converted ? ", " : "");
    if (flattened)
        g_string_append_printf(text, "%sflattened (a GRP file holds no transparency)",
                               converted || merged ? ", " : "");
    g_string_append(text, "; the image itself is unchanged.");
    if (converted)
        g_string_append(text, " To choose the palette, convert the image first with "
                              "Image > Mode > Indexed.");
    /* The GString shell is freed and its text handed over; RunExport frees it. */
    return g_string_free(text, FALSE);
}

static GimpPDBStatusType RunExport(gint nparams, const GimpParam *param, GError **error)
{
    if (nparams < 4)
        return GIMP_PDB_CALLING_ERROR;
    const GimpRunMode mode = param[0].data.d_int32;
    const gchar *filename = param[3].data.d_string;
    gint32 image = param[1].data.d_int32;
    gint32 drawable = param[2].data.d_int32;
    GimpExportReturn exported = GIMP_EXPORT_IGNORE;
    gchar *conversion = NULL;
    /* From the menus GIMP's own export conversions make an indexed copy, as for every format. */
    if (Interactive(mode)) {
        gimp_ui_init(GRP_PLUG_IN_BINARY, FALSE);
        /* Describe the image before the export call, which may replace both ids with those of the
           converted copy, where the changes no longer show. */
        conversion = DescribeConversion(image, drawable);
        exported = gimp_export_image(&image, &drawable, "GRP", GIMP_EXPORT_CAN_HANDLE_INDEXED);
        if (exported == GIMP_EXPORT_CANCEL) {
            g_free(conversion);
            return GIMP_PDB_CANCEL;
        }
    }
    const gboolean done = GrpExportImage(filename, image, drawable, Interactive(mode), error);
    /* The message needs a copy that was really made and a file that was really written. In batch
       mode exported stays GIMP_EXPORT_IGNORE, so nothing is said. */
    if (done && exported == GIMP_EXPORT_EXPORT && conversion != NULL)
        g_message("%s: %s", gimp_filename_to_utf8(filename), conversion);
    /* After GIMP_EXPORT_EXPORT, image names the temporary copy. With any other result it is still
       the caller's image and must not be deleted. */
    if (exported == GIMP_EXPORT_EXPORT)
        gimp_image_delete(image);
    g_free(conversion);
    return done ? GIMP_PDB_SUCCESS : GIMP_PDB_EXECUTION_ERROR;
}

static void Run(const gchar *name, gint nparams, const GimpParam *param, gint *nreturn_vals,
                GimpParam **return_vals)
{
    /* Static because libgimp reads the array after Run has returned. */
    static GimpParam values[2];
    GError *error = NULL;
    /* This status stands for an unknown procedure name, and for too few parameters; error is then
       NULL and the status goes back alone. */
    GimpPDBStatusType status = GIMP_PDB_CALLING_ERROR;
    *nreturn_vals = 1;
    *return_vals = values;
    gegl_init(NULL, NULL);

    if (g_strcmp0(name, GRP_LOAD_PROC) == 0)
        status = RunLoad(nparams, param, values, nreturn_vals, &error);
    else if (g_strcmp0(name, GRP_EXPORT_PROC) == 0)
        status = RunExport(nparams, param, &error);

    if (status != GIMP_PDB_SUCCESS && error != NULL) {
        *nreturn_vals = 2;
        values[1].type = GIMP_PDB_STRING;
        /* The text is borrowed from error, so error must not be freed before GIMP has sent the
           values. */
        values[1].data.d_string = error->message;
    }
    values[0].type = GIMP_PDB_STATUS;
    values[0].data.d_status = status;
}
