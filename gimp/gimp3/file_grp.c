/* The GIMP 3 file plug-in for GRP images (libgimp-3.0): a GimpPlugIn that
 * registers the load and export procedures and runs them, from the menus or
 * in batch mode. */
#include <libgimp/gimp.h>

#include "grp_gimp.h"
#include "grp_i18n.h"
#include "grp_names.h"

/* Presents the GRP loader and exporter to GIMP 3 as a GimpPlugIn subclass. The class hooks give
   GIMP the procedure names, build each procedure on request and bind the translations; the
   procedures then call back into Load and Export. Load turns a decoded file into an image. Export
   lets GIMP merge layers into a copy, writes the first layer and deletes the copy. */
#define GRP_TYPE_PLUG_IN (grp_plug_in_get_type())
G_DECLARE_FINAL_TYPE(GrpPlugIn, grp_plug_in, GRP, PLUG_IN, GimpPlugIn)

struct _GrpPlugIn {
    /* GObject needs the parent first, so that a pointer to this struct is also a valid GimpPlugIn
       pointer. */
    GimpPlugIn parent_instance;
};

/* This generates grp_plug_in_get_type and calls grp_plug_in_class_init and grp_plug_in_init by
   those exact names, so they cannot be renamed alone. */
G_DEFINE_TYPE(GrpPlugIn, grp_plug_in, GIMP_TYPE_PLUG_IN)

GIMP_MAIN(GRP_TYPE_PLUG_IN)

static gboolean Interactive(GimpRunMode mode)
{
    /* A repeat with the last values is treated like a first run from the menus: progress shows and
       transparency may be blended. */
    return mode == GIMP_RUN_INTERACTIVE || mode == GIMP_RUN_WITH_LAST_VALS;
}

static GimpValueArray *Load(GimpProcedure *procedure, GimpRunMode mode, GFile *file, GimpMetadata *metadata,
                            GimpMetadataLoadFlags *flags, GimpProcedureConfig *config, gpointer data)
{
    (void)flags;
    (void)metadata;
    (void)config;
    (void)data;
    GError *error = NULL;
    const gchar *path = g_file_peek_path(file);
    /* The path is NULL for a file that has no local path; the decoder is then not called. */
    GimpImage *image = path != NULL ? GrpLoadImage(path, Interactive(mode), &error) : NULL;
    /* The return values take over error, so it is not freed here. */
    if (image == NULL)
        return gimp_procedure_new_return_values(procedure, GIMP_PDB_EXECUTION_ERROR, error);
    GimpValueArray *values = gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, NULL);
    /* Index 0 already holds the status; the image is the first value after it. */
    GIMP_VALUES_SET_IMAGE(values, 1, image);
    return values;
}

static GimpValueArray *Export(GimpProcedure *procedure, GimpRunMode mode, GimpImage *image, GFile *file,
                              GimpExportOptions *options, GimpMetadata *metadata, GimpProcedureConfig *config,
                              gpointer data)
{
    (void)metadata;
    (void)config;
    (void)data;
    GError *error = NULL;
    const gchar *path = g_file_peek_path(file);
    /* Colours and transparency are the library's to pack: GIMP's export only
     * merges the layers, into a copy, without asking. */
    GList *before = gimp_image_list_layers(image);
    /* Count before the next step, which may make image point to a copy with its layers already
       merged. */
    const gboolean merged = g_list_length(before) > 1;
    g_list_free(before);
    /* The options carry the capabilities set in CreateProcedure. Layers are not among them, so an
       image with three layers comes back as GIMP_EXPORT_EXPORT with a merged copy in image. */
    const GimpExportReturn exported = gimp_export_options_get_image(options, &image);
    GList *layers = gimp_image_list_layers(image);
    gboolean done = FALSE;
    /* An image without layers has nothing to write and ends as an execution error. */
    if (path != NULL && layers != NULL)
        done = GrpExportImage(path, image, GIMP_DRAWABLE(layers->data), Interactive(mode), &error);
    if (done && exported == GIMP_EXPORT_EXPORT && merged) {
        gchar *name = g_filename_display_name(path);
        g_message(_("%s: the GRP file was written from a copy of the image with its layers merged; "
                    "the image itself is unchanged."),
                  name);
        g_free(name);
    }
    /* Frees the list but not the layers, which belong to the image. */
    g_list_free(layers);
    /* Delete only the copy: without GIMP_EXPORT_EXPORT, image is still the user's own. */
    if (exported == GIMP_EXPORT_EXPORT)
        gimp_image_delete(image);
    return gimp_procedure_new_return_values(procedure, done ? GIMP_PDB_SUCCESS : GIMP_PDB_EXECUTION_ERROR, error);
}

