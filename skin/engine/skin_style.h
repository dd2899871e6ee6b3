// The application style while a skin is attached: Fusion underneath, with push
// buttons and edit frames drawn from the skin's images and the skin's palette.
#pragma once

#include "skin_theme.h"

#include <QProxyStyle>

namespace skin::engine {

// Whether a widget is the frame of an edit box that the skin draws: see
// SkinStyle::drawControl.
bool isEditFrame(const QWidget* w);

class SkinStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit SkinStyle(std::shared_ptr<const SkinTheme> theme);

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w = nullptr) const override;
    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p,
                     const QWidget* w = nullptr) const override;
    int pixelMetric(PixelMetric m, const QStyleOption* opt = nullptr, const QWidget* w = nullptr) const override;
    QPalette standardPalette() const override;
    void polish(QWidget* w) override;
    void polish(QPalette& pal) override;
    using QProxyStyle::polish;

private:
    bool drawButtonPanel(const QStyleOption* opt, QPainter* p) const;
    void drawEditFrame(const QStyleOption* opt, QPainter* p, bool middle) const;

    std::shared_ptr<const SkinTheme> theme_;
};

} // namespace skin::engine
