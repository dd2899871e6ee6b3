// makepictures: draws the built-in pictures and writes them as JPEGs, each
// also at twice its size (name@2x.jpg) for covers drawn at 2x: the cover
// template in each cover style (cover_template.jpg for the first, 语文, and
// cover_template-<pinyin>.jpg for the others) and the illustration.
//   makepictures <dir>                 writes them all into <dir>
//   makepictures <dir> --preview <p>   also writes lossless PNG previews into <p>
//   makepictures --verify <dir>        draws them all again and compares them byte for byte
//                                      with the files in <dir>; exit code 1 on a difference
#include "cover_template.h"
#include "illustration.h"
#include "jpeg_writer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Quality 90 keeps the fine lines (the box outline, the twigs, the bird's
// feather edges) clean while both files stay a few tens of KiB.
constexpr int kQuality = 90;

struct Picture {
    QString name;
    std::function<QImage()> draw;
};

QByteArray encode(const QImage& image)
{
    const std::vector<std::uint8_t> bytes = makepictures::encodeBaselineJpeg(image, kQuality);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "makepictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: makepictures <dir> [--preview <dir>]\n"
                 "       makepictures --verify <dir>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing needs fonts but no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    std::vector<Picture> pictureList;
    for (const makepictures::CoverStyle& style : makepictures::coverStyles()) {
        const QString file = QString::fromLatin1(style.file);
        pictureList.push_back({file, [&style] { return makepictures::drawCoverTemplate(style, 1); }});
        pictureList.push_back({file + "@2x", [&style] { return makepictures::drawCoverTemplate(style, 2); }});
    }
    pictureList.push_back({"illustration", [] { return makepictures::drawIllustration(1); }});
    pictureList.push_back({"illustration@2x", [] { return makepictures::drawIllustration(2); }});

    if (args.size() == 2 && args[0] == QLatin1String("--verify")) {
        const QDir dir(args[1]);
        int differences = 0;
        for (const Picture& picture : pictureList) {
            const QString path = dir.filePath(picture.name + ".jpg");
            QFile file(path);
            const QByteArray drawn = encode(picture.draw());
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "makepictures: cannot read %s\n", qPrintable(path));
                ++differences;
            } else if (file.readAll() != drawn) {
                std::fprintf(stderr, "makepictures: %s differs from a fresh drawing (%lld bytes drawn)\n",
                             qPrintable(path), static_cast<long long>(drawn.size()));
                ++differences;
            }
        }
        return differences == 0 ? 0 : 1;
    }

    if (args.size() != 1 && !(args.size() == 3 && args[1] == QLatin1String("--preview")))
        return usage();
    const QDir out(args[0]);
    const QString preview = args.size() == 3 ? args[2] : QString();
    for (const Picture& picture : pictureList) {
        const QImage image = picture.draw();
        const QByteArray jpeg = encode(image);
        const QString& name = picture.name;
        if (jpeg.isEmpty() || !writeFile(out.filePath(name + ".jpg"), jpeg))
            return 1;
        std::printf("%s.jpg: %dx%d, %lld bytes\n", qPrintable(name), image.width(), image.height(),
                    static_cast<long long>(jpeg.size()));
        if (!preview.isEmpty() && !image.save(QDir(preview).filePath(name + ".png")))
            std::fprintf(stderr, "makepictures: cannot write the preview of %s\n", qPrintable(name));
    }
    return 0;
}
