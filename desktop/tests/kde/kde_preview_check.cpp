// Asks KIO for the thumbnail of one file as Dolphin does (KIO::PreviewJob with
// the plugins KIO enables by default), and says what came back:
//   kde_preview_check FILE SIZE WIDTHxHEIGHT   a thumbnail of at most SIZE pixels a side,
//                                              in the proportions of a WIDTHxHEIGHT picture
//   kde_preview_check FILE SIZE none           no thumbnail (a refused or skipped file)
// Exits 0 when that is what KIO gave, 1 otherwise, with one line either way.
// Every wait has a deadline: the job is abandoned after 60 s, saying so.
#include <KFileItem>
#include <KIO/PreviewJob>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int Fail(const QString& what) {
    std::printf("kde: FAILED: %s\n", qPrintable(what));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: kde_preview_check FILE SIZE WIDTHxHEIGHT|none\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int size = std::atoi(argv[2]);
    const QString expect = QString::fromLocal8Bit(argv[3]);
    const QStringList sides = expect.split(QLatin1Char('x'));
    const bool want_thumbnail = expect != QLatin1String("none");
    if (size <= 0 || (want_thumbnail && sides.size() != 2)) return Fail(QStringLiteral("bad arguments"));

    KFileItem item(QUrl::fromLocalFile(path));
    const QStringList plugins = KIO::PreviewJob::defaultPlugins();
    auto* job = KIO::filePreview(KFileItemList{item}, QSize(size, size), &plugins);
    // Dolphin's own way: no cache kept between runs would change what a user sees first.
    job->setScaleType(KIO::PreviewJob::Scaled);
    QImage got;
    bool failed = false;
    QObject::connect(job, &KIO::PreviewJob::gotPreview, [&](const KFileItem&, const QPixmap& preview) {
        got = preview.toImage();
    });
    QObject::connect(job, &KIO::PreviewJob::failed, [&](const KFileItem&) { failed = true; });
    QObject::connect(job, &KJob::result, &app, &QCoreApplication::quit);
    bool timed_out = false;
    QTimer::singleShot(60000, &app, [&] {
        timed_out = true;
        app.quit();
    });
    app.exec();
    const QString name = item.url().fileName();
    if (timed_out) return Fail(name + QStringLiteral(": KIO gave no answer within 60 s"));
    if (!want_thumbnail) {
        if (!got.isNull()) return Fail(QStringLiteral("%1: KIO gave a %2x%3 thumbnail, none was expected")
                                           .arg(name).arg(got.width()).arg(got.height()));
        std::printf("kde: %s: no thumbnail, as expected (%s)\n", qPrintable(name),
                    failed ? "KIO reported the file failed" : "KIO skipped it");
        return 0;
    }
    if (got.isNull()) return Fail(name + QStringLiteral(": no thumbnail (MIME type %1)").arg(item.mimetype()));
    const int width = sides[0].toInt(), height = sides[1].toInt();
    // The longer side at SIZE (or the picture's own when smaller), the other in proportion, within a pixel.
    const int longer = std::max(width, height) > size ? size : std::max(width, height);
    const int want_w = width >= height ? longer : width * longer / height;
    const int want_h = width >= height ? height * longer / width : longer;
    if (std::abs(got.width() - want_w) > 1 || std::abs(got.height() - want_h) > 1)
        return Fail(QStringLiteral("%1: a %2x%3 thumbnail, %4x%5 expected")
                        .arg(name).arg(got.width()).arg(got.height()).arg(want_w).arg(want_h));
    // A picture, not a blank: more than a handful of colours.
    QSet<QRgb> colours;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) colours.insert(got.pixel(x, y));
    if (colours.size() < 8) return Fail(QStringLiteral("%1: the thumbnail has %2 colours only").arg(name).arg(colours.size()));
    std::printf("kde: %s: a %dx%d thumbnail of %lld colours from KIO::PreviewJob (MIME type %s)\n", qPrintable(name),
                got.width(), got.height(), static_cast<long long>(colours.size()), qPrintable(item.mimetype()));
    return 0;
}
