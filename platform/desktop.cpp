#include "desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace platform {

QSize screenSize()
{
    if (const QScreen* s = QGuiApplication::primaryScreen())
        return s->geometry().size();
    return {};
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
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    return f;
}

} // namespace platform
