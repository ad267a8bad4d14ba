// The gdk-pixbuf loader for GRP pictures, on the library's streaming decoder:
// the bytes a program streams in are never gathered. The size is told as soon
// as the head has come; each row is written into the pixbuf as the stream
// makes it and announced with one area_updated for the rows of each chunk. At
// the size the program prepared (gdk_pixbuf_new_from_file_at_size, the
// thumbnailer) the rows are folded into the smaller picture as they come, so
// that memory follows the thumbnail; in full within the library's limits.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstdio>
#include <cstring>

#include "loader_limits.h"
#include "messages.h"
#include "tesmora/tesmora.h"

namespace {

// Chunks that fit are gathered, up to kGathered bytes, before the decoder
// sees them: a program that streams byte by byte pays a copy a byte, not a
// call of the decoder, and its rows come at most that many bytes later.
constexpr size_t kGathered = 4096;

struct GrpContext {
    GdkPixbufModuleSizeFunc sizeFunc;
    GdkPixbufModulePreparedFunc preparedFunc;
    GdkPixbufModuleUpdatedFunc updatedFunc;
    gpointer userData;
    tesmora_stream* stream;
    gint width;            // the size asked for, once the head is known
    gint height;
    GdkPixbuf* pixbuf;     // made with the first row, once the limits have judged the size
    gint firstNew;         // rows from here on are not yet announced
    gint rowsMade;
    GError* pending;       // an error found inside a call of the decoder
    bool failed;           // an error was reported: later calls change nothing
    size_t gatheredLength;
    guchar gathered[kGathered];  // small chunks not yet fed
};

void SetStatusError(tesmora_status status, const tesmora_info* info, GError** error) {
    char text[256];
    ExplainStatus(status, info, text, sizeof text);
    const int code = status == TESMORA_ERR_NO_MEMORY ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY
                                                     : GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, text);
}

// The head: the program chooses the size; an empty picture, or a program that
// only wanted the size (0 x 0), ends the load here.
int OnHead(void* data, const tesmora_info* info, uint32_t* width_ret, uint32_t* height_ret) {
    auto* context = static_cast<GrpContext*>(data);
    if ((info->flags & TESMORA_INFO_EMPTY) != 0) {
        char text[256];
        ExplainStatus(TESMORA_OK, info, text, sizeof text);
        g_set_error(&context->pending, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "%s: %s", text,
                    Translate(N_("a picture without pixels")));
        return 0;
    }
    // Wider than a gint: only a smaller size can be asked for.
    gint width = info->width > G_MAXINT ? G_MAXINT : static_cast<gint>(info->width);
    gint height = info->height > G_MAXINT ? G_MAXINT : static_cast<gint>(info->height);
    if (context->sizeFunc != nullptr) {
        context->sizeFunc(&width, &height, context->userData);
        if (width <= 0 || height <= 0) {
            g_set_error_literal(&context->pending, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                                Translate(N_("loading stopped after the size")));
            return 0;
        }
    }
    context->width = width;
    context->height = height;
    *width_ret = static_cast<uint32_t>(width);
    *height_ret = static_cast<uint32_t>(height);
    return 1;
}

// The pixbuf, once the decoder has judged the size within its limits.
bool MakePixbuf(GrpContext* context) {
    context->pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, context->width, context->height);
    if (context->pixbuf == nullptr) {
        char text[256];
        ExplainStatus(TESMORA_ERR_NO_MEMORY, nullptr, text, sizeof text);
        gchar* room = g_strdup_printf(Translate(N_("no room for %lu x %lu pixels")),
                                      static_cast<unsigned long>(context->width),
                                      static_cast<unsigned long>(context->height));
        g_set_error(&context->pending, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "%s: %s", text, room);
        g_free(room);
        return false;
    }
    // No fill: every row is written before it is announced.
    if (context->preparedFunc != nullptr) context->preparedFunc(context->pixbuf, nullptr, context->userData);
    return true;
}

