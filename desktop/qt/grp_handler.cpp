#include "grp_handler.h"

#include <QImage>
#include <QIODevice>
#include <QLoggingCategory>
#include <QVariant>

#include <climits>
#include <cstring>
#include <new>

#include "loader_limits.h"
#include "messages.h"
#include "tesmora/tesmora.h"

namespace {

Q_LOGGING_CATEGORY(lcGrp, "tesmora.grp", QtWarningMsg)

// Enough for the head behind the furthest container a probe can find.
constexpr qint64 kHeadPeekBytes = 4096;

void WarnDeclined(tesmora_status status, const tesmora_info* info) {
    char text[256];
    ExplainStatus(status, info, text, sizeof text);
    qCWarning(lcGrp, "%s", text);
}

// The head, without the count and without the limits, which judge what is
// decoded, not what is declared.
tesmora_status ReadHead(const QByteArray& data, tesmora_info* info) {
    tesmora_options options{};
    options.struct_size = sizeof options;
    options.judge = TESMORA_JUDGE_PICTURE;
    options.max_width = options.max_height = options.max_pixels = options.max_unreached_bytes = TESMORA_NO_LIMIT;
    info->struct_size = sizeof *info;
    return tesmora_read_info(data.constData(), static_cast<size_t>(data.size()), &options, info);
}

bool MakeImage(const QSize& size, QImage::Format format, QImage* image) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 keeps to the reader's allocation limit and says so itself.
    return QImageIOHandler::allocateImage(size, format, image);
#else
    *image = QImage(size, format);
    if (image->isNull()) {
        char text[256];
        ExplainStatus(TESMORA_ERR_NO_MEMORY, nullptr, text, sizeof text);
        qCWarning(lcGrp, "%s: %s", text,
                  QString::asprintf(Translate(N_("no room for %lu x %lu pixels")),
                                    static_cast<unsigned long>(size.width()), static_cast<unsigned long>(size.height()))
                      .toUtf8()
                      .constData());
    }
    return !image->isNull();
#endif
}

// The device is read this much at a time, never whole.
constexpr qint64 kPiece = 64 * 1024;
// A pipe or socket that has nothing yet is waited for this long.
constexpr int kWaitMs = 30000;

// One read through the streaming decoder: the picture's rows, or the rows of
// the scaled size asked, go into the image as they come; the image is made
// with the first row, once the library's limits have judged its size.
struct Reading {
    QSize scaled;           // the size asked, or invalid for the picture's
    QImage image;
    QSize size;             // what the rows make
    bool indexed = true;    // rows of palette indices, else RGB888
    QVector<QRgb> colours;
    uint32_t rowsLeft = 0;
    bool failed = false;    // an empty picture, or no room for the image

    static int OnHead(void* context, const tesmora_info* info, uint32_t* width, uint32_t* height) {
        auto* r = static_cast<Reading*>(context);
        if ((info->flags & TESMORA_INFO_EMPTY) != 0) {
            char text[256];
            ExplainStatus(TESMORA_OK, info, text, sizeof text);
            qCWarning(lcGrp, "%s: %s", text, Translate(N_("a picture without pixels")));
            r->failed = true;
            return 0;
        }
        // A scaled size asked gives RGB888 rows, of the picture's own size too.
        r->indexed = !(r->scaled.isValid() && !r->scaled.isEmpty());
        if (!r->indexed) {
            *width = static_cast<uint32_t>(r->scaled.width());
            *height = static_cast<uint32_t>(r->scaled.height());
        }
        // Sizes above INT_MAX never come to rows: the library's limits refuse them first.
        r->size = QSize(static_cast<int>(*width > INT_MAX ? INT_MAX : *width),
                        static_cast<int>(*height > INT_MAX ? INT_MAX : *height));
        r->rowsLeft = *height;
        r->colours.resize(256);
        for (int k = 0; k < 256; ++k)
            r->colours[k] = qRgb(info->palette[3 * k], info->palette[3 * k + 1], info->palette[3 * k + 2]);
        return 1;
    }

    static void OnRow(void* context, uint32_t y, const void* pixels, size_t length) {
        auto* r = static_cast<Reading*>(context);
        if (r->failed) return;
        if (r->image.isNull()) {
            if (!MakeImage(r->size, r->indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888, &r->image)) {
                r->failed = true;
                return;
            }
            if (r->indexed) r->image.setColorTable(r->colours);
        }
        std::memcpy(r->image.scanLine(static_cast<int>(y)), pixels, length);
        if (r->rowsLeft > 0) --r->rowsLeft;
    }
};

