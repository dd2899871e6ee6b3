#include "buttonwidget.h"

#include "cover/control_factory.h"
#include "cover/fontmaker.h"
#include "cover/picture/picture.h"
#include "cover/qt_picture.h"
#include "platform/gbk.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <utility>

namespace cover {

namespace {

// The first frame of a picture the decoders know, or a null image.
QImage decodeFacePicture(const base::Bytes& bytes)
{
    if (bytes.empty())
        return {};
    picture::Options options;
    options.allFrames = false;
    picture::Result result = picture::decode(bytes, options);
    if (!result.picture || result.picture->frames.empty())
        return {};
    return adoptImage(std::move(result.picture->frames.front()), FrameAlpha::Keep);
}

} // namespace

ButtonWidget::ButtonWidget(QWidget* parent, core::ButtonSettings settings, const CreateParams& params)
    : QPushButton(parent)
    , settings_(std::move(settings))
{
    // Enter is the keyboard rules' business, never the button's own.
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(params.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    apply();
    connect(this, &QAbstractButton::clicked, this, [raise = params.raise] {
        if (raise)
            raise(0);
    });
}

Control* ButtonWidget::create(const CreateParams& params)
{
    return createControl<ButtonWidget, core::ButtonSettings>(params);
}

void ButtonWidget::apply()
{
    setText(platform::fromGbk(settings_.caption));
    setFont(makeControlFont(settings_.font));
    picture_ = decodeFacePicture(settings_.picture);
    update();
}

void ButtonWidget::set(int index, const base::Value& value)
{
    settings_.set(index, value);
    apply();
}

KeyTraits ButtonWidget::keyTraits() const
{
    return {.canHoldFocus = true, .defaultButton = settings_.buttonType == 1 && isEnabled()};
}

int ButtonWidget::captionFlags() const
{
    const int h = settings_.hAlign == 0 ? Qt::AlignLeft : settings_.hAlign == 2 ? Qt::AlignRight : Qt::AlignHCenter;
    const int v = settings_.vAlign == 0 ? Qt::AlignTop : settings_.vAlign == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
    return h | v | Qt::TextWordWrap | Qt::TextShowMnemonic;
}

void ButtonWidget::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The face and the focus frame come from the style (and so from a skin);
    // the caption is ours, because it may wrap.
    option.text.clear();
    option.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, option);

    QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (isDown())
        r.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                    style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    if (!picture_.isNull()) {
        QRect target(QPoint(0, 0), picture_.size());
        target.moveCenter(r.center());
        p.setClipRect(r);
        p.drawImage(target, picture_);
        return;
    }
    style()->drawItemText(&p, r, captionFlags(), palette(), isEnabled(), text(), QPalette::ButtonText);
}

void ButtonWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // The arrows would walk the toolkit's own focus chain; here they are
    // for groups of option buttons, which this window has none of.
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: event->accept(); return;
    default: QPushButton::keyPressEvent(event);
    }
}

} // namespace cover
