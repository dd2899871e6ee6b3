// makeicon: draws the application icon and writes its files.
//   makeicon <dir>                    writes app.ico, the hicolor PNGs and the SVG under <dir>
//   makeicon <dir> --preview <png>    also writes an enlarged contact sheet of every image
//   makeicon --verify <dir>           draws everything again and compares it byte for byte
//                                     with the files under <dir>; exit code 1 on a difference
#include "book.h"
#include "ico_writer.h"
#include "quantize.h"
#include "scene.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

const char* const kAppId = "io.github.covermaker.CoverMaker";

// Up to 32 px the icon is drawn pixel by pixel; from 48 px up the detailed
// drawing is used.
QImage drawIcon(int size, bool smooth = true)
{
    const QImage pixels = makeicon::pixelBook(size);
    if (!pixels.isNull())
        return pixels;
    makeicon::Scene scene = makeicon::detailedBook(size);
    scene.smooth = smooth;
    return makeicon::render(scene, size);
}

QImage fromIndexed(const makeicon::IndexedImage& indexed)
{
    QImage image(indexed.width, indexed.height, QImage::Format_ARGB32);
    for (int y = 0; y < indexed.height; ++y)
        for (int x = 0; x < indexed.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * indexed.width + x;
            image.setPixel(x, y, indexed.transparent[i] ? qRgba(0, 0, 0, 0) : indexed.palette[indexed.indices[i]]);
        }
    return image;
}

struct Output {
    QString path; // relative to the output directory
    QByteArray bytes;
};

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The eleven images of the icon group. The 32-bit images come first, so that
// a reader taking the first 32-px entry of 16 or more colours gets the best
// one; the palette images follow for readers and screens that want them.
std::vector<makeicon::IconEntry> iconEntries(std::vector<QImage>* preview)
{
    std::vector<makeicon::IconEntry> entries;
    for (int size : {16, 32, 48, 128})
        entries.emplace_back(drawIcon(size));
    for (int size : {16, 32, 48}) {
        const QImage image = drawIcon(size);
        entries.emplace_back(makeicon::mapToPalette(image, makeicon::paletteOf(image)));
    }
    // Sixteen colours cannot carry anti-aliased edges: the 48-px drawing is
    // made without smoothing for them, so no stray colours fringe its curves.
    for (int size : {16, 32, 48})
        entries.emplace_back(makeicon::mapToPalette(drawIcon(size, false), makeicon::sixteenColours()));
    entries.emplace_back(makeicon::mapToPalette(makeicon::monochromeBook(), makeicon::twoColours()));
    if (preview) {
        // For comparison: the detailed drawing simply scaled down.
        for (int size : {16, 24, 32, 48})
            preview->push_back(makeicon::render(makeicon::detailedBook(0), size));
        for (const makeicon::IconEntry& e : entries)
            preview->push_back(std::holds_alternative<QImage>(e) ? std::get<QImage>(e)
                                                                 : fromIndexed(std::get<makeicon::IndexedImage>(e)));
    }
    return entries;
}

std::vector<Output> allOutputs(std::vector<QImage>* preview)
{
    std::vector<Output> outputs;
    outputs.push_back({QStringLiteral("app.ico"), makeicon::writeIco(iconEntries(preview))});
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral("hicolor/%1x%1/apps/%2.png").arg(size).arg(QLatin1String(kAppId));
        outputs.push_back({path, pngBytes(drawIcon(size))});
    }
    outputs.push_back({QStringLiteral("%1.svg").arg(QLatin1String(kAppId)),
                       makeicon::toSvg(makeicon::detailedBook(0), 256).toUtf8()});
    return outputs;
}

// One row per image: at its own size on a light and on a dark background,
// then enlarged without smoothing.
QImage contactSheet(const std::vector<QImage>& images)
{
    const int rowHeight = 268, columns = 2, cellWidth = 420;
    const int rows = (static_cast<int>(images.size()) + columns - 1) / columns;
    QImage sheet(cellWidth * columns, rowHeight * rows, QImage::Format_ARGB32);
    sheet.fill(QColor(236, 236, 236));
    QPainter p(&sheet);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const QImage& image = images[i];
        const int x = static_cast<int>(i % columns) * cellWidth, y = static_cast<int>(i / columns) * rowHeight;
        const int zoom = std::max(1, 256 / image.width());
        p.fillRect(QRect(x + 4, y + 134, 136, 130), QColor(40, 44, 52));
        p.drawImage(x + 8, y + 8, image.width() > 128 ? image.scaled(128, 128) : image);
        p.drawImage(x + 8, y + 138, image.width() > 128 ? image.scaled(128, 128) : image);
        p.drawImage(x + 150, y + 4, image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    return sheet;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: makeicon <dir> [--preview <png>]\n"
                 "       makeicon --verify <dir>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    if (args.size() == 2 && args[0] == QLatin1String("--verify")) {
        const QDir dir(args[1]);
        int differences = 0;
        for (const Output& out : allOutputs(nullptr)) {
            QFile file(dir.filePath(out.path));
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != out.bytes) {
                std::fprintf(stderr, "makeicon: %s is missing or differs from a fresh drawing\n",
                             qPrintable(dir.filePath(out.path)));
                ++differences;
            }
        }
        return differences == 0 ? 0 : 1;
    }

    if (args.size() != 1 && !(args.size() == 3 && args[1] == QLatin1String("--preview")))
        return usage();
    const QDir dir(args[0]);
    std::vector<QImage> preview;
    for (const Output& out : allOutputs(args.size() == 3 ? &preview : nullptr)) {
        const QString path = dir.filePath(out.path);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(out.bytes) != out.bytes.size()) {
            std::fprintf(stderr, "makeicon: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s: %lld bytes\n", qPrintable(out.path), static_cast<long long>(out.bytes.size()));
    }
    if (args.size() == 3 && !contactSheet(preview).save(args[2]))
        std::fprintf(stderr, "makeicon: cannot write the preview %s\n", qPrintable(args[2]));
    return 0;
}
