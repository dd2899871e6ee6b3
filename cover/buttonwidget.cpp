#include "buttonwidget.h"

#include "cover/control_factory.h"
#include "platform/gbk.h"

namespace cover {

ButtonWidget::ButtonWidget(QWidget* parent, core::ButtonSettings settings, const CreateParams& params)
    : QPushButton(parent)
    , settings_(std::move(settings))
{
    setAutoDefault(false);
    setDefault(false);
    setText(platform::fromGbk(settings_.caption));
    setFocusPolicy(params.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    connect(this, &QPushButton::clicked, this, [raise = params.raise] {
        if (raise)
            raise(0);
    });
}

Control* ButtonWidget::create(const CreateParams& params)
{
    return createControl<ButtonWidget, core::ButtonSettings>(params);
}

void ButtonWidget::set(int index, const core::Value& value)
{
    settings_.set(index, value);
    setText(platform::fromGbk(settings_.caption));
}

KeyTraits ButtonWidget::keyTraits() const
{
    return {.canHoldFocus = true, .defaultButton = settings_.buttonType == 1 && isEnabled()};
}

} // namespace cover
