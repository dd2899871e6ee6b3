#include "skin_style.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

namespace skin::engine {

SkinStyle::SkinStyle(std::shared_ptr<const SkinTheme> theme)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , theme_(std::move(theme))
{
}

bool SkinStyle::drawButtonPanel(const QStyleOption* opt, QPainter* p) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(opt);
    if (button && (button->features & QStyleOptionButton::Flat) && !(opt->state & (State_Sunken | State_On)))
        return false; // flat buttons keep the base style's look
    const State s = opt->state;
    Image image = Image::ButtonNormal;
    if (!(s & State_Enabled))
        image = Image::ButtonDisabled;
    else if (s & (State_Sunken | State_On))
        image = Image::ButtonPressed;
    else if (s & State_MouseOver)
        image = Image::ButtonHover;
    else if (s & State_HasFocus)
        image = Image::ButtonFocused;
    drawPatch(*p, opt->rect, theme_->patch(image));
    return true;
}

void SkinStyle::drawEditFrame(const QStyleOption* opt, QPainter* p, bool middle) const
{
    const State s = opt->state;
    Image image = Image::EditNormal;
    if (!(s & State_Enabled))
        image = Image::EditDisabled;
    else if (s & State_HasFocus)
        image = Image::EditFocused;
    drawPatch(*p, opt->rect, theme_->patch(image), middle);
}

static bool isTextBox(const QWidget* w)
{
    return qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

bool isEditFrame(const QWidget* w)
{
    // A frame around an editor of the program's own making: marked as such,
    // or a frame that passes its focus on to a line or text editor.
    const auto* frame = qobject_cast<const QFrame*>(w);
    if (!frame || isTextBox(w) || frame->frameShape() == QFrame::NoFrame)
        return false;
    if (w->property("skinRole").toString() == QLatin1String("edit"))
        return true;
    const QWidget* proxy = w->focusProxy();
    return proxy && (qobject_cast<const QLineEdit*>(proxy) || isTextBox(proxy));
}

void SkinStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    switch (pe) {
    case PE_PanelButtonCommand:
        if (drawButtonPanel(opt, p))
            return;
        break;
    case PE_FrameFocusRect:
        // The focused button image shows focus already.
        if (qobject_cast<const QPushButton*>(w))
            return;
        break;
    case PE_PanelLineEdit:
        if (const auto* f = qstyleoption_cast<const QStyleOptionFrame*>(opt); f && f->lineWidth > 0) {
            drawEditFrame(opt, p, true);
            return;
        }
        break;
    case PE_FrameLineEdit: drawEditFrame(opt, p, false); return;
    case PE_Frame:
        // Multi-line edit boxes get the same frame as single-line ones.
        if (isTextBox(w)) {
            QStyleOption o(*opt);
            if (w->hasFocus())
                o.state |= State_HasFocus;
            drawEditFrame(&o, p, true);
            return;
        }
        break;
    default: break;
    }
    QProxyStyle::drawPrimitive(pe, opt, p, w);
}

void SkinStyle::drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    if (ce == CE_ShapedFrame && isEditFrame(w)) {
        // Only the edge: the program fills the inside itself.
        QStyleOption o(*opt);
        o.state.setFlag(State_Enabled, w->isEnabled());
        o.state.setFlag(State_HasFocus, w->hasFocus());
        drawEditFrame(&o, p, false);
        return;
    }
    if (ce == CE_PushButtonLabel && (opt->state & State_Enabled)) {
        // Labels on the skin's button images have their own colour; the
        // palette's button text stays for the controls the base style draws.
        if (const auto* b = qstyleoption_cast<const QStyleOptionButton*>(opt);
            b && !(b->features & QStyleOptionButton::Flat)) {
            QStyleOptionButton o(*b);
            o.palette.setColor(QPalette::ButtonText, theme_->colour(Colour::PushButtonText));
            QProxyStyle::drawControl(ce, &o, p, w);
            return;
        }
    }
    QProxyStyle::drawControl(ce, opt, p, w);
}

int SkinStyle::pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const
{
    switch (m) {
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical: return theme_->metric(Metric::ButtonPressShift);
    case PM_DefaultFrameWidth:
        if (isTextBox(w) || qobject_cast<const QLineEdit*>(w))
            return theme_->metric(Metric::EditFrameWidth);
        break;
    case PM_TitleBarHeight: return theme_->metric(Metric::CaptionHeight);
    default: break;
    }
    return QProxyStyle::pixelMetric(m, opt, w);
}

QPalette SkinStyle::standardPalette() const
{
    return theme_->palette();
}

void SkinStyle::polish(QPalette& pal)
{
    pal = theme_->palette();
}

void SkinStyle::polish(QWidget* w)
{
    QProxyStyle::polish(w);
    // Hover images need hover events; focus changes repaint multi-line boxes'
    // frames, which Qt does not do by itself.
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w) || isTextBox(w))
        w->setAttribute(Qt::WA_Hover, true);
}

} // namespace skin::engine
