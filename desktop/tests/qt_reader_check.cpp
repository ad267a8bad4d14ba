// Checks the installed Qt image-format plugin through QImageReader, against
// the library's own decode (built for Qt 5 and for Qt 6 from this file):
//   qt_reader_check DIR    every file of DIR/cases.tsv, by name with and
//                          without the format, from memory by content, and
//                          with a scaled size: the library's scaled decode
//                          exactly, Qt's own smooth scaling of the full
//                          picture within 4/255 on average where made smaller
//   qt_reader_check --hostile DIR
//                          every GRP of the hostile-size table (DIR/list.txt):
//                          refused in full with the library's sentence, read
//                          at a scaled size of 256 x 256; a file of zeros
//                          and /dev/zero refused from their first bytes
//   qt_reader_check --words DIR LANG
//                          with the locale from the environment (set so that
//                          messages are in LANG): every declined file's warning
//                          is the library's sentence in LANG, the plugin's own
//                          words in Japanese for "ja"
//   qt_reader_check --load FILE [SIZE]
//                          reads FILE once (scaled to fit SIZE x SIZE) and
//                          prints the outcome, for peak memory measured outside
// The plugin is found through QT_PLUGIN_PATH.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tesmora/tesmora.h"

namespace {

// Every check adds to one of these two counters; main prints both and derives the exit status from
// them, so a check must go through Check to count.
int passed = 0;
int failed = 0;
// Holds only the latest message KeepWarnings caught. It is cleared before each read whose warning
// is compared, otherwise a message left from an earlier file could satisfy the comparison.
QString lastWarning;

// Records a failure and goes on, so one run reports every mismatch. Callers that cannot continue
// after a failure have to return themselves.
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
    // The category is tested for null before strcmp, which must not be given a null pointer.
    if (type == QtWarningMsg && context.category != nullptr && std::strcmp(context.category, "tesmora.grp") == 0)
        lastWarning = message;
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The library's verdict; a file it accepts that holds no pixel cannot be a QImage.
struct Expected {
    tesmora_status status;
    tesmora_info info;
    // True only for an accepted file with at least one pixel; it decides whether the checks demand
    // an image or a refusal.
    bool picture;
    // The full text the plugin's warning must equal, character for character, including the words
    // added after the library's sentence.
    QString explain;
    // One byte per pixel, rows from the top without padding; left empty when there is no picture.
    QByteArray indices;
};

// Builds the reference for one file by calling the library directly on the same bytes with default
// options. The plugin's results are then measured against this, never against stored images.
Expected Expect(const QByteArray& data) {
    Expected e{};
    // struct_size is set before the call, as for every tesmora_info here; value-initialising e has
    // left the other fields zero.
    e.info.struct_size = sizeof e.info;
    e.status = tesmora_read_info(data.constData(), static_cast<size_t>(data.size()), nullptr, &e.info);
    char text[256];
    tesmora_explain(e.status, &e.info, nullptr, text, sizeof text);
    e.explain = QString::fromUtf8(text);
    // The loaders' advice after a limit that TESMORA_MAX_PIXELS raises.
    if (e.status == TESMORA_ERR_LIMIT && e.info.limit >= TESMORA_LIMIT_WIDTH && e.info.limit <= TESMORA_LIMIT_PIXELS)
        e.explain += QStringLiteral(" (the environment variable TESMORA_MAX_PIXELS raises it)");
    // A file of 0 x 480 can be accepted and still be EMPTY: status is OK, picture becomes false,
    // and the next line extends the sentence. That line reads picture, so this order matters.
    e.picture = e.status == TESMORA_OK && (e.info.flags & TESMORA_INFO_EMPTY) == 0;
    if (e.status == TESMORA_OK && !e.picture) e.explain += QStringLiteral(": a picture without pixels");
    size_t size = 0;
    // Stride 0 asks for the smallest one, which for INDEX8 is the width. SamePicture relies on
    // that when it finds row y at y * width.
    if (e.picture && tesmora_decoded_size(&e.info, TESMORA_FORMAT_INDEX8, 0, &size) == TESMORA_OK) {
        e.indices.resize(static_cast<int>(size));
        tesmora_decode(data.constData(), static_cast<size_t>(data.size()), nullptr, TESMORA_FORMAT_INDEX8, 0, 0,
                       e.indices.data(), size, nullptr);
    }
    return e;
}

// Demands exact equality: shape first, then the palette, then the index bytes. Two images that
// look alike but use different indices do not match.
bool SamePicture(const QImage& image, const Expected& e) {
    // These tests come first because the code below needs them: 256 colours for color(k), and one
    // byte per pixel with matching dimensions for the memcmp.
    if (image.format() != QImage::Format_Indexed8 || image.width() != static_cast<int>(e.info.width) ||
        image.height() != static_cast<int>(e.info.height) || image.colorCount() != 256)
        return false;
    // qRgb sets alpha to 255, so a palette entry with the right colour but any transparency also
    // counts as different.
    for (int k = 0; k < 256; ++k)
        if (image.color(k) != qRgb(e.info.palette[3 * k], e.info.palette[3 * k + 1], e.info.palette[3 * k + 2]))
            return false;
    // QImage pads each line to a multiple of four bytes, while the reference has no padding. At
    // width 5 a line takes 8 bytes but only 5 are compared, hence the row-by-row comparison.
    const int row = image.width();
    for (int y = 0; y < image.height(); ++y)
        if (std::memcmp(image.constScanLine(y), e.indices.constData() + static_cast<size_t>(y) * row, row) != 0)
            return false;
    return true;
}

// Works on a reader the caller has set up but not read from. It leaves the plugin's warning in
// lastWarning, which CheckFile examines after the call.
void CheckRead(QImageReader& reader, const Expected& e, const QString& how, const QString& file) {
    lastWarning.clear();
    // The size is asked for before read(), so it has to come from the header alone.
    if (e.picture)
        Check(reader.size() == QSize(static_cast<int>(e.info.width), static_cast<int>(e.info.height)),
              how + ": size before reading is not the picture's", file);
    const QImage image = reader.read();
    if (e.picture) {
        Check(SamePicture(image, e), how + ": not the library's picture (" + reader.errorString() + ")", file);
    } else {
        // UnknownError is what QImageReader reports when no specific error was set, so a null
        // image alone is not enough: the refusal needs a definite error and a text.
        Check(image.isNull() && reader.error() != QImageReader::UnknownError && !reader.errorString().isEmpty(),
              how + ": a declined file gave a picture or no error", file);
    }
}

// The library's scaled decode at `size`, as an RGB888 image.
QImage LibraryScaled(const QByteArray& data, const QSize& size) {
    QImage out(size, QImage::Format_RGB888);
    // The stride handed over is QImage's own, padding included: 7 pixels are 21 bytes but a line
    // takes 24. On failure the function returns a null image, which callers rule out by checking
    // the size of the image they compare.
    if (tesmora_decode_scaled(data.constData(), static_cast<size_t>(data.size()), nullptr, TESMORA_FORMAT_RGB8,
                              static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height()),
                              static_cast<size_t>(out.bytesPerLine()), out.bits(),
                              static_cast<size_t>(out.sizeInBytes()), nullptr) != TESMORA_OK)
        return {};
    return out;
}

