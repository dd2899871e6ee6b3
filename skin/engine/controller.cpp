#include "controller.h"

#include "skin_style.h"
#include "window_frame.h"

#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace skin::engine {

namespace {
QPointer<Controller> theController;
const char* const kFramedProperty = "_skinh_framed";
} // namespace

Controller::Controller(QObject* parent)
    : QObject(parent)
{
}

Controller* Controller::instance()
{
    if (!theController) {
        theController = new Controller(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(theController);
    }
    return theController;
}

WindowFrame* Controller::frameOf(const QWidget* window)
{
    return window->findChild<WindowFrame*>(QStringLiteral("SkinH_WindowFrame"), Qt::FindDirectChildrenOnly);
}

void Controller::attach(std::shared_ptr<const SkinTheme> theme)
{
    theme_ = std::move(theme);
    QApplication::setStyle(new SkinStyle(theme_));
    QApplication::setPalette(theme_->palette());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (WindowFrame* f = frameOf(w))
            f->setTheme(theme_);
        else if (wantsFrame(w))
            frame(w);
    }
}

bool Controller::wantsFrame(const QWidget* w) const
{
    if (!w->isWindow() || w->property(kFramedProperty).toBool())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    // A window the program made frameless on purpose stays as it is.
    return !(w->windowFlags() & Qt::FramelessWindowHint);
}

void Controller::frame(QWidget* w)
{
    w->setProperty(kFramedProperty, true);
    makeFrameless(w);
    auto* f = new WindowFrame(w, theme_);
    f->show();
}

void Controller::makeFrameless(QWidget* w)
{
    // overrideWindowFlags changes only the widget's record of its flags, with
    // none of setWindowFlags' re-parenting and hiding; a native window that
    // already exists is told directly. The outer size stays what the program
    // set: the frame is drawn inside it.
    const Qt::WindowFlags flags = w->windowFlags() | Qt::FramelessWindowHint;
    w->overrideWindowFlags(flags);
    if (QWindow* h = w->windowHandle())
        h->setFlags(flags);
}

void Controller::keepFrameless(QWidget* w)
{
    // The program changed the window's flags (setWindowFlags hides the
    // window; it is shown again afterwards): frameless again, and the caption
    // buttons follow the new flags.
    if (!(w->windowFlags() & Qt::FramelessWindowHint))
        makeFrameless(w);
    if (WindowFrame* f = frameOf(w))
        f->sync();
}

bool Controller::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show: {
        if (!watched->isWidgetType())
            break;
        auto* w = static_cast<QWidget*>(watched);
        if (theme_ && wantsFrame(w))
            frame(w);
        else if (w->isWindow() && w->property(kFramedProperty).toBool())
            keepFrameless(w);
        break;
    }
    case QEvent::Resize:
    case QEvent::WindowStateChange:
    case QEvent::ContentsRectChange:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            if (WindowFrame* f = frameOf(static_cast<QWidget*>(watched)))
                f->sync();
        break;
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::ActivationChange:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            if (WindowFrame* f = frameOf(static_cast<QWidget*>(watched)))
                f->update();
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Multi-line boxes, and frames around an editor, do not repaint their
        // edge on focus changes by themselves.
        if (qobject_cast<QTextEdit*>(watched) || qobject_cast<QPlainTextEdit*>(watched))
            static_cast<QWidget*>(watched)->update();
        if (watched->isWidgetType())
            for (QWidget* p = static_cast<QWidget*>(watched)->parentWidget(); p && !p->isWindow();
                 p = p->parentWidget())
                if (isEditFrame(p)) {
                    p->update();
                    break;
                }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace skin::engine
