/*
 * Builds the application icon from the embedded asset with the program's own picture decoder, and
 * gathers the one-time setup that the desktop and the toolkit see. setUpApplication calls the
 * other three functions. It must run after the QApplication exists, because the translator is
 * parented to qApp and the font, version, desktop name and icon are application-wide settings.
 */
#include "identity.h"

#include "assets/assets.h"
#include "cover/picture/picture.h"
#include "cover/qt_picture.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

#include <utility>

namespace app {

namespace {

// 0 asks for the entry a picture box shows; any other size for that size.
QImage decodeIconEntry(int size)
{
    cover::picture::Options options;
    options.iconSize = size;
    options.allFrames = false;
    auto result = cover::picture::decode(assets::applicationIcon(), options);
    // A failed decode, or a picture with no frames, gives a null image, which applicationIcon
    // skips. The icon can therefore end up with one pixmap or none.
    if (!result.picture || result.picture->frames.empty())
        return {};
    return cover::adoptImage(std::move(result.picture->frames.front()), cover::FrameAlpha::Keep);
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
    // The translator is parented to qApp so a loaded one lives as long as the application. On
    // failure it is deleted at once, so nothing is left installed.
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
    // The result is ignored: without the translations, setup carries on and the toolkit's texts
    // stay as they are.
    installChineseTranslations();
    QApplication::setFont(platform::defaultGuiFont());
    QApplication::setApplicationVersion(QString::fromUtf8(version()));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kDesktopId));
    QApplication::setWindowIcon(applicationIcon());
}

} // namespace app