// Mean absolute difference per colour channel, 0 to 255, without alpha. Two pixels of which one
// differs by 12 in red give 12 / (3 * 2) = 2. Image a must not be empty, and b must be at least as
// large.
double MeanDifference(const QImage& a, const QImage& b) {
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return total / (3.0 * a.width() * a.height());
}

// Largest mean seen over all files and sizes, printed at the end so that drift shows even while
// every check is under the limit.
double worstMean = 0;

void CheckScaled(const QString& path, const QByteArray& data, const Expected& e, const QString& file) {
    const QSize full(static_cast<int>(e.info.width), static_cast<int>(e.info.height));
    // A 640 x 400 picture is tried at 214 x 201, 7 x 5 and 64 x 64, so the aspect ratio is not
    // kept. Adding 1 keeps the first size valid for tiny pictures: 1 x 1 gives 1 x 1.
    for (const QSize& size : {QSize(full.width() / 3 + 1, full.height() / 2 + 1), QSize(7, 5), QSize(64, 64)}) {
        // A new reader for each size, because the scaled size has to be set before the read.
        QImageReader reader(path, "grp");
        reader.setScaledSize(size);
        const QImage image = reader.read();
        const QString how = QStringLiteral("scaled to %1 x %2").arg(size.width()).arg(size.height());
        Check(image.size() == size && image.convertToFormat(QImage::Format_RGB888) == LibraryScaled(data, size),
              how + ": not the library's scaled decode (" + reader.errorString() + ")", file);
        // The comparison with Qt needs both sides no larger than the original; a 32 x 20 picture
        // skips 64 x 64 here after passing the exact check above.
        if (size.width() > full.width() || size.height() > full.height() || image.isNull()) continue;
        QImage picture;
        QImageReader whole(path, "grp");
        // A failed full read is not counted again: CheckFile has already checked that read before
        // calling this.
        if (!whole.read(&picture)) continue;
        const double mean =
            MeanDifference(image, picture.convertToFormat(QImage::Format_RGB32)
                                      .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        if (mean > worstMean) worstMean = mean;
        Check(mean <= 4.0, how + QStringLiteral(": %1 from Qt's own smooth scaling").arg(mean), file);
    }
}

// A GRP file's first bytes declaring width x height, its head stored as
// literals; what follows is the caller's.
QByteArray HeadOnly(uint32_t width, uint32_t height) {
    // The length is given because the literal ends in a zero byte, which a plain C string would
    // lose.
    QByteArray image("GRP\x08\x00", 5);
    // The cast keeps the low byte, so the values wrap: k = 7 gives 259, stored as 3.
    for (int k = 0; k < TESMORA_PALETTE_BYTES; ++k) image.append(static_cast<char>(k * 37));
    // Least significant byte first: 32768 is written as 00 80 00 00.
    for (uint32_t v : {width, height})
        for (int b = 0; b < 4; ++b) image.append(static_cast<char>(v >> (8 * b)));
    QByteArray file("SZDD\x88\xF0\x27\x33\x41\x00", 10);
    // The expanded length covers head and pixels. The product is formed in 64 bits and then cut to
    // the field's 32; 32768 x 32768 is 2^30 and fits.
    const uint32_t expanded = static_cast<uint32_t>(TESMORA_HEAD_BYTES + uint64_t{width} * height);
    for (int b = 0; b < 4; ++b) file.append(static_cast<char>(expanded >> (8 * b)));
    // Each FF flag byte marks eight literals. With a 768-byte palette the head is 781 bytes, 97
    // full groups and one of 5, so the last flag byte also claims the first three bytes the caller
    // appends.
    for (int at = 0; at < image.size(); at += 8) {
        file.append('\xFF');
        file.append(image.mid(at, 8));
    }
    return file;
}

// A valid head followed by zeros to exactly 2 GiB, as a sparse file: what
// QByteArray cannot hold. Refused in full from its first bytes (the head is
// above the pixel limit), and, for a picture of fewer rows, scaled from as
// many bytes as its pixels need.
void CheckSparseFiles(const QString& dir) {
    // Written as qint64 because 2 << 30 does not fit a 32-bit int.
    constexpr qint64 kSize = qint64{2} << 30;
    const QString big = dir + "/head-32768x32768-2-gib.grp", wide = dir + "/head-32768x64-2-gib.grp";
    for (const auto& made : {std::make_pair(big, HeadOnly(32768, 32768)), std::make_pair(wide, HeadOnly(32768, 64))}) {
        QFile f(made.first);
        // The resize comes after the write and extends the file without storing the zeros. The
        // QFile closes at the end of each pass, before the file is opened again for reading.
        Check(f.open(QIODevice::WriteOnly) && f.write(made.second) == made.second.size() && f.resize(kSize),
              "cannot make the sparse file", made.first);
    }
    {
        QFile f(big);
        f.open(QIODevice::ReadOnly);
        // peek leaves the position at 0, so the reader below still starts at the first byte.
        const Expected e = Expect(f.peek(TESMORA_PROBE_BYTES * 2));
        // The reader gets the device instead of the path, so that f.pos() afterwards shows how far
        // the plugin read.
        QImageReader reader(&f, "grp");
        lastWarning.clear();
        Check(reader.read().isNull() && lastWarning == e.explain,
              "in full: warned \"" + lastWarning + "\", wanted \"" + e.explain + "\"", big);
        // At most 1 MiB of the 2 GiB may have been consumed by the refusal.
        Check(f.pos() <= (qint64{1} << 20), QStringLiteral("in full: read %1 bytes to refuse").arg(f.pos()), big);
    }
    {
        QFile f(wide);
        f.open(QIODevice::ReadOnly);
        // The reference needs only the start of the file. In SZDD a zero flag byte and eight zero
        // pairs, 17 bytes, expand to 24, so the 2,097,152 pixels take about 1.49 million bytes,
        // well inside 4 MiB.
        const QByteArray first = f.read(qint64{4} << 20);
        // Reading the first part moved the position; the reader must begin at the signature.
        f.seek(0);
        QImageReader scaled(&f, "grp");
        scaled.setScaledSize(QSize(256, 16));
        const QImage image = scaled.read();
        Check(image.size() == QSize(256, 16) &&
                  image.convertToFormat(QImage::Format_RGB888) == LibraryScaled(first, QSize(256, 16)),
              "scaled: not the library's scaled decode", wide);
        Check(f.pos() <= (qint64{4} << 20), QStringLiteral("scaled: read %1 bytes").arg(f.pos()), wide);
    }
    // Reached whatever the checks found, and after both scopes have closed their files.
    QFile::remove(big);
    QFile::remove(wide);
}

void CheckHostile(const QString& dir) {
    CheckSparseFiles(dir);
    QFile list(dir + "/list.txt");
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Check(false, "cannot read the list", dir);
        return;
    }
    QTextStream lines(&list);
    while (!lines.atEnd()) {
        const QStringList field = lines.readLine().split(' ');
        // Only lines of exactly two fields whose first is a .grp name are cases; other lines are
        // passed over.
        if (field.size() != 2 || !field[0].endsWith(QStringLiteral(".grp"))) continue;
        const QString path = dir + "/" + field[0];
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray data = f.readAll();
        Expected e = Expect(data);
        // A file whose length Qt knows is judged from that length before its
        // stream is read: the unreached limit in the numbers read_info gives
        // without the count.
        if (e.status == TESMORA_ERR_LIMIT && e.info.limit == TESMORA_LIMIT_UNREACHED) {
            tesmora_options options{};
            options.struct_size = sizeof options;
            options.judge = TESMORA_JUDGE_PICTURE;
            tesmora_info info{};
            info.struct_size = sizeof info;
            const tesmora_status status =
                tesmora_read_info(data.constData(), static_cast<size_t>(data.size()), &options, &info);
            char text[256];
            tesmora_explain(status, &info, nullptr, text, sizeof text);
            // Only the wording is replaced. e.status keeps the first verdict, and the scaled check
            // below still depends on it.
            e.explain = QString::fromUtf8(text);
        }
        QImageReader named(path, "grp");
        lastWarning.clear();
        Check(named.read().isNull() && lastWarning == e.explain,
              "in full: warned \"" + lastWarning + "\", wanted \"" + e.explain + "\"", field[0]);
        QImageReader scaled(path, "grp");
        scaled.setScaledSize(QSize(256, 256));
        const QImage image = scaled.read();
        // Limits on the source do not bind a scaled decode, so a file refused only for its size
        // must still give a picture at 256 x 256. Any other refusal must hold there too.
        if (e.status == TESMORA_ERR_LIMIT)
            Check(image.size() == QSize(256, 256) &&
                      image.convertToFormat(QImage::Format_RGB888) == LibraryScaled(data, QSize(256, 256)),
                  "scaled to 256 x 256: not the library's scaled decode", field[0]);
        else
            Check(image.isNull(), "scaled: a file the library refuses gave a picture", field[0]);
    }
    // 2 GiB of zeros named as a GRP, and /dev/zero: refused from their first bytes.
    const QString zeros = dir + "/zeros-2-gib.grp";
    QFile sparse(zeros);
    Check(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64{2} << 30), "cannot make the file of zeros", zeros);
    // Closed before the readers below open the same file by path.
    sparse.close();
    // The expected sentence comes from a short run of zeros, so the 2 GiB never have to be loaded
    // for the reference.
    const Expected none = Expect(QByteArray(TESMORA_PROBE_BYTES, '\0'));
    // /dev/zero has no end: a reader that tried to take in the whole input would never return.
    for (const QString& path : {zeros, QStringLiteral("/dev/zero")}) {
        QImageReader reader(path, "grp");
        lastWarning.clear();
        Check(reader.read().isNull() && lastWarning == none.explain,
              "warned \"" + lastWarning + "\", wanted \"" + none.explain + "\"", path);
    }
    QFile::remove(zeros);
}

