// The gdk-pixbuf loader for GRP pictures: gathers the bytes a program streams
// in, tells the size as soon as the head has arrived, and decodes into the
// pixbuf's own rows when the stream ends.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstring>

#include "tesmora/tesmora.h"

namespace {

// The first look for the head waits for this much: a head stored as literals fits.
constexpr size_t kFirstLook = 1024;

struct GrpContext {
    GdkPixbufModuleSizeFunc sizeFunc;
    GdkPixbufModulePreparedFunc preparedFunc;
    GdkPixbufModuleUpdatedFunc updatedFunc;
    gpointer userData;
    guchar* data;          // every byte given so far
    size_t length;
    size_t capacity;
    size_t nextLook;       // look at the gathered bytes again once this many have come
    GdkPixbuf* pixbuf;     // made once the head is known
    bool failed;           // an error was reported: later calls change nothing
};

void SetStatusError(tesmora_status status, const tesmora_info* info, GError** error) {
    char text[256];
    tesmora_explain(status, info, nullptr, text, sizeof text);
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

// Makes the pixbuf for the picture `info` describes and hands it to the program.
bool Prepare(GrpContext* context, const tesmora_info& info, GError** error) {
    if (info.width == 0 || info.height == 0) {
        char text[256];
        tesmora_explain(TESMORA_OK, &info, nullptr, text, sizeof text);
        context->failed = true;
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "%s: a picture without pixels", text);
        return false;
    }
    gint width = static_cast<gint>(info.width);
    gint height = static_cast<gint>(info.height);
    if (context->sizeFunc != nullptr) {
        context->sizeFunc(&width, &height, context->userData);
        // A program that only wanted the size says so with 0 x 0.
        if (width == 0 || height == 0) {
            context->failed = true;
            g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, "loading stopped after the size");
            return false;
        }
    }
    context->pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, static_cast<int>(info.width),
                                     static_cast<int>(info.height));
    if (context->pixbuf == nullptr) {
        context->failed = true;
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "%s: no room for %lu x %lu pixels",
                    tesmora_status_text(TESMORA_ERR_NO_MEMORY), static_cast<unsigned long>(info.width),
                    static_cast<unsigned long>(info.height));
        return false;
    }
    // Until the pixels come, the picture shows palette entry 0, as a cut stream does.
    const guint32 fill = (guint32{info.palette[0]} << 24) | (guint32{info.palette[1]} << 16) |
                         (guint32{info.palette[2]} << 8);
    gdk_pixbuf_fill(context->pixbuf, fill);
    if (context->preparedFunc != nullptr) context->preparedFunc(context->pixbuf, nullptr, context->userData);
    return true;
}

bool Decode(GrpContext* context, GError** error) {
    tesmora_info info{};
    info.struct_size = sizeof info;
    GdkPixbuf* pixbuf = context->pixbuf;
    const size_t stride = static_cast<size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const size_t size = gdk_pixbuf_get_byte_length(pixbuf);
    const tesmora_status status =
        tesmora_decode(context->data, context->length, nullptr, TESMORA_FORMAT_RGB8, 0, stride, pixels, size, &info);
    if (status != TESMORA_OK) return Fail(context, status, &info, error);
    if (context->updatedFunc != nullptr)
        context->updatedFunc(pixbuf, 0, 0, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf),
                             context->userData);
    return true;
}

// Hands the program the size as soon as the head has come. Only a verdict of
// OK is taken early: a file still arriving looks cut.
bool Look(GrpContext* context, GError** error) {
    tesmora_info info{};
    info.struct_size = sizeof info;
    if (tesmora_read_info(context->data, context->length, nullptr, &info) != TESMORA_OK) return true;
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
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, "loading failed earlier");
    return FALSE;
}

gboolean LoadIncrement(gpointer data, const guchar* buf, guint size, GError** error) {
    auto* context = static_cast<GrpContext*>(data);
    if (context->failed) return FailedEarlier(error);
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
    } else {
        tesmora_info info{};
        info.struct_size = sizeof info;
        const tesmora_status status = tesmora_read_info(context->data, context->length, nullptr, &info);
        if (status != TESMORA_OK)
            ok = Fail(context, status, &info, error);
        else
            ok = (context->pixbuf != nullptr || Prepare(context, info, error)) && Decode(context, error);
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
