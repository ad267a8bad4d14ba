#include "grp_handler.h"

#include <QImage>
#include <QIODevice>
#include <QLoggingCategory>
#include <QSize>
#include <QVariant>

#include "tesmora/tesmora.h"

namespace {

Q_LOGGING_CATEGORY(lcGrp, "tesmora.grp", QtWarningMsg)

// Enough for the head behind the furthest container a probe can find.
constexpr qint64 kHeadPeekBytes = 4096;

void WarnDeclined(tesmora_status status, const tesmora_info* info) {
    char text[256];
    tesmora_explain(status, info, nullptr, text, sizeof text);
    qCWarning(lcGrp, "%s", text);
}

bool MakeImage(const tesmora_info& info, QImage* image) {
    const QSize size(static_cast<int>(info.width), static_cast<int>(info.height));
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 keeps to the reader's allocation limit and says so itself.
    return QImageIOHandler::allocateImage(size, QImage::Format_Indexed8, image);
#else
    *image = QImage(size, QImage::Format_Indexed8);
    if (image->isNull()) qCWarning(lcGrp, "%s: no room for %d x %d pixels", tesmora_status_text(TESMORA_ERR_NO_MEMORY),
                                   size.width(), size.height());
    return !image->isNull();
#endif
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
    const QByteArray data = device()->readAll();
    const auto* bytes = data.constData();
    const auto length = static_cast<size_t>(data.size());
    tesmora_info info{};
    info.struct_size = sizeof info;
    tesmora_status status = tesmora_read_info(bytes, length, nullptr, &info);
    if (status != TESMORA_OK) {
        WarnDeclined(status, &info);
        return false;
    }
    if (info.width == 0 || info.height == 0) {
        char text[256];
        tesmora_explain(TESMORA_OK, &info, nullptr, text, sizeof text);
        qCWarning(lcGrp, "%s: a picture without pixels", text);
        return false;
    }
    QImage picture;
    if (!MakeImage(info, &picture)) return false;
    status = tesmora_decode(bytes, length, nullptr, TESMORA_FORMAT_INDEX8, 0, static_cast<size_t>(picture.bytesPerLine()),
                            picture.bits(), static_cast<size_t>(picture.sizeInBytes()), &info);
    if (status != TESMORA_OK) {
        WarnDeclined(status, &info);
        return false;
    }
    QVector<QRgb> colours(256);
    for (int k = 0; k < 256; ++k)
        colours[k] = qRgb(info.palette[3 * k], info.palette[3 * k + 1], info.palette[3 * k + 2]);
    picture.setColorTable(colours);
    *image = picture;
    return true;
}

bool GrpHandler::supportsOption(ImageOption option) const {
    return option == Size || option == ImageFormat;
}

QVariant GrpHandler::option(ImageOption option) const {
    if (option == ImageFormat) return QImage::Format_Indexed8;
    if (option != Size || device() == nullptr || device()->isSequential()) return {};
    // The head is enough to tell the size: a stream that ends there reads as cut.
    const QByteArray head = device()->peek(kHeadPeekBytes);
    tesmora_info info{};
    info.struct_size = sizeof info;
    if (tesmora_read_info(head.constData(), static_cast<size_t>(head.size()), nullptr, &info) != TESMORA_OK) return {};
    return QSize(static_cast<int>(info.width), static_cast<int>(info.height));
}
