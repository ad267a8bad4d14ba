#include "grp_handler.h"

#include <QImage>
#include <QIODevice>
#include <QLoggingCategory>
#include <QVariant>

#include "loader_limits.h"
#include "messages.h"
#include "tesmora/tesmora.h"

namespace {

Q_LOGGING_CATEGORY(lcGrp, "tesmora.grp", QtWarningMsg)

// Enough for the head behind the furthest container a probe can find.
constexpr qint64 kHeadPeekBytes = 4096;
// Enough to judge whether the file can be a GRP at all, as the library counts it.
constexpr qint64 kJudgedPrefix = TESMORA_VERDICT_BYTES;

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

// The first bytes judged before the rest is read: /dev/zero or a large file
// of anything else costs no more than they do.
bool ReadJudged(QIODevice* device, QByteArray* data_ret) {
    QByteArray data = device->read(kJudgedPrefix);
    // A pipe or socket may hand over less than asked: what it has so far is judged.
    if (data.size() < kJudgedPrefix && device->isSequential() && !device->atEnd())
        data += device->read(kJudgedPrefix - data.size());
    tesmora_options options{};
    options.struct_size = sizeof options;
    options.judge = TESMORA_JUDGE_CONTAINER;
    tesmora_info info{};
    info.struct_size = sizeof info;
    const tesmora_status status = tesmora_read_info(data.constData(), static_cast<size_t>(data.size()), &options, &info);
    if (status == TESMORA_ERR_NO_CONTAINER || status == TESMORA_ERR_NOT_GRP) {
        WarnDeclined(status, &info);
        return false;
    }
    if (data.size() < kJudgedPrefix && !device->isSequential()) {
        *data_ret = data;
        return true;
    }
    // A file of known size is read into one block: no copies while it grows.
    const qint64 left = device->isSequential() ? 0 : device->size() - device->pos();
    if (left > 0 && left < INT_MAX - data.size()) {
        const int have = data.size();
        data.resize(static_cast<int>(have + left));
        const qint64 got = device->read(data.data() + have, left);
        data.resize(static_cast<int>(have + (got > 0 ? got : 0)));
    }
    if (!device->atEnd()) data += device->readAll();
    *data_ret = data;
    return true;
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

bool ReadScaled(const QByteArray& data, const QSize& size, QImage* image) {
    const auto* bytes = data.constData();
    const auto length = static_cast<size_t>(data.size());
    const auto width = static_cast<uint32_t>(size.width()), height = static_cast<uint32_t>(size.height());
    tesmora_info info{};
    info.struct_size = sizeof info;
    const tesmora_options limits = LoaderOptions();
    // With no buffer the library stops at its limits or asks for the buffer.
    tesmora_status status = tesmora_decode_scaled(bytes, length, &limits, TESMORA_FORMAT_RGB8, width, height, 0,
                                                  nullptr, 0, &info);
    if (status != TESMORA_ERR_BUFFER_SIZE && status != TESMORA_OK) {
        WarnDeclined(status, &info);
        return false;
    }
    QImage picture;
    if (!MakeImage(size, QImage::Format_RGB888, &picture)) return false;
    status = tesmora_decode_scaled(bytes, length, &limits, TESMORA_FORMAT_RGB8, width, height,
                                   static_cast<size_t>(picture.bytesPerLine()), picture.bits(),
                                   static_cast<size_t>(picture.sizeInBytes()), &info);
    if (status != TESMORA_OK) {
        WarnDeclined(status, &info);
        return false;
    }
    *image = picture;
    return true;
}

bool ReadFull(const QByteArray& data, const tesmora_info& head, QImage* image) {
    const auto* bytes = data.constData();
    const auto length = static_cast<size_t>(data.size());
    tesmora_info info{};
    info.struct_size = sizeof info;
    const tesmora_options limits = LoaderOptions();
    tesmora_status status = tesmora_decode(bytes, length, &limits, TESMORA_FORMAT_INDEX8, 0, 0, nullptr, 0, &info);
    if (status != TESMORA_ERR_BUFFER_SIZE && status != TESMORA_OK) {
        WarnDeclined(status, &info);
        return false;
    }
    QImage picture;
    if (!MakeImage(QSize(static_cast<int>(head.width), static_cast<int>(head.height)), QImage::Format_Indexed8,
                   &picture))
        return false;
    status = tesmora_decode(bytes, length, &limits, TESMORA_FORMAT_INDEX8, 0, static_cast<size_t>(picture.bytesPerLine()),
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
    QByteArray data;
    if (!ReadJudged(device(), &data)) return false;
    tesmora_info info{};
    const tesmora_status status = ReadHead(data, &info);
    if (status != TESMORA_OK) {
        WarnDeclined(status, &info);
        return false;
    }
    if ((info.flags & TESMORA_INFO_EMPTY) != 0) {
        char text[256];
        ExplainStatus(TESMORA_OK, &info, text, sizeof text);
        qCWarning(lcGrp, "%s: %s", text, Translate(N_("a picture without pixels")));
        return false;
    }
    const bool scaled = scaledSize_.isValid() && !scaledSize_.isEmpty() &&
                        (static_cast<uint32_t>(scaledSize_.width()) != info.width ||
                         static_cast<uint32_t>(scaledSize_.height()) != info.height);
    return scaled ? ReadScaled(data, scaledSize_, image) : ReadFull(data, info, image);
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