// Compares warnings in one language. The plugin takes its language from the environment while the
// library is told it here, so the two must name the same one.
void CheckWords(const QString& dir, const char* language) {
    QFile manifest(dir + "/cases.tsv");
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Check(false, "cannot read the list of cases", dir);
        return;
    }
    QTextStream lines(&manifest);
    while (!lines.atEnd()) {
        const QStringList field = lines.readLine().split('\t');
        if (field.size() != 4) continue;
        const QString path = dir + "/" + field[0];
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray data = f.readAll();
        const Expected e = Expect(data);
        // Files that decode give no refusal to compare.
        if (e.picture || data.isEmpty()) continue;
        char text[256];
        // The sentence is built anew instead of taken from e.explain, which Expect made without
        // naming a language and with English additions.
        tesmora_explain(e.status, &e.info, language, text, sizeof text);
        QString want = QString::fromUtf8(text);
        if (e.status == TESMORA_OK)
            want += std::strcmp(language, "ja") == 0 ? QString::fromUtf8(": 画素のない画像です")
                                                     : QStringLiteral(": a picture without pixels");
        // The range test relies on the limit constants from WIDTH to PIXELS being consecutive.
        // This addition and the one above need different statuses, so at most one is appended.
        if (e.status == TESMORA_ERR_LIMIT && e.info.limit >= TESMORA_LIMIT_WIDTH && e.info.limit <= TESMORA_LIMIT_PIXELS)
            want += std::strcmp(language, "ja") == 0
                        ? QString::fromUtf8("（環境変数 TESMORA_MAX_PIXELS で上限を上げられます）")
                        : QStringLiteral(" (the environment variable TESMORA_MAX_PIXELS raises it)");
        QImageReader reader(path, "grp");
        lastWarning.clear();
        Check(reader.read().isNull() && lastWarning == want,
              "warned \"" + lastWarning + "\", wanted \"" + want + "\"", field[0]);
    }
}

