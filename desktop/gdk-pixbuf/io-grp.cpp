// The gdk-pixbuf loader for GRP pictures: gathers the bytes a program streams
// in, judges the first bytes before taking more, tells the size as soon as the
// head has arrived, and decodes into the pixbuf's own rows when the stream
// ends: at the size the program prepared (gdk_pixbuf_new_from_file_at_size,
// the thumbnailer) through the library's scaled decode, whose memory follows
// the thumbnail, or in full within the library's limits.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstring>

#include "loader_limits.h"
#include "messages.h"
#include "tesmora/tesmora.h"

namespace {

// The first look for the head waits for this much: a head stored as literals fits.
constexpr size_t kFirstLook = 1024;
// Enough to judge whether the file can be a GRP at all, as the library counts it.
constexpr size_t kJudgedPrefix = TESMORA_VERDICT_BYTES;

struct GrpContext {
    GdkPixbufModuleSizeFunc sizeFunc;
    GdkPixbufModulePreparedFunc preparedFunc;
    GdkPixbufModuleUpdatedFunc updatedFunc;
    gpointer userData;
    guchar* data;          // every byte given so far
    size_t length;
    size_t capacity;
    size_t nextLook;       // look at the gathered bytes again once this many have come
    bool prefixJudged;     // the first bytes can be a GRP
    GdkPixbuf* pixbuf;     // made once the head is known, at the size asked
    bool scaled;           // the size asked is not the picture's
    bool failed;           // an error was reported: later calls change nothing
};

void SetStatusError(tesmora_status status, const tesmora_info* info, GError** error) {
    char text[256];
    ExplainStatus(status, info, text, sizeof text);
    const int code = status == TESMORA_ERR_NO_MEMORY ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY
                                                     : GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, text);
}

bool Fail(GrpContext* context, tesmora_status status, const tesmora_info* info, GError** error) {
    context->failed = true;
    SetStatusError(status, info, error);
    return false;
}

bool Append(GrpContext* context, const guchar* buf, size_t size, GError** error) {
    if (size > context->capacity - context->length) {
        size_t capacity = context->capacity ? context->capacity : 4096;
        while (capacity - context->length < size) {
            if (capacity > G_MAXSIZE / 2) return Fail(context, TESMORA_ERR_NO_MEMORY, nullptr, error);
            capacity *= 2;
        }
        auto* grown = static_cast<guchar*>(g_try_realloc(context->data, capacity));
        if (grown == nullptr) return Fail(context, TESMORA_ERR_NO_MEMORY, nullptr, error);
        context->data = grown;
        context->capacity = capacity;
    }
    std::memcpy(context->data + context->length, buf, size);
    context->length += size;
    return true;
}

// The picture as far as the bytes so far tell: the head, without the count
// and without the limits, which judge what is decoded, not what is declared.
tesmora_status ReadHead(const GrpContext* context, tesmora_info* info) {
    tesmora_options options{};
    options.struct_size = sizeof options;
    options.judge = TESMORA_JUDGE_PICTURE;
    options.max_width = options.max_height = options.max_pixels = options.max_unreached_bytes = TESMORA_NO_LIMIT;
    info->struct_size = sizeof *info;
    return tesmora_read_info(context->data, context->length, &options, info);
}

// A file whose first bytes are no GRP is refused before any more is read.
bool JudgePrefix(GrpContext* context, GError** error) {
    context->prefixJudged = true;
    tesmora_options options{};
    options.struct_size = sizeof options;
    options.judge = TESMORA_JUDGE_CONTAINER;
    tesmora_info info{};
    info.struct_size = sizeof info;
    const size_t length = context->length < kJudgedPrefix ? context->length : kJudgedPrefix;
    const tesmora_status status = tesmora_read_info(context->data, length, &options, &info);
    if (status == TESMORA_ERR_NO_CONTAINER || status == TESMORA_ERR_NOT_GRP) return Fail(context, status, &info, error);
    return true;
}

// The verdict of the decode to come, from the library, before the pixbuf is
// made: a call with no buffer stops at the limits or asks for the buffer.
tesmora_status JudgeDecode(const GrpContext* context, int width, int height, tesmora_info* info) {
    info->struct_size = sizeof *info;
    const tesmora_options limits = LoaderOptions();
    const tesmora_status status =
        context->scaled ? tesmora_decode_scaled(context->data, context->length, &limits, TESMORA_FORMAT_RGB8,
                                                static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0,
                                                nullptr, 0, info)
                        : tesmora_decode(context->data, context->length, &limits, TESMORA_FORMAT_RGB8, 0, 0, nullptr,
                                         0, info);
    return status == TESMORA_ERR_BUFFER_SIZE ? TESMORA_OK : status;
}

