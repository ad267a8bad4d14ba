// Checks the installed Qt image-format plugin through QImageReader, against
// the library's own decode (built for Qt 5 and for Qt 6 from this file):
//   qt_reader_check DIR    every file of DIR/cases.tsv, by name with and
//                          without the format, and from memory by content
// The plugin is found through QT_PLUGIN_PATH.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <cstring>

#include "tesmora/tesmora.h"

namespace {

int passed = 0;
int failed = 0;
QString lastWarning;

void Check(bool ok, const QString& what, const QString& file) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAIL %s: %s\n", qPrintable(file), qPrintable(what));
}

// The plugin's own warnings are kept for the checks; everything else is shown.
void KeepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && context.category != nullptr && std::strcmp(context.category, "tesmora.grp") == 0)
        lastWarning = message;
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The library's verdict; a file it accepts that holds no pixel cannot be a QImage.
struct Expected {
    tesmora_status status;
    tesmora_info info;
    bool picture;
    QString explain;
    QByteArray indices;
};

Expected Expect(const QByteArray& data) {
    Expected e{};
    e.info.struct_size = sizeof e.info;
    e.status = tesmora_read_info(data.constData(), static_cast<size_t>(data.size()), nullptr, &e.info);
    char text[256];
    tesmora_explain(e.status, &e.info, nullptr, text, sizeof text);
    e.explain = QString::fromUtf8(text);
    e.picture = e.status == TESMORA_OK && e.info.width > 0 && e.info.height > 0;
    if (e.status == TESMORA_OK && !e.picture) e.explain += QStringLiteral(": a picture without pixels");
    size_t size = 0;
    if (e.picture && tesmora_decoded_size(&e.info, TESMORA_FORMAT_INDEX8, 0, &size) == TESMORA_OK) {
        e.indices.resize(static_cast<int>(size));
        tesmora_decode(data.constData(), static_cast<size_t>(data.size()), nullptr, TESMORA_FORMAT_INDEX8, 0, 0,
                       e.indices.data(), size, nullptr);
    }
    return e;
}

bool SamePicture(const QImage& image, const Expected& e) {
    if (image.format() != QImage::Format_Indexed8 || image.width() != static_cast<int>(e.info.width) ||
        image.height() != static_cast<int>(e.info.height) || image.colorCount() != 256)
        return false;
    for (int k = 0; k < 256; ++k)
        if (image.color(k) != qRgb(e.info.palette[3 * k], e.info.palette[3 * k + 1], e.info.palette[3 * k + 2]))
            return false;
    const int row = image.width();
    for (int y = 0; y < image.height(); ++y)
        if (std::memcmp(image.constScanLine(y), e.indices.constData() + static_cast<size_t>(y) * row, row) != 0)
            return false;
    return true;
}

void CheckRead(QImageReader& reader, const Expected& e, const QString& how, const QString& file) {
    lastWarning.clear();
    if (e.picture)
        Check(reader.size() == QSize(static_cast<int>(e.info.width), static_cast<int>(e.info.height)),
              how + ": size before reading is not the picture's", file);
    const QImage image = reader.read();
    if (e.picture) {
        Check(SamePicture(image, e), how + ": not the library's picture (" + reader.errorString() + ")", file);
    } else {
        Check(image.isNull() && reader.error() != QImageReader::UnknownError && !reader.errorString().isEmpty(),
              how + ": a declined file gave a picture or no error", file);
    }
}

void CheckFile(const QString& dir, const QString& file, int status) {
    const QString path = dir + "/" + file;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Check(false, "cannot read the fixture", file);
        return;
    }
    const QByteArray data = f.readAll();
    const Expected e = Expect(data);
    Check(e.status == status, "the library's verdict is not the one the fixture was made for", file);

    QImageReader named(path, "grp");
    CheckRead(named, e, "by name as grp", file);
    if (!e.picture)
        Check(lastWarning == e.explain, "warned \"" + lastWarning + "\", wanted \"" + e.explain + "\"", file);

    QImageReader bySuffix(path);
    CheckRead(bySuffix, e, "by name, format from the suffix", file);

    if (tesmora_probe(data.constData(), static_cast<size_t>(data.size())) == 1) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader byContent(&buffer);
        Check(byContent.format() == "grp", "from memory: the bytes were not taken for grp", file);
        CheckRead(byContent, e, "from memory by content", file);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qt_reader_check DIR\n");
        return 2;
    }
    qInstallMessageHandler(KeepWarnings);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    Check(QImageReader::supportedImageFormats().contains("grp"), "supportedImageFormats() lacks grp", "Qt");
    Check(QImageReader::supportedMimeTypes().contains("image/x-grp"), "supportedMimeTypes() lacks image/x-grp", "Qt");

    QFile manifest(dir + "/cases.tsv");
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::printf("FAIL cannot read %s/cases.tsv\n", qPrintable(dir));
        return 1;
    }
    QTextStream lines(&manifest);
    int cases = 0;
    while (!lines.atEnd()) {
        const QStringList field = lines.readLine().split('\t');
        if (field.size() != 4) continue;
        CheckFile(dir, field[0], field[1].toInt());
        ++cases;
    }
    Check(cases > 0, "no case was run", dir);
    std::printf("qt %s: %d passed, %d failed\n", qVersion(), passed, failed);
    return failed ? 1 : 0;
}
