// The smallest comparable Qt Widgets program: one fixed 819x868 window with a
// label in the same CJK font, ending after its first paint.
#include "first_paint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QuitAfterFirstPaint quit;
    application.installEventFilter(&quit);
    QWidget window;
    window.setFixedSize(819, 868);
    window.setWindowTitle(QStringLiteral("闲谈客 封面工坊"));
    QLabel label(QStringLiteral("发布地点：青石书屋"), &window);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    label.setFont(font);
    label.move(696, 800);
    window.show();
    return application.exec();
}
