// The cover as the canvas shows it: the cover picture box with the
// illustration frame and the overlay labels on it, at its own pixel size.
#pragma once

#include <QImage>

class QWidget;

namespace app {

class Form;

// The canvas control's widget (图片框1), or nullptr.
QWidget* canvasWidget(Form& form);

// What the canvas (图片框1, 560x816) shows now, one image pixel per widget
// pixel whatever the screen's scaling; a null image when there is no canvas.
QImage canvasImage(Form& form);

// Puts canvasImage() on the clipboard as a picture.
void copyCanvasToClipboard(Form& form);

} // namespace app
