// The `TransLabel` kind: draws nothing but the glyphs of its caption, so
// every other pixel shows what lies beneath it. It has no background, no
// border and no focus mark, and looks the same when disabled.
//
// A set stores the value and repaints at once: the area beneath the label
// first, then the label over it, both before the set returns, so no trace
// of the previous caption stays on screen.
#pragma once

#include "cover/control.h"
#include "cover/core/text_layout.h"
#include "cover/core/translabel_settings.h"

#include <QWidget>

namespace cover {

class TransLabelWidget : public QWidget, public Control {
    Q_OBJECT
public:
    TransLabelWidget(QWidget* parent, core::TransLabelSettings settings, const CreateParams& params);
    static Control* create(const CreateParams& params);

    QWidget* widget() override { return this; }
    base::Value get(int index) const override { return settings_.get(index); }
    void set(int index, const base::Value& value) override;
    KeyTraits keyTraits() const override { return {}; }

    const core::TransLabelSettings& settings() const { return settings_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // Repaints what lies beneath the label and then the label, now.
    void refresh();

    core::TransLabelSettings settings_;
};

} // namespace cover
