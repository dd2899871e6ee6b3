// The `Button` kind: a push button whose click raises its event 0.
#pragma once

#include "cover/control.h"
#include "cover/core/button_settings.h"

#include <QPushButton>

namespace cover {

class ButtonWidget : public QPushButton, public Control {
    Q_OBJECT
public:
    ButtonWidget(QWidget* parent, core::ButtonSettings settings, const CreateParams& params);
    static Control* create(const CreateParams& params);

    QWidget* widget() override { return this; }
    core::Value get(int index) const override { return settings_.get(index); }
    void set(int index, const core::Value& value) override;
    core::Bytes writeSettings() const override { return settings_.write(); }
    KeyTraits keyTraits() const override;

private:
    core::ButtonSettings settings_;
};

} // namespace cover