// Feeds the device to the decoder in bounded pieces until the last row is
// made or the bytes end; a file that cannot be a picture, or is above the
// limits, is refused from its first bytes.
bool ReadStreamed(QIODevice* device, const QSize& scaled, QImage* image) {
    Reading reading;
    reading.scaled = scaled;
    const tesmora_options limits = LoaderOptions();  // TESMORA_MAX_PIXELS, or the library's
    tesmora_stream_options settings{};
    settings.struct_size = sizeof settings;
    settings.format = scaled.isValid() && !scaled.isEmpty() ? TESMORA_FORMAT_RGB8 : TESMORA_FORMAT_INDEX8;
    if (!device->isSequential()) {
        const qint64 left = device->size() - device->pos();
        settings.total_length = left > 0 ? static_cast<uint64_t>(left) : 0;
    }
    settings.head = Reading::OnHead;
    settings.row = Reading::OnRow;
    settings.context = &reading;
    tesmora_stream* stream = nullptr;
    tesmora_status status = tesmora_stream_create(&limits, &settings, &stream);
    if (status != TESMORA_OK) {
        WarnDeclined(status, nullptr);
        return false;
    }
    QByteArray piece(static_cast<int>(kPiece), Qt::Uninitialized);
    bool started = false;
    while (status == TESMORA_OK && !reading.failed && !(started && reading.rowsLeft == 0)) {
        qint64 got = device->read(piece.data(), kPiece);
        if (got == 0 && device->isSequential() && !device->atEnd() && device->waitForReadyRead(kWaitMs))
            got = device->read(piece.data(), kPiece);
        if (got <= 0) break;
        status = tesmora_stream_feed(stream, piece.constData(), static_cast<size_t>(got));
        started = started || reading.rowsLeft > 0 || !reading.image.isNull();
    }
    tesmora_info info{};
    info.struct_size = sizeof info;
    if (!reading.failed) status = tesmora_stream_finish(stream, &info);
    tesmora_stream_destroy(stream);
    if (reading.failed) return false;
    if (status != TESMORA_OK) {
        WarnDeclined(status, &info);
        return false;
    }
    if (reading.image.isNull()) return false;
    *image = reading.image;
    return true;
}

}  // namespace

bool GrpHandler::CanRead(QIODevice* device) {
    if (device == nullptr) return false;
    const QByteArray head = device->peek(TESMORA_PROBE_BYTES);
    return tesmora_probe(head.constData(), static_cast<size_t>(head.size())) == 1;
}

bool GrpHandler::canRead() const {
    if (!CanRead(device())) return false;
    setFormat("grp");
    return true;
}

bool GrpHandler::read(QImage* image) {
    if (device() == nullptr) return false;
    // No allocation failure may reach the host: Qt's own containers throw.
    try {
        return ReadStreamed(device(), scaledSize_, image);
    } catch (const std::bad_alloc&) {
        char text[256];
        ExplainStatus(TESMORA_ERR_NO_MEMORY, nullptr, text, sizeof text);
        qCWarning(lcGrp, "%s", text);
        return false;
    }
}

bool GrpHandler::supportsOption(ImageOption option) const {
    return option == Size || option == ImageFormat || option == ScaledSize;
}

void GrpHandler::setOption(ImageOption option, const QVariant& value) {
    if (option == ScaledSize) scaledSize_ = value.toSize();
}

QVariant GrpHandler::option(ImageOption option) const {
    if (option == ScaledSize) return scaledSize_;
    if (option == ImageFormat)
        return scaledSize_.isValid() && !scaledSize_.isEmpty() ? QImage::Format_RGB888 : QImage::Format_Indexed8;
    if (option != Size || device() == nullptr || device()->isSequential()) return {};
    // The head is enough to tell the size: a stream that ends there reads as cut.
    tesmora_info info{};
    if (ReadHead(device()->peek(kHeadPeekBytes), &info) != TESMORA_OK || info.width > INT_MAX ||
        info.height > INT_MAX)
        return {};
    return QSize(static_cast<int>(info.width), static_cast<int>(info.height));
}
