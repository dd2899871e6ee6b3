/*
 * Answers the desktop queries from Qt's primary screen and application palette, and gives fixed
 * font family names. Nothing is cached: each call asks Qt again.
 */
#include "desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <clocale>

namespace platform {

QSize screenSize()
{
    if (const QScreen* s = QGuiApplication::primaryScreen())
        return s->geometry().size();
    // With no primary screen this is Qt's default QSize, which is invalid (isValid() is false).
    return {};
}

QRect availableArea()
{
    if (const QScreen* s = QGuiApplication::primaryScreen())
        return s->availableGeometry();
    return {};
}

void useNeutralCharacterLocale()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

QColor buttonFaceColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

QString sansFamily()
{
    return QStringLiteral("Noto Sans CJK SC");
}

QString serifFamily()
{
    return QStringLiteral("Noto Serif CJK SC");
}

QFont defaultGuiFont()
{
    QFont f(sansFamily());
    // Pixel size rather than point size, so the face is 12 px whatever the screen's DPI.
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    return f;
}

} // namespace platform
