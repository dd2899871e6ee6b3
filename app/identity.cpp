#include "identity.h"

#include "assets/assets.h"
#include "cover/picture/picture.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

#include <cstring>

namespace app {

namespace {

// 0 asks for the entry a picture box shows; any other size for that size.
QImage decodeIconEntry(int size)
{
    picture::Options options;
    options.iconSize = size;
    options.allFrames = false;
    const auto result = picture::decode(assets::applicationIcon(), options);
    if (!result.picture || result.picture->frames.empty())
        return {};
    const picture::Frame& f = result.picture->frames.front();
    // The decoder's pixels are 0xAARRGGBB, not premultiplied: Qt's ARGB32.
    QImage image(f.width, f.height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < f.height; ++y)
        std::memcpy(image.scanLine(y), f.pixels.data() + static_cast<std::size_t>(y) * f.width,
            static_cast<std::size_t>(f.width) * 4);
    return image;
}

} // namespace

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {0, 16}) {
        const QImage image = decodeIconEntry(size);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

const char* version()
{
    return COVER_VERSION;
}

bool installChineseTranslations()
{
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void setUpApplication()
{
    platform::useNeutralCharacterLocale();
    installChineseTranslations();
    QApplication::setFont(platform::defaultGuiFont());
    QApplication::setApplicationVersion(QString::fromUtf8(version()));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kDesktopId));
    QApplication::setWindowIcon(applicationIcon());
}

} // namespace app