void OnRow(void* data, uint32_t y, const void* pixels, size_t length) {
    auto* context = static_cast<GrpContext*>(data);
    if (context->pending != nullptr) return;
    if (context->pixbuf == nullptr && !MakePixbuf(context)) return;
    guchar* row = gdk_pixbuf_get_pixels(context->pixbuf) +
                  static_cast<size_t>(y) * static_cast<size_t>(gdk_pixbuf_get_rowstride(context->pixbuf));
    std::memcpy(row, pixels, length);
    context->rowsMade = static_cast<gint>(y) + 1;
}

// The rows made since the last announcement, in one area.
void Announce(GrpContext* context) {
    if (context->pixbuf == nullptr || context->rowsMade == context->firstNew) return;
    if (context->updatedFunc != nullptr)
        context->updatedFunc(context->pixbuf, 0, context->firstNew, context->width,
                             context->rowsMade - context->firstNew, context->userData);
    context->firstNew = context->rowsMade;
}

// Later calls change nothing; nothing more is gathered either.
void MarkFailed(GrpContext* context) {
    context->failed = true;
    context->gatheredLength = kGathered;
}

// After a call of the decoder: its verdict, or an error of our own found inside it.
bool Settle(GrpContext* context, tesmora_status status, const tesmora_info* info, GError** error) {
    if (context->pending != nullptr) {
        g_propagate_error(error, context->pending);
        context->pending = nullptr;
        MarkFailed(context);
        return false;
    }
    if (status != TESMORA_OK) {
        SetStatusError(status, info, error);
        MarkFailed(context);
        return false;
    }
    Announce(context);
    return true;
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError** error) {
    auto* context = static_cast<GrpContext*>(g_try_malloc0(sizeof(GrpContext)));
    if (context == nullptr) {
        SetStatusError(TESMORA_ERR_NO_MEMORY, nullptr, error);
        return nullptr;
    }
    context->sizeFunc = sizeFunc;
    context->preparedFunc = preparedFunc;
    context->updatedFunc = updatedFunc;
    context->userData = userData;
    const tesmora_options limits = LoaderOptions();  // TESMORA_MAX_PIXELS, or the library's
    tesmora_stream_options settings{};
    settings.struct_size = sizeof settings;
    settings.format = TESMORA_FORMAT_RGB8;
    settings.head = OnHead;
    settings.row = OnRow;
    settings.context = context;
    const tesmora_status status = tesmora_stream_create(&limits, &settings, &context->stream);
    if (status != TESMORA_OK) {
        SetStatusError(status, nullptr, error);
        g_free(context);
        return nullptr;
    }
    return context;
}

// Calls after an error change nothing: gdk-pixbuf keeps the first error.
gboolean FailedEarlier(GError** error) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, Translate(N_("loading failed earlier")));
    return FALSE;
}

// Feeds `size` bytes to the decoder and announces the rows they made.
bool Feed(GrpContext* context, const guchar* buf, size_t size, GError** error) {
    const tesmora_status status = tesmora_stream_feed(context->stream, buf, size);
    if (status == TESMORA_OK && context->pending == nullptr) {
        Announce(context);
        return true;
    }
    // The library's sentence needs the numbers the verdict names.
    tesmora_info info{};
    info.struct_size = sizeof info;
    tesmora_stream_finish(context->stream, &info);
    return Settle(context, status, &info, error);
}

bool FeedGathered(GrpContext* context, GError** error) {
    const size_t length = context->gatheredLength;
    context->gatheredLength = 0;
    return length == 0 || Feed(context, context->gathered, length, error);
}

// Everything but a small chunk that fits: the calls of the decoder, kept out
// of the common path so that it stays a copy.
__attribute__((noinline)) gboolean LoadSlowly(GrpContext* context, const guchar* buf, guint size, GError** error) {
    if (context->failed) return FailedEarlier(error);
    if (size < kGathered) {
        if (size > kGathered - context->gatheredLength && !FeedGathered(context, error)) return FALSE;
        std::memcpy(context->gathered + context->gatheredLength, buf, size);
        context->gatheredLength += size;
        if (context->gatheredLength < kGathered) return TRUE;
        return FeedGathered(context, error) ? TRUE : FALSE;
    }
    return FeedGathered(context, error) && Feed(context, buf, size, error) ? TRUE : FALSE;
}

