// The cover as the canvas shows it: the cover picture box with the
// illustration frame and the overlay labels on it, at its own pixel size.
#pragma once

#include <QImage>

#include <cstddef>
#include <vector>

class QWidget;

namespace app {

class Form;

// The canvas control's widget (图片框1), or nullptr.
QWidget* canvasWidget(Form& form);

// What the canvas (图片框1, 560x816) shows now, one image pixel per widget
// pixel whatever the screen's scaling; a null image when there is no canvas.
// At a scale of 2 the same cover is drawn at 1120x1632: texts placed as at
// 1x with their glyphs drawn at twice the size, the built-in pictures from
// their 2x drawings and any other picture decoded for the larger frame. The
// image's device pixel ratio stays 1: it is a picture of that many pixels.
QImage canvasImage(Form& form, int scale = 1);

// Draws the cover in style `index` of assets::coverStyles() (0, 语文: the
// stored layout's own picture): the canvas's picture changes, the texts on
// it stay as they are. An index out of range changes nothing.
void setCoverStyle(Form& form, std::size_t index);
// The style the canvas's picture is drawn in now (0 for a picture that is
// none of theirs).
std::size_t coverStyle(Form& form);

// Whether the six cover texts shrink to fit their places (see
// cover::TransLabelWidget::setShrinkToFit); off in a new window.
void setTextsShrinkToFit(Form& form, bool on);
bool textsShrinkToFit(Form& form);

// The cover texts (0 to 5, in edit-box order) that their places cut as the
// cover shows them now.
std::vector<int> cutTexts(Form& form);

// Puts canvasImage() on the clipboard as a picture.
void copyCanvasToClipboard(Form& form);

} // namespace app
