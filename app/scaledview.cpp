#include "scaledview.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QWindow>

#include <cmath>

namespace app {

ScaledView::ScaledView(QWidget* window, double scale)
    : QGraphicsView(static_cast<QWidget*>(nullptr))
    , window_(window)
    , scale_(scale)
{
    // Frameless: the window inside draws its own (skinned) caption, and the
    // skin leaves a window made frameless on purpose alone.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("ScaledView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scene = new QGraphicsScene(this);
    setScene(scene);
    proxy_ = scene->addWidget(window);
    proxy_->setPos(0, 0);
    setTransform(QTransform::fromScale(scale, scale));
    const QSize full = window->size();
    scene->setSceneRect(0, 0, full.width(), full.height());
    setFixedSize(static_cast<int>(std::lround(full.width() * scale)),
                 static_cast<int>(std::lround(full.height() * scale)));
    setWindowTitle(window->windowTitle());
    setWindowIcon(window->windowIcon());
    window->installEventFilter(this);
    // The window holds the scene's focus from the start, so keys reach its
    // focused control before anything is clicked.
    proxy_->setFocus(Qt::ActiveWindowFocusReason);
}

void ScaledView::placeAt(const QPoint& place)
{
    // The window's own place follows, as if it were on the screen itself.
    window_->move(place);
    move(place);
    scene()->setSceneRect(QRectF(place, QSizeF(window_->size())));
}

void ScaledView::release()
{
    if (!window_)
        return;
    window_->removeEventFilter(this);
    proxy_->setWidget(nullptr);
    window_ = nullptr;
}

ScaledView* ScaledView::of(const QWidget* w)
{
    const QWidget* top = w ? w->window() : nullptr;
    const QGraphicsProxyWidget* proxy = top ? top->graphicsProxyWidget() : nullptr;
    if (!proxy || !proxy->scene())
        return nullptr;
    for (QGraphicsView* view : proxy->scene()->views())
        if (auto* scaled = qobject_cast<ScaledView*>(view))
            return scaled;
    return nullptr;
}

void ScaledView::closeEvent(QCloseEvent* e)
{
    // Closing the view (the window system's close) is closing the window.
    if (window_ && window_->isVisible() && !window_->close()) {
        e->ignore();
        return;
    }
    QGraphicsView::closeEvent(e);
}

bool ScaledView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ && watched->isWidgetType()) {
        // A dialog of the window, about to show: the window system keeps
        // it above the view and, where modal, blocks the view under it.
        if (event->type() == QEvent::Show)
            if (QWindow* dialog = static_cast<QWidget*>(watched)->windowHandle())
                dialog->setTransientParent(windowHandle());
        return false;
    }
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // Dialogs and menus stay windows of their own at full size, on
            // the screen over the view. (A menu drawn in the view leaves the
            // view without a focus item when it closes: keys went nowhere.)
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
                child && child->isWindow()) {
                child->overrideWindowFlags(child->windowFlags() | Qt::BypassGraphicsProxyWidget);
                child->installEventFilter(this);
            }
            break;
        case QEvent::WindowTitleChange: setWindowTitle(window_->windowTitle()); break;
        case QEvent::WindowIconChange: setWindowIcon(window_->windowIcon()); break;
        // The window's place is the view's: a move (the caption dragged)
        // moves the view, and the scene follows so the window stays in it.
        case QEvent::Move:
            move(window_->pos());
            scene()->setSceneRect(QRectF(window_->pos(), QSizeF(window_->size())));
            break;
        // The window closed (its close button, Esc): the view goes with it,
        // and with the last view the program.
        case QEvent::Hide:
            if (isVisible())
                QGraphicsView::close();
            break;
        default: break;
        }
    }
    return QGraphicsView::eventFilter(watched, event);
}

} // namespace app
