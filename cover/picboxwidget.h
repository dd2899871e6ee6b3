// The `PicBox` kind: a picture box that fills its client area with its
// background colour and draws its picture over it; it also holds children.
#pragma once

#include "cover/control.h"
#include "cover/core/picbox_settings.h"

#include <QWidget>

namespace cover {

class PicBoxWidget : public QWidget, public Control, public Container {
    Q_OBJECT
public:
    PicBoxWidget(QWidget* parent, core::PicBoxSettings settings, const CreateParams& params);
    static Control* create(const CreateParams& params);

    QWidget* widget() override { return this; }
    core::Value get(int index) const override;
    void set(int index, const core::Value& value) override;
    core::Bytes writeSettings() const override { return settings_.write(); }
    KeyTraits keyTraits() const override { return {}; }
    QWidget* childHost() override { return this; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    core::PicBoxSettings settings_;
};

} // namespace cover
