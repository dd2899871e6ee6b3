#include "canvas.h"

#include "app/form.h"
#include "base/entry_ids.h"
#include "cover/control.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

namespace app {

QWidget* canvasWidget(Form& form)
{
    cover::Control* canvas = form.control(base::entry::PicBox1);
    return canvas ? canvas->widget() : nullptr;
}

QImage canvasImage(Form& form)
{
    QWidget* w = canvasWidget(form);
    if (!w || w->size().isEmpty())
        return {};
    // Rendered into an image of the widget's own size rather than grabbed
    // from the screen: a scaled screen would give a larger picture.
    QImage image(w->size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    image.fill(Qt::black);
    w->render(&image);
    return image;
}

void copyCanvasToClipboard(Form& form)
{
    const QImage image = canvasImage(form);
    if (!image.isNull())
        QGuiApplication::clipboard()->setImage(image);
}

} // namespace app
