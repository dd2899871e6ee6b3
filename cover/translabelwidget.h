// The `TransLabel` kind: draws nothing but the glyphs of its caption, so
// every other pixel shows what lies beneath it.
#pragma once

#include "cover/control.h"
#include "cover/core/translabel_settings.h"

#include <QWidget>

namespace cover {

class TransLabelWidget : public QWidget, public Control {
    Q_OBJECT
public:
    TransLabelWidget(QWidget* parent, core::TransLabelSettings settings, const CreateParams& params);
    static Control* create(const CreateParams& params);

    QWidget* widget() override { return this; }
    core::Value get(int index) const override { return settings_.get(index); }
    void set(int index, const core::Value& value) override;
    core::Bytes writeSettings() const override { return settings_.write(); }
    KeyTraits keyTraits() const override { return {}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    core::TransLabelSettings settings_;
};

} // namespace cover
