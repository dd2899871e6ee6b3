#include "coverdrag.h"

#include "app/canvas.h"
#include "app/coveractions.h"
#include "app/form.h"
#include "app/scaledview.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

namespace app {

namespace {

// The picture under the pointer while dragging: the cover, small.
QPixmap dragPicture(const QImage& cover)
{
    QImage small = cover.scaledToWidth(112, Qt::SmoothTransformation);
    QPainter p(&small);
    p.setPen(QColor(0, 0, 0, 140));
    p.drawRect(small.rect().adjusted(0, 0, -1, -1));
    return QPixmap::fromImage(small);
}

} // namespace

CoverDrag::CoverDrag(Form& form, QObject* parent)
    : QObject(parent)
    , form_(form)
{
}

CoverDrag::~CoverDrag() = default;

QString CoverDrag::folder() const
{
    return folder_ ? folder_->path() : QString();
}

bool CoverDrag::overCover(const QPoint& inWindow) const
{
    const QWidget* canvas = canvasWidget(form_);
    return canvas && canvas->isVisible() && canvas->rect().contains(canvas->mapFrom(form_.window(), inWindow));
}

std::unique_ptr<QMimeData> CoverDrag::coverData()
{
    const QImage cover = canvasImage(form_);
    if (cover.isNull())
        return nullptr;
    if (!folder_) {
        // Made with the owner's permissions only; set again all the same,
        // as the folder holds what the user made.
        folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/covermaker-XXXXXX"));
        if (folder_->isValid())
            QFile::setPermissions(folder_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    auto data = std::make_unique<QMimeData>();
    // The file is written as a save writes it, and its bytes are the
    // picture data too, so every target gets the same PNG.
    if (folder_->isValid()) {
        const QString path = QDir(folder_->path()).absoluteFilePath(proposedCoverName(form_));
        QFile file(path);
        if (writeCoverFile(cover, path, nullptr) && file.open(QIODevice::ReadOnly)) {
            data->setData(QStringLiteral("image/png"), file.readAll());
            data->setUrls({QUrl::fromLocalFile(path)});
            return data;
        }
    }
    // Without a folder to write in, the picture alone.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "PNG");
    data->setData(QStringLiteral("image/png"), png);
    return data;
}

void CoverDrag::start()
{
    std::unique_ptr<QMimeData> data = coverData();
    if (!data)
        return;
    // From the view where the window is drawn scaled in one: the drag
    // needs a source with a window on the screen.
    QWidget* canvas = canvasWidget(form_);
    QObject* source = canvas;
    if (ScaledView* view = ScaledView::of(canvas))
        source = view;
    auto* drag = new QDrag(source);
    const QPixmap picture = dragPicture(canvasImage(form_));
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    drag->setMimeData(data.release());
    dragging_ = true;
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    dragging_ = false;
    // Not deleted here: a target in another program asks for the data
    // after the drop, and the toolkit lets the drag go once it is done.
}

bool CoverDrag::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: break;
    default: return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    MainWindow* window = form_.window();
    if (!widget || !window || widget->window() != window)
        return false;

    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // The cover dropped back on its own window is no new illustration.
        if (dragging_) {
            static_cast<QDropEvent*>(event)->ignore();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Told by the place, not the receiver: the press goes on from the
        // control under the mouse to its parents, the window last. Window
        // coordinates, not the screen's: a window drawn scaled has no
        // plain mapping to the screen.
        pressedAt_ = widget->mapTo(window, e->position().toPoint());
        pressed_ = e->button() == Qt::LeftButton && overCover(pressedAt_);
        // Nothing on the cover takes a press, so it comes up to the window:
        // taken there, so that the moves that follow come to the cover too
        // where the window is drawn in a view (which passes moves on only
        // to what took the press).
        if (pressed_ && widget == window) {
            e->accept();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: pressed_ = false; return false;
    default: break;
    }
    auto* e = static_cast<QMouseEvent*>(event);
    if (!pressed_ || !(e->buttons() & Qt::LeftButton)) {
        pressed_ = false;
        return false;
    }
    if ((widget->mapTo(window, e->position().toPoint()) - pressedAt_).manhattanLength()
        < QApplication::startDragDistance())
        return false;
    pressed_ = false;
    start();
    return true;
}

} // namespace app