gboolean LoadIncrement(gpointer data, const guchar* buf, guint size, GError** error) {
    auto* context = static_cast<GrpContext*>(data);
    const size_t have = context->gatheredLength;
    // A program streaming byte by byte: one byte kept; the gathered bytes never
    // fill up here (nor after a failure, which marks them full).
    if (size == 1 && have + 1 < kGathered) {
        context->gathered[have] = *buf;
        context->gatheredLength = have + 1;
        return TRUE;
    }
    return LoadSlowly(context, buf, size, error);
}

gboolean StopLoad(gpointer data, GError** error) {
    auto* context = static_cast<GrpContext*>(data);
    gboolean ok;
    if (context->failed) {
        ok = FailedEarlier(error);
    } else if (!FeedGathered(context, error)) {
        ok = FALSE;
    } else {
        tesmora_info info{};
        info.struct_size = sizeof info;
        const tesmora_status status = tesmora_stream_finish(context->stream, &info);
        ok = Settle(context, status, &info, error) ? TRUE : FALSE;
    }
    tesmora_stream_destroy(context->stream);
    if (context->pending != nullptr) g_error_free(context->pending);
    if (context->pixbuf != nullptr) g_object_unref(context->pixbuf);
    g_free(context);
    return ok;
}

// A reference of the load's own: the rows a cut stream did not reach are
// made when the load stops, which drops the context's.
void KeepPixbuf(GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer data) {
    *static_cast<GdkPixbuf**>(data) = GDK_PIXBUF(g_object_ref(pixbuf));
}

// A whole file (gdk_pixbuf_new_from_file): the same decoder, fed from the
// file in large pieces, and the file read no further once every row is made:
// the bytes behind the last pixel are not needed (gdk-pixbuf's own loop would
// read a file of zeros behind a picture to its end).
GdkPixbuf* LoadFile(FILE* file, GError** error) {
    constexpr size_t kPiece = 65536;
    GdkPixbuf* made = nullptr;
    auto* context = static_cast<GrpContext*>(BeginLoad(nullptr, KeepPixbuf, nullptr, &made, error));
    if (context == nullptr) return nullptr;
    auto* piece = static_cast<guchar*>(g_try_malloc(kPiece));
    bool ok = piece != nullptr;
    if (!ok) SetStatusError(TESMORA_ERR_NO_MEMORY, nullptr, error);
    while (ok && !(context->pixbuf != nullptr && context->rowsMade == context->height)) {
        const size_t got = fread(piece, 1, kPiece, file);
        if (got == 0) break;  // the end, or a failed read: the verdict judges what came
        ok = LoadSlowly(context, piece, static_cast<guint>(got), error) == TRUE;
    }
    g_free(piece);
    if (ok)
        ok = StopLoad(context, error) == TRUE;
    else
        StopLoad(context, nullptr);
    if (!ok && made != nullptr) {
        g_object_unref(made);
        made = nullptr;
    }
    return made;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
    module->load = LoadFile;
    module->begin_load = BeginLoad;
    module->stop_load = StopLoad;
    module->load_increment = LoadIncrement;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
    // "SZDD" at 0 and the letters "GRP" right after the header and the first flag byte.
    static GdkPixbufModulePattern signature[] = {
        {const_cast<char*>("SZDDxxxxxxxxxxxGRP"), const_cast<char*>("    xxxxxxxxxxx   "), 100},
        {nullptr, nullptr, 0},
    };
    static const gchar* mimeTypes[] = {"image/x-grp", nullptr};
    static const gchar* extensions[] = {"grp", nullptr};
    info->name = const_cast<gchar*>("grp");
    info->signature = signature;
    info->description = const_cast<gchar*>("GRP image");
    info->mime_types = const_cast<gchar**>(mimeTypes);
    info->extensions = const_cast<gchar**>(extensions);
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = const_cast<gchar*>("MIT");
}

}  // extern "C"
