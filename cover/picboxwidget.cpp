#include "picboxwidget.h"

#include "cover/control_factory.h"
#include "cover/colours.h"

#include <QPainter>

namespace cover {

PicBoxWidget::PicBoxWidget(QWidget* parent, core::PicBoxSettings settings, const CreateParams&)
    : QWidget(parent)
    , settings_(std::move(settings))
{
}

Control* PicBoxWidget::create(const CreateParams& params)
{
    return createControl<PicBoxWidget, core::PicBoxSettings>(params);
}

core::Value PicBoxWidget::get(int index) const
{
    return settings_.get(index);
}

void PicBoxWidget::set(int index, const core::Value& value)
{
    settings_.set(index, value);
    update();
}

void PicBoxWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), backgroundColour(settings_.background));
}

} // namespace cover
