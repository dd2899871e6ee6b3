#include "mainwindow.h"

#include "app/core/placement.h"
#include "app/scaledview.h"
#include "cover/colours.h"
#include "platform/desktop.h"
#include "platform/gbk.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace app {

MainWindow::MainWindow(core::WindowSettings settings, EventSink raise)
    : QWidget(nullptr, Qt::Window)
    , settings_(std::move(settings))
    , raise_(std::move(raise))
    , client_(new QWidget(this))
{
    // A fixed frame with a caption bar and a close button only. An unowned
    // top-level window, so it has its own taskbar entry.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(kOuterWidth, kOuterHeight);
    setFont(platform::defaultGuiFont());
    // The window fills its own background in paintEvent and nowhere else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    client_->setGeometry(contentsRect());
    applyTitle();
}

void MainWindow::applyTitle()
{
    setWindowTitle(platform::fromGbk(settings_.title));
}

void MainWindow::set(int index, const base::Value& value)
{
    settings_.set(index, value);
    if (index == core::WindowSettings::kTitle)
        applyTitle();
    else if (index == core::WindowSettings::kBackground)
        update();
}

void MainWindow::emitEvent(int event)
{
    if (raise_)
        raise_(event);
}

MainWindow::~MainWindow()
{
    // The view would take the window down with it: let go of it first.
    if (view_) {
        view_->release();
        delete view_.data();
    }
}

void MainWindow::showAsStarted()
{
    const QSize screen = platform::screenSize();
    const QRect area = platform::availableArea();
    const core::ScreenRect available{area.x(), area.y(), area.width(), area.height()};
    // Maximised, the window takes the screen's size anyway; a platform
    // without a real screen (offscreen, minimal: tests, the renderer) has
    // no one to fit it for.
    const QString platformName = QGuiApplication::platformName();
    const bool realScreen = platformName != u"offscreen" && platformName != u"minimal";
    const double scale =
        settings_.startPosition == 3 || !realScreen ? 1.0 : core::fitScale(available, kOuterWidth, kOuterHeight);
    const int drawnWidth = static_cast<int>(std::lround(kOuterWidth * scale));
    const int drawnHeight = static_cast<int>(std::lround(kOuterHeight * scale));
    if (settings_.startPosition == 1) {
        // Centred on the full screen; on a screen too small for the window,
        // kept inside the available area so the caption can be reached.
        const core::ScreenPoint p =
            core::startPlace(screen.width(), screen.height(), available, drawnWidth, drawnHeight);
        move(p.x, p.y);
    }
    QWidget* shown = this;
    if (scale < 1.0) {
        const QPoint place = pos();
        view_ = new ScaledView(this, scale);
        view_->placeAt(place);
        shown = view_;
    }
    switch (settings_.startPosition) {
    case 2: shown->showMinimized(); break;
    case 3: shown->showMaximized(); break;
    default:
        shown->show();
        shown->activateWindow();
        shown->raise();
        break;
    }
    if (!view_)
        fitOuterSize();
}

void MainWindow::fitOuterSize()
{
    // A window-manager frame around us makes the outer rectangle larger than
    // the widget; shrink the widget so the outer size is the stored one.
    const QRect outer = frameGeometry();
    const int dw = outer.width() - width();
    const int dh = outer.height() - height();
    if (dw > 0 || dh > 0)
        setFixedSize(kOuterWidth - dw, kOuterHeight - dh);
}

bool MainWindow::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ContentsRectChange: client_->setGeometry(contentsRect()); break;
    case QEvent::WindowActivate:
        // The toolkit gives the focus back to the control that had it at
        // deactivation; when that control is gone, the Tab sequence leads.
        if (focusFallback_ && (!focusWidget() || !isAncestorOf(focusWidget())))
            focusFallback_();
        if (!everActivated_) {
            everActivated_ = true;
            emitEvent(FirstActivated);
        }
        emitEvent(Activated);
        break;
    case QEvent::WindowDeactivate: emitEvent(Deactivated); break;
    default: break;
    }
    return QWidget::event(e);
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(contentsRect(), cover::backgroundColour(settings_.background));
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    emitEvent(MayClose);
    e->accept();
    closed_ = true;
    emitEvent(Destroyed);
    detachEvents();
}

void MainWindow::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    if (isVisible()) // the builder raises the first one itself
        emitEvent(Moved);
}

void MainWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    client_->setGeometry(contentsRect());
    if (isVisible())
        emitEvent(Resized);
}

} // namespace app