// Runs one fixture through each way of opening it, with one reference for all. `status` is the
// library's status as a number, from the table's second column.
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
    // Must stay directly after the first CheckRead, since the next one clears lastWarning.
    if (!e.picture)
        Check(lastWarning == e.explain, "warned \"" + lastWarning + "\", wanted \"" + e.explain + "\"", file);

    QImageReader bySuffix(path);
    CheckRead(bySuffix, e, "by name, format from the suffix", file);
    if (e.picture) CheckScaled(path, data, e, file);

    // Without a name or format Qt has only the bytes to go by, so this route is tried just for
    // data the library's own probe recognises.
    if (tesmora_probe(data.constData(), static_cast<size_t>(data.size())) == 1) {
        QBuffer buffer;
        // The data is set before open(), because QBuffer ignores setData while it is open.
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader byContent(&buffer);
        Check(byContent.format() == "grp", "from memory: the bytes were not taken for grp", file);
        CheckRead(byContent, e, "from memory by content", file);
    }
}

}  // namespace

// Picks the mode from the arguments. Exit status is 0 when all checks passed, 1 when one failed or
// a table could not be used, 2 for wrong usage; --load returns 0 even for a refused file.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--load") == 0) {
        QImageReader reader(QString::fromLocal8Bit(argv[2]));
        if (argc == 4) {
            const int max = std::atoi(argv[3]);
            QSize size = reader.size();
            // With a SIZE of 256, 640 x 400 becomes 256 x 160. A 1000 x 1 picture would round to a
            // height of 0, which expandedTo raises to 1. If the size is not valid, the read goes
            // ahead unscaled.
            if (size.isValid()) reader.setScaledSize(size.scaled(max, max, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        }
        const QImage image = reader.read();
        if (image.isNull())
            std::printf("load %s: %s\n", argv[2], qPrintable(lastWarning.isEmpty() ? reader.errorString() : lastWarning));
        else
            std::printf("load %s: %d x %d\n", argv[2], image.width(), image.height());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--words") == 0) {
        // Installed before the first reader exists, so that no plugin warning escapes the
        // comparison.
        qInstallMessageHandler(KeepWarnings);
        CheckWords(QString::fromLocal8Bit(argv[2]), argv[3]);
        std::printf("qt %s words (%s): %d passed, %d failed\n", qVersion(), argv[3], passed, failed);
        // A run in which nothing passed is a failure as well, for instance when the table lists no
        // declined file.
        return failed || passed == 0 ? 1 : 0;
    }
    const bool hostile = argc == 3 && std::strcmp(argv[1], "--hostile") == 0;
    if (argc != 2 && !hostile) {
        std::fprintf(stderr, "usage: qt_reader_check DIR | --hostile DIR\n");
        return 2;
    }
    qInstallMessageHandler(KeepWarnings);
    if (hostile) {
        CheckHostile(QString::fromLocal8Bit(argv[2]));
        std::printf("qt %s hostile: %d passed, %d failed\n", qVersion(), passed, failed);
        return failed ? 1 : 0;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Shows that Qt found the plugin at all; if this fails, the failures that follow probably
    // share that cause.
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
    // The two checks on supported formats pass without any fixture, so an empty or malformed table
    // would otherwise look like success.
    Check(cases > 0, "no case was run", dir);
    std::printf("qt %s: %d passed, %d failed; scaled at most %.2f (0-255) on average from Qt's own smooth scaling\n",
                qVersion(), passed, failed, worstMean);
    return failed ? 1 : 0;
}
