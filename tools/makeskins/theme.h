// A theme definition: the readable description of one skin, loaded from
// assets/skins/themes/NN-name.json. Omitted fields take the defaults noted.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace makeskins {

// One state of a filled shape: a vertical gradient (two equal colours for a
// flat fill) and its outline.
struct Fill {
    QColor top, bottom, border;
};

struct Theme {
    int number = 0;
    QString name;

    // Palette
    QColor window, windowText, base, text, button, buttonText, pushButtonText, highlight, highlightedText, disabledText,
        link, toolTipBase, toolTipText;

    // Caption bar
    int captionHeight = 28;
    QString captionStyle = "gradient"; // flat, gradient, hgradient, glossy, bevel, accent, pattern
    std::vector<QColor> captionColours; // one or two (accent: background, band)
    QString pattern; // stripes, dots, checks, grid, waves, weave, paper, linen
    QColor patternColour;
    std::optional<QColor> captionLine; // 1px line under the caption
    std::optional<QColor> captionRules; // thin double rules near top and bottom, as on a book's spine
    QColor captionText, captionTextInactive;
    bool titleCentred = false, titleBold = false;
    int titlePixelSize = 12, titleLeft = 6, iconSize = 16;

    // Window frame
    int borderLeft = 1, borderTop = 1, borderRight = 1, borderBottom = 1;
    QColor frameOuter;
    std::optional<QColor> frameInner; // second line for borders two or more pixels thick

    // Caption buttons
    int captionButtonWidth = 28, captionButtonHeight = 20, captionButtonSpacing = 2, captionButtonRight = 4;
    QString captionButtonShape = "rounded"; // rect, rounded, circle, square
    Fill closeNormal, closeHover, closePressed;
    QColor closeGlyph, closeGlyphHover;
    Fill otherNormal, otherHover, otherPressed;

    // Push buttons
    QString buttonShape = "rounded"; // rounded, square, pill, bevel, chamfer
    QString buttonFill = "gradient"; // flat, gradient, glossy, raised
    int buttonRadius = 3;
    Fill buttonNormal, buttonHover, buttonPressed, buttonDisabled;
    QColor focusColour;
    QString focusStyle = "ring"; // ring, border, glow
    bool buttonShadow = false;
    int pressShift = 1;

    // Edit frames
    QString editStyle = "flat"; // flat, rounded, sunken, underline, double
    int editWidth = 2;
    int editRadius = 0;
    QColor editBorder, editFocus, editDisabledBorder, editDisabledBase;
};

// Reads one theme file; on failure returns nothing and sets `error`.
std::optional<Theme> loadTheme(const QString& path, QString& error);

} // namespace makeskins
