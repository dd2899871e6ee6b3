#include "translabelwidget.h"

#include "cover/colours.h"
#include "cover/control_factory.h"
#include "platform/desktop.h"
#include "platform/gbk.h"

#include <QPainter>

namespace cover {

TransLabelWidget::TransLabelWidget(QWidget* parent, core::TransLabelSettings settings, const CreateParams&)
    : QWidget(parent)
    , settings_(std::move(settings))
{
    setFocusPolicy(Qt::NoFocus);
}

Control* TransLabelWidget::create(const CreateParams& params)
{
    return createControl<TransLabelWidget, core::TransLabelSettings>(params);
}

void TransLabelWidget::set(int index, const core::Value& value)
{
    settings_.set(index, value);
    update();
}

void TransLabelWidget::paintEvent(QPaintEvent*)
{
    if (settings_.caption.empty())
        return;
    QPainter p(this);
    p.setFont(platform::defaultGuiFont());
    p.setPen(fromColourRef(settings_.textColour));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, platform::fromGbk(settings_.caption));
}

} // namespace cover