// Makes the pixbuf for the picture `info` describes, at the size the program
// asks for, and hands it to the program.
bool Prepare(GrpContext* context, const tesmora_info& info, GError** error) {
    if ((info.flags & TESMORA_INFO_EMPTY) != 0) {
        char text[256];
        ExplainStatus(TESMORA_OK, &info, text, sizeof text);
        context->failed = true;
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "%s: %s", text,
                    Translate(N_("a picture without pixels")));
        return false;
    }
    // Wider than a gint: only a smaller size can be asked for.
    gint width = info.width > G_MAXINT ? G_MAXINT : static_cast<gint>(info.width);
    gint height = info.height > G_MAXINT ? G_MAXINT : static_cast<gint>(info.height);
    if (context->sizeFunc != nullptr) {
        context->sizeFunc(&width, &height, context->userData);
        // A program that only wanted the size says so with 0 x 0.
        if (width <= 0 || height <= 0) {
            context->failed = true;
            g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                                Translate(N_("loading stopped after the size")));
            return false;
        }
    }
    context->scaled = static_cast<guint32>(width) != info.width || static_cast<guint32>(height) != info.height;
    tesmora_info judged{};
    const tesmora_status status = JudgeDecode(context, width, height, &judged);
    if (status != TESMORA_OK) return Fail(context, status, &judged, error);
    context->pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    if (context->pixbuf == nullptr) {
        char text[256];
        ExplainStatus(TESMORA_ERR_NO_MEMORY, nullptr, text, sizeof text);
        context->failed = true;
        gchar* room = g_strdup_printf(Translate(N_("no room for %lu x %lu pixels")), static_cast<unsigned long>(width),
                                      static_cast<unsigned long>(height));
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "%s: %s", text, room);
        g_free(room);
        return false;
    }
    // No fill: the decode writes every pixel (palette entry 0 where a cut
    // stream ends), and until then the area is not yet updated.
    if (context->preparedFunc != nullptr) context->preparedFunc(context->pixbuf, nullptr, context->userData);
    return true;
}

bool Decode(GrpContext* context, GError** error) {
    tesmora_info info{};
    info.struct_size = sizeof info;
    GdkPixbuf* pixbuf = context->pixbuf;
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const size_t stride = static_cast<size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const size_t size = gdk_pixbuf_get_byte_length(pixbuf);
    const tesmora_options limits = LoaderOptions();
    const tesmora_status status =
        context->scaled
            ? tesmora_decode_scaled(context->data, context->length, &limits, TESMORA_FORMAT_RGB8,
                                    static_cast<uint32_t>(width), static_cast<uint32_t>(height), stride, pixels, size,
                                    &info)
            : tesmora_decode(context->data, context->length, &limits, TESMORA_FORMAT_RGB8, 0, stride, pixels, size,
                             &info);
    if (status != TESMORA_OK) return Fail(context, status, &info, error);
    if (context->updatedFunc != nullptr) context->updatedFunc(pixbuf, 0, 0, width, height, context->userData);
    return true;
}

// Hands the program the size as soon as the head has come. Only a verdict of
// OK is taken early: a file still arriving looks cut.
bool Look(GrpContext* context, GError** error) {
    tesmora_info info{};
    if (ReadHead(context, &info) != TESMORA_OK) return true;
    return Prepare(context, info, error);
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
    context->nextLook = kFirstLook;
    return context;
}

// Calls after an error change nothing: gdk-pixbuf keeps the first error.
gboolean FailedEarlier(GError** error) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, Translate(N_("loading failed earlier")));
    return FALSE;
}

gboolean LoadIncrement(gpointer data, const guchar* buf, guint size, GError** error) {
    auto* context = static_cast<GrpContext*>(data);
    // The common case, a chunk that fits and needs no look: a copy, whatever its size.
    if (context->prefixJudged && !context->failed && size <= context->capacity - context->length &&
        (context->pixbuf != nullptr || context->length + size < context->nextLook)) {
        guchar* to = context->data + context->length;
        context->length += size;
        // Programs that stream byte by byte pay no call for each byte.
        if (size < 16) {
            for (guint i = 0; i < size; ++i) to[i] = buf[i];
        } else {
            std::memcpy(to, buf, size);
        }
        return TRUE;
    }
    if (context->failed) return FailedEarlier(error);
    // Never more than the judged prefix before the judgement.
    if (!context->prefixJudged && context->length + size > kJudgedPrefix) {
        const size_t first = kJudgedPrefix - context->length;
        if (!Append(context, buf, first, error) || !JudgePrefix(context, error)) return FALSE;
        buf += first;
        size -= static_cast<guint>(first);
    }
    if (!Append(context, buf, size, error)) return FALSE;
    if (context->pixbuf != nullptr || context->length < context->nextLook) return TRUE;
    // Looking again each time the bytes double keeps the work linear in the file.
    context->nextLook = context->length > G_MAXSIZE / 2 ? G_MAXSIZE : context->length * 2;
    return Look(context, error) ? TRUE : FALSE;
}

gboolean StopLoad(gpointer data, GError** error) {
    auto* context = static_cast<GrpContext*>(data);
    gboolean ok;
    if (context->failed) {
        ok = FailedEarlier(error);
    } else if (context->pixbuf != nullptr) {
        ok = Decode(context, error);
    } else {
        tesmora_info info{};
        const tesmora_status status = ReadHead(context, &info);
        if (status != TESMORA_OK)
            ok = Fail(context, status, &info, error);
        else
            ok = Prepare(context, info, error) && Decode(context, error);
    }
    if (context->pixbuf != nullptr) g_object_unref(context->pixbuf);
    g_free(context->data);
    g_free(context);
    return ok;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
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