static GList *QueryProcedures(GimpPlugIn *plug_in)
{
    (void)plug_in;
    /* GIMP frees the list together with its strings, hence the duplicates. Each name listed here
       needs a branch in CreateProcedure. */
    return g_list_append(g_list_append(NULL, g_strdup(GRP_LOAD_PROC)), g_strdup(GRP_EXPORT_PROC));
}

static GimpProcedure *CreateProcedure(GimpPlugIn *plug_in, const gchar *name)
{
    GimpProcedure *procedure = NULL;
    if (g_strcmp0(name, GRP_LOAD_PROC) == 0) {
        procedure = gimp_load_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN, Load, NULL, NULL);
        gimp_procedure_set_menu_label(procedure, _("GRP image"));
        gimp_procedure_set_documentation(
            procedure, "Loads GRP images",
            "Opens a GRP image (an SZDD-compressed 8-bit palettised picture) as an indexed image: its "
            "256-entry palette as the colormap and one layer of its indices. A cut stream opens with the "
            "pixels it lacks at index 0.",
            name);
        gimp_file_procedure_set_magics(GIMP_FILE_PROCEDURE(procedure), GRP_MAGICS);
    } else if (g_strcmp0(name, GRP_EXPORT_PROC) == 0) {
        /* FALSE tells GIMP not to handle metadata for this export; Export ignores the metadata
           argument too. */
        procedure = gimp_export_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN, FALSE, Export, NULL, NULL);
        gimp_procedure_set_image_types(procedure, "INDEXED, RGB, GRAY");
        gimp_procedure_set_menu_label(procedure, _("GRP image"));
        gimp_procedure_set_documentation(
            procedure, "Exports GRP images",
            "Writes an image as a GRP file: an indexed one with its indices as they are and its colormap, "
            "padded to 256 entries with black; a grey one with its levels over the grey ramp; an RGB one of "
            "at most 256 colours packed exactly, each colour one palette entry in the order the colours first "
            "appear. More colours are refused with their count (convert to indexed first); pixels that are "
            "not opaque are refused in batch mode and blended onto the background colour from the menus, "
            "with a message. Layers are merged into a copy.",
            name);
        /* These flags decide what GIMP converts before Export sees the image. With RGB, grey and
           alpha accepted, packing colours and blending are left to GrpWriteFile. */
        gimp_export_procedure_set_capabilities(GIMP_EXPORT_PROCEDURE(procedure),
                                               GIMP_EXPORT_CAN_HANDLE_INDEXED | GIMP_EXPORT_CAN_HANDLE_RGB |
                                                   GIMP_EXPORT_CAN_HANDLE_GRAY | GIMP_EXPORT_CAN_HANDLE_ALPHA,
                                               NULL, NULL, NULL);
    } else {
        return NULL;
    }
    /* Both branches made file procedures, so the casts below hold for either; an unknown name has
       already returned NULL. */
    gimp_procedure_set_attribution(procedure, "The Tesmora developers", "The Tesmora developers", "2026");
    gimp_file_procedure_set_mime_types(GIMP_FILE_PROCEDURE(procedure), GRP_MIME_TYPE);
    gimp_file_procedure_set_extensions(GIMP_FILE_PROCEDURE(procedure), GRP_EXTENSIONS);
    gimp_file_procedure_set_format_name(GIMP_FILE_PROCEDURE(procedure), "GRP");
    return procedure;
}

/* The catalogues may be beside the binary or in the system's folder, which
 * GIMP's own lookup (a folder below the plug-in's) cannot name: the plug-in
 * binds its domain itself and tells GIMP to leave it. */
static gboolean SetI18n(GimpPlugIn *plug_in, const gchar *procedure, gchar **domain, gchar **folder)
{
    (void)plug_in;
    (void)procedure;
    (void)domain;
    (void)folder;
    GrpInitI18n();
    /* FALSE makes GIMP ignore domain and folder, so they can stay unset. */
    return FALSE;
}

static void grp_plug_in_class_init(GrpPlugInClass *klass)
{
    GimpPlugInClass *plug_in = GIMP_PLUG_IN_CLASS(klass);
    /* GIMP calls these hooks, first for the names and then once for each procedure it needs. */
    plug_in->query_procedures = QueryProcedures;
    plug_in->create_procedure = CreateProcedure;
    plug_in->set_i18n = SetI18n;
}

/* G_DEFINE_TYPE requires this function, though an instance has no state of its own to set up. */
static void grp_plug_in_init(GrpPlugIn *self)
{
    (void)self;
}
