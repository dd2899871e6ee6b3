#pragma once

#include <QPainterPath>
#include <QString>

namespace makepictures {

// The fonts-noto-cjk faces, read straight from their files so that the
// drawing never depends on font matching or on other fonts installed.
QString sansRegularFile();
QString sansBoldFile();

// The outline of a line of text in the face of fontFile, pixelSize pixels
// high, starting at x 0 with its baseline at y 0. Unhinted, so the outline
// is the same at any size and on any machine with the same font file.
// Ends the program if the font file cannot be read.
QPainterPath textOutline(const QString& fontFile, double pixelSize, const QString& text);

} // namespace makepictures
